// The real program capturing under a private X server with openbox and a notification area:
// Print and the frame's keys through xdotool, checked by the files, the clipboard (xclip), the
// FTP server and the catalog.
#include "AccessibilityBus.h"
#include "DesktopDriver.h"
#include "FtpServer.h"
#include "ScreenPattern.h"
#include "TestFtpStorage.h"

#include "capture/InitialFrame.h"
#include "catalog/Catalog.h"
#include "output/Scale.h"
#include "settings/AppPaths.h"
#include "settings/SettingsDocument.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>
#include <QtTest/QTest>

#include <functional>

namespace {

// Capture and WaitForCaptureEnd look for these two log lines, each time passing the number of
// captures started so far, so every capture has to add its own popup line and its own end line
// before the test moves on.
const QString Popup = QStringLiteral("Frozen screens shown");
const QString Ended = QStringLiteral("Capture ended");

// Reads the clipboard selection through xclip inside the test X session in the given target.
// Callers use "image/png" for the picture, "UTF8_STRING" for the text and "text/html" for the link
// markup.
QByteArray Clipboard(const QString& target)
{
    return TestXSession->run(QStringLiteral("xclip"),
        { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"), target,
            QStringLiteral("-o") });
}

// xdotool prints one window id per line for each visible window whose name matches; empty output
// means none. The title is a pattern, which is why callers anchor it with ^ and $ so that a longer
// title does not match.
bool WindowShown(const QString& title)
{
    return !::Run({ QStringLiteral("xdotool"), QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                      QStringLiteral("--name"), title })
                .trimmed()
                .isEmpty();
}

// The picture is converted to RGB32 so that comparisons with screenshots do not depend on the
// format the PNG decodes to.
QImage ClipboardPicture()
{
    return QImage::fromData(Clipboard(QStringLiteral("image/png")), "PNG")
        .convertToFormat(QImage::Format_RGB32);
}

// The largest difference of one colour part, and the mean over all parts.
struct TDifference
{
    // Largest absolute difference of one red, green or blue part, from 0 to 255.
    int largest = 0;
    // Mean absolute difference over every colour part of every pixel.
    double mean = 0;
};

// Alpha is ignored: only red, green and blue are compared. For example, pixels (10,20,30) and
// (13,20,25) give parts 3, 0 and 5, so largest is 5 and the sum grows by 8; the sum is then
// divided by three parts per pixel.
TDifference Compare(const QImage& a, const QImage& b)
{
    TDifference difference;
    // Pictures of different sizes get the worst values, so every threshold a caller uses fails and
    // Same is false.
    if (a.size() != b.size())
        return { 255, 255 };
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (int part : { qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q) }) {
                difference.largest = std::max(difference.largest, std::abs(part));
                sum += std::abs(part);
            }
        }
    difference.mean = double(sum) / (3.0 * a.width() * a.height());
    return difference;
}

// Pixel for pixel, whatever the pictures' formats.
bool Same(const QImage& a, const QImage& b)
{
    // Exact equality needs largest to be 0. The comparison goes through RGB32 pixel values, so two
    // images that differ only in format still count as equal.
    return Compare(a, b).largest == 0;
}

// Gives the upper-case hex MD5 of the file's bytes, the 32-character form that the stored names
// match. A file that cannot be opened gives an empty string, which never equals a name.
QString Md5Of(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(
               QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex().toUpper())
                                          : QString();
}

class CaptureEndToEnd : public ProgramOnDesktop
{
protected:
    // Each test starts on a 1280 by 1024 pattern. The folder path ends in a slash, so folder +
    // name is a full file path.
    void SetUp() override
    {
        pattern = ShowPattern(*TestXSession, QSize(1280, 1024), true);
        folder = home.filePath(QStringLiteral("Captures/"));
        QDir().mkpath(folder); // a disk folder that is missing is set back to the default
    }

    void TearDown() override
    {
        // Ends a program that a failing test left running. Tests that already called Stop leave
        // nothing running, so nothing is signalled twice.
        if (program && program->isRunning()) {
            program->signal(SIGTERM);
            program->finish();
        }
    }

    // Settings of a user who has used the program before (no quick-start): rectangle captures
    // starting from the given rectangle, into the test's folder.
    void WriteSettings(const QRect& last, const std::function<void(TSettingsState&)>& change = {})
    {
        TSettingsState state;
        // Loading first keeps every setting this function does not set. Running change afterwards
        // lets a test override the values written here, such as WhereIndex or FtpStorage.
        LoadSettings(state);
        state.ShowQuickStart = false;
        state.WhatIndex = ckRectangle;
        state.LastRect = LastFromRect(last);
        state.DiskFolder = folder;
        if (change)
            change(state);
        // Besides DiskFolder, the folder is also written as "folder" under the document's
        // "settings" root.
        state.SettingsDocument->ForceRoot(QStringLiteral("settings"))
            ->Filer()
            ->WriteString(QStringLiteral("folder"), folder);
        // Called after change, so an FtpStorage that the test set is part of what gets saved.
        StoreFtpStorage(state);
        SaveSettings(state);
    }

    // Print (with modifiers), then the frame's keys once the frozen screens hold the keyboard.
    void Capture(const QString& print, const QStringList& keys)
    {
        // The count is raised before Print, so the wait is for this capture's popup line and not
        // an earlier one. An empty keys list leaves the frame up for the test to drive.
        ++captures;
        Keys({ print });
        ASSERT_TRUE(WaitForLog(Popup, captures)) << "no frozen screens";
        Keys(keys);
    }

    void WaitForCaptureEnd()
    {
        // On a time-out the failure message carries the program's whole log.
        ASSERT_TRUE(WaitForLog(Ended, captures)) << LogLines().join(u'\n').toStdString();
    }

    // Ends the program the way the session's end does: settings and catalog are saved.
    void Stop()
    {
        program->signal(SIGTERM);
        // The ASSERT requires the program to have exited; only then do the tests read the catalog
        // and settings files that it wrote.
        ASSERT_TRUE(program->finish());
    }

    // Lists file names only, without the folder.
    QStringList Stored() const { return QDir(folder).entryList(QDir::Files); }

    QImage pattern;
    QString folder;
    int captures = 0;
};

TEST_F(CaptureEndToEnd, DiskCaptureIsNamedByItsDigestOnTheClipboardAndInTheCatalog)
{
    const QRect area(100, 80, 400, 300);
    WriteSettings(area);
    Start();
    // Taken before Print, so it shows the screen that the capture will freeze.
    const QImage before = ScreenShot(*TestXSession).copy(area);

    // The frozen screen with the program's own pictures: the frame, the tip of the first
    // captures and the logo; then the disk chosen.
    Capture(QStringLiteral("Print"), {});
    const QString shots = QStringLiteral(PIXSHELF_BINARY_DIR "/artifacts/capture_e2e_tests/");
    QDir().mkpath(shots);
    // before was cropped to area, so its pixel (200,150) is the desktop's (100+200, 80+150) =
    // (300,230). The two differ once the frame's tint is drawn over the frozen screen.
    EXPECT_TRUE(WaitFor([&] {
        return ScreenShot(*TestXSession, shots + QStringLiteral("frozen-web.png")).pixel(300, 230)
            != before.pixel(200, 150);
    }));
    // Destination keys count from 1: key 3 chooses destination index 2 (the disk), which is the
    // WhereIndex checked after Stop.
    Keys({ QStringLiteral("3") });
    // A fixed pause rather than a check, so the frame has time to repaint with the disk chosen
    // before the screenshot.
    QThread::msleep(300);
    ScreenShot(*TestXSession, shots + QStringLiteral("frozen-disk.png"));
    Keys({ QStringLiteral("Return") });
    WaitForCaptureEnd();
    ASSERT_EQ(Stored().size(), 1);
    const QString name = Stored().first();
    const QString path = folder + name;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}\\.jpg$")).match(name).hasMatch())
        << name.toStdString();
    // The name comes from the bytes of the encoded JPEG, not from the raw pixels.
    EXPECT_EQ(name, Md5Of(path) + QStringLiteral(".jpg")) << "the name is the digest of the file's bytes";

    const QImage stored = QImage(path).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(stored.size(), area.size());
    const TDifference fromScreen = Compare(stored, before);
    // The thresholds allow for JPEG loss: a mean under 2 of 255 per colour part and no part off by
    // 40 or more.
    EXPECT_LT(fromScreen.mean, 2.0) << "the picture is what was on the screen (JPEG aside)";
    EXPECT_LT(fromScreen.largest, 40);

    // The text on the clipboard is the stored file's full path, while the image/png target carries
    // the picture itself.
    EXPECT_EQ(QString::fromUtf8(Clipboard(QStringLiteral("UTF8_STRING"))), path);
    EXPECT_LT(Compare(ClipboardPicture(), stored).mean, 1.0) << "the stored picture is on the clipboard";

    // The catalog and settings are read only after the program has saved them on exit.
    Stop();
    TCatalog catalog;
    catalog.LoadCatalog();
    const ISnapItemPtr item = catalog.FindItem(name);
    ASSERT_TRUE(item) << "recorded in the catalog";
    EXPECT_EQ(item->Tags(), QStringLiteral("new"));
    EXPECT_EQ(catalog.ReadSource(item), QStringLiteral("disk"));
    // 64 by 48 keeps the 400 by 300 area's 4:3 shape.
    EXPECT_EQ(QImageReader(catalog.ThumbnailPath(name)).size(), QSize(64, 48));
    TSettingsState saved;
    LoadSettings(saved);
    EXPECT_EQ(saved.WhereIndex, 2) << "the destination chosen in the frame is kept";
    EXPECT_EQ(saved.CaptureCount, 1);
    EXPECT_EQ(RectFromLast(saved.LastRect), area);
}

TEST_F(CaptureEndToEnd, TheSameCaptureAgainAsksBeforeOverwriting)
{
    const QRect area(600, 300, 200, 150);
    // Warn asks before overwriting. WhereIndex 2 makes the disk the destination, so a plain Return
    // saves a file.
    WriteSettings(area, [](TSettingsState& state) {
        state.Warn = true;
        state.WhereIndex = 2;
    });
    // The accessibility bus lets the test read the dialog's text and press its buttons by name.
    TAccessibilityBus bus(TestXSession->display());
    ASSERT_TRUE(bus.isRunning()) << bus.errorText().toStdString();
    Start(bus.environment());
    Capture(QStringLiteral("Print"), { QStringLiteral("Return") });
    WaitForCaptureEnd();
    ASSERT_EQ(Stored().size(), 1);
    const QString path = folder + Stored().first();
    const QDateTime first = QFileInfo(path).lastModified();

    // The same area of an unchanged screen gives the same JPEG and so the same digest name, which
    // makes every later capture ask. "No" keeps the file and "Yes" replaces it; in both cases the
    // folder holds one file.
    for (const char* answer : { "No", "Yes" }) {
        SCOPED_TRACE(answer);
        Capture(QStringLiteral("Print"), { QStringLiteral("Return") });
        ASSERT_TRUE(WaitFor([] { return WindowShown(QStringLiteral("^Confirm$")); }))
            << "the same name asks \"Do you want to overwrite the pixshelf?\"";
        const TAccessibilityBus::Result dump
            = bus.query({ QStringLiteral("dump"), QStringLiteral("pixshelf") });
        EXPECT_TRUE(dump.output.contains(QStringLiteral("Do you want to overwrite the pixshelf?")))
            << dump.output.toStdString();
        const TAccessibilityBus::Result pressed
            = bus.query({ QStringLiteral("act"), QStringLiteral("pixshelf"), QStringLiteral("push button"),
                QString::fromLatin1(answer), QStringLiteral("Press") });
        EXPECT_EQ(pressed.exitCode, 0) << pressed.error.toStdString();
        WaitForCaptureEnd();
        EXPECT_EQ(Stored().size(), 1);
    }
    // Only requires that the time did not go back, since a rewritten file may carry the same
    // modification time.
    EXPECT_GE(QFileInfo(path).lastModified(), first);
    Stop();
    TCatalog catalog;
    catalog.LoadCatalog();
    EXPECT_EQ(catalog.AllItems.Count(), 1) << "replaced, not added";
}

TEST_F(CaptureEndToEnd, ClipboardCaptureIsTheFrozenPixelsExactly)
{
    const QRect area(300, 200, 333, 222);
    WriteSettings(area);
    Start();
    const QImage before = ScreenShot(*TestXSession).copy(area);
    Capture(QStringLiteral("Print"), { QStringLiteral("2"), QStringLiteral("Return") });
    WaitForCaptureEnd();
    // The clipboard receives the frozen pixels without JPEG, so they must match exactly. The odd
    // 333 by 222 size tests that no rounding happens. Key 2 is destination index 1.
    EXPECT_TRUE(Same(ClipboardPicture(), before));
    EXPECT_TRUE(Stored().isEmpty()) << "no file";
}

TEST_F(CaptureEndToEnd, FtpCaptureIsUploadedLinkedAndRecorded)
{
    FtpServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    const QRect area(200, 150, 300, 200);
    WriteSettings(
        area, [&](TSettingsState& state) { state.FtpStorage = StorageFor(server, server.password()); });
    Start();
    // Key 1 chooses destination index 0, the FTP storage.
    Capture(QStringLiteral("Print"), { QStringLiteral("1"), QStringLiteral("Return") });
    WaitForCaptureEnd();
    QString name;
    // name is set only when the folder holds exactly one file, so two uploads would never satisfy
    // the wait.
    ASSERT_TRUE(WaitFor([&] {
        const QStringList files = QDir(server.filePath(QStringLiteral("shots"))).entryList(QDir::Files);
        if (files.size() == 1)
            name = files.first();
        return !name.isEmpty();
    })) << "the capture reached the server";
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}\\.jpg$")).match(name).hasMatch());
    const QString link = QStringLiteral("http://example.test/shots/") + name;
    ASSERT_TRUE(WaitFor([&] { return QString::fromUtf8(Clipboard(QStringLiteral("UTF8_STRING"))) == link; }))
        << "the link is on the clipboard";
    // The HTML form of the clipboard holds an image whose src is the same link.
    EXPECT_TRUE(
        QString::fromUtf8(Clipboard(QStringLiteral("text/html"))).contains(QStringLiteral("src=\"") + link));
    // The uploaded picture has the area's size, so it was not scaled.
    EXPECT_EQ(QImageReader(server.filePath(QStringLiteral("shots/") + name)).size(), area.size());
    Stop();
    TCatalog catalog;
    catalog.LoadCatalog();
    const ISnapItemPtr item = catalog.FindItem(name);
    ASSERT_TRUE(item);
    EXPECT_EQ(catalog.ReadSource(item), QStringLiteral("ftp"));
}

TEST_F(CaptureEndToEnd, AFailedUploadOpensTheSettingsAndTheSameFileGoesAgain)
{
    FtpServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    // The wrong password makes the first upload fail.
    WriteSettings(QRect(200, 150, 300, 200),
        [&](TSettingsState& state) { state.FtpStorage = StorageFor(server, QStringLiteral("wrong")); });
    TAccessibilityBus bus(TestXSession->display());
    ASSERT_TRUE(bus.isRunning()) << bus.errorText().toStdString();
    Start(bus.environment());
    Capture(QStringLiteral("Print"), { QStringLiteral("1"), QStringLiteral("Return") });
    WaitForCaptureEnd();
    ASSERT_TRUE(WaitFor([] { return WindowShown(QStringLiteral("^Pixshelf Settings")); }))
        << "the failure opens the FTP settings";
    const TAccessibilityBus::Result dump = bus.query({ QStringLiteral("dump"), QStringLiteral("pixshelf") });
    EXPECT_TRUE(dump.output.contains(QStringLiteral("Pixshelf upload failed"))) << dump.output.toStdString();
    // The prepared file waits for the retry in the program's temporary folder.
    EXPECT_TRUE(QDir(server.filePath(QStringLiteral("shots"))).entryList(QDir::Files).isEmpty());

    // Types the real password into the settings window's Password field, then presses OK, which
    // sends the prepared file again.
    EXPECT_EQ(bus.query({ QStringLiteral("text"), QStringLiteral("pixshelf"), QStringLiteral("password text"),
                            QStringLiteral("Password:"), server.password() })
                  .exitCode,
        0);
    EXPECT_EQ(bus.query({ QStringLiteral("act"), QStringLiteral("pixshelf"), QStringLiteral("push button"),
                            QStringLiteral("OK"), QStringLiteral("Press") })
                  .exitCode,
        0);
    QStringList sent;
    ASSERT_TRUE(WaitFor([&] {
        sent = QDir(server.filePath(QStringLiteral("shots"))).entryList(QDir::Files);
        return sent.size() == 1;
    })) << "sent again after OK";
    // The digest of the bytes that arrived equals the name, so the retry sent the file prepared
    // for the failed upload.
    EXPECT_EQ(Md5Of(server.filePath(QStringLiteral("shots/") + sent.first())) + QStringLiteral(".jpg"),
        sent.first())
        << "the same prepared file";
}

TEST_F(CaptureEndToEnd, TwoMonitorsAndARemovedOne)
{
    const auto xrandr = [](const QStringList& arguments) {
        int code = -1;
        TestXSession->run(QStringLiteral("xrandr"), arguments, &code);
        EXPECT_EQ(code, 0) << arguments.join(u' ').toStdString();
    };
    // Different heights side by side, the primary on the right.
    xrandr({ QStringLiteral("--setmonitor"), QStringLiteral("left"), QStringLiteral("500/100x700/100+0+0"),
        QStringLiteral("screen") });
    xrandr({ QStringLiteral("--setmonitor"), QStringLiteral("*right"),
        QStringLiteral("780/100x1024/100+500+0"), QStringLiteral("none") });
    // Spans x 300 to 700 and y 500 to 900. The left monitor ends at x 500 and y 700, which gives
    // the 200 by 200 left part, the 200 by 400 right part and a 200 by 200 corner below the left
    // monitor that no monitor covers.
    const QRect spanning(300, 500, 400, 400);
    WriteSettings(spanning);
    Start();
    const QImage before = ScreenShot(*TestXSession);
    Capture(QStringLiteral("Print"), { QStringLiteral("2"), QStringLiteral("Return") });
    WaitForCaptureEnd();
    const QImage picture = ClipboardPicture();
    ASSERT_EQ(picture.size(), spanning.size());
    EXPECT_TRUE(Same(picture.copy(0, 0, 200, 200), before.copy(300, 500, 200, 200))) << "the left monitor";
    EXPECT_TRUE(Same(picture.copy(200, 0, 200, 400), before.copy(500, 500, 200, 400))) << "the right monitor";
    QImage black(200, 200, QImage::Format_RGB32);
    black.fill(Qt::black);
    EXPECT_TRUE(Same(picture.copy(0, 200, 200, 200), black)) << "below the left monitor lies none";
    Stop();

    // The remembered rectangle lay on the right monitor, which is gone: the frame starts as
    // 400 by 300 in the middle of the primary monitor's size, and is kept as the last one.
    xrandr({ QStringLiteral("--delmonitor"), QStringLiteral("right") });
    WriteSettings(QRect(900, 100, 200, 200));
    Start();
    // Escape cancels, yet the starting frame is still saved as the last rectangle.
    Capture(QStringLiteral("Print"), { QStringLiteral("Escape") });
    WaitForCaptureEnd();
    Stop();
    // Removes the left monitor as well, so later tests find one monitor again.
    xrandr({ QStringLiteral("--delmonitor"), QStringLiteral("left") });
    TSettingsState saved;
    LoadSettings(saved);
    EXPECT_EQ(RectFromLast(saved.LastRect), QRect(50, 200, 400, 300));
}

// A window of the test, of known place, under the window manager.
struct TestWindow : QWidget
{
    explicit TestWindow(const QRect& geometry, bool frameless = false)
    {
        setWindowFlag(Qt::FramelessWindowHint, frameless);
        setWindowTitle(QStringLiteral("capture test window"));
        setGeometry(geometry);
        QPalette colours = palette();
        colours.setColor(QPalette::Window, QColor(20, 120, 140));
        setPalette(colours);
        setAutoFillBackground(true);
        show();
        // The window must be active because alt+Print starts from the active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(this));
    }
    // Returns the outer frame: the client geometry plus the window manager's decoration. If the
    // four extents cannot be read, it falls back to the client geometry.
    QRect Frame() const
    {
        const QByteArray text = TestXSession->run(QStringLiteral("xprop"),
            { QStringLiteral("-id"), QString::number(winId()), QStringLiteral("_NET_FRAME_EXTENTS") });
        // xprop prints "NAME(CARDINAL) = left, right, top, bottom"; the text after '=' splits into
        // those four values.
        const QList<QByteArray> values = text.mid(text.indexOf('=') + 1).split(',');
        if (values.size() != 4)
            return geometry();
        // For example, extents 1, 1, 20, 1 turn (420,260,300,200) into (419,240,302,221).
        return geometry().adjusted(-values[0].trimmed().toInt(), -values[2].trimmed().toInt(),
            values[1].trimmed().toInt(), values[3].trimmed().toInt());
    }
};

TEST_F(CaptureEndToEnd, AltStartsFromTheActiveWindowAndShiftAsksForAName)
{
    // The saved rectangle (10,10,100,100) does not match the window, so the window's frame must
    // come from Alt. WhereIndex 2 sets up the later disk captures.
    WriteSettings(QRect(10, 10, 100, 100), [](TSettingsState& state) { state.WhereIndex = 2; });
    Start();
    TestWindow window(QRect(420, 260, 300, 200));
    const QRect frame = window.Frame();
    // Gives the window manager time to finish drawing the decoration before the reference
    // screenshot.
    QTest::qWait(200);
    const QImage before = ScreenShot(*TestXSession).copy(frame);

    Capture(QStringLiteral("alt+Print"), { QStringLiteral("2"), QStringLiteral("Return") });
    WaitForCaptureEnd();
    EXPECT_TRUE(Same(ClipboardPicture(), before))
        << "the active window with its frame, whatever the What box says";

    // Shift asks for a name although the prompt box is off.
    const auto answer = [](const QString& name) {
        ASSERT_TRUE(WaitFor([] { return WindowShown(QStringLiteral("^Pixshelf$")); })) << "the name prompt";
        ::Run({ QStringLiteral("xdotool"), QStringLiteral("key"), QStringLiteral("ctrl+a") });
        ::Run({ QStringLiteral("xdotool"), QStringLiteral("type"), name });
        Keys({ QStringLiteral("Return") });
    };
    Capture(QStringLiteral("shift+Print"), { QStringLiteral("3"), QStringLiteral("Return") });
    answer(QStringLiteral("my shot"));
    WaitForCaptureEnd();
    // The program adds the .jpg extension to the typed name.
    EXPECT_EQ(Stored(), QStringList { QStringLiteral("my shot.jpg") });

    // A name with a slash saves nothing and says nothing.
    Capture(QStringLiteral("shift+Print"), { QStringLiteral("Return") });
    answer(QStringLiteral("sub/name"));
    WaitForCaptureEnd();
    // Gives any error message time to appear before the test checks that none did.
    QTest::qWait(300);
    EXPECT_EQ(Stored(), QStringList { QStringLiteral("my shot.jpg") });
    EXPECT_FALSE(WindowShown(QStringLiteral("^(Error|Pixshelf)$"))) << "no message";
}

} // namespace
