#pragma once

#include <QColor>
#include <QPointF>
#include <QPolygonF>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>

#include <array>
#include <optional>

// The selection frame's arithmetic, apart from any painting. The frame's "window" is the selection
// enlarged by a transparent margin; everything here is in device pixels, window-relative unless
// it says otherwise. Halves round to even wherever a computed size becomes whole pixels.

inline constexpr int FrameMargin = 6; // the window is the selection plus this on every side
inline constexpr int FrameChamfer = 13; // the cut-off corners of the frame
inline constexpr int ButtonSize = 33; // the centre button's square
inline constexpr int ZoneSize = 20; // the sizing zones at the edges
inline constexpr int MinimumWindow = 40; // no smaller by dragging or by the keys (selection 28)
inline constexpr qreal FramePenWidth = 1.5;

QRect FrameWindowFor(const QRect& selection);
QRect SelectionOf(const QRect& window);

// The frame rectangle R inside the window: x = y = 6, width = W - 13, height = H - 13.
QRectF FrameRect(QSize window);
// R with its four corners cut off by 45-degree chamfers.
QPolygonF FrameOctagon(QSize window);

// One grip mark at its own origin, pointing down and right; and where the eight go: the point
// (window coordinates) and the clockwise angle it is turned by about its origin.
QPolygonF GripMark();
struct TGripPlacement
{
    QPointF At;
    qreal Angle = 0;
};
std::array<TGripPlacement, 8> GripPlacements(QSize window);

// The centre button's square: left (W - 34) div 2, top (H - 34) div 2, 33 by 33.
QRect CentreButton(QSize window);
// A picture of this size centred in the window.
QRect CentredRect(QSize window, QSize picture);

enum class THitZone { Button, Caption, Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };
// The part of the window under point: the button, one of the 20-pixel sizing zones, or the caption
// (the rest, which moves the frame).
THitZone HitTest(QSize window, QPoint point);
// Whether the frame's picture covers the pixel at point: the outlined octagon, a grip mark or the
// button. Its transparent pixels (the margin, the cut corners) belong to the frozen screen under them.
bool FrameCovers(QSize window, QPoint point);

// The window after a drag of delta from start: the caption moves it; a zone moves its edges, never
// below 40 by 40 (the dragged edge stops there).
QRect DragWindow(const QRect& start, THitZone zone, QPoint delta);
// An arrow key: without Shift the window moves by a pixel; with Shift the right or bottom edge
// moves, and a shrink below 40 pixels is ignored. Other keys leave it as it is.
QRect KeyStep(const QRect& window, int key, bool shift);
// Keys 1 to 9 (main keyboard or keypad) choose destination key - 1; -1 for any other key.
int DestinationKey(int key);

// The size label: format with its first "%w" and then its first "%h" replaced by the numbers, the
// destination's prefix in front.
QString LabelText(const QString& format, QSize selection, const QString& prefix);
// The label's box under the button for text of the measured size, or nullopt when the box does not
// fit the frame (its left under 7, or less than 12 pixels left below it).
std::optional<QRect> LabelBox(QSize window, QSizeF text);

// p percent of a and the rest of b, channel by channel, truncating; alpha as given.
QColor MixColours(const QColor& a, const QColor& b, int percent, int alpha = 255);

// Everything the frame draws on a window at this place: the outlined band along the edges (with the
// grips and the chamfers) and the decoration in the middle (in window coordinates).
QRegion FramePaintedRegion(const QRect& window, const QRect& decoration);
// What must be repainted when the frame goes from one place to another (the windows in virtual
// desktop coordinates, their decorations window-relative): where the tint starts or ends, and both
// frames' bands and decorations. The tinted inside of both shows the same pixels and is left alone.
QRegion FrameChangeRegion(
    const QRect& oldWindow, const QRect& oldDecoration, const QRect& newWindow, const QRect& newDecoration);
