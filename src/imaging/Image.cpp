#include "imaging/Image.h"

#include <QImageReader>

QImage LoadImageFile(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return {};
    return image.convertToFormat(QImage::Format_ARGB32);
}
