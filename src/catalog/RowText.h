#pragma once

#include "xml/DateTime.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

// The texts and geometry of one organizer row, as functions the list widget calls.

// Line 2: "Tags: " and the tags, or "(none)".
QString RowTagsText(const QString& tags);
// Line 3: "%d x %d  %d KB"; the size in KB rounds halves to even, and a negative result
// shows as 1.
QString RowSizeText(int width, int height, qint64 sizeBytes);
// Line 4: "Today", "Yesterday" or the short date of the user's locale without a leading
// "0", then " h:mm AM/PM". now is the moment the row is drawn.
QString RowDateText(TDateTime date, const QDateTime& now);

// Row height of the organizer list, in pixels.
constexpr int RowHeight = 74;

struct TRowLayout
{
    int LineHeight = 0; // text height of the list font plus 2, at most 17
    int TextLeft = 80; // the text block, relative to the row
    int TextRight = 0;
    int FirstLineTop = 0;
    QRect Regions[4]; // delete button, "Copy" button, name, tags; relative to the row

    // rowWidth: the row's width; fontHeight: the list font's text height; deletePicture:
    // the size of the delete button's picture; tagsPrefixWidth: the width of "Tags: ".
    static TRowLayout Make(int rowWidth, int fontHeight, QSize deletePicture, int tagsPrefixWidth);
    // The top of text line 0 to 3.
    int LineTop(int line) const { return FirstLineTop + line * LineHeight; }
    // Region index 0 to 3 under a point relative to the row, or -1.
    int RegionAt(QPoint point) const;
    // Where the in-place editor goes over region 2 or 3: 1 pixel down, 2 narrower, its
    // bottom 1 pixel lower.
    QRect EditorRect(int region) const;
};

// The letter jump of the list: starting at the row after current and wrapping round, the
// first row whose key starts with the character (upper-cased a to z), or -1 for none.
// Only characters 33 to 127 jump.
int LetterJumpRow(int rowCount, int current, QChar letter, const std::function<QString(int)>& keyOfRow);
