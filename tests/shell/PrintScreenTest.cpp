#include "ProgramProcess.h"

#include "FocusWindow.h"
#include "TempHome.h"
#include "XSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <csignal>

extern XSession* TestXSession;

namespace {

void XdoTool(const QStringList& arguments)
{
    int code = -1;
    TestXSession->run(QStringLiteral("xdotool"), arguments, &code);
    ASSERT_EQ(code, 0) << qPrintable(arguments.join(QLatin1Char(' ')));
}

// Key events reach clients in order: once the marker z arrives, every key sent before it has
// gone wherever it was going. Each key comes back with its modifiers or-ed in.
QList<int> PressAndSync(FocusWindow& window, const QStringList& keys)
{
    window.keys.clear();
    XdoTool(QStringList{QStringLiteral("key")} + keys + QStringList{QStringLiteral("z")});
    const QPair<int, Qt::KeyboardModifiers> marker{Qt::Key_Z, Qt::NoModifier};
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && !window.keys.contains(marker))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(window.keys.contains(marker)) << "the marker key never arrived";
    window.keys.removeAll(marker);
    QList<int> reached;
    for (const auto& [key, modifiers] : window.keys)
        reached.append(key | static_cast<int>(modifiers));
    return reached;
}

// Requests are logged in the order they arrive; give a late one the time to show up.
int SettledCaptureCount(int atLeast)
{
    WaitForLog(QStringLiteral("WM_CAPTURE"), atLeast, 10000);
    QTest::qWait(500);
    return CountInLog(QStringLiteral("WM_CAPTURE"));
}

// The program shows its window when there is no notification area; the window manager would
// hand the focus to it if it appeared after ours.
void WaitForProgramWindow(TProgram& program)
{
    int code = -1;
    TestXSession->run(QStringLiteral("xdotool"),
                      {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                       QStringLiteral("--pid"), QString::number(program.process().processId())},
                      &code, 20000);
    ASSERT_EQ(code, 0) << "the program's window never showed";
}

void Stop(TProgram& program)
{
    program.signal(SIGTERM);
    ASSERT_TRUE(program.finish());
    EXPECT_EQ(program.exitCode(), 0);
}

// A capture holds the keyboard while its frozen screens are up: Escape ends it, and the keys
// reach the other clients again.
void EndCapture(int count)
{
    ASSERT_TRUE(WaitForLog(QStringLiteral("Frozen screens shown"), count));
    XdoTool({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(WaitForLog(QStringLiteral("Capture ended"), count));
}

TEST(PrintScreen, OtherClientsNeverSeePrintButSeeCtrlPrint)
{
    TempHome home;
    TProgram program({QStringLiteral("log")});
    ASSERT_TRUE(WaitForLog(QStringLiteral("Running, trigger Print Screen")));
    WaitForProgramWindow(program);
    FocusWindow window(*TestXSession);

    int captures = 0;
    window.keys.clear();
    for (const char* key : {"Print", "shift+Print", "alt+Print"}) {
        SCOPED_TRACE(key);
        XdoTool({QStringLiteral("key"), QString::fromLatin1(key)});
        EndCapture(++captures);
    }
    EXPECT_EQ(PressAndSync(window, {QStringLiteral("ctrl+Print")}),
              QList<int>{Qt::Key_Print | static_cast<int>(Qt::ControlModifier)});
    EXPECT_EQ(SettledCaptureCount(3), 3) << "one request per taken press";

    // Held down, the key repeats; it still asks for one capture, on release.
    TestXSession->run(QStringLiteral("xset"), {QStringLiteral("r"), QStringLiteral("rate"), QStringLiteral("100"), QStringLiteral("50")});
    XdoTool({QStringLiteral("keydown"), QStringLiteral("Print")});
    QTest::qWait(1000);
    EXPECT_EQ(CountInLog(QStringLiteral("WM_CAPTURE")), 3) << "nothing before the release";
    XdoTool({QStringLiteral("keyup"), QStringLiteral("Print")});
    EndCapture(4);
    EXPECT_TRUE(PressAndSync(window, {}).isEmpty());
    EXPECT_EQ(SettledCaptureCount(4), 4);
    Stop(program);
}

TEST(PrintScreen, HotkeyModeLeavesPrintAndTakesCtrlShiftF12)
{
    TempHome home;
    TProgram program({QStringLiteral("log"), QStringLiteral("-HotKey")});
    ASSERT_TRUE(WaitForLog(QStringLiteral("Running, trigger Ctrl+Shift+F12")));
    WaitForProgramWindow(program);
    FocusWindow window(*TestXSession);

    const QList<int> reached = PressAndSync(window, {QStringLiteral("Print"), QStringLiteral("F12")});
    EXPECT_EQ(reached, (QList<int>{Qt::Key_Print, Qt::Key_F12}));
    XdoTool({QStringLiteral("key"), QStringLiteral("ctrl+shift+F12")});
    EndCapture(1);
    EXPECT_EQ(SettledCaptureCount(1), 1);
    Stop(program);
}

TEST(PrintScreen, TakenByTheDesktopTheProgramStaysAndSaysHowToBindIt)
{
    XSession::Options options;
    options.keepPrintBindings = true; // the window manager's stock configuration binds Print
    XSession desktop(options);
    ASSERT_TRUE(desktop.isRunning()) << qPrintable(desktop.errorText());
    TempHome home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), desktop.display());

    TProgram program({QStringLiteral("log")}, environment);
    ASSERT_TRUE(WaitForLog(QStringLiteral("Print Screen is taken")));
    ASSERT_TRUE(WaitForLog(QStringLiteral("Running, trigger Print Screen")));
    EXPECT_TRUE(program.isRunning());
    // The log line is written just before the message reaches standard error.
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.standardError().contains(QStringLiteral("pixshelf -capture")); },
                                10000))
        << qPrintable(program.standardError());
    EXPECT_EQ(CountInLog(QStringLiteral("Print Screen is taken")), 1);

    // The command the user binds instead works.
    EXPECT_EQ(RunProgram({QStringLiteral("-capture")}, nullptr, environment), 0);
    EXPECT_EQ(SettledCaptureCount(1), 1);
    Stop(program);
}

} // namespace
