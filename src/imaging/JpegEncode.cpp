#include "imaging/Image.h"

#include "imaging/TurboJpeg.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

using namespace turbojpeg_detail;

namespace {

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

EncodedRows EncodeRows(
    const uchar* bits, int width, int bytesPerLine, int height, int pixelFormat, int subsampling, int quality)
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
    return { buffer, size };
}

// Where the pieces of a single-scan Huffman-coded JPEG are.
struct JpegLayout
{
    size_t sofHeight = 0; // offset of the frame's height field
    size_t sos = 0; // start of the scan header
    size_t dataStart = 0; // entropy-coded data
    size_t dataEnd = 0; // the EOI marker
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
        if (marker == 0xDD
            || (marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC))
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
// coding starts. The pixels decode exactly as from one encode. Empty when not worthwhile (small
// pictures) or when the parts do not match (then the caller encodes in one piece).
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
                const EncodedRows part = EncodeRows(
                    source.constBits(), width, bytesPerLine, topRows, pixelFormat, subsampling, quality);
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

    const EncodedRows topRowsView { reinterpret_cast<const unsigned char*>(top.constData()),
        size_t(top.size()) };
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
    const char restartInterval[]
        = { char(0xFF), char(0xDD), 0, 4, char(interval >> 8), char(interval & 0xFF) };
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
    EncodedRows jpeg { reinterpret_cast<const unsigned char*>(joined.constData()), size_t(joined.size()) };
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
