// The real program under a private X server with openbox and a notification area, driven as a
// user drives it: clicks on the tray icon, the close box, the tray menu, and a screen reader.
#include "AccessibilityBus.h"
#include "DesktopDriver.h"
#include "FtpServer.h"
#include "TestFtpStorage.h"
#include "settings/AppPaths.h"
#include "settings/SettingsDocument.h"

#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QRandomGenerator>

#include <QFile>
#include <QFileInfo>

namespace {

// Asks xdotool for visible windows whose name matches the pattern; it prints one window id per
// match, so output that is empty after trimming means no such window is on screen.
bool WindowShown(const QString& title)
{
    return !Run({ QStringLiteral("xdotool"), QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                QStringLiteral("--name"), title })
                .trimmed()
                .isEmpty();
}

QByteArray Digest(const QString& path)
{
    // An unreadable or missing file gives an empty array, which never equals the 16-byte MD5 of a
    // readable file, so a comparison waits rather than passing on two failures.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5)
                                          : QByteArray();
}

// A JPEG of noise, which compresses badly: about 3 bytes a pixel.
bool SaveNoisePicture(const QString& path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // Each pixel gets 32 random bits with the top byte forced to 0xFF, so every pixel is
        // opaque and no two neighbours are alike; quality 95 keeps the JPEG large.
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = QRandomGenerator::global()->generate() | 0xFF000000u;
    }
    return image.save(path, "JPEG", 95);
}

// Settings of a user who has started the program before (no quick-start) with this FTP site.
void WriteSettings(const TFtpStorage& storage)
{
    // Starts from whatever settings the home already holds, so only the FTP site and the
    // quick-start flag change.
    TSettingsState state;
    LoadSettings(state);
    state.FtpStorage = storage;
    state.ShowQuickStart = false;
    // The site goes through StoreFtpStorage and the whole state through SaveSettings, both before
    // Start, so the program reads them when it begins.
    StoreFtpStorage(state);
    SaveSettings(state);
}

class WindowEndToEnd : public ProgramOnDesktop
{
protected:
    // atspi.py on the program, which must have been started with bus's environment.
    void Act(const TAccessibilityBus& bus, const QStringList& arguments)
    {
        // The program name is put after the verb: {"act", "push button", "OK", "Press"} becomes
        // act pixshelf "push button" OK Press.
        const TAccessibilityBus::Result result = bus.query(QStringList { arguments.first(), QStringLiteral("pixshelf") } + arguments.mid(1));
        EXPECT_EQ(result.exitCode, 0) << arguments.join(u' ').toStdString() << ": " << result.error.toStdString();
    }
};

TEST_F(WindowEndToEnd, StartsHiddenAndTheTrayIconShowsTheWindowBesideIt)
{
    Start();
    // Half a second gives the program time to map a window if it were going to.
    QThread::msleep(500);
    EXPECT_FALSE(MainWindow()) << "the program starts with only its tray icon";

    ShowFromTray();
    // Beside the panel at the bottom: 8 units above it and 8 units left of the icon's end, with
    // the window manager's frame (a border of a few pixels) around the client area.
    ASSERT_TRUE(WaitFor([&] {
        const QRect window = *MainWindow();
        // right()+1 and bottom()+1 are the exclusive ends of the rectangles; 1024 - 28 - 8 = 988
        // is where the bottom must end, and the 6-pixel slack on both edges absorbs the frame.
        return std::abs(window.right() + 1 - (icon.right() + 1 - 8)) <= 6
            && std::abs(window.bottom() + 1 - (1024 - 28 - 8)) <= 6;
    })) << "window at " << MainWindow()->x() << "," << MainWindow()->y() << " " << MainWindow()->width() << "x"
        << MainWindow()->height() << ", icon at " << icon.x() << "," << icon.y() << "\n"
        << LogLines().join(u'\n').toStdString();
}

TEST_F(WindowEndToEnd, TheCloseBoxOnlyHides)
{
    WriteSettings(TFtpStorage()); // no quick-start window to take the keyboard
    Start();
    ShowFromTray();
    // The close key acts on the active window, so it must be the program's window before any
    // press.
    ASSERT_TRUE(WaitFor([] { return ActiveWindowName() == QStringLiteral("Pixshelf"); }));
    // openbox closes the active window: a close request. Under load it now and then lets the key
    // pass without acting (the program never hears of it), and a user presses it again.
    for (int attempt = 0; attempt < 4 && MainWindow(); ++attempt) {
        Keys({ QStringLiteral("alt+F4") });
        WaitFor([] { return !MainWindow(); }, 5000);
    }
    ASSERT_FALSE(MainWindow());
    // The process must still run after the window is gone: closing only hid it.
    QThread::msleep(500);
    EXPECT_TRUE(program->isRunning());
    // Showing it again proves the tray icon still answers after the close.
    ShowFromTray();
}

TEST_F(WindowEndToEnd, ExitWithNothingRunningEndsAndSavesBothDocuments)
{
    Start();
    // Neither document exists before Exit, so the files found afterwards were written by it.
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
    // A private accessibility bus on the test display; the program joins it only when started with
    // bus.environment().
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
        // Only the part before the first '=' is looked for, so "text \"Quality\" = '80'" is
        // matched as "text \"Quality\"".
        EXPECT_TRUE(tree.output.contains(QString::fromUtf8(expected).section(u'=', 0, 0).trimmed()))
            << expected << "\n" << tree.output.toStdString();
    }

    act(QStringLiteral("check box"), QStringLiteral("Warn on overwrite or delete"), QStringLiteral("Toggle"));
    act(QStringLiteral("push button"), QStringLiteral("OK"), QStringLiteral("Press"));
    // Polls the settings file, since OK writes it asynchronously to the test; a file not yet
    // written fails the open and counts as not yet.
    ASSERT_TRUE(WaitFor([] {
        QFile file(SettingsFileName());
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("<warn>true</warn>");
    })) << "OK stored the setting the screen reader changed";
    EXPECT_TRUE(WaitFor([] { return !MainWindow(); })) << "and hid the window";
}

TEST_F(WindowEndToEnd, TheQuickStartShowsUntilItIsTurnedOff)
{
    TAccessibilityBus bus(TestXSession->display());
    ASSERT_TRUE(bus.isRunning()) << bus.errorText().toStdString();
    // A leading ^ makes the title a pattern anchored at the start of the window name.
    const QString title = QStringLiteral("^Getting Started");
    Start(bus.environment());
    ASSERT_TRUE(WaitFor([&] { return WindowShown(title); })) << "a new user is greeted";
    Act(bus, { QStringLiteral("act"), QStringLiteral("check box"), QStringLiteral("Do not show this message again"),
                 QStringLiteral("Toggle") });
    Act(bus, { QStringLiteral("act"), QStringLiteral("push button"), QStringLiteral("Close"), QStringLiteral("Press") });
    ASSERT_TRUE(WaitFor([&] { return !WindowShown(title); }));
    // The main window is shown and closed with OK after the box was ticked; the second start then
    // checks that the greeting stays away.
    ShowFromTray();
    Act(bus, { QStringLiteral("act"), QStringLiteral("push button"), QStringLiteral("OK"), QStringLiteral("Press") });
    ASSERT_TRUE(WaitFor([] { return !MainWindow(); }));
    ExitFromTrayMenu();
    ASSERT_TRUE(program->finish());

    Start(bus.environment());
    // Two seconds is the window the greeting has to appear in, since the absence of a window
    // cannot be waited for.
    QThread::msleep(2000);
    EXPECT_FALSE(WindowShown(title)) << "never again after the box and OK";
    ExitFromTrayMenu();
    ASSERT_TRUE(program->finish());
}

TEST_F(WindowEndToEnd, AFailedUploadAsksForTheSettingsAndSendsTheSameFileAgain)
{
    FtpServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    // The site is set up with "wrong" where the synchronize test passes the server's password, so
    // the first upload is refused.
    WriteSettings(StorageFor(server, QStringLiteral("wrong")));
    const QString capture = home.filePath(QStringLiteral("e2e-upload-capture.jpg"));
    ASSERT_TRUE(SaveNoisePicture(capture, 200, 150));

    TAccessibilityBus bus(TestXSession->display());
    ASSERT_TRUE(bus.isRunning()) << bus.errorText().toStdString();
    Start(bus.environment());
    // The capture's own path into an upload: the test build's stand-in for a capture to the site.
    TProgram send({ QStringLiteral("-test-upload"), capture }, bus.environment());
    // The command only hands the path over and ends with 0; the refusal shows up later in the
    // running copy.
    ASSERT_TRUE(send.finish());
    ASSERT_EQ(send.exitCode(), 0);

    ASSERT_TRUE(WaitFor([] { return WindowShown(QStringLiteral("^Pixshelf Settings")); }))
        << "the failure opens the FTP settings";
    // Types the real password into the password field of the settings window the failure opened.
    Act(bus, { QStringLiteral("text"), QStringLiteral("password text"), QStringLiteral("Password:"), server.password() });
    Act(bus, { QStringLiteral("act"), QStringLiteral("push button"), QStringLiteral("OK"), QStringLiteral("Press") });
    const QString sent = server.filePath(QStringLiteral("shots/e2e-upload-capture.jpg"));
    // The same bytes on the server as in the local capture; on a timeout the accessible tree and
    // the log are printed to show where it stopped.
    ASSERT_TRUE(WaitFor([&] { return Digest(sent) == Digest(capture); })) << "the same file, sent again\n"
        << bus.query({ QStringLiteral("dump"), QStringLiteral("pixshelf") }).output.toStdString() << LogLines().join(u'\n').toStdString();

    ExitFromTrayMenu();
    ASSERT_TRUE(program->finish());
    TSettingsState saved;
    // Read back after the program ended, so this is what it saved at Exit.
    LoadSettings(saved);
    EXPECT_EQ(saved.FtpStorage.Password, server.password()) << "the corrected settings are kept";
    QFile catalog(CatalogFileName());
    ASSERT_TRUE(catalog.open(QIODevice::ReadOnly));
    EXPECT_TRUE(catalog.readAll().contains("e2e-upload-capture.jpg")) << "and the capture recorded";
}

TEST_F(WindowEndToEnd, ExitDuringASynchronizeHidesAndCancelsIt)
{
    // A trickle: the first file alone takes many seconds, so the run is still fetching when
    // Exit comes.
    FtpServer::Options slow;
    // 160 by 120 noise at about 3 bytes a pixel is roughly 57,600 bytes, which at 2000 bytes a
    // second takes close to half a minute per file.
    slow.downloadBytesPerSecond = 2000;
    FtpServer server(slow);
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    ASSERT_TRUE(QDir().mkpath(server.filePath(QStringLiteral("shots"))));
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(SaveNoisePicture(server.filePath(QStringLiteral("shots/remote-%1.jpg").arg(i)), 160, 120));
    WriteSettings(StorageFor(server, server.password()));

    TAccessibilityBus bus(TestXSession->display());
    ASSERT_TRUE(bus.isRunning()) << bus.errorText().toStdString();
    Start(bus.environment());
    ShowFromTray();
    Act(bus, { QStringLiteral("act"), QStringLiteral("page tab"), QStringLiteral("Configure"), QStringLiteral("Press") });
    Act(bus, { QStringLiteral("act"), QStringLiteral("push button"), QStringLiteral("Options"), QStringLiteral("Press") });
    ASSERT_TRUE(WaitFor([] { return WindowShown(QStringLiteral("^Pixshelf Settings")); }));
    Act(bus, { QStringLiteral("act"), QStringLiteral("check box"), QStringLiteral("Synchronize pixshelf files"),
                 QStringLiteral("Toggle") });
    Act(bus, { QStringLiteral("act"), QStringLiteral("push button"), QStringLiteral("OK"), QStringLiteral("Press") });
    // A started download shows the synchronize run is under way before Exit is chosen.
    ASSERT_TRUE(WaitFor([&] { return server.downloadsStarted() > 0; })) << "the synchronize runs\n"
        << bus.query({ QStringLiteral("dump"), QStringLiteral("pixshelf") }).output.toStdString() << LogLines().join(u'\n').toStdString();

    ExitFromTrayMenu();
    ASSERT_TRUE(WaitFor([] { return !MainWindow(); })) << "Exit hides the window";
    // After a second and a half the process must still be alive: the first Exit only hides the
    // window while the run goes on.
    QThread::msleep(1500);
    EXPECT_TRUE(program->isRunning()) << "and does not end the program";

    ExitFromTrayMenu();
    ASSERT_TRUE(program->finish()) << "a second Exit after the run ends the program";
    EXPECT_EQ(program->exitCode(), 0);
    QFile catalog(CatalogFileName());
    ASSERT_TRUE(catalog.open(QIODevice::ReadOnly));
    // No remote file in the catalog: the run stopped before its first download was recorded.
    EXPECT_EQ(catalog.readAll().count("remote-"), 0) << "the run was canceled within its first file";
}

} // namespace
