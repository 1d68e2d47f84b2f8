#include "imaging/Thumbnail.h"

#include "imaging/Image.h"

#include <QFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>

QSize FitIntoBox(QSize size, int side)
{
    if (size.width() <= side && size.height() <= side)
        return size;
    const int longer = std::max(size.width(), size.height());
    auto fit = [&](int other) { return std::max(1, RoundHalfEven(double(other) * side / longer)); };
    return size.width() >= size.height() ? QSize(side, fit(size.height())) : QSize(fit(size.width()), side);
}

QSize WriteThumbnail(const QString& sourcePath, const QString& targetPath, int side)
{
    if (side < 1)
        return {};
    QFile file(sourcePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.peek(2);
    QImage image;
    QSize full;
    if (head.size() == 2 && uchar(head[0]) == 0xFF && uchar(head[1]) == 0xD8) {
        const QByteArray data = file.readAll();
        // A header beyond the limit is refused as the loader refuses it: even an eighth of it
        // would take far too much memory and time.
        full = JpegSize(data);
        if (full.isValid() && !WithinPixelLimit(full))
            return {};
        // Twice the box is enough for the filter; the decoder drops the rest in the DCT domain.
        image = DecodeJpegScaled(data, QSize(2 * side, 2 * side), &full);
    }
    file.close();
    if (image.isNull()) {
        image = LoadImageFile(sourcePath);
        full = image.size();
    }
    if (image.isNull())
        return {};

    const QSize size = FitIntoBox(full, side);
    const QImage thumb = image.size() == size ? image : ResampleImage(image, size);
    const QByteArray jpeg = EncodeJpegData(thumb, 75);
    if (jpeg.isEmpty())
        return {};
    // Written beside the target and renamed into place, so a reader never sees half a thumbnail.
    // Thumbnails are a cache that is made again when lost, so nothing waits for the disk: the old
    // file is removed first, because renaming over an existing file makes some file systems
    // (ext4) push the new data out at once, which would dominate the time of a whole batch.
    QTemporaryFile out(targetPath + QStringLiteral(".XXXXXX"));
    if (!out.open() || out.write(jpeg) != jpeg.size() || !out.flush())
        return {};
    out.close();
    const QByteArray target = QFile::encodeName(targetPath);
    std::remove(target.constData());
    if (std::rename(QFile::encodeName(out.fileName()).constData(), target.constData()) != 0)
        return {};
    out.setAutoRemove(false);
    return full;
}
