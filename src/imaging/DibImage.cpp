/*
 * Builds TDibImage pictures in one of two 32-bit forms, draws them, and makes a one-pass tinted
 * copy. The constructors convert any picture to RGB32 or premultiplied ARGB32, so Draw only has to
 * choose between a plain source copy and source-over blending. CopyTinted works directly on 32-bit
 * scan lines. Where SSE2 is available it handles four pixels at a time, and a scalar loop finishes
 * each row.
 */
#include "imaging/DibImage.h"

#include <QPainter>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

TDibImage::TDibImage(int width, int height, bool alpha)
    : m_image(width, height, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32)
    , m_alpha(alpha)
{
    // A failed allocation leaves a null image, which is left unfilled.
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
    // For example, 300 draws as 255 and -5 draws nothing.
    opacity = std::clamp(opacity, 0, 255);
    if (m_image.isNull() || opacity == 0)
        return;
    painter.save();
    // Source mode writes pixels without reading the destination, which is right only when every
    // pixel is opaque and nothing fades.
    if (!m_alpha && opacity == 255) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    } else {
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setOpacity(opacity / 255.0);
    }
    // Pixel for pixel, whatever scale factor the picture was made for.
    painter.drawImage(QRect(at, m_image.size()), m_image);
    // Restoring the saved state keeps the composition mode and opacity from leaking into the
    // caller's later drawing.
    painter.restore();
}

void CopyTinted(const QImage& from, QImage& to, const QRect& rect, QRgb tint)
{
    Q_ASSERT(from.depth() == 32 && to.depth() == 32);
    // A rect outside either picture gives an empty area, and the row loop then never runs.
    const QRect area = rect & from.rect() & to.rect();
    const uint keep = 255 - qAlpha(tint);
    // Each channel times keep / 255, rounded as the toolkit's source-over of a solid colour rounds.
    const auto scale = [keep](int channel) {
        const int t = channel * int(keep);
        // For example, with tint alpha 127, keep is 128, and channel 255 gives t = 32640 and
        // (32640 + 127 + 128) >> 8 = 128.
        return (t + (t >> 8) + 0x80) >> 8;
    };
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi16(0x00ff);
    const __m128i half = _mm_set1_epi16(0x0080);
    const __m128i factor = _mm_set1_epi16(short(keep));
    const __m128i colour = _mm_set1_epi32(int(tint));
#endif
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(from.constScanLine(y)) + area.left();
        QRgb* out = reinterpret_cast<QRgb*>(to.scanLine(y)) + area.left();
        int x = 0;
#if defined(__SSE2__)
        for (; x + 4 <= area.width(); x += 4) {
            const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
            // The low bytes of the 16-bit lanes hold blue and red, and the shifted ones hold green
            // and alpha. Each product is at most 255 × 255, which fits in 16 bits.
            __m128i rb = _mm_mullo_epi16(_mm_and_si128(pixels, low), factor);
            __m128i ag = _mm_mullo_epi16(_mm_srli_epi16(pixels, 8), factor);
            rb = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(rb, _mm_srli_epi16(rb, 8)), half), 8);
            // Green and alpha stay in the high bytes, and the low-byte rounding residue is masked
            // away.
            ag = _mm_andnot_si128(low, _mm_add_epi16(_mm_add_epi16(ag, _mm_srli_epi16(ag, 8)), half));
            // No channel carries: the colour's channels are at most its alpha, the scaled ones at
            // most keep.
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(out + x), _mm_add_epi32(_mm_or_si128(rb, ag), colour));
        }
#endif
        // This loop covers the zero to three pixels left in each row, or every pixel without SSE2.
        for (; x < area.width(); ++x) {
            const QRgb p = in[x];
            out[x] = tint + qRgba(scale(qRed(p)), scale(qGreen(p)), scale(qBlue(p)), scale(qAlpha(p)));
        }
    }
}
