#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>

class QPainter;

// A picture of the screen or of an overlay: 32 bits per pixel, either opaque (RGB32) or with
// per-pixel alpha (premultiplied ARGB32, the fast form for blending). It is drawn by plain copy,
// or blended with its own alpha and a constant opacity 0..255.
class TDibImage
{
public:
    TDibImage() = default;
    TDibImage(int width, int height, bool alpha);
    // Takes a picture as it is when it is already in one of the two forms (no copy), else converts.
    TDibImage(const QImage& image, bool alpha);

    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }
    bool alpha() const { return m_alpha; }
    bool isNull() const { return m_image.isNull(); }
    QImage& image() { return m_image; }
    const QImage& image() const { return m_image; }

    // Opaque at full opacity: the pixels are copied as they are. Otherwise they are blended over
    // what is there, each pixel's alpha times opacity / 255. Opacity 0 draws nothing.
    void Draw(QPainter& painter, const QPoint& at, int opacity = 255) const;

private:
    QImage m_image;
    bool m_alpha = false;
};

// Copies rect of an opaque 32-bit picture into another 32-bit picture with a colour (premultiplied)
// laid over it: what copying and then filling with the colour gives, to the toolkit's own rounding,
// in one pass over the memory instead of two.
void CopyTinted(const QImage& from, QImage& to, const QRect& rect, QRgb tint);
