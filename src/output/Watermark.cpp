/*
 * Prepares the watermark picture and stamps it onto captures. WatermarkVisible gates everything.
 * DrawWatermark takes the recoloured pixels from WatermarkPixels and places them with
 * WatermarkOrigin relative to a capture rectangle, and ApplyWatermark runs that on an image in
 * place. LoadWatermarkFile fills the picture that those steps read.
 */
#include "output/Watermark.h"

#include "imaging/Image.h"

#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cmath>

bool WatermarkVisible(const TWatermarkInfo& info)
{
    return info.Enabled && info.Opacity >= 1 && !info.Bitmap.isNull() && info.Bitmap.width() != 0;
}

QPoint WatermarkOrigin(const QRectF& r, QSize watermark, const TWatermarkInfo& info)
{
    const double w = watermark.width();
    const double h = watermark.height();
    double x;
    switch (info.Position) {
    case 0:
    case 3:
    case 6:
        x = r.x() + info.XOffset;
        break;
    case 1:
    case 4:
    case 7:
        x = r.x() + r.width() / 2 - w / 2 + info.XOffset;
        break;
    default:
        // Positions 2, 5 and 8, and any value outside 0 to 8, land in the right column, with
        // XOffset moving the mark left: with an 800 x 600 capture, a 100 x 50 mark and offsets of
        // 10, position 8 puts the corner at (690, 540).
        x = r.x() + r.width() - w - info.XOffset;
        break;
    }
    double y;
    // A negative Position counts as the top row, and anything above 5 as the bottom one.
    if (info.Position < 3)
        y = r.y() + info.YOffset;
    else if (info.Position <= 5)
        y = r.y() + r.height() / 2 - h / 2 + info.YOffset;
    else
        y = r.y() + r.height() - h - info.YOffset;
    return { RoundHalfEven(x), RoundHalfEven(y) };
}

QImage WatermarkPixels(const TWatermarkInfo& info)
{
    const QImage& source = info.Bitmap;
    const bool fade = info.Opacity < 100;
    if (source.isNull() || (!fade && !info.Grayscale))
        return source;
    // Non-premultiplied ARGB32, so the colour channels can be changed independently of alpha.
    QImage out = source.convertToFormat(QImage::Format_ARGB32);
    if (out.isNull())
        return {};
    const float alphaFactor = fade ? std::max(0.0f, info.Opacity) / 100.0f : 1.0f;
    for (int y = 0; y < out.height(); ++y) {
        auto* p = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            int r = qRed(p[x]), g = qGreen(p[x]), b = qBlue(p[x]);
            if (info.Grayscale) {
                // Pure red 255 becomes grey lround(76.5) = 77.
                const int grey = std::clamp(int(std::lround(0.3 * r + 0.59 * g + 0.11 * b)), 0, 255);
                r = g = b = grey;
            }
            // At opacity 50 a fully opaque pixel gets alpha lround(127.5) = 128.
            const int a = std::clamp(int(std::lround(qAlpha(p[x]) * alphaFactor)), 0, 255);
            p[x] = qRgba(r, g, b, a);
        }
    }
    return out;
}

void DrawWatermark(QPainter& painter, const QRectF& r, const TWatermarkInfo& info)
{
    if (!WatermarkVisible(info))
        return;
    const QImage pixels = WatermarkPixels(info);
    if (pixels.isNull())
        return;
    // save and restore bracket the changes below, so the caller's painter state comes back as it
    // was.
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // At its own size, pixel for pixel: no transform, no smoothing, whatever the painter had.
    painter.setWorldTransform(QTransform());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(WatermarkOrigin(r, pixels.size(), info), pixels);
    painter.restore();
}

bool ApplyWatermark(QImage& target, const TWatermarkInfo& info)
{
    if (!WatermarkVisible(info) || target.isNull())
        return false;
    // Any other format is converted first, which changes target's pixel format as well as its
    // pixels.
    if (target.format() != QImage::Format_RGB32 && target.format() != QImage::Format_ARGB32
        && target.format() != QImage::Format_ARGB32_Premultiplied)
        target.convertTo(QImage::Format_ARGB32);
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawWatermark(painter, QRectF(0, 0, target.width(), target.height()), info);
    return true;
}

bool LoadWatermarkFile(TWatermarkInfo& info, const QString& fileName)
{
    info.FileName.clear();
    info.Bitmap = QImage();
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return false;
    QImage image = LoadImageFile(fileName);
    if (image.isNull() || image.width() == 0)
        return false;
    info.FileName = fileName;
    info.Bitmap = image;
    return true;
}
