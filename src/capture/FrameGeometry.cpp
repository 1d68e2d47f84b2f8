/*
 * Computes the selection frame's geometry in window-relative device pixels: converting between
 * selection and window, the octagon and grip shapes, the button and label boxes, hit zones, drags,
 * key steps and the regions to repaint. Every shape is derived from FrameRect, so the drawn
 * outline, the grips and FrameCovers agree on one figure. HitTest picks what a press does, and
 * FrameCovers decides whether the press belongs to the frame at all. The functions keep no state,
 * so they can be called in any order.
 */
#include "capture/FrameGeometry.h"

#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

// Used by LabelBox. A text width of 50.5 becomes 50, and 51.5 becomes 52.
int Nearest(qreal value)
{
    return int(std::nearbyint(value)); // the default rounding mode: halves to even
}

} // namespace

// SelectionOf is its exact inverse. For example, selection 100,100 200x150 gives window 94,94
// 212x162.
QRect FrameWindowFor(const QRect& selection)
{
    return selection.adjusted(-FrameMargin, -FrameMargin, FrameMargin, FrameMargin);
}

QRect SelectionOf(const QRect& window)
{
    return window.adjusted(FrameMargin, FrameMargin, -FrameMargin, -FrameMargin);
}

// For a 212 by 162 window, R is 6,6 with size 199 by 149, so its far edges sit at 205 and 155.
QRectF FrameRect(QSize window)
{
    return QRectF(FrameMargin, FrameMargin, window.width() - 13, window.height() - 13);
}

// The vertices are built relative to R's origin, clockwise from the left end of the top edge, then
// shifted onto R.
QPolygonF FrameOctagon(QSize window)
{
    const QRectF r = FrameRect(window);
    const qreal w = r.width();
    const qreal h = r.height();
    const qreal c = FrameChamfer;
    QPolygonF octagon { QPointF(c, 0), QPointF(w - c, 0), QPointF(w, c), QPointF(w, h - c), QPointF(w - c, h),
        QPointF(c, h), QPointF(0, h - c), QPointF(0, c) };
    octagon.translate(r.topLeft());
    return octagon;
}

// GripPlacements turns copies of this about its 0,0 corner, so that corner lands on each placement
// point.
QPolygonF GripMark()
{
    return QPolygonF { QPointF(0, 0), QPointF(10, 0), QPointF(7.5, 2.5), QPointF(11.5, 6.5),
        QPointF(6.5, 11.5), QPointF(2.5, 7.5), QPointF(0, 10) };
}

// The angles step by 45 degrees clockwise from the top-left corner. Corner grips sit on R's
// corners, and edge grips sit m outside R, on the window's edge. For a 212x162 window, the top
// grip is at 105.5,0 and the right one at 211,80.5.
std::array<TGripPlacement, 8> GripPlacements(QSize window)
{
    const QRectF r = FrameRect(window);
    const qreal w = r.width();
    const qreal h = r.height();
    const qreal m = FrameMargin;
    std::array<TGripPlacement, 8> grips { {
        { QPointF(0, 0), 0 },
        { QPointF(w / 2, -m), 45 },
        { QPointF(w, 0), 90 },
        { QPointF(w + m, h / 2), 135 },
        { QPointF(w, h), 180 },
        { QPointF(w / 2, h + m), 225 },
        { QPointF(0, h), 270 },
        { QPointF(-m, h / 2), 315 },
    } };
    for (TGripPlacement& grip : grips)
        grip.At += r.topLeft();
    return grips;
}

// Integer division truncates, so a 100-wide window gives left 33, and the button covers x 33 to
// 65.
QRect CentreButton(QSize window)
{
    return QRect((window.width() - 34) / 2, (window.height() - 34) / 2, ButtonSize, ButtonSize);
}

// Any odd leftover pixel goes to the right or bottom: a 33-wide picture in a 100-wide window
// starts at 33.
QRect CentredRect(QSize window, QSize picture)
{
    return QRect(
        QPoint((window.width() - picture.width()) / 2, (window.height() - picture.height()) / 2), picture);
}

// The button wins over every zone because it is tested first. Points outside the window are not
// filtered here; callers test FrameCovers first.
THitZone HitTest(QSize window, QPoint point)
{
    if (CentreButton(window).contains(point))
        return THitZone::Button;
    const int w = window.width();
    const int h = window.height();
    const int x = point.x();
    const int y = point.y();
    const bool left = x < ZoneSize;
    const bool centre = x >= (w - ZoneSize) / 2 && x < (w - ZoneSize) / 2 + ZoneSize;
    const bool right = x >= w - ZoneSize;
    const bool top = y < ZoneSize;
    const bool middle = y >= (h - ZoneSize) / 2 && y < (h - ZoneSize) / 2 + ZoneSize;
    const bool bottom = y >= h - ZoneSize;
    // The order decides where zones overlap on a small frame.
    if (centre && top)
        return THitZone::Top;
    if (centre && bottom)
        return THitZone::Bottom;
    if (left && middle)
        return THitZone::Left;
    if (left && top)
        return THitZone::TopLeft;
    if (left && bottom)
        return THitZone::BottomLeft;
    if (right && middle)
        return THitZone::Right;
    if (right && top)
        return THitZone::TopRight;
    if (right && bottom)
        return THitZone::BottomRight;
    return THitZone::Caption;
}

bool FrameCovers(QSize window, QPoint point)
{
    // The bounds check also skips building the path for points plainly outside.
    if (!QRect(QPoint(0, 0), window).contains(point))
        return false;
    QPainterPath shape;
    shape.addPolygon(FrameOctagon(window));
    shape.closeSubpath();
    for (const TGripPlacement& grip : GripPlacements(window)) {
        QTransform place;
        place.translate(grip.At.x(), grip.At.y());
        place.rotate(grip.Angle);
        shape.addPolygon(place.map(GripMark()));
        shape.closeSubpath();
    }
    shape.addRect(CentreButton(window)); // on a small frame the button reaches past the octagon
    // Winding fill keeps the grips and button filled where they overlap the octagon; an odd-even
    // fill would punch holes there.
    shape.setFillRule(Qt::WindingFill);
    QPainterPathStroker outline;
    outline.setWidth(FramePenWidth);
    outline.setJoinStyle(Qt::MiterJoin);
    // The stroke adds the outer half of the 1.5-pixel outline, with mitred corners, to the filled
    // shape.
    const QPainterPath covered = shape.united(outline.createStroke(shape));
    // A pixel shows some of the frame when any part of its square does.
    return covered.intersects(QRectF(point, QSizeF(1, 1)));
}

QRect DragWindow(const QRect& start, THitZone zone, QPoint delta)
{
    if (zone == THitZone::Caption)
        return start.translated(delta);
    // Right and bottom are kept exclusive (left plus width), which avoids QRect's inclusive
    // right() and bottom().
    int left = start.left();
    int top = start.top();
    int right = left + start.width();
    int bottom = top + start.height();
    const bool movesLeft
        = zone == THitZone::Left || zone == THitZone::TopLeft || zone == THitZone::BottomLeft;
    const bool movesRight
        = zone == THitZone::Right || zone == THitZone::TopRight || zone == THitZone::BottomRight;
    const bool movesTop = zone == THitZone::Top || zone == THitZone::TopLeft || zone == THitZone::TopRight;
    const bool movesBottom
        = zone == THitZone::Bottom || zone == THitZone::BottomLeft || zone == THitZone::BottomRight;
    // Each moving edge stops MinimumWindow from the opposite one. For example, a 100-wide window
    // whose left edge is dragged by +80 ends 40 wide, with its right edge in place.
    if (movesLeft)
        left = std::min(left + delta.x(), right - MinimumWindow);
    if (movesRight)
        right = std::max(right + delta.x(), left + MinimumWindow);
    if (movesTop)
        top = std::min(top + delta.y(), bottom - MinimumWindow);
    if (movesBottom)
        bottom = std::max(bottom + delta.y(), top + MinimumWindow);
    return QRect(left, top, right - left, bottom - top);
}

QRect KeyStep(const QRect& window, int key, bool shift)
{
    int dx = 0;
    int dy = 0;
    switch (key) {
    case Qt::Key_Left:
        dx = -1;
        break;
    case Qt::Key_Right:
        dx = 1;
        break;
    case Qt::Key_Up:
        dy = -1;
        break;
    case Qt::Key_Down:
        dy = 1;
        break;
    default:
        return window;
    }
    // Growing with Shift has no upper limit. Shrinking is refused outright rather than clamped: at
    // width 40, Shift+Left leaves the window as it is.
    if (!shift)
        return window.translated(dx, dy);
    const QSize size(window.width() + dx, window.height() + dy);
    if ((dx < 0 && size.width() < MinimumWindow) || (dy < 0 && size.height() < MinimumWindow))
        return window;
    return QRect(window.topLeft(), size);
}

int DestinationKey(int key)
{
    // Relies on Key_1 to Key_9 being consecutive codes: Key_1 gives 0 and Key_9 gives 8. Keypad
    // digits arrive with the same codes plus the keypad modifier.
    return key >= Qt::Key_1 && key <= Qt::Key_9 ? key - Qt::Key_1 : -1;
}

QString LabelText(const QString& format, QSize selection, const QString& prefix)
{
    QString text = format;
    // Only the first occurrence is replaced; a missing placeholder leaves the text unchanged. For
    // example, "%w x %h" at 200 by 150 gives "200 x 150".
    const auto replaceFirst = [&text](QLatin1String placeholder, int value) {
        const qsizetype at = text.indexOf(placeholder);
        if (at >= 0)
            text.replace(at, placeholder.size(), QString::number(value));
    };
    replaceFirst(QLatin1String("%w"), selection.width());
    replaceFirst(QLatin1String("%h"), selection.height());
    return prefix + text;
}

std::optional<QRect> LabelBox(QSize window, QSizeF text)
{
    const QRect button = CentreButton(window);
    const qreal centre = button.left() + ButtonSize / 2.0;
    // Example: window 212x162 gives a button at 89,64 with centre 105.5. Text of 60 by 15 gives
    // left Nearest(75.5) - 4 = 72, top 64 + 33 + 8 = 105, width 68 and height 18.
    const QRect box(Nearest(centre - text.width() / 2) - 4, button.top() + ButtonSize + 8,
        Nearest(text.width()) + 8, Nearest(1.2 * text.height()));
    if (box.left() < 7 || window.height() - (box.top() + box.height()) < 12)
        return std::nullopt;
    return box;
}

QColor MixColours(const QColor& a, const QColor& b, int percent, int alpha)
{
    // Each term truncates on its own, so 255 and 255 at 50 percent give 127 + 127 = 254.
    const auto mix = [percent](int x, int y) { return x * percent / 100 + y * (100 - percent) / 100; };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()), alpha);
}

QRegion FramePaintedRegion(const QRect& window, const QRect& decoration)
{
    QRegion painted(window);
    // A window 40 or less across leaves an empty, invalid inner rectangle, and the whole window
    // counts as band.
    const QRect inner = window.adjusted(ZoneSize, ZoneSize, -ZoneSize, -ZoneSize);
    if (inner.isValid())
        painted -= QRegion(inner);
    return painted + decoration.translated(window.topLeft());
}

QRegion FrameChangeRegion(
    const QRect& oldWindow, const QRect& oldDecoration, const QRect& newWindow, const QRect& newDecoration)
{
    // The XOR holds the strips covered by only one of the two windows. For example, a one-pixel
    // move to the right gives a one-pixel column at each side.
    return QRegion(oldWindow).xored(QRegion(newWindow)) + FramePaintedRegion(oldWindow, oldDecoration)
        + FramePaintedRegion(newWindow, newDecoration);
}
