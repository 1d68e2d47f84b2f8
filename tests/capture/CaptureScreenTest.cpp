/*
 * Drives the real frozen-screen capture, CaptureSnapshot, under the test X server, together with
 * the starting frames computed by InitialFrame. CaptureSnapshot returns only once the frame is
 * accepted or cancelled, so each test hands its keys and mouse moves to a zero-delay timer that
 * fires inside the capture's event loop and sends them through xdotool. Screenshots are compared
 * with the pattern shown at setup; named ones are kept in the artefact folder. Monitors added with
 * xrandr are removed again by TwoMonitors' destructor, and TearDown parks the pointer, so each
 * test starts from a single 1280 by 1024 screen.
 */
#include "capture/CaptureDecorations.h"
#include "capture/CaptureManager.h"
#include "capture/FrameGeometry.h"
#include "capture/InitialFrame.h"

#include "ScreenPattern.h"
#include "TestDestinations.h"
#include "XSession.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

extern XSession* TestXSession;

namespace {

// An ASSERT inside a void helper returns only from the helper; the test records the failure and
// goes on.
void Xdo(const QStringList& arguments)
{
    int code = -1;
    TestXSession->run(QStringLiteral("xdotool"), arguments, &code);
    ASSERT_EQ(code, 0) << qPrintable(arguments.join(QLatin1Char(' ')));
}

void Keys(const QString& keys)
{
    // Each space-separated word is sent as one xdotool key name, in order.
    Xdo(QStringList { QStringLiteral("key") } + keys.split(QLatin1Char(' ')));
}

void MouseTo(QPoint at)
{
    Xdo({ QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()) });
}

void Button(const char* action)
{
    Xdo({ QString::fromLatin1(action), QStringLiteral("1") });
}

QString ArtefactFolder()
{
    const QString folder = QStringLiteral(PIXSHELF_BINARY_DIR "/artifacts/capture_screen_tests");
    QDir().mkpath(folder);
    return folder;
}

QImage ScreenShot(const QString& name = {})
{
    // A name also saves the screenshot in the artefact folder.
    return ::ScreenShot(*TestXSession, name.isEmpty() ? QString() : ArtefactFolder() + u'/' + name);
}

// Waits, handling events, until the screen shows what check wants; false on time-out.
bool WaitForScreen(const std::function<bool(const QImage&)>& check, const QString& name = {})
{
    // Waiting 50 ms before each look lets the frame process events and repaint. A named check
    // overwrites its file each time, so the last screenshot before success or time-out stays.
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        QTest::qWait(50);
        if (check(ScreenShot(name)))
            return true;
    }
    return false;
}

struct TSnapshot
{
    bool accepted = false;
    QImage bitmap;
    QRect rect;
    int destination = 0;
};

// One capture from rect, driven by drive once the frozen screens hold keyboard and pointer.
TSnapshot RunSnapshot(const QRect& rect, int destination, const std::function<void()>& drive)
{
    TSnapshot result;
    result.rect = rect;
    result.destination = destination;
    // A zero-delay timer runs drive only once the capture's event loop is turning, so its input
    // reaches the frozen screens and not the desktop underneath.
    QTimer::singleShot(0, drive);
    // rect and destination are passed by reference and come back as the frame left them.
    result.accepted
        = CaptureSnapshot(result.bitmap, QStringLiteral("%w x %h"), result.rect, result.destination);
    return result;
}

bool Tinted(const QImage& shot, const QImage& pattern, QPoint at)
{
    return shot.pixel(at) != pattern.pixel(at);
}

class CaptureScreen : public ::testing::Test
{
protected:
    void SetUp() override { pattern = ShowPattern(*TestXSession, QSize(1280, 1024), false); }
    // Parks the pointer in the bottom-right corner so it does not start inside the next test's
    // frame.
    void TearDown() override { MouseTo(QPoint(1279, 1023)); }
    QImage pattern;
    TestDestinations destinations;
};

TEST_F(CaptureScreen, EnterTakesWhatWasOnTheScreenAtTheStart)
{
    const QRect start(100, 120, 400, 300);
    const TSnapshot snapshot = RunSnapshot(start, 1, [&] {
        // The frame shows over the frozen screen: tinted inside, untouched outside.
        EXPECT_TRUE(WaitForScreen(
            [&](const QImage& shot) {
                // (300,200) lies inside the frame from (100,120) to (500,420); (50,50) lies
                // outside it.
                return Tinted(shot, pattern, QPoint(300, 200)) && !Tinted(shot, pattern, QPoint(50, 50));
            },
            QStringLiteral("frame-400x300.png")));
        // What happens on the real screen now is not captured.
        TestXSession->run(
            QStringLiteral("xsetroot"), { QStringLiteral("-solid"), QStringLiteral("#ff0000") });
        Keys(QStringLiteral("Return"));
    });
    ASSERT_TRUE(snapshot.accepted);
    EXPECT_EQ(snapshot.rect, start);
    EXPECT_EQ(snapshot.destination, 1);
    EXPECT_EQ(snapshot.bitmap, pattern.copy(start)) << "the frozen pixels, exactly";
    // The frozen screens are gone.
    EXPECT_TRUE(WaitForScreen([](const QImage& shot) { return shot.pixel(300, 200) == qRgb(255, 0, 0); }));
}

TEST_F(CaptureScreen, TheTipMovesAboveOrBelowTheFrameAndTheLogoStays)
{
    QImage tip(493, 38, QImage::Format_ARGB32_Premultiplied);
    tip.fill(QColor(255, 0, 255));
    QImage logo(100, 30, QImage::Format_ARGB32_Premultiplied);
    logo.fill(QColor(0, 255, 0));
    TCaptureDecorations decorations([] { return 3; }, tip, logo);
    // Tips are drawn at 208 of 255 over the screen; a pure magenta shows through as strongly magenta.
    const auto magenta
        = [](QRgb pixel) { return qRed(pixel) > 180 && qGreen(pixel) < 80 && qBlue(pixel) > 180; };
    const auto green
        = [](QRgb pixel) { return qGreen(pixel) > 150 && qRed(pixel) < 120 && qBlue(pixel) < 120; };
    RunSnapshot(QRect(100, 20, 300, 200), 0, [&] {
        // The frame reaches the top: the tip goes below, at the bottom of monitor 0.
        EXPECT_TRUE(WaitForScreen(
            [&](const QImage& shot) {
                // x 640 is the middle of 1280. The tip's middle row lies 4 plus half of 38 rows
                // from the edge: y 23 at the top and 1024−23 = 1001 at the bottom. The logo's
                // centre checks a 100 by 30 logo placed 20 from the right and 40 from the bottom.
                return magenta(shot.pixel(640, 1024 - 4 - 19)) && !magenta(shot.pixel(640, 4 + 19))
                    && green(shot.pixel(1280 - 20 - 50, 1024 - 40 - 15));
            },
            QStringLiteral("tip-below.png")));
        // Moved down, there is room above it: the tip moves to the top.
        Keys(QStringLiteral(
            "Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down "
            "Down Down Down Down Down"));
        EXPECT_TRUE(WaitForScreen(
            [&](const QImage& shot) {
                return magenta(shot.pixel(640, 4 + 19)) && !magenta(shot.pixel(640, 1024 - 4 - 19));
            },
            QStringLiteral("tip-above.png")));
        Keys(QStringLiteral("Escape"));
    });
}

// Over most of a large frame the picture is copied and tinted in one pass; where the logo lies it is
// drawn first and tinted after. Both must show the tint laid over what is under it.
TEST_F(CaptureScreen, AFrameOverTheWholeDesktopTintsThePictureAndTheLogoAlike)
{
    QImage logo(100, 30, QImage::Format_ARGB32_Premultiplied);
    logo.fill(QColor(0, 255, 0));
    TCaptureDecorations decorations([] { return TipCaptures; }, QImage(), logo);
    const QPalette palette = QGuiApplication::palette();
    const QColor mix = MixColours(palette.color(QPalette::Base), palette.color(QPalette::Highlight), 50);
    // The frame's tint is 127/255 of the screen plus 128/255 of a half-and-half mix of the
    // palette's Base and Highlight.
    const auto tinted = [&mix](QRgb under) {
        return qRgb((qRed(under) * 127 + mix.red() * 128) / 255,
            (qGreen(under) * 127 + mix.green() * 128) / 255, (qBlue(under) * 127 + mix.blue() * 128) / 255);
    };
    // The logo is drawn at 160 of 255.
    const auto underLogo = [](QRgb under) {
        // Pure green drawn at 160 over the pattern keeps 95/255 of each part underneath and adds
        // 160 to green.
        return qRgb(qRed(under) * 95 / 255, (255 * 160 + qGreen(under) * 95) / 255, qBlue(under) * 95 / 255);
    };
    // Allows 3 per colour part for rounding in blending.
    const auto near = [](QRgb a, QRgb b) {
        return std::max({ std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                   std::abs(qBlue(a) - qBlue(b)) })
            <= 3;
    };
    const QPoint open(300, 300); // away from the centre button
    const QPoint onLogo = LogoPosition(QSize(1280, 1024), logo.size()) + QPoint(50, 15);
    RunSnapshot(QRect(0, 0, 1280, 1024), 2, [&] {
        EXPECT_TRUE(WaitForScreen(
            [&](const QImage& shot) {
                return near(shot.pixel(open), tinted(pattern.pixel(open)))
                    && near(shot.pixel(onLogo), tinted(underLogo(pattern.pixel(onLogo))));
            },
            QStringLiteral("frame-desktop-logo.png")));
        Keys(QStringLiteral("Escape"));
    });
}

// The pool keeps the capture windows between the two captures. Each round sets a new root colour,
// and the pool's windows must show it both outside the frame and in the picture, whose (0,0) is
// the desktop's (100,100).
TEST_F(CaptureScreen, KeptWindowsShowTheNewScreenEachTime)
{
    TCaptureWindowPool pool;
    const QRect area(100, 100, 300, 200);
    for (const char* colour : { "#804020", "#2060a0" }) {
        SCOPED_TRACE(colour);
        TestXSession->run(
            QStringLiteral("xsetroot"), { QStringLiteral("-solid"), QString::fromLatin1(colour) });
        const QRgb expected = QColor(QString::fromLatin1(colour)).rgb();
        QImage bitmap;
        QRect rect = area;
        int destination = 0;
        QTimer::singleShot(0, [&] {
            // Outside the frame the frozen screen shows this capture's picture, not the last one's.
            EXPECT_TRUE(WaitForScreen([&](const QImage& shot) { return shot.pixel(700, 700) == expected; }));
            Keys(QStringLiteral("Return"));
        });
        ASSERT_TRUE(CaptureSnapshot(bitmap, QStringLiteral("%w x %h"), rect, destination, &pool));
        EXPECT_EQ(bitmap.pixel(0, 0), expected);
    }
}

TEST_F(CaptureScreen, EscapeKeepsTheDestinationAndReturnsTheMovedFrame)
{
    const TSnapshot snapshot = RunSnapshot(
        QRect(100, 100, 200, 150), 0, [] { Keys(QStringLiteral("3 Left Left Up shift+Right Escape")); });
    EXPECT_FALSE(snapshot.accepted);
    EXPECT_EQ(snapshot.destination, 0) << "cancelled: the destination stays";
    EXPECT_EQ(snapshot.rect, QRect(98, 99, 201, 150));
    EXPECT_TRUE(snapshot.bitmap.isNull());

    const TSnapshot chosen
        = RunSnapshot(QRect(100, 100, 200, 150), 0, [] { Keys(QStringLiteral("3 1 2 space")); });
    EXPECT_TRUE(chosen.accepted);
    EXPECT_EQ(chosen.destination, 1);
}

// On a layout such as AZERTY the main row gives punctuation unshifted and the digits shifted: its
// keys choose destinations by their place, as the digits do elsewhere.
TEST_F(CaptureScreen, TheMainRowChoosesDestinationsWhereItsDigitsNeedShift)
{
    int code = 0;
    const auto remap = [&code](const char* keys) {
        TestXSession->run(QStringLiteral("xmodmap"),
            { QStringLiteral("-e"), QStringLiteral("keycode 12 = %1").arg(QLatin1String(keys)) }, &code);
        ASSERT_EQ(code, 0);
    };
    // Keycode 12 now gives quotedbl unshifted and 3 shifted. It is restored right after the
    // capture, before the checks, so a failing check cannot leave the remap for later tests.
    remap("quotedbl 3 quotedbl 3");
    const TSnapshot chosen
        = RunSnapshot(QRect(100, 100, 200, 150), 0, [] { Keys(QStringLiteral("quotedbl space")); });
    remap("3 numbersign 3 numbersign");
    EXPECT_TRUE(chosen.accepted);
    EXPECT_EQ(chosen.destination, DestinationKey(Qt::Key_3));
}

TEST_F(CaptureScreen, KeysReachTheFrameWhileAnotherWindowOfTheProgramHasTheFocus)
{
    QWidget dialog;
    dialog.setWindowTitle(QStringLiteral("a dialog of the program"));
    dialog.resize(300, 200);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    const TSnapshot snapshot
        = RunSnapshot(QRect(100, 100, 200, 150), 0, [] { Keys(QStringLiteral("3 Return")); });
    EXPECT_TRUE(snapshot.accepted);
    EXPECT_EQ(snapshot.destination, 2);
}

TEST_F(CaptureScreen, AModalDialogOfTheProgramLeavesKeysAndMouseToTheFrame)
{
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("a modal dialog of the program"));
    dialog.resize(300, 200);
    dialog.setModal(true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    const QRect rect(300, 300, 400, 300);
    const TSnapshot clicked = RunSnapshot(rect, 0, [rect] {
        Keys(QStringLiteral("3"));
        MouseTo(rect.center());
        Button("click");
        // Where the click is lost, Escape ends the capture instead of leaving the test hanging.
        QTest::qWait(1000);
        // If the click was lost, the capture window is still visible after a second, and Escape
        // ends the capture so the checks fail instead of hanging.
        for (const QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName().startsWith(QStringLiteral("CaptureWindow")) && window->isVisible()) {
                Keys(QStringLiteral("Escape"));
                break;
            }
    });
    EXPECT_TRUE(clicked.accepted);
    EXPECT_EQ(clicked.destination, 2);
    // The dialog is still the program's modal dialog afterwards.
    EXPECT_EQ(QGuiApplication::modalWindow(), dialog.windowHandle());
}

TEST_F(CaptureScreen, TheMouseMovesSizesAcceptsAndCancels)
{
    // A click on the frozen screen outside the frame cancels.
    const TSnapshot outside = RunSnapshot(QRect(300, 300, 400, 300), 0, [] {
        MouseTo(QPoint(50, 50));
        Button("click");
    });
    EXPECT_FALSE(outside.accepted);

    // Dragging inside moves; dragging the bottom-right corner sizes; pressed on the button, moved
    // off and released does not accept; Escape then returns the frame.
    const TSnapshot dragged = RunSnapshot(QRect(300, 300, 400, 300), 0, [] {
        // Pressing at (400,400) and releasing at (450,350) moves the frame by (50,−50) to
        // (350,250). Dragging the corner by (30,20) then makes it 430 by 320, which is the
        // rectangle that Escape returns.
        MouseTo(QPoint(400, 400));
        Button("mousedown");
        MouseTo(QPoint(420, 380));
        MouseTo(QPoint(450, 350));
        Button("mouseup");
        MouseTo(QPoint(350 + 400 + 6 - 8, 250 + 300 + 6 - 8)); // 8 inside the corner
        Button("mousedown");
        MouseTo(QPoint(350 + 400 + 6 - 8 + 30, 250 + 300 + 6 - 8 + 20));
        Button("mouseup");
        // The button lies at the frame's centre; releasing 80 pixels to the right of it does not
        // accept.
        const QPoint button = QRect(350, 250, 430, 320).center();
        MouseTo(button);
        Button("mousedown");
        MouseTo(button + QPoint(80, 0));
        Button("mouseup");
        QTest::qWait(200);
        Keys(QStringLiteral("Escape"));
    });
    EXPECT_FALSE(dragged.accepted);
    EXPECT_EQ(dragged.rect, QRect(350, 250, 430, 320));

    // A click on the button accepts.
    const TSnapshot clicked = RunSnapshot(QRect(300, 300, 400, 300), 2, [] {
        MouseTo(QRect(300, 300, 400, 300).center());
        Button("click");
    });
    EXPECT_TRUE(clicked.accepted);
    EXPECT_EQ(clicked.destination, 2);
}

TEST_F(CaptureScreen, ScreenshotsOfTheFrameAtSeveralSizes)
{
    TCaptureDecorations decorations([] { return 0; }, QImage(), QImage());
    const struct
    {
        const char* name;
        QRect rect;
    } frames[] = {
        { "frame-desktop.png", QRect(0, 0, 1280, 1024) },
        { "frame-200x120.png", QRect(540, 450, 200, 120) },
        { "frame-60x60-no-label.png", QRect(600, 480, 60, 60) },
        { "frame-smallest.png", QRect(600, 480, 28, 28) },
    };
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.name);
        RunSnapshot(frame.rect, 2, [&] {
            // The point sits 8 pixels in from the left and 14 below the middle, inside even the 28
            // by 28 frame.
            const QPoint inside = frame.rect.topLeft() + QPoint(8, frame.rect.height() / 2 + 14);
            EXPECT_TRUE(WaitForScreen([&](const QImage& shot) { return Tinted(shot, pattern, inside); },
                QString::fromLatin1(frame.name)));
            Keys(QStringLiteral("Escape"));
        });
    }
    // The button hot and pressed, over the real screen.
    RunSnapshot(QRect(540, 450, 200, 120), 0, [&] {
        const QPoint button = QRect(540, 450, 200, 120).center();
        MouseTo(button);
        QTest::qWait(300);
        ScreenShot(QStringLiteral("button-hot.png"));
        Button("mousedown");
        QTest::qWait(300);
        ScreenShot(QStringLiteral("button-pressed.png"));
        MouseTo(QPoint(10, 10));
        Button("mouseup");
        Keys(QStringLiteral("Escape"));
    });
}

void Xrandr(const QStringList& arguments)
{
    int code = -1;
    TestXSession->run(QStringLiteral("xrandr"), arguments, &code);
    ASSERT_EQ(code, 0) << qPrintable(arguments.join(QLatin1Char(' ')));
}

bool WaitForScreenCount(int count)
{
    const QDeadlineTimer deadline(15000);
    // Qt learns of monitor changes through events, so they are processed while waiting, for up to
    // 15 seconds.
    while (QGuiApplication::screens().size() != count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return QGuiApplication::screens().size() == count;
}

// Two monitors of different heights on the one X screen, the primary on the right; gone again at
// the end.
struct TwoMonitors
{
    TwoMonitors()
    {
        Xrandr({ QStringLiteral("--setmonitor"), QStringLiteral("left"),
            QStringLiteral("500/100x700/100+0+0"), QStringLiteral("screen") });
        Xrandr({ QStringLiteral("--setmonitor"), QStringLiteral("*right"),
            QStringLiteral("780/100x1024/100+500+0"), QStringLiteral("none") });
        ready = WaitForScreenCount(2);
    }
    ~TwoMonitors()
    {
        // Runs even when the test fails, so later tests start on one screen.
        TestXSession->run(
            QStringLiteral("xrandr"), { QStringLiteral("--delmonitor"), QStringLiteral("right") });
        TestXSession->run(
            QStringLiteral("xrandr"), { QStringLiteral("--delmonitor"), QStringLiteral("left") });
        WaitForScreenCount(1);
    }
    bool ready = false;
};

TEST_F(CaptureScreen, TwoMonitorsGiveOnePictureWithBlackWhereNoneLies)
{
    TwoMonitors monitors;
    ASSERT_TRUE(monitors.ready);
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(500, 0, 780, 1024));
    EXPECT_EQ(VirtualDesktop(CurrentDesktop()), QRect(0, 0, 1280, 1024));

    const QRect spanning(300, 500, 400, 400);
    const TSnapshot snapshot = RunSnapshot(spanning, 2, [&] {
        EXPECT_TRUE(WaitForScreen(
            [&](const QImage& shot) {
                return Tinted(shot, pattern, QPoint(400, 600)) && Tinted(shot, pattern, QPoint(600, 600));
            },
            QStringLiteral("two-monitors.png")));
        Keys(QStringLiteral("Return"));
    });
    ASSERT_TRUE(snapshot.accepted);
    ASSERT_EQ(snapshot.bitmap.size(), spanning.size());
    const struct
    {
        QPoint at; // on the desktop
        bool black;
    } samples[] = { { { 300, 500 }, false }, { { 499, 699 }, false }, { { 499, 700 }, true },
        { { 300, 899 }, true }, { { 500, 899 }, false }, { { 699, 500 }, false } };
    for (const auto& sample : samples) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(sample.at.x()).arg(sample.at.y()).toStdString());
        EXPECT_EQ(snapshot.bitmap.pixel(sample.at - spanning.topLeft()),
            sample.black ? qRgb(0, 0, 0) : pattern.pixel(sample.at));
    }

    // A monitor that goes away during the selection discards the capture.
    const TSnapshot changed = RunSnapshot(spanning, 2, [] {
        TestXSession->run(
            QStringLiteral("xrandr"), { QStringLiteral("--delmonitor"), QStringLiteral("right") });
        EXPECT_TRUE(WaitForScreenCount(1));
        Keys(QStringLiteral("Return"));
    });
    EXPECT_FALSE(changed.accepted);
    // The discarded capture returns the starting rectangle unchanged.
    EXPECT_EQ(changed.rect, spanning);

    // The remembered rectangle lay on the monitor that is gone: 400 by 300 in the middle of the
    // primary monitor's size.
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 500, 700));
    // The first rectangle lies wholly off the remaining 500 by 700 monitor, so it is centred:
    // ((500−400)/2, (700−300)/2). The second is cut at x 500, leaving 100 of its 200 width.
    EXPECT_EQ(InitialFrame(ckRectangle, QRect(900, 100, 200, 200)), QRect(50, 200, 400, 300));
    EXPECT_EQ(InitialFrame(ckRectangle, QRect(400, 100, 200, 200)), QRect(400, 100, 100, 200));
}

// A test window of known place under the window manager.
struct TestWindow : QWidget
{
    TestWindow(const QRect& geometry, bool frameless)
    {
        setWindowFlag(Qt::FramelessWindowHint, frameless);
        setWindowTitle(QStringLiteral("capture test window"));
        setGeometry(geometry);
        QPalette colours = palette();
        colours.setColor(QPalette::Window, Qt::darkCyan);
        setPalette(colours);
        setAutoFillBackground(true);
        show();
        // Waits only for exposure and then asks for activation; WaitForFrame below waits until the
        // window manager has made the window active.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(this));
        activateWindow();
    }
    // The window manager's decoration: left, right, top, bottom.
    QMargins Extents() const
    {
        const QByteArray text = TestXSession->run(QStringLiteral("xprop"),
            { QStringLiteral("-id"), QString::number(winId()), QStringLiteral("_NET_FRAME_EXTENTS") });
        // xprop gives left, right, top and bottom, while QMargins takes left, top, right and
        // bottom, so the values are reordered. Empty margins are returned when the four values
        // cannot be read.
        const QList<QByteArray> values = text.mid(text.indexOf('=') + 1).split(',');
        if (values.size() != 4)
            return {};
        return QMargins(values[0].trimmed().toInt(), values[2].trimmed().toInt(), values[1].trimmed().toInt(),
            values[3].trimmed().toInt());
    }
};

bool WaitForFrame(int kind, const QRect& expected)
{
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        // An empty last rectangle makes the frame come from the window kind alone. The frame is
        // polled because the window manager and the pointer take time to settle.
        if (InitialFrame(kind, {}) == expected)
            return true;
        QTest::qWait(50);
    }
    return false;
}

TEST_F(CaptureScreen, WindowKindsStartFromRealWindows)
{
    TestWindow window(QRect(200, 150, 300, 200), false);
    const QRect client = window.geometry();
    const QMargins extents = window.Extents();
    EXPECT_GT(extents.top(), 0) << "the window manager draws a title bar";
    EXPECT_TRUE(WaitForFrame(ckWindow, client.marginsAdded(extents)))
        << "active window: its outer frame with the decoration";

    MouseTo(client.center());
    EXPECT_TRUE(WaitForFrame(ckObject, client)) << "under the pointer: the window itself";
    // Half the top extent above the client lies in the middle of the title bar.
    MouseTo(QPoint(client.center().x(), client.top() - extents.top() / 2));
    EXPECT_TRUE(WaitForFrame(ckObject, client.marginsAdded(extents))) << "on the title bar: the whole frame";
    MouseTo(QPoint(1200, 1000));
    EXPECT_TRUE(WaitForFrame(ckObject, QRect(0, 0, 1280, 1024))) << "over the desktop itself";

    // Smaller than 25 by 25: the frame is 25 by 25.
    TestWindow tiny(QRect(700, 600, 10, 12), true);
    // A 10 by 12 window gives a 25 by 25 frame at its top-left corner, for both kinds.
    EXPECT_TRUE(WaitForFrame(ckWindow, QRect(700, 600, 25, 25)));
    MouseTo(QPoint(705, 605));
    EXPECT_TRUE(WaitForFrame(ckObject, QRect(700, 600, 25, 25)));
}

} // namespace
