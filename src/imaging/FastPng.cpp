#include "imaging/Image.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace {

void PutBE32(QByteArray& out, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xFF));
}

void PutChunk(QByteArray& out, const char* type, const QByteArray& data)
{
    PutBE32(out, quint32(data.size()));
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data);
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(out.constData() + start),
                           uInt(out.size() - start));
    PutBE32(out, quint32(crc));
}

// One band of rows: filtered with "Up" and deflated raw without searching for long-distance
// matches, several times the speed of zlib's level 1. All bands but the last end with a sync flush, so the pieces join
// into one stream, and each band's Adler-32 is combined afterwards.
struct Band
{
    int firstRow = 0;
    int rows = 0;
    bool last = false;
    QByteArray deflated;
    uLong adler = 1;
    qsizetype rawSize = 0;
    bool ok = false;
};

// The share of sampled pixels equal to the pixel above, which the Up filter turns into zeros.
double FlatShare(const QImage& image, int firstRow, int rows)
{
    qint64 same = 0, total = 0;
    for (int r = std::max(firstRow, 1); r < firstRow + rows; r += 16) {
        const auto* above = reinterpret_cast<const QRgb*>(image.constScanLine(r - 1));
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(r));
        for (int x = 0; x < image.width(); ++x)
            same += row[x] == above[x];
        total += image.width();
    }
    return total ? double(same) / double(total) : 1.0;
}

void CompressBand(const QImage& image, bool alpha, Band& band)
{
    const int channels = alpha ? 4 : 3;
    const int width = image.width();
    const qsizetype rowBytes = qsizetype(width) * channels;
    const auto n = static_cast<size_t>(rowBytes);
    std::vector<uint8_t> prev(n, 0), cur(n), line(n + 1);

    z_stream z{};
    // Screen contents (flat areas, runs of zeros after filtering) pack best with run-length
    // matching; photo-like areas have no runs, and plain Huffman coding is a quarter faster there.
    const int strategy = FlatShare(image, band.firstRow, band.rows) > 0.25 ? Z_RLE : Z_HUFFMAN_ONLY;
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, strategy) != Z_OK)
        return;
    band.deflated.resize(qsizetype(deflateBound(&z, uLong((rowBytes + 1) * band.rows))) + 64);
    z.next_out = reinterpret_cast<Bytef*>(band.deflated.data());
    z.avail_out = uInt(band.deflated.size());

    if (band.firstRow > 0) { // the Up filter of the first row reads the row above
        const auto* s = reinterpret_cast<const QRgb*>(image.constScanLine(band.firstRow - 1));
        for (int x = 0; x < width; ++x) {
            uint8_t* d = &prev[size_t(x) * size_t(channels)];
            d[0] = uint8_t(qRed(s[x]));
            d[1] = uint8_t(qGreen(s[x]));
            d[2] = uint8_t(qBlue(s[x]));
            if (alpha)
                d[3] = uint8_t(qAlpha(s[x]));
        }
    }
    bool ok = true;
    for (int r = 0; r < band.rows && ok; ++r) {
        const auto* s = reinterpret_cast<const QRgb*>(image.constScanLine(band.firstRow + r));
        for (int x = 0; x < width; ++x) {
            uint8_t* d = &cur[size_t(x) * size_t(channels)];
            d[0] = uint8_t(qRed(s[x]));
            d[1] = uint8_t(qGreen(s[x]));
            d[2] = uint8_t(qBlue(s[x]));
            if (alpha)
                d[3] = uint8_t(qAlpha(s[x]));
        }
        line[0] = 2; // Up
        for (qsizetype i = 0; i < rowBytes; ++i)
            line[size_t(i) + 1] = uint8_t(cur[size_t(i)] - prev[size_t(i)]);
        std::swap(prev, cur);
        band.adler = adler32(band.adler, line.data(), uInt(line.size()));
        band.rawSize += qsizetype(line.size());
        z.next_in = line.data();
        z.avail_in = uInt(line.size());
        const bool end = r + 1 == band.rows;
        const int flush = end ? (band.last ? Z_FINISH : Z_SYNC_FLUSH) : Z_NO_FLUSH;
        const int rc = deflate(&z, flush);
        ok = (rc == Z_OK || rc == Z_STREAM_END || rc == Z_BUF_ERROR) && z.avail_in == 0;
    }
    band.deflated.resize(band.deflated.size() - qsizetype(z.avail_out));
    deflateEnd(&z);
    band.ok = ok;
}

} // namespace

QByteArray EncodePngFast(const QImage& source)
{
    if (source.isNull())
        return {};
    const bool alpha = source.hasAlphaChannel();
    const QImage::Format format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    const QImage image = source.format() == format ? source : source.convertToFormat(format);
    if (image.isNull())
        return {};

    const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
    const int bands = std::max(1, std::min(threads, image.height() / 64));
    std::vector<Band> parts(static_cast<size_t>(bands));
    const int per = image.height() / bands;
    for (int i = 0; i < bands; ++i) {
        parts[size_t(i)].firstRow = i * per;
        parts[size_t(i)].rows = i + 1 == bands ? image.height() - i * per : per;
        parts[size_t(i)].last = i + 1 == bands;
    }
    {
        std::vector<std::jthread> workers;
        for (int i = 1; i < bands; ++i) {
            auto band = [&image, alpha, &part = parts[size_t(i)]] { CompressBand(image, alpha, part); };
            try {
                workers.emplace_back(band);
            } catch (const std::system_error&) { // no thread to be had: do it here
                band();
            }
        }
        CompressBand(image, alpha, parts[0]);
    }

    QByteArray idat;
    idat.append("\x78\x01", 2); // zlib header: deflate, 32K window, fastest
    uLong adler = 1;
    for (const Band& band : parts) {
        if (!band.ok)
            return {};
        idat.append(band.deflated);
        adler = adler32_combine(adler, band.adler, z_off_t(band.rawSize));
    }
    PutBE32(idat, quint32(adler));

    QByteArray header;
    PutBE32(header, quint32(image.width()));
    PutBE32(header, quint32(image.height()));
    header.append(char(8));                // bit depth
    header.append(char(alpha ? 6 : 2));    // RGBA or RGB
    header.append("\0\0\0", 3);            // deflate, adaptive filtering, no interlace

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png.reserve(idat.size() + 64);
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", idat);
    PutChunk(png, "IEND", {});
    return png;
}
