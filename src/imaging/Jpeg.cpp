#include "imaging/Image.h"

#include <turbojpeg.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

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

namespace {

// TurboJPEG's output for some rows of a picture, in a buffer of the calling thread that is kept
// and reused: a fresh one per capture costs an allocation and page faults on every run.
struct EncodedRows
{
    const unsigned char* data = nullptr;
    size_t size = 0;
};

EncodedRows EncodeRows(const uchar* bits, int width, int bytesPerLine, int height, int pixelFormat,
                       int subsampling, int quality)
{
    thread_local std::unique_ptr<unsigned char, TurboJpegBufferDeleter> kept;
    thread_local unsigned long keptSize = 0;
    void* handle = Compressor();
    const unsigned long needed = tjBufSize(width, height, subsampling);
    if (!handle || needed == static_cast<unsigned long>(-1))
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
    if (tjCompress2(handle, bits, width, bytesPerLine, height, pixelFormat, &buffer, &size, subsampling,
                    quality, TJFLAG_NOREALLOC)
            != 0
        || buffer != kept.get() || size < 4)
        return {};
    return {buffer, size};
}

// Where the pieces of a single-scan Huffman-coded JPEG are.
struct JpegLayout
{
    size_t sofHeight = 0; // offset of the frame's height field
    size_t sos = 0;       // start of the scan header
    size_t dataStart = 0; // entropy-coded data
    size_t dataEnd = 0;   // the EOI marker
    bool ok = false;
};

JpegLayout Layout(const EncodedRows& jpeg)
{
    JpegLayout layout;
    const unsigned char* p = jpeg.data;
    const size_t n = jpeg.size;
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8 || p[n - 2] != 0xFF || p[n - 1] != 0xD9)
        return layout;
    for (size_t i = 2; i + 4 <= n;) {
        if (p[i] != 0xFF)
            return layout;
        const int marker = p[i + 1];
        const size_t length = size_t(p[i + 2]) << 8 | p[i + 3];
        if (marker == 0xDD || (marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC))
            return layout; // restart markers already, progressive or arithmetic: not ours to join
        if (marker == 0xC0 || marker == 0xC1)
            layout.sofHeight = i + 5;
        if (marker == 0xDA) {
            layout.sos = i;
            layout.dataStart = i + 2 + length;
            layout.dataEnd = n - 2;
            layout.ok = layout.sofHeight != 0 && layout.dataStart <= layout.dataEnd;
            return layout;
        }
        i += 2 + length;
    }
    return layout;
}

// Encodes the top and the bottom of a large picture on two cores and joins them into one JPEG:
// the same tables, a restart interval of exactly the top part's MCUs, and one restart marker
// between the parts, which resets the decoder's DC prediction just where the bottom part's own
// coding starts. The pixels decode exactly as from one encode. Empty when not worthwhile or
// when the parts do not match (then the caller encodes in one piece).
QByteArray EncodeInTwoParts(const QImage& source, int pixelFormat, int subsampling, int quality)
{
    const int width = source.width(), height = source.height();
    if (qint64(width) * height < 1'000'000 || std::thread::hardware_concurrency() < 2)
        return {};
    const int mcuWidth = tjMCUWidth[subsampling], mcuHeight = tjMCUHeight[subsampling];
    const int mcuRows = (height + mcuHeight - 1) / mcuHeight;
    const int topRows = (mcuRows + 1) / 2 * mcuHeight; // the top part never has fewer MCUs
    const qint64 interval = qint64((width + mcuWidth - 1) / mcuWidth) * ((mcuRows + 1) / 2);
    if (topRows >= height || interval > 0xFFFF || height > 0xFFFF)
        return {};

    const int bytesPerLine = int(source.bytesPerLine());
    QByteArray top;
    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                const EncodedRows part = EncodeRows(source.constBits(), width, bytesPerLine, topRows,
                                                    pixelFormat, subsampling, quality);
                if (part.data)
                    top = QByteArray(reinterpret_cast<const char*>(part.data), qsizetype(part.size));
            } catch (const std::bad_alloc&) {
                top.clear(); // the caller encodes in one piece
            }
        });
    } catch (const std::system_error&) {
        return {}; // no second thread: one piece after all
    }
    const EncodedRows bottom = EncodeRows(source.constBits() + qsizetype(topRows) * bytesPerLine, width,
                                          bytesPerLine, height - topRows, pixelFormat, subsampling, quality);
    worker.join();
    if (!bottom.data || top.isEmpty())
        return {};

    const EncodedRows topRowsView{reinterpret_cast<const unsigned char*>(top.constData()), size_t(top.size())};
    const JpegLayout a = Layout(topRowsView);
    const JpegLayout b = Layout(bottom);
    // Everything before the scan data must be the same but the frame's height.
    if (!a.ok || !b.ok || a.dataStart != b.dataStart || a.sofHeight != b.sofHeight
        || std::memcmp(top.constData(), bottom.data, a.sofHeight) != 0
        || std::memcmp(top.constData() + a.sofHeight + 2, bottom.data + a.sofHeight + 2,
                       a.dataStart - a.sofHeight - 2)
            != 0)
        return {};

    QByteArray out;
    out.reserve(qsizetype(a.dataEnd + (b.dataEnd - b.dataStart) + 16));
    out.append(top.constData(), qsizetype(a.sos));
    out[qsizetype(a.sofHeight)] = char(height >> 8);
    out[qsizetype(a.sofHeight) + 1] = char(height & 0xFF);
    const char restartInterval[] = {char(0xFF), char(0xDD), 0, 4, char(interval >> 8), char(interval & 0xFF)};
    out.append(restartInterval, 6);
    out.append(top.constData() + a.sos, qsizetype(a.dataEnd - a.sos));
    out.append("\xFF\xD0", 2); // RST0
    out.append(reinterpret_cast<const char*>(bottom.data) + b.dataStart, qsizetype(b.dataEnd - b.dataStart));
    out.append("\xFF\xD9", 2);
    return out;
}

} // namespace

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
    const int subsampling = pixelFormat == TJPF_GRAY ? TJSAMP_GRAY : TJSAMP_420;
    // TurboJPEG takes 1 as its lowest quality; 0 means the same here.
    const int q = std::clamp(quality, 1, 100);

    QByteArray joined = EncodeInTwoParts(*source, pixelFormat, subsampling, q);
    EncodedRows jpeg{reinterpret_cast<const unsigned char*>(joined.constData()), size_t(joined.size())};
    if (joined.isEmpty()) {
        jpeg = EncodeRows(source->constBits(), source->width(), int(source->bytesPerLine()), source->height(),
                          pixelFormat, subsampling, q);
        if (!jpeg.data)
            return {};
    }

    const QByteArray exif = ExifUserCommentSegment(comment);
    if (exif.isEmpty() && !joined.isEmpty())
        return joined;
    // The Exif segment goes after the JFIF segment that follows the start-of-image marker.
    const unsigned char* buffer = jpeg.data;
    const size_t size = jpeg.size;
    size_t insertAt = 2;
    if (size >= 6 && buffer[2] == 0xFF && buffer[3] == 0xE0)
        insertAt = 4 + ((size_t(buffer[4]) << 8) | buffer[5]);
    if (insertAt > size)
        insertAt = 2;
    QByteArray out(qsizetype(size) + exif.size(), Qt::Uninitialized);
    char* dst = out.data();
    std::memcpy(dst, buffer, insertAt);
    std::memcpy(dst + insertAt, exif.constData(), size_t(exif.size()));
    std::memcpy(dst + insertAt + exif.size(), buffer + insertAt, size - insertAt);
    return out;
}

QSize JpegSize(const QByteArray& data)
{
    void* handle = Decompressor();
    if (!handle || data.size() < 4 || uchar(data[0]) != 0xFF || uchar(data[1]) != 0xD8)
        return {};
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle, reinterpret_cast<const unsigned char*>(data.constData()),
                            static_cast<unsigned long>(data.size()), &width, &height, &subsampling, &colorspace)
            != 0
        || width < 1 || height < 1)
        return {};
    return {width, height};
}

namespace {

// A JPEG of ours made in two parts (one restart marker between them, see EncodeInTwoParts) is
// split back into two JPEGs of the top and the bottom rows, which decode on two cores. Anything
// else gives false.
struct JpegHalves
{
    QByteArray top, bottom;
    int topRows = 0;
};

bool SplitAtRestart(const QByteArray& data, int width, int height, int subsampling, JpegHalves& halves)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
    const size_t n = size_t(data.size());
    if (n < 4 || p[n - 2] != 0xFF || p[n - 1] != 0xD9 || subsampling < 0 || subsampling >= TJ_NUMSAMP)
        return false;
    size_t sofHeight = 0, dataStart = 0;
    qint64 interval = 0;
    for (size_t i = 2; i + 4 <= n;) {
        if (p[i] != 0xFF)
            return false;
        const int marker = p[i + 1];
        const size_t length = size_t(p[i + 2]) << 8 | p[i + 3];
        if (marker == 0xC0 || marker == 0xC1)
            sofHeight = i + 5;
        else if (marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return false;
        if (marker == 0xDD && i + 6 <= n)
            interval = qint64(p[i + 4]) << 8 | p[i + 5];
        if (marker == 0xDA) {
            dataStart = i + 2 + length;
            break;
        }
        i += 2 + length;
    }
    const int mcuWidth = tjMCUWidth[subsampling], mcuHeight = tjMCUHeight[subsampling];
    const qint64 perRow = (width + mcuWidth - 1) / mcuWidth;
    if (!sofHeight || !dataStart || dataStart >= n - 2 || interval <= 0 || interval % perRow)
        return false;
    const int topRows = int(interval / perRow) * mcuHeight;
    if (topRows >= height || qint64(height - topRows + mcuHeight - 1) / mcuHeight > interval / perRow)
        return false;
    // Exactly one restart marker, RST0, in the scan data (0xFF followed by 0 is a stuffed byte).
    size_t restart = 0;
    for (size_t i = dataStart; i + 1 < n - 2; ++i) {
        const void* found = std::memchr(p + i, 0xFF, n - 2 - i);
        if (!found)
            break;
        i = size_t(static_cast<const unsigned char*>(found) - p);
        if (i + 1 >= n - 2)
            break;
        const unsigned char next = p[i + 1];
        if (next >= 0xD0 && next <= 0xD7) {
            if (restart || next != 0xD0)
                return false;
            restart = i;
        }
        ++i; // skip the byte after 0xFF
    }
    if (!restart)
        return false;

    auto part = [&](int rows, size_t from, size_t to) {
        QByteArray jpeg;
        jpeg.reserve(qsizetype(dataStart + (to - from) + 2));
        jpeg.append(data.constData(), qsizetype(dataStart));
        jpeg[qsizetype(sofHeight)] = char(rows >> 8);
        jpeg[qsizetype(sofHeight) + 1] = char(rows & 0xFF);
        jpeg.append(data.constData() + from, qsizetype(to - from));
        jpeg.append("\xFF\xD9", 2);
        return jpeg;
    };
    halves.topRows = topRows;
    halves.top = part(topRows, dataStart, restart);
    halves.bottom = part(height - topRows, restart + 2, n - 2);
    return true;
}

// Decodes jpeg scaled into rows of image; true on success (a damaged end counts as success).
bool DecodeInto(const QByteArray& jpeg, QImage& image, int firstRow, int rows)
{
    void* handle = Decompressor();
    if (!handle)
        return false;
    const int rc = tjDecompress2(handle, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                                 static_cast<unsigned long>(jpeg.size()), image.scanLine(firstRow), image.width(),
                                 int(image.bytesPerLine()), rows, PixelFormatOf(QImage::Format_RGB32), 0);
    return rc == 0 || tjGetErrorCode(handle) == TJERR_WARNING;
}

} // namespace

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
    tjscalingfactor chosen{1, 1};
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
                chosen = factors[i];
            }
        }
    }
    QImage image(scaledWidth, scaledHeight, QImage::Format_RGB32);
    if (image.isNull())
        return {};

    // Reduced pictures of our own two-part JPEGs decode on two cores. At full size the halves
    // would differ from one decode in the chroma of the rows next to the seam, so those go whole.
    JpegHalves halves;
    if (scaledWidth < width && std::thread::hardware_concurrency() > 1
        && SplitAtRestart(data, width, height, subsampling, halves)) {
        const int scaledTop = TJSCALED(halves.topRows, chosen);
        bool topOk = false;
        try {
            std::thread worker([&] { topOk = DecodeInto(halves.top, image, 0, scaledTop); });
            const bool bottomOk = DecodeInto(halves.bottom, image, scaledTop, scaledHeight - scaledTop);
            worker.join();
            if (topOk && bottomOk) {
                if (fullSize)
                    *fullSize = QSize(width, height);
                return image;
            }
        } catch (const std::system_error&) {
            // no second thread: decoded whole below
        }
    }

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
