/*
 * Produces the text lines and pixel geometry of one organizer row, and the list's letter jump, as
 * free functions, so the widget only draws and hit-tests. TRowLayout::Make places the text lines
 * from the font height and sets the four click regions; RegionAt and EditorRect read those regions
 * back.
 */
#include "catalog/RowText.h"

#include "xml/TextForms.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

QString RowTagsText(const QString& tags)
{
    return QStringLiteral("Tags: ") + (tags.isEmpty() ? QStringLiteral("(none)") : tags);
}

QString RowSizeText(int width, int height, qint64 sizeBytes)
{
    // nearbyint rounds halves to even in the default rounding mode.
    qint64 kb = static_cast<qint64>(std::nearbyint(double(sizeBytes) / 1024.0));
    // A byte count of 2560 is 2.5 KB and rounds to 2; one of -2048 gives -2 and shows as 1.
    if (kb < 0)
        kb = 1;
    return QStringLiteral("%1 x %2  %3 KB").arg(width).arg(height).arg(kb);
}

QString RowDateText(TDateTime date, const QDateTime& now)
{
    const QDateTime when = FromDateTime(date);
    const QDate today = now.date();
    QString day;
    if (when.date() == today) {
        day = QStringLiteral("Today");
    } else if (when.date() == today.addDays(-1)) {
        day = QStringLiteral("Yesterday");
    } else {
        day = UserLocale().toString(when.date(), QLocale::ShortFormat);
        // Only the first character is checked, so a zero later in the date stays.
        if (day.startsWith(u'0'))
            day.remove(0, 1);
    }
    // The time uses the C locale, so AM and PM stay in English whatever the user's locale.
    return day + QLocale::c().toString(when.time(), QStringLiteral(" h:mm AP"));
}

TRowLayout TRowLayout::Make(int rowWidth, int fontHeight, QSize deletePicture, int tagsPrefixWidth)
{
    TRowLayout layout;
    layout.LineHeight = std::min(fontHeight + 2, 17);
    layout.TextRight = rowWidth - 28;
    // A font of 13 pixels gives lines of 15; four lines take 60 of the row's 74 pixels, so the
    // block starts at 7 and sits centred.
    layout.FirstLineTop = (RowHeight - 4 * layout.LineHeight) / 2;
    layout.Regions[0] = QRect(QPoint(rowWidth - deletePicture.width() - 6, 4), deletePicture);
    layout.Regions[1] = QRect(rowWidth - 73, RowHeight - 28, 65, 22);
    const int nameLeft = layout.TextLeft + 20;
    layout.Regions[2]
        = QRect(nameLeft, layout.LineTop(0), std::max(0, layout.TextRight - nameLeft), layout.LineHeight);
    const int tagsLeft = layout.TextLeft + tagsPrefixWidth;
    layout.Regions[3]
        = QRect(tagsLeft, layout.LineTop(1), std::max(0, layout.TextRight - tagsLeft), layout.LineHeight);
    return layout;
}

int TRowLayout::RegionAt(QPoint point) const
{
    // Regions are tried in index order, so where they overlap, the buttons win over the name and
    // tags.
    for (int i = 0; i < 4; ++i)
        if (Regions[i].contains(point))
            return i;
    return -1;
}

QRect TRowLayout::EditorRect(int region) const
{
    const QRect r = Regions[region];
    return QRect(r.left(), r.top() + 1, r.width() - 2, r.height());
}

int LetterJumpRow(int rowCount, int current, QChar letter, const std::function<QString(int)>& keyOfRow)
{
    char16_t c = letter.unicode();
    if (c < 33 || c > 127 || rowCount <= 0)
        return -1;
    if (c >= u'a' && c <= u'z')
        c = char16_t(c - 32);
    for (int step = 1; step <= rowCount; ++step) {
        // Starting one past current and taking rowCount steps visits every row once and ends on
        // current: with 5 rows and current 3 the order is 4, 0, 1, 2, 3, and with no current row
        // (-1) the jump starts at row 0.
        const int row = ((current < 0 ? -1 : current) + step) % rowCount;
        const QString key = keyOfRow(row);
        if (!key.isEmpty() && key.at(0).unicode() == c)
            return row;
    }
    return -1;
}
