#include "shell/OrganizeRows.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <cmath>
#include <map>

namespace {

constexpr int IconSize = 16;

// A picture drawn in 16 by 16 design units at the given device-pixel ratio, so that it stays
// crisp on a doubled screen.
template <class Draw> QPixmap Picture(qreal ratio, Draw&& draw)
{
    const int side = int(std::ceil(IconSize * ratio));
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    pixmap.setDevicePixelRatio(ratio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return pixmap;
}

void DrawText(QPainter& painter, const QRect& rect, const QString& text)
{
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
        painter.fontMetrics().elidedText(text, Qt::ElideRight, rect.width()));
}

} // namespace

QColor BlendColor(const QColor& over, const QColor& under, double opacity)
{
    const auto mix = [&](int a, int b) { return int(std::lround(a * opacity + b * (1 - opacity))); };
    return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()), mix(over.blue(), under.blue()));
}

QSize DeleteButtonSize()
{
    return QSize(IconSize, IconSize);
}

QPixmap DeleteButtonPicture(TRegionState state, qreal ratio)
{
    // Drawn once per state and ratio: rows ask for them on every paint.
    static std::map<std::pair<int, qreal>, QPixmap> made;
    QPixmap& cached = made[{ int(state), ratio }];
    if (cached.isNull())
        cached = Picture(ratio, [state](QPainter& painter) {
        const QColor fill = state == TRegionState::Normal ? QColor(0x8a, 0x8a, 0x8a)
            : state == TRegionState::Hot                  ? QColor(0xd9, 0x3a, 0x2b)
                                                          : QColor(0x9c, 0x20, 0x16);
        const qreal shift = state == TRegionState::Pressed ? 0.5 : 0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(1 + shift, 1 + shift, 14, 14));
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(5.5 + shift, 5.5 + shift), QPointF(10.5 + shift, 10.5 + shift));
        painter.drawLine(QPointF(10.5 + shift, 5.5 + shift), QPointF(5.5 + shift, 10.5 + shift));
    });
    return cached;
}

QPixmap SourcePicture(TSourceKind source, qreal ratio)
{
    static std::map<std::pair<bool, qreal>, QPixmap> made;
    const bool ftp = source == TSourceKind::Ftp;
    QPixmap& cached = made[{ ftp, ratio }];
    if (!cached.isNull())
        return cached;
    if (ftp)
        return cached = Picture(ratio, [](QPainter& painter) {
            // A globe: the site the capture went to.
            painter.setPen(QPen(QColor(0x1f, 0x5f, 0xa8), 1.2));
            painter.setBrush(QColor(0xcf, 0xe6, 0xfb));
            painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QRectF(5, 1.5, 6, 13));
            painter.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
            painter.drawLine(QPointF(2.8, 4.8), QPointF(13.2, 4.8));
            painter.drawLine(QPointF(2.8, 11.2), QPointF(13.2, 11.2));
        });
    return cached = Picture(ratio, [](QPainter& painter) {
        // A drive: the capture lies in the disk folder.
        painter.setPen(QPen(QColor(0x55, 0x5b, 0x63), 1));
        painter.setBrush(QColor(0xd8, 0xdc, 0xe0));
        painter.drawRoundedRect(QRectF(1.5, 4.5, 13, 8), 1.5, 1.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x3c, 0xb0, 0x43));
        painter.drawEllipse(QRectF(11, 9.5, 2, 2));
        painter.setBrush(QColor(0x8c, 0x93, 0x9b));
        painter.drawRect(QRectF(3.5, 10, 5, 1));
    });
}

void DrawOrganizerRow(QPainter& painter, const QRect& rect, const TRowState& state, const TSnapValues& values,
    const QImage& thumbnail, const TRowPaint& paint)
{
    const QPalette& palette = paint.Palette;
    const QColor base = palette.color(QPalette::Base);
    const QColor highlight = palette.color(QPalette::Highlight);
    const QColor text = palette.color(QPalette::Text);
    painter.fillRect(rect, base);
    if (state.Selected) {
        // The selection is a tint with a border, so the row's own colours stay readable.
        const QColor edge = state.Focused ? highlight : BlendColor(text, base, 0.35);
        painter.fillRect(rect, state.Focused ? BlendColor(highlight, base, 0.28) : BlendColor(text, base, 0.10));
        painter.setPen(edge);
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    } else if (state.Hot) {
        painter.fillRect(rect, BlendColor(highlight, base, 0.20));
    }

    const TRowLayout& layout = paint.Layout;
    const QRect box(rect.left() + 4, rect.top() + (RowHeight - 64) / 2, 64, 64);
    const QSize size = thumbnail.isNull() ? QSize(64, 64) : thumbnail.size().boundedTo(QSize(64, 64));
    const QRect picture(box.left() + (64 - size.width()) / 2, box.top() + (64 - size.height()) / 2, size.width(),
        size.height());
    painter.setPen(state.Hot ? BlendColor(highlight, palette.color(QPalette::WindowText), 0.5) : highlight);
    painter.setBrush(thumbnail.isNull() ? BlendColor(text, base, 0.06) : QColor(Qt::transparent));
    painter.drawRect(picture.adjusted(-1, -1, 0, 0));
    if (!thumbnail.isNull())
        painter.drawImage(picture, thumbnail);

    const int left = rect.left() + layout.TextLeft;
    const int width = layout.TextRight - layout.TextLeft;
    const auto line = [&](int index, int indent) {
        return QRect(left + indent, rect.top() + layout.LineTop(index), width - indent, layout.LineHeight);
    };
    const QRect first = line(0, 20);
    painter.drawPixmap(QPoint(left, first.top() + (layout.LineHeight - IconSize) / 2),
        SourcePicture(values.SourceKind, painter.device()->devicePixelRatioF()));
    painter.setPen(text);
    painter.setFont(paint.NameFont);
    DrawText(painter, first, ShownName(values.Name));
    painter.setFont(paint.Font);
    DrawText(painter, line(1, 0), RowTagsText(values.Tags));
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
        const QPixmap picture = DeleteButtonPicture(state, painter.device()->devicePixelRatioF());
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
        button.state = QStyle::State_Enabled
            | (state == TRegionState::Pressed ? QStyle::State_Sunken : QStyle::State_Raised);
        if (state != TRegionState::Normal)
            button.state |= QStyle::State_MouseOver;
        painter.setFont(paint.Font);
        const QStyle* style = paint.Widget ? paint.Widget->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_PushButton, &button, &painter, paint.Widget);
        break;
    }
    default: {
        // The name and the tags are framed while hot; the one being edited stays framed as
        // pressed, and the other is left alone meanwhile.
        if (editedRegion >= 0 && editedRegion != region)
            break;
        const bool pressed = editedRegion == region || state == TRegionState::Pressed;
        if (!pressed && state != TRegionState::Hot)
            break;
        const QColor highlight = palette.color(QPalette::Highlight);
        painter.setPen(pressed ? highlight : BlendColor(highlight, palette.color(QPalette::Base), 0.8));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect.adjusted(-2, 0, -1, -1));
        break;
    }
    }
}
