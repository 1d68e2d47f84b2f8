/*
 * Turns the scale setting into a label, a file-name suffix and a target size, then resizes and
 * JPEG-encodes captures with it. ScaledSize holds the whole rule: NeedsScaling, ScaleImage and
 * ScaleProblem all ask it, and an invalid size means "leave as is". ScaleAndEncodeData feeds the
 * result to the encoder, and ScaleAndEncode and EncodeJpeg write those bytes to a new file.
 */
#include "output/Scale.h"

#include "imaging/Image.h"
#include "platform/NewFile.h"


#include <algorithm>

QString ScaleDescription(const TScale& scale)
{
    switch (scale.Kind) {
    case scPercent:
        return QStringLiteral(" @ %1%").arg(scale.Value);
    case scWidth:
        return QStringLiteral(" @ %1 width").arg(scale.Value);
    case scHeight:
        return QStringLiteral(" @ %1 height").arg(scale.Value);
    default:
        return {};
    }
}

QString ScaleSuffix(const TScale& scale)
{
    // Depends on Value only, not Kind: Value 50 gives "-50" whether it is a percent, a width or a
    // height.
    return scale.Value >= 1 ? QStringLiteral("-%1").arg(scale.Value) : QString();
}

QSize ScaledSize(int width, int height, const TScale& scale)
{
    if (width < 1 || height < 1)
        return {};
    // An empty edit (Value 0) under a percent therefore becomes 1%, not 0%.
    const int value = std::clamp(scale.Value, 1, 9999);
    // Keeps tiny results at one pixel: 1% of 40 x 30 gives 0.4 x 0.3, and both are raised to 1.
    auto atLeastOne = [](double v) { return std::max(1, RoundHalfEven(v)); };
    switch (scale.Kind) {
    case scPercent:
        if (value == 100)
            return {};
        return { atLeastOne(double(width) * value / 100), atLeastOne(double(height) * value / 100) };
    case scWidth:
        if (value >= width)
            return {};
        // Width keeps the aspect ratio: 1000 x 500 scaled to width 800 gives height 500 / 1000 *
        // 800 = 400, while a width of 1000 or more returns the invalid size.
        return { value, atLeastOne(double(height) / width * value) };
    case scHeight:
        if (value >= height)
            return {};
        return { atLeastOne(double(width) / height * value), value };
    default:
        return {};
    }
}

bool NeedsScaling(int width, int height, const TScale& scale)
{
    return ScaledSize(width, height, scale).isValid();
}

QImage ScaleImage(const QImage& image, const TScale& scale)
{
    const QSize size = ScaledSize(image.width(), image.height(), scale);
    return size.isValid() ? ResampleImage(image, size) : image;
}

QByteArray ScaleAndEncodeData(const QImage& image, const TScale& scale, int quality, const QString& tag)
{
    const QImage scaled = ScaleImage(image, scale);
    // Empty bytes signal failure here and from the encoder; callers then ask ScaleProblem for a
    // reason.
    if (scaled.isNull())
        return {};
    return EncodeJpegData(scaled, quality, tag);
}

bool EncodeJpeg(const QImage& image, const QString& path, int quality, const QString& tag, QString* error)
{
    const QByteArray data = EncodeJpegData(image, quality, tag);
    if (data.isEmpty()) {
        if (error)
            *error = QStringLiteral("Cannot encode the picture as JPEG");
        return false;
    }
    return WriteFileAsNew(data, path, error);
}

QString ScaleProblem(const QImage& image, const TScale& scale)
{
    if (image.isNull())
        return QStringLiteral("There is no picture to save");
    const QSize size = ScaledSize(image.width(), image.height(), scale);
    if (size.isValid() && !FitsInMemory(size))
        return QStringLiteral("The scaled picture would be too large (%1 x %2 pixels)")
            .arg(size.width())
            .arg(size.height());
    return {};
}

bool ScaleAndEncode(const QImage& image, const QString& path, const TScale& scale, int quality,
    const QString& tag, QString* error)
{
    const QByteArray data = ScaleAndEncodeData(image, scale, quality, tag);
    if (data.isEmpty()) {
        if (error) {
            *error = ScaleProblem(image, scale);
            if (error->isEmpty())
                *error = QStringLiteral("Cannot encode the picture as JPEG");
        }
        return false;
    }
    return WriteFileAsNew(data, path, error);
}
