#include "imaging/Image.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <cmath>

QImage LoadImageFile(const QString& path)
{
    return LoadImageFile(path, nullptr);
}

QImage LoadImageFile(const QString& path, QString* error)
{
    auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return QImage();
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
            const qint64 limit = qint64(QImageReader::allocationLimit()) << 20; // 0: no limit
            if (size.isValid() && limit > 0 && qint64(size.width()) * size.height() * 4 > limit)
                return fail(QStringLiteral("Cannot read picture %1: it is too large (%2 x %3 pixels)")
                                .arg(path)
                                .arg(size.width())
                                .arg(size.height()));
            QImage image = size.isValid() ? DecodeJpegScaled(data, {}) : QImage();
            if (!image.isNull())
                return image;
        }
    }
    QImageReader reader(path);
    reader.setAutoTransform(false);
    // Pictures bigger than the reader's allocation limit are refused by the reader itself, so a
    // huge or lying header gives a clear failure instead of exhausting memory.
    QImage image = reader.read();
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return fail(QStringLiteral("Cannot read picture %1: %2").arg(path, reader.errorString()));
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
    // nearbyint follows the current rounding mode, which is round-to-nearest-even by default.
    return static_cast<int>(std::nearbyint(value));
}
