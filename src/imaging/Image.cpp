#include "imaging/Image.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <climits>
#include <cmath>

QImage LoadImageFile(const QString& path)
{
    return LoadImageFile(path, nullptr);
}

namespace {

// Qt's reader refuses a picture whose decoded form would pass a limit in bytes, which turns away
// ordinary large pictures (16-bit colour takes 8 bytes a pixel). The program limits pictures by
// their pixel count instead, checked from the header before anything is decoded; Qt's limit is
// set to what the largest allowed picture needs.
void AllowPicturesUpToThePixelLimit()
{
    static const bool done = [] {
        QImageReader::setAllocationLimit(int(MaxPicturePixels * 8 >> 20));
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace

bool WithinPixelLimit(QSize size)
{
    return size.width() > 0 && size.height() > 0 && qint64(size.width()) * size.height() <= MaxPicturePixels;
}

QImage LoadImageFile(const QString& path, QString* error)
{
    auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return QImage();
    };
    auto tooLarge = [&](QSize size) {
        return fail(QStringLiteral("Cannot read picture %1: it is too large (%2 x %3 pixels)")
                        .arg(path)
                        .arg(size.width())
                        .arg(size.height()));
    };
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return fail(QStringLiteral("No such file: %1").arg(path));
    {
        // JPEG, the program's own format, goes straight through TurboJPEG (a fifth quicker than
        // the general reader); anything it cannot take (CMYK, damaged headers) falls through.
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.peek(2) == QByteArray("\xFF\xD8", 2)) {
            const QByteArray data = file.readAll();
            const QSize size = JpegSize(data);
            if (size.isValid() && !WithinPixelLimit(size))
                return tooLarge(size);
            QImage image = size.isValid() ? DecodeJpegScaled(data, {}) : QImage();
            if (!image.isNull())
                return image;
        }
    }
    QImageReader reader(path);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (size.isValid() && !WithinPixelLimit(size))
        return tooLarge(size);
    AllowPicturesUpToThePixelLimit();
    QImage image = reader.read();
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return fail(QStringLiteral("Cannot read picture %1: %2").arg(path, reader.errorString()));
    // 8-bit colour, whatever the file held (16-bit colour, a palette, grey).
    if (image.format() != QImage::Format_ARGB32)
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return fail(QStringLiteral("Out of memory for picture %1").arg(path));
    return image;
}

bool SaveImageFile(const QImage& image, const QString& path)
{
    if (image.isNull())
        return false;
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) {
        const QByteArray data = EncodeJpegData(image, 75);
        if (data.isEmpty())
            return false;
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.flush();
    }
    static const char* const known[] = { "png", "bmp", "gif", "tif", "tiff" };
    for (const char* format : known) {
        if (ext == QLatin1String(format)) {
            QImageWriter writer(path, ext == QLatin1String("tif") ? QByteArray("tiff") : ext.toLatin1());
            return writer.write(image);
        }
    }
    return false;
}

int RoundHalfEven(double value)
{
    if (std::isnan(value))
        return 0;
    // nearbyint follows the current rounding mode, which is round-to-nearest-even by default.
    // Beyond int's range the result is the range's end (converting it would be undefined), which
    // every size check refuses.
    return static_cast<int>(std::clamp(std::nearbyint(value), double(INT_MIN), double(INT_MAX)));
}
