#pragma once

#include "catalog/RowText.h"
#include "catalog/SnapValues.h"
#include "widgets/EmbedDrawList.h"

#include <QDateTime>
#include <QFont>
#include <QPalette>
#include <QPixmap>

class QPainter;
class QStyle;
class QWidget;

// The drawing of the organizer's rows: what the row layout places, painted; nothing here
// decides where anything goes.
struct TRowPaint
{
    TRowLayout Layout;
    QPalette Palette;
    QFont Font; // the list's font
    QFont NameFont; // line 1
    QDateTime Now; // for "Today" and "Yesterday"
    const QWidget* Widget = nullptr; // for the style's push button

    // The source icons (disk, ftp) and the delete button (normal, hot, pressed), made once for
    // the device-pixel ratio drawn at: every row on screen draws them on every paint.
    QPixmap SourceIcons[2];
    QPixmap DeleteIcons[3];
    qreal Ratio = 0;
    void UsePictures(qreal ratio);
};

// The row: background, thumbnail (a null picture: still loading) and the four text lines.
void DrawOrganizerRow(QPainter& painter, const QRect& rect, const TRowState& state, const TSnapValues& values,
    const QImage& thumbnail, const TRowPaint& paint);
// One region: 0 the delete button, 1 "Copy", 2 the name, 3 the tags. editedRegion: the region
// of this row open in the editor (2 or 3), else -1.
void DrawOrganizerRegion(
    QPainter& painter, int region, const QRect& rect, TRegionState state, int editedRegion, const TRowPaint& paint);

// The size of the delete button's picture, in design units.
QSize DeleteButtonSize();

// over laid on under with the given opacity (0 to 1).
QColor BlendColor(const QColor& over, const QColor& under, double opacity);
