// The real program under a private X server with openbox and a notification area, driven as a
// user drives it: clicks on the tray icon, the close box, the tray menu, and a screen reader.
#include "AccessibilityBus.h"
#include "ProgramProcess.h"
#include "TempHome.h"
#include "XSession.h"
#include "settings/AppPaths.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRect>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

extern XSession* TestXSession;

namespace {

QString Run(const QStringList& command, int* exitCode = nullptr)
{
    return QString::fromUtf8(TestXSession->run(command.first(), command.mid(1), exitCode));
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

// The program's icon inside trayer's panel, in screen coordinates.
std::optional<QRect> TrayIcon()
{
    const QStringList lines = Run({ QStringLiteral("xwininfo"), QStringLiteral("-root"), QStringLiteral("-tree") })
                                  .split(u'\n');
    static const QRegularExpression geometry(QStringLiteral("\\(\"pixshelf\" \"Pixshelf\"\\)\\s+(\\d+)x(\\d+)\\+-?\\d+\\+-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)"));
    bool inPanel = false;
    for (const QString& line : lines) {
        if (line.contains(QStringLiteral("(\"panel\" \"trayer\")")))
            inPanel = true;
        else if (inPanel) {
            const QRegularExpressionMatch match = geometry.match(line);
            if (match.hasMatch())
                return QRect(match.captured(3).toInt(), match.captured(4).toInt(), match.captured(1).toInt(),
                    match.captured(2).toInt());
        }
    }
    return std::nullopt;
}

// The main window's client area while it is shown.
std::optional<QRect> MainWindow()
{
    const QStringList ids = Run({ QStringLiteral("xdotool"), QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--classname"), QStringLiteral("pixshelf") })
                                .split(u'\n', Qt::SkipEmptyParts);
    for (const QString& id : ids) {
        // xwininfo, as xdotool counts a reparenting window manager's frame twice.
        const QString info = Run({ QStringLiteral("xwininfo"), QStringLiteral("-id"), id });
        const auto value = [&](const char* label) {
            const qsizetype at = info.indexOf(QLatin1String(label));
            return at < 0 ? 0 : info.mid(at + qsizetype(qstrlen(label))).section(u'\n', 0, 0).trimmed().toInt();
        };
        const QRect rect(value("Absolute upper-left X:"), value("Absolute upper-left Y:"), value("Width:"),
            value("Height:"));
        if (rect.width() > 200 && rect.height() > 200)
            return rect;
    }
    return std::nullopt;
}

void Click(const QPoint& at, int button = 1)
{
    Run({ QStringLiteral("xdotool"), QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
        QStringLiteral("click"), QString::number(button) });
}

void Keys(const QStringList& keys)
{
    Run(QStringList { QStringLiteral("xdotool"), QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50") }
        + keys);
}

// Starts the program and waits for its tray icon.
class WindowEndToEnd : public ::testing::Test
{
protected:
    void Start(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        program = std::make_unique<TProgram>(QStringList { QStringLiteral("log") }, environment);
        ASSERT_TRUE(WaitFor([&] { return TrayIcon().has_value(); })) << "no tray icon";
        icon = *TrayIcon();
    }

    void ShowFromTray()
    {
        Click(icon.center());
        ASSERT_TRUE(WaitFor([] { return MainWindow().has_value(); })) << "the click did not show the window";
    }

    void ExitFromTrayMenu()
    {
        Click(icon.center(), 3);
        // The menu opens at the cursor with nothing chosen: Up chooses its last item, "Exit".
        QThread::msleep(300);
        Keys({ QStringLiteral("Up"), QStringLiteral("Return") });
    }

    TempHome home;
    std::unique_ptr<TProgram> program;
    QRect icon;
};

TEST_F(WindowEndToEnd, StartsHiddenAndTheTrayIconShowsTheWindowBesideIt)
{
    Start();
    QThread::msleep(500);
    EXPECT_FALSE(MainWindow()) << "the program starts with only its tray icon";

    ShowFromTray();
    // Beside the panel at the bottom: 8 units above it and 8 units left of the icon's end, with
    // the window manager's frame (a border of a few pixels) around the client area.
    ASSERT_TRUE(WaitFor([&] {
        const QRect window = *MainWindow();
        return std::abs(window.right() + 1 - (icon.right() + 1 - 8)) <= 6
            && std::abs(window.bottom() + 1 - (1024 - 28 - 8)) <= 6;
    })) << "window at " << MainWindow()->x() << "," << MainWindow()->y() << " " << MainWindow()->width() << "x"
        << MainWindow()->height() << ", icon at " << icon.x() << "," << icon.y() << "\n"
        << LogLines().join(u'\n').toStdString();
}

TEST_F(WindowEndToEnd, TheCloseBoxOnlyHides)
{
    Start();
    ShowFromTray();
    Keys({ QStringLiteral("alt+F4") }); // openbox closes the active window: a close request
    ASSERT_TRUE(WaitFor([] { return !MainWindow(); }));
    QThread::msleep(500);
    EXPECT_TRUE(program->isRunning());
    ShowFromTray();
}

TEST_F(WindowEndToEnd, ExitWithNothingRunningEndsAndSavesBothDocuments)
{
    Start();
    EXPECT_FALSE(QFile::exists(SettingsFileName()));
    EXPECT_FALSE(QFile::exists(CatalogFileName()));
    ExitFromTrayMenu();
    ASSERT_TRUE(program->finish(20000)) << "Exit did not end the program";
    EXPECT_EQ(program->exitCode(), 0);
    EXPECT_TRUE(QFileInfo(SettingsFileName()).size() > 0);
    EXPECT_TRUE(QFileInfo::exists(CatalogFileName()));
}

TEST_F(WindowEndToEnd, AScreenReaderReadsTheConfigurePageAndChangesASetting)
{
    TAccessibilityBus bus(TestXSession->display());
    ASSERT_TRUE(bus.isRunning()) << bus.errorText().toStdString();
    Start(bus.environment());
    ShowFromTray();

    const QString app = QStringLiteral("pixshelf");
    auto act = [&](const QString& role, const QString& name, const QString& action) {
        const TAccessibilityBus::Result result = bus.query({ QStringLiteral("act"), app, role, name, action });
        EXPECT_EQ(result.exitCode, 0) << result.error.toStdString();
    };
    act(QStringLiteral("page tab"), QStringLiteral("Configure"), QStringLiteral("Press"));
    const TAccessibilityBus::Result tree = bus.query({ QStringLiteral("dump"), app });
    ASSERT_EQ(tree.exitCode, 0) << tree.error.toStdString();
    for (const char* expected : { "check box \"Prompt for a name before saving a pixshelf\"",
             "check box \"Warn on overwrite or delete\"", "check box \"Automatically run pixshelf at startup\" = ",
             "push button \"Options\"", "push button \"Languages\"", "push button \"Tagging\"",
             "push button \"Watermark\"", "slider \"Size or quality\"", "text \"Quality\" = '80'",
             "list item \"Hard Drive\"", "list item \"The object underneath my mouse cursor\"",
             "page tab \"Organize\"", "push button \"OK\"", "push button \"Cancel\"" }) {
        EXPECT_TRUE(tree.output.contains(QString::fromUtf8(expected).section(u'=', 0, 0).trimmed()))
            << expected << "\n" << tree.output.toStdString();
    }

    act(QStringLiteral("check box"), QStringLiteral("Warn on overwrite or delete"), QStringLiteral("Toggle"));
    act(QStringLiteral("push button"), QStringLiteral("OK"), QStringLiteral("Press"));
    ASSERT_TRUE(WaitFor([] {
        QFile file(SettingsFileName());
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("<warn>true</warn>");
    })) << "OK stored the setting the screen reader changed";
    EXPECT_TRUE(WaitFor([] { return !MainWindow(); })) << "and hid the window";
}

} // namespace
