/*
 * Checks the pure helpers behind a capture selection frame. They cover the window that wraps a
 * selection with a 6-pixel margin and its painted octagon, grips and centre button, then hit zones
 * and mouse coverage, and dragging and arrow-key steps that keep at least 40 pixels. They also
 * cover the size label, colour mixing, the starting frame for each capture kind, joining monitor
 * pictures into one bitmap, and where the tip and logo go. Most tests walk a table of inputs and
 * expected results, and SCOPED_TRACE names the failing row. No test shares state with another, so
 * they may run in any order.
 */
#include "capture/FrameGeometry.h"
#include "capture/CaptureDecorations.h"
#include "capture/CaptureManager.h"
#include "capture/InitialFrame.h"
#include "settings/SettingsDocument.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(FrameGeometry, WindowIsTheSelectionWithItsMargin)
{
    const QRect selection(100, 50, 400, 300);
    const QRect window = FrameWindowFor(selection);
    // The window grows by 6 on every side (100 - 6 = 94, 400 + 12 = 412), and SelectionOf undoes
    // exactly that.
    EXPECT_EQ(window, QRect(94, 44, 412, 312));
    EXPECT_EQ(SelectionOf(window), selection);
    // The frame starts at the margin and is one pixel narrower and shorter than the selection: 412
    // - 12 - 1 = 399.
    EXPECT_EQ(FrameRect(window.size()), QRectF(6, 6, 399, 299));
    // The 33-pixel button starts 17 before the integer centre, 412 / 2 - 17 = 189 and 312 / 2 - 17
    // = 139, while CentredRect uses (412 - 32) / 2 = 190.
    EXPECT_EQ(CentreButton(window.size()), QRect(189, 139, 33, 33));
    EXPECT_EQ(CentredRect(window.size(), QSize(32, 32)), QRect(190, 140, 32, 32));
    // Odd sizes truncate toward the top left.
    EXPECT_EQ(CentreButton(QSize(41, 41)), QRect(3, 3, 33, 33));
    // Here 41 / 2 - 17 = 3 for the button and (41 - 32) / 2 = 4.5 becomes 4.
    EXPECT_EQ(CentredRect(QSize(41, 41), QSize(32, 32)), QRect(4, 4, 32, 32));

    const QPolygonF octagon = FrameOctagon(window.size());
    ASSERT_EQ(octagon.size(), 8);
    // Corners are cut 13 pixels along each side from the frame's corners, so (6, 6) gives (19, 6)
    // and (6, 19), and the bottom right (405, 305) gives (392, 305).
    EXPECT_EQ(octagon[0], QPointF(19, 6));
    EXPECT_EQ(octagon[2], QPointF(405, 19));
    EXPECT_EQ(octagon[4], QPointF(392, 305));
    EXPECT_EQ(octagon[7], QPointF(6, 19));

    // The indices checked run clockwise from the top-left corner; edge grips sit halfway along the
    // 399 by 299 frame but on the outer window edge (x 0 or 411, y 0), while corner grips sit on
    // the frame's own corners.
    const auto grips = GripPlacements(window.size());
    EXPECT_EQ(grips[0].At, QPointF(6, 6));
    EXPECT_EQ(grips[1].At, QPointF(6 + 199.5, 0));
    EXPECT_EQ(grips[3].At, QPointF(411, 6 + 149.5));
    EXPECT_EQ(grips[4].At, QPointF(405, 305));
    EXPECT_EQ(grips[7].At, QPointF(0, 6 + 149.5));
    EXPECT_EQ(grips[7].Angle, 315);
}

// Zones depend only on the window size and point. At 412 by 312 the button spans x 189 to 221, so
// 222 is Caption, and corner zones cover the first 20 pixels from each window corner: (19, 19) is
// TopLeft, (20, 19) is not, and (392, 292) is BottomRight. On 40 by 40, (15, 1) lies within that
// corner distance yet answers Top, so edge middles are tested before corners.
TEST(FrameGeometry, HitZones)
{
    const struct
    {
        QSize window;
        QPoint point;
        THitZone zone;
    } cases[] = {
        { { 412, 312 }, { 200, 150 }, THitZone::Button },
        { { 412, 312 }, { 189, 139 }, THitZone::Button },
        { { 412, 312 }, { 222, 150 }, THitZone::Caption },
        { { 412, 312 }, { 5, 5 }, THitZone::TopLeft },
        { { 412, 312 }, { 200, 5 }, THitZone::Top },
        { { 412, 312 }, { 200, 300 }, THitZone::Bottom },
        { { 412, 312 }, { 5, 150 }, THitZone::Left },
        { { 412, 312 }, { 5, 100 }, THitZone::Caption }, // between the zones of the left edge
        { { 412, 312 }, { 405, 150 }, THitZone::Right },
        { { 412, 312 }, { 405, 5 }, THitZone::TopRight },
        { { 412, 312 }, { 405, 300 }, THitZone::BottomRight },
        { { 412, 312 }, { 5, 300 }, THitZone::BottomLeft },
        { { 412, 312 }, { 100, 100 }, THitZone::Caption },
        { { 412, 312 }, { 19, 19 }, THitZone::TopLeft },
        { { 412, 312 }, { 20, 19 }, THitZone::Caption },
        { { 412, 312 }, { 392, 292 }, THitZone::BottomRight },
        // On the smallest frame the button covers the middle, and the edge middles come first.
        { { 40, 40 }, { 20, 20 }, THitZone::Button },
        { { 40, 40 }, { 1, 1 }, THitZone::TopLeft },
        { { 40, 40 }, { 15, 1 }, THitZone::Top },
        { { 40, 40 }, { 38, 38 }, THitZone::BottomRight },
        { { 40, 40 }, { 1, 15 }, THitZone::Left },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 at %3,%4")
                         .arg(c.window.width())
                         .arg(c.window.height())
                         .arg(c.point.x())
                         .arg(c.point.y())
                         .toStdString());
        EXPECT_EQ(HitTest(c.window, c.point), c.zone);
    }
}

// Coverage is the octagon plus its grip marks and, on a small frame, the button; the margin and
// the cut-off corners are not covered. (8, 8) and (10, 10) lie outside the chamfer, where x + y <
// 25, yet count through the corner grip mark, while (3, 20) beside it does not. On 40 by 40 the
// button spans 3 to 35, so (4, 34) counts though it is left of the frame at 6.
TEST(FrameGeometry, OnlyThePaintedFrameTakesTheMouse)
{
    const QSize window(412, 312);
    const struct
    {
        QPoint point;
        bool covered;
    } cases[] = {
        { { 0, 0 }, false }, // the margin
        { { 2, 2 }, false }, { { 8, 8 }, true }, // the corner's grip mark, outside the chamfer
        { { 10, 10 }, true }, { { 3, 20 }, false }, // the margin beside the chamfer
        { { 100, 100 }, true }, // inside
        { { 3, 155 }, true }, // the left edge's grip, in the margin
        { { 3, 100 }, false }, { { 205, 2 }, true }, // the top edge's grip
        { { 405, 100 }, true }, // the outline
        { { 409, 100 }, false }, { { 411, 311 }, false }, { { 412, 100 }, false }, // outside the window
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.point.x()).arg(c.point.y()).toStdString());
        EXPECT_EQ(FrameCovers(window, c.point), c.covered);
    }
    // On the smallest frame the button reaches past the octagon and still takes the mouse.
    EXPECT_TRUE(FrameCovers(QSize(40, 40), QPoint(4, 34)));
}

// Each zone moves only the edges it names, and a delta component the zone doesn't use is ignored.
// A size that would fall under 40 stops at 40 with the opposite edge kept: Left by 250 leaves the
// right at 300, so left 260; TopRight by (10, 200) widens to 210 and keeps the bottom at 250, so
// top 210. Caption moves freely, even into negative coordinates.
TEST(FrameGeometry, DraggingMovesOrSizesDownTo40)
{
    const QRect start(100, 100, 200, 150);
    const struct
    {
        THitZone zone;
        QPoint delta;
        QRect result;
    } cases[] = {
        { THitZone::Caption, { 10, -5 }, { 110, 95, 200, 150 } },
        { THitZone::Caption, { -500, -500 }, { -400, -400, 200, 150 } },
        { THitZone::Left, { 250, 7 }, { 260, 100, 40, 150 } },
        { THitZone::Right, { 25, 7 }, { 100, 100, 225, 150 } },
        { THitZone::Top, { 3, 20 }, { 100, 120, 200, 130 } },
        { THitZone::Bottom, { 3, -200 }, { 100, 100, 200, 40 } },
        { THitZone::TopLeft, { -10, -10 }, { 90, 90, 210, 160 } },
        { THitZone::TopRight, { 10, 200 }, { 100, 210, 210, 40 } },
        { THitZone::BottomLeft, { 180, 1 }, { 260, 100, 40, 151 } },
        { THitZone::BottomRight, { -500, -500 }, { 100, 100, 40, 40 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.zone));
        EXPECT_EQ(DragWindow(start, c.zone, c.delta), c.result);
    }
}

// Arrows move by one pixel; with Shift, Right and Down grow by one while Left and Up shrink by one
// but not below 40. Other keys leave the rectangle unchanged.
TEST(FrameGeometry, KeysMoveAndSizeAndChooseTheDestination)
{
    const QRect smallest(10, 10, 40, 40);
    const struct
    {
        QRect window;
        int key;
        bool shift;
        QRect result;
    } cases[] = {
        { smallest, Qt::Key_Left, false, { 9, 10, 40, 40 } },
        { smallest, Qt::Key_Right, false, { 11, 10, 40, 40 } },
        { smallest, Qt::Key_Up, false, { 10, 9, 40, 40 } },
        { smallest, Qt::Key_Down, false, { 10, 11, 40, 40 } },
        { smallest, Qt::Key_Left, true, smallest }, // already at 40 wide
        { smallest, Qt::Key_Up, true, smallest },
        { smallest, Qt::Key_Right, true, { 10, 10, 41, 40 } },
        { smallest, Qt::Key_Down, true, { 10, 10, 40, 41 } },
        { { 10, 10, 41, 41 }, Qt::Key_Left, true, { 10, 10, 40, 41 } },
        { smallest, Qt::Key_A, false, smallest },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("key %1 shift %2").arg(c.key).arg(c.shift).toStdString());
        EXPECT_EQ(KeyStep(c.window, c.key, c.shift), c.result);
    }
    // Digit keys 1 to 9 give a zero-based destination index; 0 and non-digit keys give -1.
    EXPECT_EQ(DestinationKey(Qt::Key_1), 0);
    EXPECT_EQ(DestinationKey(Qt::Key_3), 2);
    EXPECT_EQ(DestinationKey(Qt::Key_9), 8);
    EXPECT_EQ(DestinationKey(Qt::Key_0), -1);
    EXPECT_EQ(DestinationKey(Qt::Key_A), -1);
}

// Only the first %w and %h are replaced, by width and height, so a second %w and a lone % stay as
// written, and the prefix goes in front.
TEST(FrameGeometry, LabelTextAndItsBox)
{
    EXPECT_EQ(LabelText(QStringLiteral("%w x %h"), QSize(400, 300), QStringLiteral("disk | ")),
        QStringLiteral("disk | 400 x 300"));
    EXPECT_EQ(
        LabelText(QStringLiteral("%w x %h @ 50%"), QSize(1, 2), QString()), QStringLiteral("1 x 2 @ 50%"));
    EXPECT_EQ(LabelText(QStringLiteral("%h %w %w"), QSize(7, 8), QString()), QStringLiteral("8 7 %w"));
    EXPECT_EQ(LabelText(QString(), QSize(7, 8), QString()), QString());

    // The box is 8 wider than the text and 17 high for both 14 and 14.5, with its top 24 below
    // half the window height: 312 / 2 + 24 = 180 and 105 / 2 + 24 = 76. At height 104 the box
    // still ends at 93, leaving 11 below, so there is none. For the 100-wide window the button
    // centre is 33 + 16.5 = 49.5, which gives the 4.5 and 14.5 before rounding.
    const struct
    {
        QSize window;
        QSizeF text;
        std::optional<QRect> box;
    } cases[] = {
        // Left = nearest(button centre 205.5 - 40) - 4 with the half to even: 166 - 4.
        { { 412, 312 }, { 80, 14 }, QRect(162, 180, 88, 17) },
        { { 412, 312 }, { 81, 14.5 }, QRect(161, 180, 89, 17) },
        // Twelve pixels must stay below the box: 105 high is the least with a 14-pixel text.
        { { 412, 105 }, { 80, 14 }, QRect(162, 76, 88, 17) },
        { { 412, 104 }, { 80, 14 }, std::nullopt },
        // The box's left must be at least 7: nearest(4.5) is 4, so 0 here, 10 with a shorter text.
        { { 100, 312 }, { 90, 14 }, std::nullopt },
        { { 100, 312 }, { 70, 14 }, QRect(10, 180, 78, 17) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.window.width()).arg(c.window.height()).toStdString());
        EXPECT_EQ(LabelBox(c.window, c.text), c.box);
    }
}

TEST(FrameGeometry, ColourMixTruncatesEachPart)
{
    const QColor white(255, 255, 255);
    const QColor blue(0, 120, 215);
    EXPECT_EQ(MixColours(white, blue, 50), QColor(127, 187, 234)); // 127 + 0, 127 + 60, 127 + 107
    // Each channel is first * p / 100 plus second * (100 - p) / 100, each part truncated: 255 * 34
    // / 100 = 86.7 gives red 86, and 120 * 66 / 100 = 79 plus 86 gives green 165.
    EXPECT_EQ(MixColours(blue, white, 66), QColor(86, 165, 227));
    // The optional fourth argument sets the alpha of the result.
    EXPECT_EQ(MixColours(white, blue, 50, 128).alpha(), 128);
    // At 100 percent the second colour contributes nothing.
    EXPECT_EQ(MixColours(white, blue, 100), white);
}

TEST(InitialFrame, EveryKindOnOneAndTwoMonitors)
{
    // Each layout lists monitor rectangles, then the size that a default frame is centred in.
    const TDesktopLayout one { { QRect(0, 0, 1280, 1024) }, QSize(1280, 1024) };
    // Two monitors of different heights, the primary on the right.
    const TDesktopLayout two { { QRect(500, 0, 780, 1024), QRect(0, 0, 500, 700) }, QSize(780, 1024) };
    // A monitor left of the primary, as other systems number them.
    const TDesktopLayout leftOfPrimary { { QRect(0, 0, 800, 600), QRect(-1024, 0, 1024, 768) },
        QSize(800, 600) };
    const QRect window(100, 80, 300, 200);
    const struct
    {
        const char* name;
        int kind;
        QRect last;
        TDesktopLayout desktop;
        std::optional<QRect> window;
        QRect frame;
    } cases[] = {
        { "desktop", ckDesktop, {}, one, window, { 0, 0, 1280, 1024 } },
        { "desktop of two", ckDesktop, {}, two, {}, { 0, 0, 1280, 1024 } },
        { "desktop with a monitor at the left", ckDesktop, {}, leftOfPrimary, {}, { -1024, 0, 1824, 768 } },
        { "unknown kind", 9, {}, one, window, { 0, 0, 1280, 1024 } },
        { "last rectangle", ckRectangle, { 10, 20, 300, 200 }, one, {}, { 10, 20, 300, 200 } },
        { "last rectangle partly off the desktop", ckRectangle, { 1200, -10, 300, 200 }, one, {},
            { 1200, 0, 80, 190 } },
        { "last rectangle on a removed monitor", ckRectangle, { 1400, 100, 300, 200 }, one, {},
            { 440, 362, 400, 300 } },
        // The primary's size alone decides, wherever the primary sits.
        { "removed monitor, primary on the right", ckRectangle, { 1400, 100, 300, 200 }, two, {},
            { 190, 362, 400, 300 } },
        { "no last rectangle", ckRectangle, {}, one, {}, { 440, 362, 400, 300 } },
        { "active window", ckWindow, {}, one, window, window },
        { "no active window", ckWindow, {}, one, {}, { 0, 0, 1280, 1024 } },
        { "object", ckObject, {}, one, QRect(5, 5, 10, 30), { 5, 5, 25, 30 } },
        { "tiny window", ckWindow, {}, one, QRect(5, 5, 3, 2), { 5, 5, 25, 25 } },
        { "window past the desktop", ckWindow, {}, one, QRect(-4, -4, 1288, 1032), { -4, -4, 1288, 1032 } },
    };
    // Desktop, and an unknown kind such as 9, take the bounding box of all monitors, negative
    // coordinates included. A last rectangle is clipped to that box; when nothing is left, or
    // there is none, a 400 by 300 frame is centred in the layout's size from 0, 0: (1280 - 400) /
    // 2 = 440, (1024 - 300) / 2 = 362, and 190 for the 780-wide size. A window or object is used
    // unclipped but grown to at least 25 each way; with no active window the desktop box is used.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InitialFrameFor(c.kind, c.last, c.desktop, c.window), c.frame);
    }
}

// The stored form keeps an exclusive right and bottom, 10 + 300 = 310, not QRect's right() of 309.
TEST(InitialFrame, StoredRectanglesKeepTheirRightAndBottom)
{
    const TLastRect last { 10, 20, 310, 220 };
    EXPECT_EQ(RectFromLast(last), QRect(10, 20, 300, 200));
    EXPECT_EQ(LastFromRect(QRect(10, 20, 300, 200)), last);
}

// Each bitmap pixel maps to desktop coordinates from the selection's top left and takes the pixel
// of the monitor that holds it, or black where no monitor does. With the selection at (400, 600),
// pixel (99, 100) is desktop (499, 700), just below the 700-high left monitor, and (100, 300) is
// (500, 900), pixel (0, 900) of the right monitor.
TEST(Compose, BlackWhereNoMonitorLies)
{
    QImage left(500, 700, QImage::Format_RGB32);
    left.fill(qRgb(200, 0, 0));
    QImage right(780, 1024, QImage::Format_RGB32);
    right.fill(qRgb(0, 0, 200));
    right.setPixel(0, 900, qRgb(1, 2, 3));
    const std::vector<TScreenImage> screens { { QRect(500, 0, 780, 1024), right },
        { QRect(0, 0, 500, 700), left } };

    const QImage bitmap = Compose(QRect(400, 600, 200, 400), screens);
    ASSERT_EQ(bitmap.size(), QSize(200, 400));
    EXPECT_EQ(bitmap.pixel(0, 0), qRgb(200, 0, 0)); // the left monitor
    EXPECT_EQ(bitmap.pixel(99, 99), qRgb(200, 0, 0));
    EXPECT_EQ(bitmap.pixel(99, 100), qRgb(0, 0, 0)); // below the left monitor: none
    EXPECT_EQ(bitmap.pixel(0, 399), qRgb(0, 0, 0));
    EXPECT_EQ(bitmap.pixel(100, 300), qRgb(1, 2, 3)); // the right monitor, pixel for pixel
    EXPECT_EQ(bitmap.pixel(199, 399), qRgb(0, 0, 200));
    // Within one monitor: its pixels, the whole picture when the selection is the monitor.
    EXPECT_EQ(Compose(QRect(500, 850, 40, 60), screens), right.copy(0, 850, 40, 60));
    EXPECT_EQ(Compose(QRect(500, 0, 780, 1024), screens), right);
    // Past every monitor the selection stays black.
    const QImage outside = Compose(QRect(1200, 1000, 100, 100), screens);
    // From (1200, 1000), column 80 is x 1280 and row 24 is y 1024, each just past the right
    // monitor's edge.
    EXPECT_EQ(outside.pixel(79, 23), qRgb(0, 0, 200));
    EXPECT_EQ(outside.pixel(80, 23), qRgb(0, 0, 0));
    EXPECT_EQ(outside.pixel(79, 24), qRgb(0, 0, 0));
}

TEST(CaptureDecorations, TipAboveBelowOrHidden)
{
    // Above needs the selection top at least tip + 4 = 42 from the monitor top; otherwise below
    // needs the same 42 under the selection, so a 958-high selection from 0 fits on a 1000-high
    // monitor and 959 does not.
    const int tip = 38;
    const struct
    {
        QRect selection;
        int monitorHeight;
        TTipPlacement placement;
    } cases[] = {
        { { 0, 42, 100, 100 }, 1000, tpAbove },
        { { 0, 41, 100, 100 }, 1000, tpBelow },
        { { 0, 0, 100, 958 }, 1000, tpBelow },
        { { 0, 0, 100, 959 }, 1000, tpHidden },
        { { 0, -50, 100, 2000 }, 1000, tpHidden },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selection.top());
        EXPECT_EQ(TipPlacementFor(c.selection, c.monitorHeight, tip), c.placement);
    }
    // The tip is centred with truncation, (1280 - 493) / 2 = 393, and sits 4 from the top, or 4
    // from the bottom when below: 1024 - 38 - 4 = 982.
    EXPECT_EQ(TipPosition(tpAbove, QSize(1280, 1024), QSize(493, 38)), QPoint(393, 4));
    EXPECT_EQ(TipPosition(tpBelow, QSize(1281, 1024), QSize(493, 38)), QPoint(394, 982));
    // The logo sits 20 from the right and 40 from the bottom: 1280 - 100 - 20 = 1160 and 1024 - 50
    // - 40 = 934.
    EXPECT_EQ(LogoPosition(QSize(1280, 1024), QSize(100, 50)), QPoint(1160, 934));
}

} // namespace
