#include "imaging/Image.h"

#include <turbojpeg.h>

#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace {

struct TurboJpegDeleter
{
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TurboJpegHandle = std::unique_ptr<void, TurboJpegDeleter>;

struct TurboJpegBufferDeleter
{
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

// One compressor and one decompressor per thread: making them costs more than a small thumbnail.
void* Compressor()
{
    thread_local TurboJpegHandle handle(tjInitCompress());
    return handle.get();
}

void* Decompressor()
{
    thread_local TurboJpegHandle handle(tjInitDecompress());
    return handle.get();
}

// The TurboJPEG pixel format that reads a QImage's buffer as it is, or -1.
int PixelFormatOf(QImage::Format format)
{
    const bool little = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return little ? TJPF_BGRX : TJPF_XRGB;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return TJPF_RGBX;
    case QImage::Format_RGB888:
        return TJPF_RGB;
    case QImage::Format_BGR888:
        return TJPF_BGR;
    case QImage::Format_Grayscale8:
        return TJPF_GRAY;
    default:
        return -1;
    }
}

void PutUInt16(QByteArray& out, int value)
{
    out.append(char((value >> 8) & 0xFF));
    out.append(char(value & 0xFF));
}

// Little-endian TIFF fields of the Exif block.
void PutLE16(QByteArray& out, quint16 value)
{
    out.append(char(value & 0xFF));
    out.append(char(value >> 8));
}

void PutLE32(QByteArray& out, quint32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((value >> shift) & 0xFF));
}

// A segment's payload is limited to 65533 bytes; the fixed part of ours takes 50 of them.
constexpr int MaxCommentBytes = 65533 - 6 - 44 - 1;

QByteArray CommentBytes(const QString& comment)
{
    QByteArray bytes = comment.toUtf8();
    if (bytes.size() > MaxCommentBytes) {
        int cut = MaxCommentBytes;
        while (cut > 0 && (uchar(bytes[cut]) & 0xC0) == 0x80) // keep whole UTF-8 sequences
            --cut;
        bytes.truncate(cut);
    }
    return bytes;
}

} // namespace

QByteArray ExifUserCommentSegment(const QString& comment)
{
    if (comment.isEmpty())
        return {};
    const QByteArray text = CommentBytes(comment);
    const quint32 count = quint32(text.size()) + 1; // the text and its terminating zero

    // TIFF header, IFD0 holding only the pointer to the Exif IFD, the Exif IFD holding only the
    // user comment (type ASCII), then the comment's bytes.
    QByteArray tiff;
    tiff.append("II*\0", 4);
    PutLE32(tiff, 8);
    const quint32 exifIfd = 8 + 2 + 12 + 4;
    PutLE16(tiff, 1);
    PutLE16(tiff, 0x8769);
    PutLE16(tiff, 4); // LONG
    PutLE32(tiff, 1);
    PutLE32(tiff, exifIfd);
    PutLE32(tiff, 0);
    const quint32 valueOffset = exifIfd + 2 + 12 + 4;
    PutLE16(tiff, 1);
    PutLE16(tiff, 0x9286);
    PutLE16(tiff, 2); // ASCII
    PutLE32(tiff, count);
    if (count <= 4) {
        QByteArray inline4 = text;
        inline4.append(4 - text.size(), '\0');
        tiff.append(inline4);
    } else {
        PutLE32(tiff, valueOffset);
    }
    PutLE32(tiff, 0);
    if (count > 4) {
        tiff.append(text);
        tiff.append('\0');
    }

    QByteArray segment;
    segment.append("\xFF\xE1", 2);
    PutUInt16(segment, 2 + 6 + int(tiff.size()));
    segment.append("Exif\0\0", 6);
    segment.append(tiff);
    return segment;
}

QByteArray EncodeJpegData(const QImage& image, int quality, const QString& comment)
{
    if (image.isNull())
        return {};
    QImage converted;
    const QImage* source = &image;
    int pixelFormat = PixelFormatOf(image.format());
    if (pixelFormat < 0) {
        converted = image.convertToFormat(QImage::Format_RGB32);
        if (converted.isNull())
            return {};
        source = &converted;
        pixelFormat = PixelFormatOf(converted.format());
    }
    void* handle = Compressor();
    if (!handle)
        return {};
    const int subsampling = pixelFormat == TJPF_GRAY ? TJSAMP_GRAY : TJSAMP_420;
    // The worst-case output buffer is kept per thread and reused: a fresh one per capture costs
    // an allocation and page faults on every run.
    thread_local std::unique_ptr<unsigned char, TurboJpegBufferDeleter> kept;
    thread_local unsigned long keptSize = 0;
    const unsigned long needed = tjBufSize(source->width(), source->height(), subsampling);
    if (needed == static_cast<unsigned long>(-1))
        return {};
    if (needed > keptSize) {
        kept.reset();
        keptSize = 0;
        kept.reset(static_cast<unsigned char*>(tjAlloc(int(std::min<unsigned long>(needed, INT_MAX)))));
        if (!kept)
            return {};
        keptSize = needed;
    }
    unsigned char* buffer = kept.get();
    unsigned long size = keptSize;
    // TurboJPEG takes 1 as its lowest quality; 0 means the same here.
    const int q = std::clamp(quality, 1, 100);
    const int rc = tjCompress2(handle, source->constBits(), source->width(),
                               int(source->bytesPerLine()), source->height(), pixelFormat, &buffer,
                               &size, subsampling, q, TJFLAG_NOREALLOC);
    if (rc != 0 || buffer != kept.get() || size < 4)
        return {};

    const QByteArray exif = ExifUserCommentSegment(comment);
    // The Exif segment goes after the JFIF segment that follows the start-of-image marker.
    qsizetype insertAt = 2;
    if (size >= 6 && buffer[2] == 0xFF && buffer[3] == 0xE0)
        insertAt = 4 + ((buffer[4] << 8) | buffer[5]);
    if (insertAt > qsizetype(size))
        insertAt = 2;
    QByteArray out(qsizetype(size) + exif.size(), Qt::Uninitialized);
    char* dst = out.data();
    std::memcpy(dst, buffer, size_t(insertAt));
    std::memcpy(dst + insertAt, exif.constData(), size_t(exif.size()));
    std::memcpy(dst + insertAt + exif.size(), buffer + insertAt, size_t(size) - size_t(insertAt));
    return out;
}

QImage DecodeJpegScaled(const QByteArray& data, QSize minSize, QSize* fullSize)
{
    if (fullSize)
        *fullSize = QSize();
    if (data.size() < 4 || uchar(data[0]) != 0xFF || uchar(data[1]) != 0xD8)
        return {};
    void* handle = Decompressor();
    if (!handle)
        return {};
    auto* bytes = reinterpret_cast<unsigned char*>(const_cast<char*>(data.constData()));
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle, bytes, static_cast<unsigned long>(data.size()), &width, &height,
                            &subsampling, &colorspace) != 0
        || width < 1 || height < 1)
        return {};

    int scaledWidth = width, scaledHeight = height;
    if (minSize.isValid() && !minSize.isEmpty()) {
        int count = 0;
        const tjscalingfactor* factors = tjGetScalingFactors(&count);
        for (int i = 0; factors && i < count; ++i) {
            const int w = TJSCALED(width, factors[i]);
            const int h = TJSCALED(height, factors[i]);
            if (w > width || h > height)
                continue; // enlarging factors
            if ((w >= minSize.width() || w == width) && (h >= minSize.height() || h == height)
                && qint64(w) * h < qint64(scaledWidth) * scaledHeight) {
                scaledWidth = w;
                scaledHeight = h;
            }
        }
    }
    QImage image(scaledWidth, scaledHeight, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    if (tjDecompress2(handle, bytes, static_cast<unsigned long>(data.size()), image.bits(),
                      scaledWidth, int(image.bytesPerLine()), scaledHeight,
                      PixelFormatOf(QImage::Format_RGB32), 0)
        != 0) {
        // A damaged end still gives the decoded part; anything worse is a failure.
        if (tjGetErrorCode(handle) != TJERR_WARNING)
            return {};
    }
    if (fullSize)
        *fullSize = QSize(width, height);
    return image;
}
