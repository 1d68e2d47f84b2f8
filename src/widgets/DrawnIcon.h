#pragma once

// Pictures of our own, drawn as shapes: the engine behind the drawn icons and the shared brushes
// of their one style (soft vertical gradients, a darker rim, rounded corners).

#include <QColor>
#include <QIconEngine>
#include <QImage>
#include <QRectF>

class QPainter;

// Draws one picture into a box of Units by Units.
using TDrawFunction = void (*)(QPainter& painter);

// An icon engine that draws its picture at exactly the pixel size asked for (so a device-pixel
// ratio of 2 gets twice the detail, not a blown-up copy). Disabled icons are grey and faded.
class TDrawnIconEngine : public QIconEngine
{
public:
    TDrawnIconEngine(TDrawFunction draw, qreal units);
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;

private:
    TDrawFunction m_draw;
    qreal m_units;
};

// The picture drawn into a square image of side units at the device-pixel ratio.
QImage RenderDrawing(TDrawFunction draw, qreal units, int side, qreal devicePixelRatio);
QIcon DrawnIcon(TDrawFunction draw, qreal units = 48);
// The theme's icon of that name when the theme has it, otherwise the drawing.
QIcon ThemedIcon(const char* themeName, TDrawFunction draw, qreal units = 48);

// The shared style.
namespace Look {
inline const QColor Blue(0x2f, 0x76, 0xd9);
inline const QColor Navy(0x1b, 0x3f, 0x7a);
inline const QColor Red(0xd9, 0x3f, 0x2e);
inline const QColor Amber(0xf2, 0xa9, 0x0c);
inline const QColor Green(0x2e, 0x9e, 0x4f);
inline const QColor Slate(0x5b, 0x65, 0x70);
inline const QColor Paper(0xfb, 0xfc, 0xfe);

// A soft top-to-bottom gradient over r from a lighter to a darker shade of colour.
QBrush Shade(const QColor& colour, const QRectF& r);
// The rim drawn around a shape of that colour.
QPen Rim(const QColor& colour, qreal width = 1.5);
// A round badge of that colour.
void Badge(QPainter& painter, const QRectF& r, const QColor& colour);
// A glyph of bold text centred in r, in white unless another colour is given.
void Glyph(QPainter& painter, const QRectF& r, const QString& text, qreal pixelSize,
    const QColor& colour = Qt::white);
} // namespace Look
