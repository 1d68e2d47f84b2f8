#include "imaging/Image.h"

#include "imaging/TurboJpeg.h"

#include <cstring>
#include <system_error>
#include <thread>

using namespace turbojpeg_detail;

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
    return { width, height };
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
            &subsampling, &colorspace)
            != 0
        || width < 1 || height < 1)
        return {};

    int scaledWidth = width, scaledHeight = height;
    tjscalingfactor chosen { 1, 1 };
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

    if (tjDecompress2(handle, bytes, static_cast<unsigned long>(data.size()), image.bits(), scaledWidth,
            int(image.bytesPerLine()), scaledHeight, PixelFormatOf(QImage::Format_RGB32), 0)
        != 0) {
        // A damaged end still gives the decoded part; anything worse is a failure.
        if (tjGetErrorCode(handle) != TJERR_WARNING)
            return {};
    }
    if (fullSize)
        *fullSize = QSize(width, height);
    return image;
}
