#include "imaging/Image.h"

#include "imaging/Deflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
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
    const auto crc
        = crc32(0, reinterpret_cast<const Bytef*>(out.constData() + start), uInt(out.size() - start));
    PutBE32(out, quint32(crc));
}

// One band of rows, filtered with "Up" and deflated on its own; all bands but the last end on a
// byte boundary without a final block, so the pieces join into one stream, and their Adler-32
// checksums are combined afterwards.
struct Band
{
    int firstRow = 0;
    int rows = 0;
    bool last = false;
    std::vector<uint8_t> deflated;
    uLong adler = 1;
    qsizetype rawSize = 0;
    bool ok = false;
};

void CompressBandRows(const QImage& image, bool alpha, Band& band);

// Runs on worker threads: an allocation failure marks the band as failed instead of escaping.
void CompressBand(const QImage& image, bool alpha, Band& band)
{
    try {
        CompressBandRows(image, alpha, band);
    } catch (const std::bad_alloc&) {
        band.ok = false;
    }
}

void CompressBandRows(const QImage& image, bool alpha, Band& band)
{
    const int channels = alpha ? 4 : 3;
    const int width = image.width();
    const size_t rowBytes = size_t(width) * size_t(channels);
    std::vector<uint8_t> filtered;
    filtered.resize((rowBytes + 1) * size_t(band.rows));
    std::vector<uint8_t> prev(rowBytes, 0), cur(rowBytes);
    auto unpack = [&](int row, std::vector<uint8_t>& to) {
        const auto* s = reinterpret_cast<const QRgb*>(image.constScanLine(row));
        uint8_t* d = to.data();
        for (int x = 0; x < width; ++x, d += channels) {
            d[0] = uint8_t(qRed(s[x]));
            d[1] = uint8_t(qGreen(s[x]));
            d[2] = uint8_t(qBlue(s[x]));
            if (alpha)
                d[3] = uint8_t(qAlpha(s[x]));
        }
    };
    if (band.firstRow > 0) // the Up filter of the band's first row reads the row above
        unpack(band.firstRow - 1, prev);
    uint8_t* line = filtered.data();
    for (int r = 0; r < band.rows; ++r, line += rowBytes + 1) {
        unpack(band.firstRow + r, cur);
        line[0] = 2; // Up
        for (size_t i = 0; i < rowBytes; ++i)
            line[i + 1] = uint8_t(cur[i] - prev[i]);
        std::swap(prev, cur);
    }
    band.rawSize = qsizetype(filtered.size());
    band.adler = adler32_z(1, filtered.data(), filtered.size());
    DeflateFast(filtered.data(), filtered.size(), band.last, band.deflated);
    band.ok = true;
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
    idat.append("\x78\x01", 2); // zlib header: deflate, 32K window
    uLong adler = 1;
    for (const Band& band : parts) {
        if (!band.ok)
            return {};
        idat.append(reinterpret_cast<const char*>(band.deflated.data()), qsizetype(band.deflated.size()));
        adler = adler32_combine(adler, band.adler, z_off_t(band.rawSize));
    }
    PutBE32(idat, quint32(adler));

    QByteArray header;
    PutBE32(header, quint32(image.width()));
    PutBE32(header, quint32(image.height()));
    header.append(char(8)); // bit depth
    header.append(char(alpha ? 6 : 2)); // RGBA or RGB
    header.append("\0\0\0", 3); // deflate, adaptive filtering, no interlace

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png.reserve(idat.size() + 64);
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", idat);
    PutChunk(png, "IEND", {});
    return png;
}
