/*
 * Tests drive a TSnapGrabber with no window, through direct key and mouse calls. Recorder counts
 * the close, accept and change callbacks and collects every region the grabber asks to repaint.
 * Painting tests draw the grabber onto a made-up screen image with Paint. They compare sampled
 * pixels with colours derived from the application palette, and save each picture under the
 * artefact folder. TestDestinations installs three destinations for as long as it lives, and a
 * test without it sees an empty list. Accepting arrives as a posted event, so tests call Settle
 * before checking the accept count.
 */
#include "capture/SnapGrabber.h"

#include "TestDestinations.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

namespace {

// A grabber with its notifications counted and its repaints collected.
struct Recorder
{
    // Overwrites the grabber's four callbacks with lambdas that capture this, so the Recorder must
    // outlive every grabber call that can fire them.
    explicit Recorder(TSnapGrabber& grabber)
    {
        grabber.OnClose = [this] { ++closes; };
        grabber.OnAccept = [this] { ++accepts; };
        grabber.OnChange = [this] { ++changes; };
        // Regions add up across calls; a test resets invalidated to an empty QRegion just before
        // the step whose repaint it measures.
        grabber.OnInvalidate = [this](const QRegion& region) { invalidated += region; };
    }
    int closes = 0;
    int accepts = 0;
    int changes = 0;
    QRegion invalidated;
};

// Three rounds of processEvents let a posted event run, and also anything that event posts in
// turn.
void Settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

TEST(TSnapGrabber, KeysMoveSizeChooseAcceptAndClose)
{
    TestDestinations destinations;
    TSnapGrabber grabber;
    grabber.LabelFormat = QStringLiteral("%w x %h");
    Recorder seen(grabber);
    grabber.SetSelection(QRect(100, 100, 400, 300));
    // The window is the selection grown by 6 on every side, holding the grips: 100 - 6 = 94 and
    // 400 + 12 = 412.
    EXPECT_EQ(grabber.WindowRect(), QRect(94, 94, 412, 312));
    EXPECT_EQ(seen.changes, 0) << "placing the frame is no move by the user";

    // With destinations installed, the label is the chosen destination's prefix followed by
    // LabelFormat with %w and %h replaced by the selection's size.
    EXPECT_EQ(grabber.LabelText(), QStringLiteral("web | 400 x 300"));
    // Digit keys pick a destination counting from 1, with or without the keypad modifier, so 3
    // selects index 2, the "disk" entry.
    grabber.KeyPress(Qt::Key_3, Qt::NoModifier);
    EXPECT_EQ(grabber.LabelText(), QStringLiteral("disk | 400 x 300"));
    grabber.KeyPress(Qt::Key_1, Qt::KeypadModifier);
    EXPECT_EQ(grabber.LabelText(), QStringLiteral("web | 400 x 300"));
    grabber.KeyPress(Qt::Key_7, Qt::NoModifier);
    EXPECT_EQ(grabber.Destination(), 2) << "beyond the list is its last entry";

    // A plain arrow moves the selection one pixel and keeps its size: Left then Down takes 100,100
    // to 99,101.
    grabber.KeyPress(Qt::Key_Left, Qt::NoModifier);
    grabber.KeyPress(Qt::Key_Down, Qt::NoModifier);
    EXPECT_EQ(grabber.GetSelection(), QRect(99, 101, 400, 300));
    // Shift with an arrow moves the right or bottom edge one pixel: Right widens 400 to 401, Up
    // shortens 300 to 299, and the top-left stays put.
    grabber.KeyPress(Qt::Key_Right, Qt::ShiftModifier);
    grabber.KeyPress(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(grabber.GetSelection(), QRect(99, 101, 401, 299));
    // Each of the four arrow presses reported one change, and the digit keys before them reported
    // none.
    EXPECT_EQ(seen.changes, 4);

    // Shift+Left at 40 pixels wide does nothing at all.
    grabber.SetSelection(QRect(10, 10, 28, 28));
    // Cleared here so that an empty region afterwards proves the refused key asked for no repaint.
    seen.invalidated = QRegion();
    grabber.KeyPress(Qt::Key_Left, Qt::ShiftModifier);
    // A 28 by 28 selection makes the smallest window, 40 by 40, so narrowing it further is refused
    // without a change or a repaint.
    EXPECT_EQ(grabber.WindowRect().width(), 40);
    EXPECT_EQ(seen.changes, 4);
    EXPECT_TRUE(seen.invalidated.isEmpty());

    // Enter is posted: it is acted on after the input that asked for it.
    grabber.KeyPress(Qt::Key_Return, Qt::NoModifier);
    // Return only posts the accept; nothing is counted until the event loop runs.
    EXPECT_EQ(seen.accepts, 0);
    Settle();
    EXPECT_EQ(seen.accepts, 1);
    EXPECT_EQ(seen.closes, 1) << "accepting closes the frame";
    EXPECT_FALSE(grabber.Visible());

    grabber.SetSelection(QRect(10, 10, 100, 100));
    // KeyPress returns false for a key the grabber does not handle.
    EXPECT_FALSE(grabber.KeyPress(Qt::Key_A, Qt::NoModifier));
    // Escape closes at once and does not accept, and Settle confirms that no accept turns up
    // later.
    grabber.KeyPress(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(seen.closes, 2);
    Settle();
    EXPECT_EQ(seen.accepts, 1);
}

// With no destinations, Destination stays -1 whatever is asked, and the label is only the
// formatted size.
TEST(TSnapGrabber, DestinationsClampAndAnEmptyListHasNoPrefix)
{
    TSnapGrabber empty;
    empty.LabelFormat = QStringLiteral("%w x %h");
    empty.SetSelection(QRect(0, 0, 50, 60));
    empty.SetDestination(2);
    EXPECT_EQ(empty.Destination(), -1);
    EXPECT_EQ(empty.LabelText(), QStringLiteral("50 x 60"));

    TestDestinations destinations;
    TSnapGrabber grabber;
    // With three entries, SetDestination clamps: 5 becomes the last index, 2, and any negative
    // number becomes -1.
    for (const auto& [asked, result] : { std::pair { 5, 2 }, { 1, 1 }, { -3, -1 }, { 0, 0 } }) {
        grabber.SetDestination(asked);
        EXPECT_EQ(grabber.Destination(), result) << asked;
    }
}

TEST(TSnapGrabber, TheButtonAcceptsOnlyWhenReleasedOnIt)
{
    TestDestinations destinations;
    TSnapGrabber grabber;
    Recorder seen(grabber);
    grabber.SetSelection(QRect(100, 100, 400, 300)); // button at 283..315, 233..265
    const QPoint button(300, 250);

    // Hovering the button makes it Hot and captures the mouse, so that a later move off the button
    // still reaches the grabber.
    grabber.MouseMove(button);
    EXPECT_EQ(grabber.State, int(TSnapGrabber::Hot));
    EXPECT_TRUE(grabber.Captured) << "held so that leaving is seen";
    // A press on the button returns true, meaning the frame took it.
    EXPECT_TRUE(grabber.MousePress(button));
    EXPECT_EQ(grabber.State, TSnapGrabber::Hot | TSnapGrabber::Pressed);
    // Moving off the button while pressed drops Hot but keeps Pressed and the capture.
    grabber.MouseMove(QPoint(200, 200));
    EXPECT_EQ(grabber.State, int(TSnapGrabber::Pressed));
    EXPECT_TRUE(grabber.Captured) << "still pressed";
    // A release away from the button clears the state and the capture, and it posts no accept.
    grabber.MouseRelease(QPoint(200, 200));
    Settle();
    EXPECT_EQ(seen.accepts, 0) << "pressed on the button, released off it";
    EXPECT_EQ(grabber.State, 0);
    EXPECT_FALSE(grabber.Captured);
    EXPECT_EQ(grabber.GetSelection(), QRect(100, 100, 400, 300)) << "a press on the button moves nothing";

    grabber.MouseMove(button);
    grabber.MousePress(button);
    // A release on the button where it was pressed posts the accept, which lands only after
    // Settle.
    grabber.MouseRelease(button);
    EXPECT_EQ(seen.accepts, 0);
    Settle();
    EXPECT_EQ(seen.accepts, 1);
}

TEST(TSnapGrabber, DraggingMovesAndSizesAndPressesOffTheFrameAreNotItsOwn)
{
    TSnapGrabber grabber;
    Recorder seen(grabber);
    grabber.SetSelection(QRect(100, 100, 400, 300)); // window 94,94 .. 505,405

    // A press returns false when it is not the frame's own: outside the window, or in the
    // transparent margin at a corner.
    EXPECT_FALSE(grabber.MousePress(QPoint(50, 50))) << "outside the frame";
    EXPECT_FALSE(grabber.MousePress(QPoint(95, 95))) << "the transparent margin at the corner";

    // Away from the button and the edges: the whole frame moves.
    EXPECT_TRUE(grabber.MousePress(QPoint(200, 200)));
    // A drag moves by the total offset from the press point, 50,-20, taking 100,100 to 150,80;
    // each move during the drag counts as one change.
    grabber.MouseMove(QPoint(230, 190));
    grabber.MouseMove(QPoint(250, 180));
    grabber.MouseRelease(QPoint(250, 180));
    EXPECT_EQ(grabber.GetSelection(), QRect(150, 80, 400, 300));
    EXPECT_EQ(seen.changes, 2);
    // After the release, mouse moves no longer drag.
    grabber.MouseMove(QPoint(600, 600));
    EXPECT_EQ(grabber.GetSelection(), QRect(150, 80, 400, 300)) << "the drag ended with the release";

    // Within 20 pixels of the bottom-right corner: that corner follows, down to 40 by 40.
    const QPoint corner(150 + 400 + 6 - 10, 80 + 300 + 6 - 10);
    // The press lands 10 pixels inside the bottom-right corner of the window 144,74 .. 555,385, so
    // that corner follows the mouse and the top-left stays fixed.
    EXPECT_TRUE(grabber.MousePress(corner));
    grabber.MouseMove(corner + QPoint(20, 10));
    EXPECT_EQ(grabber.GetSelection(), QRect(150, 80, 420, 310));
    // A drag far past the top-left stops at the 40 by 40 window, which is a 28 by 28 selection.
    grabber.MouseMove(corner - QPoint(1000, 1000));
    EXPECT_EQ(grabber.WindowRect().size(), QSize(40, 40));
    grabber.MouseRelease(corner);
}

// The frame over a made-up frozen screen, painted as a capture window paints it.
QImage Screen(const QSize& size)
{
    // Neighbouring pixels differ, so a pixel that is left untouched, or tinted, or painted over
    // can be told apart.
    QImage screen(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            screen.setPixel(x, y, qRgb((x * 7) & 255, (y * 5) & 255, ((x + y) * 3) & 255));
    return screen;
}

// Paints at offset 0,0, so image coordinates are screen coordinates and match WindowRect.
QImage Painted(const QImage& screen, const TSnapGrabber& grabber)
{
    QImage result = screen;
    QPainter painter(&result);
    grabber.Paint(painter, QPoint(0, 0));
    return result;
}

QString ArtefactFolder()
{
    // mkpath also succeeds when the folder already exists, so each caller can ask for it again.
    const QString folder = QStringLiteral(PIXSHELF_BINARY_DIR "/artifacts/capture_geometry_tests");
    QDir().mkpath(folder);
    return folder;
}

// The largest difference over the three channels; a limit of 2 lets each channel be off by at most
// 2.
int Distance(QRgb a, QRgb b)
{
    return std::max(
        { std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)) });
}

// The frame's colours as the desktop's palette has them.
struct Colours
{
    // Read from QGuiApplication's palette when a Colours is made, so the expected colours follow
    // whatever theme the test runs under.
    QColor window = QGuiApplication::palette().color(QPalette::Base);
    QColor highlight = QGuiApplication::palette().color(QPalette::Highlight);
    QColor mix = MixColours(window, highlight, 50);
    // A pixel of the screen under the frame's tint (the mix at alpha 128).
    QRgb Tinted(QRgb under) const
    {
        // Source-over blending of the mix at alpha 128 onto an opaque pixel. For example, under
        // red 200 and mix red 100 give (25400 + 12800) / 255 = 149.
        return qRgb((qRed(under) * 127 + mix.red() * 128) / 255,
            (qGreen(under) * 127 + mix.green() * 128) / 255, (qBlue(under) * 127 + mix.blue() * 128) / 255);
    }
};

TEST(TSnapGrabber, PaintsTheTintedChamferedFrameWithGripsButtonAndLabel)
{
    TestDestinations destinations;
    const Colours colours;
    const QImage screen = Screen(QSize(640, 480));

    TSnapGrabber grabber;
    grabber.LabelFormat = QStringLiteral("%w x %h @ 50%");
    // Index 2 is the entry whose icon is the (200, 120, 0) disc, checked at the button's centre
    // below.
    grabber.SetDestination(2);
    grabber.SetSelection(QRect(100, 80, 400, 300));
    const QImage shot = Painted(screen, grabber);
    shot.save(ArtefactFolder() + QStringLiteral("/frame-400x300.png"));

    // The selection's top-left minus the 6-pixel margin.
    const QPoint origin(94, 74); // the frame's window
    // The margin and the cut corners show the screen untouched.
    for (const QPoint& p : { QPoint(0, 0), QPoint(2, 150), QPoint(411, 311), QPoint(411, 2) })
        EXPECT_EQ(shot.pixel(origin + p), screen.pixel(origin + p)) << p.x() << "," << p.y();
    // Inside, the screen shows through the half-and-half tint at alpha 128.
    for (const QPoint& p : { QPoint(60, 60), QPoint(300, 250) })
        EXPECT_LE(Distance(shot.pixel(origin + p), colours.Tinted(screen.pixel(origin + p))), 2)
            << p.x() << "," << p.y();
    // The outline on the left edge, and a grip's fill in the margin of the top edge.
    EXPECT_LE(Distance(shot.pixel(origin + QPoint(6, 100)), colours.highlight.rgb()), 40);
    // y = 3 lies inside the 6-pixel top margin, and x = 205 is near the middle of the 412-wide
    // window, where a grip is drawn.
    EXPECT_LE(Distance(shot.pixel(origin + QPoint(205, 3)), colours.mix.rgb()), 2);
    // The button (its centre holds the icon; its edge the resting colour), then the icon.
    const QRect button = CentreButton(QSize(412, 312)).translated(origin);
    // One pixel inside the button's top edge, away from the icon, the resting colour shows.
    EXPECT_LE(Distance(shot.pixel(button.topLeft() + QPoint(16, 1)),
                  MixColours(colours.highlight, colours.window, 66).rgb()),
        2);
    // Exact equality holds because the antialiased disc is fully opaque at its centre.
    EXPECT_EQ(shot.pixel(button.center()), QColor(200, 120, 0).rgb());

    // The label's box sits 8 below the button, its text dark on the light box.
    const QRect below(button.left() - 60, button.bottom() + 9, 153, 30);
    // Pixels darker than gray level 60 in a box starting 8 rows below the button; more than 20 of
    // them show that label text was drawn.
    int dark = 0;
    for (int y = below.top(); y <= below.bottom(); ++y)
        for (int x = below.left(); x <= below.right(); ++x)
            dark += qGray(shot.pixel(x, y)) < 60;
    EXPECT_GT(dark, 20) << "the label's text";
}

TEST(TSnapGrabber, ButtonStatesAndTheLabelThatDoesNotFit)
{
    TestDestinations destinations;
    const Colours colours;
    const QImage screen = Screen(QSize(320, 240));

    TSnapGrabber grabber;
    grabber.LabelFormat = QStringLiteral("%w x %h");
    grabber.SetSelection(QRect(60, 40, 200, 150));
    // Computed the same way the painting test does, from the window's size and then moved to the
    // window's position.
    const QRect button = CentreButton(grabber.WindowRect().size()).translated(grabber.WindowRect().topLeft());
    const QPoint edge = button.topLeft() + QPoint(16, 1);
    const struct
    {
        const char* name;
        QColor colour;
    } states[] = {
        { "normal", MixColours(colours.highlight, colours.window, 66) },
        { "hot", colours.highlight },
        { "pressed", colours.mix },
    };
    // The states build on one another: "hot" moves onto the button, then "pressed" presses without
    // leaving it, so the last paint has Hot and Pressed together.
    for (const auto& state : states) {
        SCOPED_TRACE(state.name);
        if (QByteArray(state.name) == "hot")
            grabber.MouseMove(button.center());
        if (QByteArray(state.name) == "pressed")
            grabber.MousePress(button.center());
        const QImage shot = Painted(screen, grabber);
        shot.save(ArtefactFolder() + QStringLiteral("/button-%1.png").arg(QLatin1String(state.name)));
        EXPECT_LE(Distance(shot.pixel(edge), state.colour.rgb()), 2);
    }
    // Released away from the button, so nothing is accepted.
    grabber.MouseRelease(QPoint(0, 0));

    // Too low for the box under the button: no label, nothing drawn below the button.
    grabber.SetSelection(QRect(60, 40, 200, 60));
    // A 60-high selection gives a 72-high window, which leaves no room for the label box under the
    // button.
    const QImage low = Painted(screen, grabber);
    low.save(ArtefactFolder() + QStringLiteral("/frame-200x60-no-label.png"));
    const QRect lowButton
        = CentreButton(grabber.WindowRect().size()).translated(grabber.WindowRect().topLeft());
    // Where the box would be, beside the bottom edge's grip mark.
    for (int dx = 12; dx <= 40; ++dx) {
        for (int side : { -1, 1 }) {
            // Sample 12 below the button, 12 to 40 pixels to either side of its centre, which
            // skips the grip mark in the middle.
            const QPoint p(lowButton.center().x() + side * dx, lowButton.bottom() + 12);
            // ASSERT stops at the first bad pixel instead of reporting up to 58 of them.
            ASSERT_LE(Distance(low.pixel(p), colours.Tinted(screen.pixel(p))), 2)
                << "only the tint at " << p.x();
        }
    }
    // Saved only for a person to look at; nothing is checked.
    grabber.SetSelection(QRect(100, 80, 28, 28));
    Painted(screen, grabber).save(ArtefactFolder() + QStringLiteral("/frame-smallest.png"));
}

// Only the changed area is repainted: every pixel that differs between two frames must lie in what
// the grabber asked to repaint.
TEST(TSnapGrabber, RepaintsCoverEveryChangedPixel)
{
    TestDestinations destinations;
    const QImage screen = Screen(QSize(900, 700));
    TSnapGrabber grabber;
    grabber.LabelFormat = QStringLiteral("%w x %h");
    Recorder seen(grabber);
    grabber.SetSelection(QRect(100, 100, 500, 400));

    const struct
    {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        { "one pixel right", [&] { grabber.KeyPress(Qt::Key_Right, Qt::NoModifier); } },
        { "one pixel wider", [&] { grabber.KeyPress(Qt::Key_Right, Qt::ShiftModifier); } },
        { "one pixel lower", [&] { grabber.KeyPress(Qt::Key_Down, Qt::ShiftModifier); } },
        { "destination", [&] { grabber.KeyPress(Qt::Key_2, Qt::NoModifier); } },
        { "far drag",
            [&] {
                grabber.MousePress(QPoint(200, 200));
                grabber.MouseMove(QPoint(333, 251));
                grabber.MouseRelease(QPoint(333, 251));
            } },
        { "corner drag",
            [&] {
                // Read before the press, because the drag changes WindowRect.
                const QRect w = grabber.WindowRect();
                // 10,10 from the top-left is within 20 pixels of that corner, so this drag resizes
                // from the top-left.
                grabber.MousePress(w.topLeft() + QPoint(10, 10));
                grabber.MouseMove(w.topLeft() + QPoint(-77, 43));
                grabber.MouseRelease(w.topLeft() + QPoint(-77, 43));
            } },
        { "hot button", [&] { grabber.MouseMove(grabber.WindowRect().center()); } },
        { "pressed button", [&] { grabber.MousePress(grabber.WindowRect().center()); } },
        { "left the button", [&] { grabber.MouseMove(QPoint(5, 5)); } },
        { "closed", [&] { grabber.Close(); } },
    };
    // Each step is compared with the picture from the step before.
    QImage before = Painted(screen, grabber);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Only the repaints asked for during this step count.
        seen.invalidated = QRegion();
        step.change();
        const QImage after = Painted(screen, grabber);
        // Counts changed pixels that are not inside the region asked to be repainted.
        int outside = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                if (after.pixel(x, y) != before.pixel(x, y) && !seen.invalidated.contains(QPoint(x, y)))
                    ++outside;
        EXPECT_EQ(outside, 0) << "changed pixels left unpainted";
        before = after;
    }
}

TEST(TSnapGrabber, AMoveRepaintsTheEdgesNotTheWholeFrame)
{
    TSnapGrabber grabber;
    Recorder seen(grabber);
    // The window is 3852 by 2172, which is 8,366,544 pixels.
    grabber.SetSelection(QRect(0, 0, 3840, 2160));
    seen.invalidated = QRegion();
    grabber.KeyPress(Qt::Key_Right, Qt::NoModifier);
    qint64 area = 0;
    // QRegion yields rectangles that do not overlap, so the sum of their areas is the exact pixel
    // count.
    for (const QRect& rect : seen.invalidated)
        area += qint64(rect.width()) * rect.height();
    // The limit is a twentieth of the window, 418,327 pixels, so a one-pixel move must repaint
    // bands along the edges, not the whole frame.
    EXPECT_LT(area, qint64(3852) * 2172 / 20)
        << "a one-pixel move of a 4K frame repaints " << area << " pixels";
}

} // namespace
