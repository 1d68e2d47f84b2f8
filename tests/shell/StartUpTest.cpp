/*
 * Starts the real program in a temporary home and checks how it starts and ends. The tests cover
 * two copies racing, restarting after a hard kill, termination signals, the files left at exit, a
 * damaged catalog, settings import, instance markers that cannot be made, and the capture command
 * sent to a running copy. Most tests run the program with the "log" argument and wait on lines of
 * its trace log instead of sleeping. Programs are stopped with signals and are expected to exit
 * with code 0.
 */
#include "ProgramProcess.h"

#include "settings/AppPaths.h"

#include "TempHome.h"
#include "XSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

extern XSession* TestXSession;

namespace {

// The log line that tells the program is ready; most tests wait for it before doing anything else.
const QString Running = QStringLiteral("Running, trigger Print Screen");

void WriteFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    // A failed ASSERT returns only from this helper, so the test goes on and later fails on the
    // file's contents.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(data);
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty, which matches neither "old" nor "new".
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void StopWithSignal(TProgram& program, int number)
{
    program.signal(number);
    // finish returns false after its default twenty-second wait, and the assertion fails if the
    // signal did not end the program.
    ASSERT_TRUE(program.finish());
    EXPECT_EQ(program.exitCode(), 0);
}

TEST(StartUp, TwoCopiesStartedTogetherLeaveExactlyOneRunning)
{
    TempHome home;
    // Eight rounds, because either copy may win the race when both start together.
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        // Cleared each round, so the count of "Start" below covers only this round's two copies.
        RemoveLog();
        auto first = std::make_unique<TProgram>(QStringList{QStringLiteral("log")});
        auto second = std::make_unique<TProgram>(QStringList{QStringLiteral("log")});
        ASSERT_TRUE(WaitForLog(Running));
        // The loser ends at once and silently; give it the time a slow start takes.
        for (int i = 0; i < 200 && first->isRunning() && second->isRunning(); ++i)
            QTest::qWait(50);
        // If both copies still run after the 200 × 50 ms wait, the second is taken as the loser
        // and the next assertion fails the round.
        TProgram& loser = first->isRunning() ? *second : *first;
        TProgram& winner = first->isRunning() ? *first : *second;
        ASSERT_FALSE(loser.isRunning());
        EXPECT_EQ(loser.exitCode(), 0);
        EXPECT_TRUE(loser.standardError().isEmpty()) << qPrintable(loser.standardError());
        // Gives the winner time to show that it does not end as well.
        QTest::qWait(200);
        EXPECT_TRUE(winner.isRunning());
        // Exactly one "Start" line means the losing copy ended before it logged a start.
        EXPECT_EQ(CountInLog(QStringLiteral("Start")), 1);
        StopWithSignal(winner, SIGTERM);
    }
}

TEST(StartUp, CopyKilledHardDoesNotBlockTheNextStart)
{
    TempHome home;
    {
        TProgram crashed({QStringLiteral("log")});
        ASSERT_TRUE(WaitForLog(Running));
        // SIGKILL leaves the copy no chance to remove its instance marker or its socket.
        crashed.signal(SIGKILL);
        ASSERT_TRUE(crashed.finish());
    }
    // Removed so that the killed copy's "Running" line cannot satisfy the wait for the new copy.
    RemoveLog();
    TProgram next({QStringLiteral("log")});
    ASSERT_TRUE(WaitForLog(Running)) << "the marker of the killed copy is gone";
    // Its command socket was left behind too; the new copy answers on it.
    EXPECT_EQ(RunProgram({QStringLiteral("-capture")}), 0);
    // The WM_CAPTURE line shows that the new copy received the command sent over the reused
    // socket.
    EXPECT_TRUE(WaitForLog(QStringLiteral("WM_CAPTURE")));
    StopWithSignal(next, SIGTERM);
}

TEST(StartUp, TerminationSignalsCloseThroughTheSavingPath)
{
    // Each signal gets a fresh home, so the single FormDestroy line is counted per signal.
    for (int number : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(number);
        TempHome home;
        TProgram program({QStringLiteral("log")});
        ASSERT_TRUE(WaitForLog(Running));
        StopWithSignal(program, number);
        EXPECT_EQ(CountInLog(QStringLiteral("FormDestroy")), 1);
    }
}

TEST(StartUp, EndOfSessionLeavesCompleteSettingsAndCatalog)
{
    TempHome home;
    TProgram program({QStringLiteral("log")});
    ASSERT_TRUE(WaitForLog(Running));
    StopWithSignal(program, SIGTERM);
    EXPECT_EQ(program.exitCode(), 0);

    QFile settings(SettingsFileName());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray text = settings.readAll();
    // The default values expected in the settings written at exit.
    for (const char* key : {"<capture>1</capture>", "<storage>0</storage>", "<compression>80</compression>",
                            "<start>true</start>", "<tip>0</tip>"})
        EXPECT_TRUE(text.contains(key)) << key;
    // The default folder is stored with a trailing slash.
    EXPECT_TRUE(text.contains(QFile::encodeName(DefaultFolder() + QStringLiteral("/</folder>"))));
    // None of the read or write bits for group or others may be set.
    EXPECT_EQ(settings.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());

    QFile catalog(CatalogFileName());
    ASSERT_TRUE(catalog.open(QIODevice::ReadOnly));
    // The catalog must start with its root elements, showing it was written complete.
    EXPECT_TRUE(catalog.readAll().startsWith("<cache><images"));
}

TEST(StartUp, DamagedCatalogIsSetAsideAndTheUserTold)
{
    TempHome home;
    {
        QFile catalog(CatalogFileName());
        ASSERT_TRUE(catalog.open(QIODevice::WriteOnly));
        // The XML stops mid-element, so the catalog cannot be parsed.
        catalog.write("<cache><images><image><name>a.jpg</name>"); // cut off mid-write
    }
    TProgram program({QStringLiteral("log")});
    ASSERT_TRUE(WaitForLog(Running));
    StopWithSignal(program, SIGTERM);
    // The set-aside copy keeps the catalog's name with a "damaged" suffix, matched by the
    // wildcard.
    const QStringList aside = QDir(QFileInfo(CatalogFileName()).path())
                                  .entryList({QStringLiteral("cache.db.damaged*")}, QDir::Files);
    // Exactly one copy is kept, not one per attempt.
    ASSERT_EQ(aside.size(), 1);
    bool told = false;
    for (const QString& line : LogLines())
        told = told || line.contains(aside.first());
    EXPECT_TRUE(told) << "the notice names the file that was kept";
}

TEST(StartUp, ImportCopiesOverTheSettingsAndStartsNothing)
{
    // Each case gives the argument, whether the source file exists, and whether the settings
    // should end up replaced.
    const struct
    {
        const char* name;
        const char* argument; // %1 is the source file, %2 a folder
        bool sourceExists;
        bool copied;
    } cases[] = {
        {"plain", "/import:%1", true, true},
        {"any case", "/IMPORT:%1", true, true},
        {"quoted with blanks", "/Import:\"%1\"", true, true},
        {"missing file", "/import:%1", false, false},
        {"no path", "/import:", true, false},
        {"a folder", "/import:%2", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const QString settings = SettingsFileName();
        WriteFile(settings, "old");
        const QString source = home.filePath(QStringLiteral("my settings.config"));
        if (c.sourceExists)
            WriteFile(source, "new");
        // For "quoted with blanks" this gives /Import:"…/my settings.config", a path with a blank
        // inside quotes.
        const QString argument = QString::fromLatin1(c.argument)
                                     .replace(QStringLiteral("%1"), source)
                                     .replace(QStringLiteral("%2"), home.path());

        QString errors;
        // The program exits with 0 and prints nothing, whether or not the import took place.
        EXPECT_EQ(RunProgram({argument, QStringLiteral("log")}, &errors), 0);
        EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors);
        EXPECT_EQ(ReadFile(settings), c.copied ? QByteArray("new") : QByteArray("old"));
        if (c.copied) {
            // 0x0077 covers all the group and other permission bits.
            EXPECT_EQ(QFileInfo(settings).permissions() & 0x0077, 0) << "the settings hold a password";
        }
        // The marker's absence shows that an import returns before any instance check.
        EXPECT_FALSE(QFileInfo::exists(home.runtimeDir() + QStringLiteral("/Mutexpixshelf")))
            << "no instance was even looked for";
        // No "Start" line: the import never starts the program proper.
        EXPECT_EQ(CountInLog(QStringLiteral("Start")), 0);
    }
}

TEST(StartUp, ImportWorksWhileACopyRuns)
{
    TempHome home;
    TProgram running({QStringLiteral("log")});
    ASSERT_TRUE(WaitForLog(Running));
    const QString source = home.filePath(QStringLiteral("other.config"));
    WriteFile(source, "imported");
    // The import overwrites the settings file while the running copy keeps running.
    EXPECT_EQ(RunProgram({QStringLiteral("/import:") + source}), 0);
    EXPECT_EQ(ReadFile(SettingsFileName()), QByteArray("imported"));
    EXPECT_TRUE(running.isRunning());
    StopWithSignal(running, SIGTERM);
}

TEST(StartUp, MarkerThatCannotBeMadeIsReportedAndEndsTheStart)
{
    const struct
    {
        const char* blocked;
        const char* message;
    } cases[] = {
        {"Mappixshelf", "Unable to create file mapping"},
        {"Mutexpixshelf", "Unable to create mutex"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blocked);
        TempHome home;
        // A directory made at the marker's path keeps the program from creating its marker there.
        ASSERT_TRUE(QDir(home.runtimeDir()).mkdir(QString::fromLatin1(c.blocked)));
        // Without a display the terminal is the only place to say it.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        QString errors;
        // Exit code 1 marks the failed start, and the reason is printed to standard error.
        EXPECT_EQ(RunProgram({}, &errors, environment), 1);
        EXPECT_TRUE(errors.contains(QString::fromLatin1(c.message))) << qPrintable(errors);
    }

    // With a display the message also comes in a box, and the program ends once it is closed.
    TempHome home;
    ASSERT_TRUE(QDir(home.runtimeDir()).mkdir(QStringLiteral("Mutexpixshelf")));
    TProgram program({});
    int code = -1;
    // Waits up to twenty seconds for a visible window named exactly Pixshelf and prints its ids.
    const QByteArray window = TestXSession->run(
        QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral("^Pixshelf$")},
        &code, 20000).trimmed();
    ASSERT_EQ(code, 0) << "no message box";
    EXPECT_TRUE(program.isRunning()) << "the box waits for the user";
    // Activates the first window found, so that the Return key goes to the box.
    TestXSession->run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::fromLatin1(window.split('\n').first())});
    TestXSession->run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(program.finish());
    // Closing the box still ends the start with code 1.
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_TRUE(program.standardError().contains(QStringLiteral("Unable to create mutex")));
}

TEST(CaptureCommand, ReachesTheRunningCopyOncePerCall)
{
    TempHome home;
    TProgram running({QStringLiteral("log")});
    ASSERT_TRUE(WaitForLog(Running));

    // A second start without arguments finds the running copy and ends with 0.
    EXPECT_EQ(RunProgram({}), 0) << "a plain second start ends silently";
    QString errors;
    EXPECT_EQ(RunProgram({QStringLiteral("-capture")}, &errors), 0);
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors);
    // The forwarded capture opened on the running copy.
    ASSERT_TRUE(WaitForLog(QStringLiteral("Frozen screens shown")));
    // While that capture is open another is refused, and the caller hears so.
    EXPECT_EQ(RunProgram({QStringLiteral("-capture")}, &errors), 1);
    EXPECT_TRUE(errors.contains(QStringLiteral("a capture is already open"))) << qPrintable(errors);
    TestXSession->run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(WaitForLog(QStringLiteral("Capture ended")));
    // The slash form in capitals is accepted as well.
    EXPECT_EQ(RunProgram({QStringLiteral("/CAPTURE")}), 0);
    ASSERT_TRUE(WaitForLog(QStringLiteral("WM_CAPTURE"), 2));
    // The 300 ms wait lets any extra request show up before the count is checked.
    QTest::qWait(300);
    EXPECT_EQ(CountInLog(QStringLiteral("WM_CAPTURE")), 2);
    StopWithSignal(running, SIGTERM);
}

TEST(CaptureCommand, StartsTheProgramWhenNoCopyRuns)
{
    TempHome home;
    // With no running copy, -capture starts the program, which then takes the capture itself.
    TProgram program({QStringLiteral("log"), QStringLiteral("-capture")});
    ASSERT_TRUE(WaitForLog(QStringLiteral("WM_CAPTURE")));
    QTest::qWait(300);
    EXPECT_EQ(CountInLog(QStringLiteral("WM_CAPTURE")), 1);
    // After the capture the program keeps running.
    EXPECT_TRUE(program.isRunning()) << "it stays in the tray afterwards";
    StopWithSignal(program, SIGTERM);
}

} // namespace
