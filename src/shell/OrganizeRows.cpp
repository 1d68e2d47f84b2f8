/*
 * Paints the organizer list's rows from a TRowPaint the caller fills in: DrawOrganizerRow draws a
 * row's body (background, thumbnail frame, source icon and four text lines), and
 * DrawOrganizerRegion draws one region on top of it (delete picture, Copy push button, or the
 * frame of the name or tags). Every position comes from the rect passed in and the paint's layout,
 * so these functions only draw. UsePictures caches the icons for one device-pixel ratio; until it
 * has run, the cached pixmaps are null.
 */
#include "shell/OrganizeRows.h"

#include "widgets/Pictures.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <cmath>

namespace {

constexpr int IconSize = 16;

// The text is cut with an ellipsis to the rect's width and centred vertically, so a long name
// never runs into the next region.
void DrawText(QPainter& painter, const QRect& rect, const QString& text)
{
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
        painter.fontMetrics().elidedText(text, Qt::ElideRight, rect.width()));
}

} // namespace

QColor BlendColor(const QColor& over, const QColor& under, double opacity)
{
    // Each channel is a weighted mean rounded to the nearest integer; for example, over red 255,
    // under red 0 and opacity 0.28 give lround(71.4) = 71. Alpha is not mixed, so the result is
    // opaque.
    const auto mix = [&](int a, int b) { return int(std::lround(a * opacity + b * (1 - opacity))); };
    return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()), mix(over.blue(), under.blue()));
}

void TRowPaint::UsePictures(qreal ratio)
{
    // The pictures are rebuilt only when the ratio changes; Ratio starts at 0, so the first call
    // with a nonzero ratio builds them.
    if (ratio == Ratio)
        return;
    Ratio = ratio;
    // Index 0 is the disk picture and 1 the FTP one; DrawOrganizerRow picks 1 only for FTP
    // sources.
    SourceIcons[0] = SourcePicture(TSourcePicture::Disk, ratio);
    SourceIcons[1] = SourcePicture(TSourcePicture::Ftp, ratio);
    for (const TButtonState state : { TButtonState::Normal, TButtonState::Hot, TButtonState::Pressed })
        DeleteIcons[int(state)] = DeleteButtonPicture(state, ratio);
}

QSize DeleteButtonSize()
{
    return QSize(IconSize, IconSize);
}

void DrawOrganizerRow(QPainter& painter, const QRect& rect, const TRowState& state, const TSnapValues& values,
    const QImage& thumbnail, const TRowPaint& paint)
{
    const QPalette& palette = paint.Palette;
    const QColor base = palette.color(QPalette::Base);
    const QColor highlight = palette.color(QPalette::Highlight);
    const QColor text = palette.color(QPalette::Text);
    // The base fill covers rows that are neither selected nor hot; the tints drawn next are opaque
    // blends that replace it.
    painter.fillRect(rect, base);
    if (state.Selected) {
        // The selection is a tint with a border, so the row's own colours stay readable.
        const QColor edge = state.Focused ? highlight : BlendColor(text, base, 0.35);
        // When focused, the selection is highlight at 28% over base with a full-highlight border;
        // when unfocused, it is text at 10% with a 35% border.
        painter.fillRect(rect, state.Focused ? BlendColor(highlight, base, 0.28) : BlendColor(text, base, 0.10));
        painter.setPen(edge);
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    } else if (state.Hot) {
        painter.fillRect(rect, BlendColor(highlight, base, 0.20));
    }

    const TRowLayout& layout = paint.Layout;
    // The box is 64 by 64, 4 pixels in from the left and centred vertically; with a RowHeight of
    // 72 its top offset is 4.
    const QRect box(rect.left() + 4, rect.top() + (RowHeight - 64) / 2, 64, 64);
    // A null thumbnail, which is still loading, takes the whole box; otherwise each side is capped
    // at 64 and the picture is centred, so 48x32 gets offsets of 8 and 16.
    const QSize size = thumbnail.isNull() ? QSize(64, 64) : thumbnail.size().boundedTo(QSize(64, 64));
    const QRect picture(box.left() + (64 - size.width()) / 2, box.top() + (64 - size.height()) / 2, size.width(),
        size.height());
    painter.setPen(state.Hot ? BlendColor(highlight, palette.color(QPalette::WindowText), 0.5) : highlight);
    painter.setBrush(thumbnail.isNull() ? BlendColor(text, base, 0.06) : QColor(Qt::transparent));
    // Moving only the top-left by one pixel makes the one-pixel outline sit just outside the
    // picture on every side.
    painter.drawRect(picture.adjusted(-1, -1, 0, 0));
    if (!thumbnail.isNull())
        painter.drawImage(picture, thumbnail);

    const int left = rect.left() + layout.TextLeft;
    const int width = layout.TextRight - layout.TextLeft;
    const auto line = [&](int index, int indent) {
        return QRect(left + indent, rect.top() + layout.LineTop(index), width - indent, layout.LineHeight);
    };
    // The first line is indented 20 pixels to leave room for the 16-pixel source icon, which is
    // centred vertically in that line.
    const QRect first = line(0, 20);
    painter.drawPixmap(QPoint(left, first.top() + (layout.LineHeight - IconSize) / 2),
        paint.SourceIcons[values.SourceKind == TSourceKind::Ftp ? 1 : 0]);
    painter.setPen(text);
    painter.setFont(paint.NameFont);
    DrawText(painter, first, ShownName(values.Name));
    painter.setFont(paint.Font);
    DrawText(painter, line(1, 0), RowTagsText(values.Tags));
    // The size and date lines use text at 70% over base, so they read lighter than the name and
    // tags.
    painter.setPen(BlendColor(text, base, 0.7));
    DrawText(painter, line(2, 0), RowSizeText(values.Width, values.Height, values.Size));
    DrawText(painter, line(3, 0), RowDateText(values.Date, paint.Now));
}

void DrawOrganizerRegion(
    QPainter& painter, int region, const QRect& rect, TRegionState state, int editedRegion, const TRowPaint& paint)
{
    const QPalette& palette = paint.Palette;
    switch (region) {
    case 0: {
        const QPixmap& picture = paint.DeleteIcons[int(state)];
        // The delete picture is dimmed to about 82% while it is neither hot nor pressed.
        if (state == TRegionState::Normal)
            painter.setOpacity(208 / 255.0);
        painter.drawPixmap(rect.topLeft(), picture);
        break;
    }
    case 1: {
        QStyleOptionButton button;
        button.rect = rect;
        button.text = QStringLiteral("Copy");
        button.palette = palette;
        button.fontMetrics = QFontMetrics(paint.Font);
        // Copy is drawn as a push button by the widget's style: sunken when pressed, with the
        // hover look whenever it is hot or pressed.
        button.state = QStyle::State_Enabled
            | (state == TRegionState::Pressed ? QStyle::State_Sunken : QStyle::State_Raised);
        if (state != TRegionState::Normal)
            button.state |= QStyle::State_MouseOver;
        painter.setFont(paint.Font);
        const QStyle* style = paint.Widget ? paint.Widget->style() : nullptr;
        // Without a widget there is no style, so Copy is not drawn.
        if (style)
            style->drawControl(QStyle::CE_PushButton, &button, &painter, paint.Widget);
        break;
    }
    default: {
        // The name and the tags are framed while hot; the one being edited stays framed as
        // pressed, and the other is left alone meanwhile.
        if (editedRegion >= 0 && editedRegion != region)
            break;
        // A region open in the editor keeps the pressed frame even when the mouse is elsewhere.
        const bool pressed = editedRegion == region || state == TRegionState::Pressed;
        if (!pressed && state != TRegionState::Hot)
            break;
        const QColor highlight = palette.color(QPalette::Highlight);
        // The pressed frame is the full highlight colour; the hot frame is highlight at 80% over
        // base.
        painter.setPen(pressed ? highlight : BlendColor(highlight, palette.color(QPalette::Base), 0.8));
        painter.setBrush(Qt::NoBrush);
        // The outline reaches two pixels left of the region and stays inside its right and bottom
        // edges.
        painter.drawRect(rect.adjusted(-2, 0, -1, -1));
        break;
    }
    }
}
