#include "imaging/DibImage.h"

#include <QPainter>

#include <algorithm>

TDibImage::TDibImage(int width, int height, bool alpha)
    : m_image(width, height, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32)
    , m_alpha(alpha)
{
    if (!m_image.isNull())
        m_image.fill(alpha ? Qt::transparent : Qt::black);
}

TDibImage::TDibImage(const QImage& image, bool alpha)
    : m_alpha(alpha)
{
    const QImage::Format format = alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    m_image = image.format() == format ? image : image.convertToFormat(format);
}

void TDibImage::Draw(QPainter& painter, const QPoint& at, int opacity) const
{
    opacity = std::clamp(opacity, 0, 255);
    if (m_image.isNull() || opacity == 0)
        return;
    painter.save();
    if (!m_alpha && opacity == 255) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    } else {
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setOpacity(opacity / 255.0);
    }
    // Pixel for pixel, whatever scale factor the picture was made for.
    painter.drawImage(QRect(at, m_image.size()), m_image);
    painter.restore();
}
