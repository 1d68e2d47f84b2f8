#include "imaging/Thumbnail.h"

#include "imaging/Image.h"

#include <cmath>

QSize WriteThumbnail(const QString& sourcePath, const QString& targetPath, int side)
{
    const QImage image = LoadImageFile(sourcePath);
    if (image.isNull())
        return {};
    QImage thumb = image;
    const int longer = std::max(image.width(), image.height());
    if (longer > side) {
        auto fit = [&](int other) { return std::max(1, static_cast<int>(std::nearbyint(double(other) * side / longer))); };
        const QSize size = image.width() >= image.height() ? QSize(side, fit(image.height()))
                                                           : QSize(fit(image.width()), side);
        thumb = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (!thumb.save(targetPath, "JPEG"))
        return {};
    return image.size();
}
