/*
 * Renders icons from plain drawing functions: each function paints into a square of Units by
 * Units, and RenderDrawing scales that square onto an image of the exact pixel size asked for.
 * TDrawnIconEngine serves QIcon by calling RenderDrawing on each request and keeps no pixmaps of
 * its own, so every size is drawn afresh. Its paint centres the square result in the target
 * rectangle. DrawnIcon and ThemedIcon wrap the engine in a QIcon, and the Look helpers give the
 * drawing functions shared brushes, pens, badges and glyphs.
 */
#include "widgets/DrawnIcon.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>

TDrawnIconEngine::TDrawnIconEngine(TDrawFunction draw, qreal units)
    : m_draw(draw)
    , m_units(units)
{
}

void TDrawnIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    // The device's ratio turns the logical rect into device pixels: a 32 by 24 rect at ratio 2
    // asks pixmap for 64 by 48, gets a 48-pixel square back, shows it 24 by 24 and sets it 4
    // logical pixels in from the left.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QPixmap drawn = pixmap(rect.size() * ratio, mode, state);
    drawn.setDevicePixelRatio(ratio);
    const QSizeF shown = QSizeF(drawn.size()) / ratio;
    painter->drawPixmap(QPointF(rect.x() + (rect.width() - shown.width()) / 2,
                            rect.y() + (rect.height() - shown.height()) / 2),
        drawn);
}

QPixmap TDrawnIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State)
{
    // The picture is square, so the smaller side wins; the floor of 1 keeps an empty size from
    // making an empty image.
    const int side = std::max(1, std::min(size.width(), size.height()));
    QImage image = RenderDrawing(m_draw, m_units, side, 1);
    if (mode == QIcon::Disabled) {
        // Grey, and faded, the way a disabled control looks.
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = line[x];
                const int grey = qGray(p);
                const int a = qAlpha(p);
                // Premultiplied: grey is already scaled by alpha; fade both to 45%.
                line[x] = qRgba(grey * 45 / 100, grey * 45 / 100, grey * 45 / 100, a * 45 / 100);
            }
        }
    }
    return QPixmap::fromImage(std::move(image));
}

QSize TDrawnIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State)
{
    const int side = std::min(size.width(), size.height());
    return { side, side };
}

QList<QSize> TDrawnIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    // These are only the sizes reported to callers that ask; pixmap draws at any size.
    return { { 16, 16 }, { 22, 22 }, { 24, 24 }, { 32, 32 }, { 48, 48 }, { 64, 64 }, { 128, 128 } };
}

QIconEngine* TDrawnIconEngine::clone() const
{
    // The function and units are the engine's whole state, so the copy draws the same picture.
    return new TDrawnIconEngine(m_draw, m_units);
}

QString TDrawnIconEngine::key() const
{
    return QStringLiteral("TDrawnIconEngine");
}

QImage RenderDrawing(TDrawFunction draw, qreal units, int side, qreal devicePixelRatio)
{
    // Device pixels are rounded and at least 1: side 24 at ratio 1.5 gives 36.
    const int pixels = std::max(1, static_cast<int>(std::lround(side * devicePixelRatio)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has ended before the image's ratio is set
        // and the image is returned.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Maps the Units square onto the whole image: 48 units onto 36 pixels scales by 0.75.
        painter.scale(pixels / units, pixels / units);
        draw(painter);
    }
    // With the ratio set, the image reports side as its logical size.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

QIcon DrawnIcon(TDrawFunction draw, qreal units)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new TDrawnIconEngine(draw, units));
}

QIcon ThemedIcon(const char* themeName, TDrawFunction draw, qreal units)
{
    const QString name = QString::fromLatin1(themeName);
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    return DrawnIcon(draw, units);
}

namespace Look {

QBrush Shade(const QColor& colour, const QRectF& r)
{
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    // Both gradient ends share r's left x, so the shade runs straight down, lighter at the top
    // edge and darker at the bottom.
    gradient.setColorAt(0, colour.lighter(135));
    gradient.setColorAt(1, colour.darker(112));
    return gradient;
}

QPen Rim(const QColor& colour, qreal width)
{
    QPen pen(colour.darker(150), width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

void Badge(QPainter& painter, const QRectF& r, const QColor& colour)
{
    painter.setPen(Rim(colour));
    painter.setBrush(Shade(colour, r));
    painter.drawEllipse(r);
    // A soft highlight on the upper half.
    QLinearGradient shine(r.topLeft(), QPointF(r.left(), r.center().y()));
    shine.setColorAt(0, QColor(255, 255, 255, 110));
    shine.setColorAt(1, QColor(255, 255, 255, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shine);
    painter.drawEllipse(
        r.adjusted(r.width() * 0.12, r.height() * 0.05, -r.width() * 0.12, -r.height() * 0.45));
}

void Glyph(QPainter& painter, const QRectF& r, const QString& text, qreal pixelSize, const QColor& colour)
{
    QFont font;
    font.setBold(true);
    font.setPixelSize(100); // laid out large, then scaled: keeps the shape independent of hinting
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF bounds = path.boundingRect();
    // A pixelSize of 30 gives a scale of 0.3 applied to the 100-pixel path.
    const qreal scale = pixelSize / 100.0;
    // Saving and restoring leaves the caller's pen, brush and transform as they were.
    painter.save();
    painter.translate(r.center());
    painter.scale(scale, scale);
    // Transforms apply to points in reverse order: the path's bounding centre is moved to the
    // origin, scaled, then placed on r's centre.
    painter.translate(-bounds.center());
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(path);
    painter.restore();
}

} // namespace Look
