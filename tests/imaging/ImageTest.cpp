/*
 * Tests image loading, saving, rounding and fast PNG encoding. Small helpers build PNG files byte
 * by byte with zlib, so the tests can make pictures that are tiny on disk but have huge declared
 * sizes. LoadImageFile must fail with a message naming the file, or give a picture of the right
 * size in one of two 32-bit formats. It must also refuse oversized pictures by pixel count.
 * Lossless formats must round-trip exactly, and EncodePngFast must be exact and small on flat
 * screen content.
 */
#include "imaging/Image.h"

#include "Fixtures.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

#include <climits>
#include <cmath>

namespace {

void PutBE32(QByteArray& out, quint32 v)
{
    // Most significant byte first: 0x01020304 appends 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((v >> shift) & 0xFF));
}

void PutChunk(QByteArray& out, const char* type, const QByteArray& data)
{
    PutBE32(out, quint32(data.size()));
    QByteArray body = QByteArray(type, 4) + data;
    out.append(body);
    // The CRC covers the four type bytes and the data but not the length, as PNG chunks require.
    PutBE32(out, quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
}

// A valid PNG of the given size, every pixel black: tiny on disk, large once decoded. colorType
// and bitDepth as the format has them (0 grey, 2 RGB; 1, 8 or 16 bits a sample).
QByteArray PlainPng(int width, int height, int colorType = 0, int bitDepth = 1)
{
    const int samples = colorType == 2 ? 3 : 1;
    // Bits per row are rounded up to whole bytes, plus one filter byte. For example, 20000 one-bit
    // grey pixels give 2500 + 1 = 2501 bytes. 4538 pixels of 16-bit RGB give 27228 + 1 = 27229
    // bytes. All bytes are zero: filter type 0 and black samples.
    const QByteArray row(qsizetype(width) * samples * bitDepth / 8 + (width * samples * bitDepth % 8 ? 1 : 0) + 1, '\0');
    z_stream stream{};
    // Level 1, the fastest, since the row content is trivial.
    deflateInit(&stream, 1);
    QByteArray packed;
    char out[1 << 16];
    // Runs height + 1 times. The last pass feeds no input and only finishes the stream.
    for (int y = 0; y <= height; ++y) {
        const bool last = y == height;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        stream.avail_in = last ? 0 : uInt(row.size());
        // Drains output until deflate leaves room in the buffer, which means it has nothing more
        // to give for this input.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out);
            stream.avail_out = sizeof out;
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            packed.append(out, qsizetype(sizeof out - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    QByteArray header;
    PutBE32(header, quint32(width));
    PutBE32(header, quint32(height));
    // Bit depth, colour type, then compression, filter and interlace methods all zero.
    header.append(char(bitDepth)).append(char(colorType)).append("\x00\x00\x00", 3);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    return png;
}

TEST(LoadImageFile, BadInputFailsClearlyOrLoadsCorrectly)
{
    QTemporaryDir dir;
    const QImage photo = PhotoLike(300, 200);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "PNG");
    }
    const QByteArray jpeg = EncodeJpegData(photo, 80);
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(qRgb(10, 20, 30));
    QByteArray onePng;
    {
        QBuffer buffer(&onePng);
        buffer.open(QIODevice::WriteOnly);
        one.save(&buffer, "PNG");
    }

    struct Case
    {
        const char* name;
        QByteArray bytes;
        QSize expected; // invalid: must fail
        bool mayFail; // a damaged file may give a partial picture or a failure
    };
    // huge.png declares 400 million pixels in a few kilobytes and must be refused.
    const Case cases[] = {
        { "empty.png", {}, {}, false },
        { "text.png", "This is not a picture at all.\n", {}, false },
        { "truncated.png", png.left(png.size() / 2), { 300, 200 }, true },
        { "truncated.jpg", jpeg.left(jpeg.size() / 2), { 300, 200 }, true },
        { "header-only.jpg", jpeg.left(20), {}, false },
        { "one.png", onePng, { 1, 1 }, false },
        { "huge.png", PlainPng(20000, 20000), {}, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        QString error;
        const QImage image = LoadImageFile(path, &error);
        if (image.isNull()) {
            // A null result is allowed only where no size is expected or the case may fail.
            EXPECT_TRUE(!c.expected.isValid() || c.mayFail);
            EXPECT_EQ(image.width(), 0);
            // Every failure must name the file in its message.
            EXPECT_TRUE(error.contains(path)) << qPrintable(error);
        } else {
            EXPECT_EQ(image.size(), c.expected);
            EXPECT_TRUE(image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32);
        }
    }
    // Read again without an error pointer. PNG is lossless, so the single pixel must come back
    // exact.
    const QImage loaded = LoadImageFile(dir.filePath(QStringLiteral("one.png")));
    ASSERT_FALSE(loaded.isNull());
    EXPECT_EQ(loaded.pixel(0, 0), qRgb(10, 20, 30));
    EXPECT_TRUE(LoadImageFile(dir.filePath(QStringLiteral("missing.png"))).isNull());
}

// Pictures are limited by their pixel count, not by the bytes a decoder would take: large real
// pictures load (a 16-bit photo read into 8-bit colour), a decompression bomb is refused from its
// header with the reason.
TEST(LoadImageFile, LimitedByPixelsNotBytes)
{
    QTemporaryDir dir;
    struct Case
    {
        const char* Name;
        QByteArray Bytes;
        QSize Expected; // invalid: refused as too large
    };
    const Case cases[] = {
        { "16-bit.png", PlainPng(4538, 3768, 2, 16), { 4538, 3768 } },
        { "8000.png", PlainPng(8000, 8000, 2, 8), { 8000, 8000 } },
        { "bomb.png", PlainPng(20000, 20000), {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = dir.filePath(QString::fromLatin1(c.Name));
        ASSERT_TRUE(WriteBytes(path, c.Bytes));
        QString error;
        const QImage image = LoadImageFile(path, &error);
        if (!c.Expected.isValid()) {
            EXPECT_TRUE(image.isNull());
            EXPECT_TRUE(error.contains(QStringLiteral("too large"))) << qPrintable(error);
            continue;
        }
        ASSERT_EQ(image.size(), c.Expected) << qPrintable(error);
        // None of these sources has alpha, so the result must be RGB32.
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        // The bottom-right pixel shows the whole picture was decoded, not just a leading part.
        EXPECT_EQ(image.pixel(c.Expected.width() - 1, c.Expected.height() - 1), qRgb(0, 0, 0));
    }
}

TEST(SaveImageFile, ByExtensionAndReadsBack)
{
    QTemporaryDir dir;
    const QImage photo = PhotoLike(64, 48);
    for (const char* ext : { "png", "bmp", "tif", "tiff" }) {
        SCOPED_TRACE(ext);
        const QString path = dir.filePath(QStringLiteral("x.") + QLatin1String(ext));
        ASSERT_TRUE(SaveImageFile(photo, path));
        // These formats are lossless, so the reload must match to the last bit.
        EXPECT_EQ(MaxChannelDifference(LoadImageFile(path), photo), 0);
    }
    const QImage translucent = PhotoLike(64, 48, true);
    const QString png = dir.filePath(QStringLiteral("alpha.png"));
    ASSERT_TRUE(SaveImageFile(translucent, png));
    EXPECT_EQ(MaxChannelDifference(LoadImageFile(png), translucent), 0);
    // JPEG is lossy, so only the size is checked. The upper-case extension shows that matching
    // ignores case.
    for (const char* ext : { "jpg", "JPEG" }) {
        const QString path = dir.filePath(QStringLiteral("x.") + QLatin1String(ext));
        ASSERT_TRUE(SaveImageFile(photo, path));
        EXPECT_EQ(LoadImageFile(path).size(), photo.size());
    }
    // JPEGs load through their own decoder: the same pixels as the general reader gives.
    const QString jpeg = dir.filePath(QStringLiteral("x.jpg"));
    // A difference of at most 1 allows for rounding between the two decoders.
    EXPECT_LE(MaxChannelDifference(LoadImageFile(jpeg), QImage(jpeg)), 1);
    // An unknown extension and a null image both make saving fail.
    EXPECT_FALSE(SaveImageFile(photo, dir.filePath(QStringLiteral("x.unknown"))));
    EXPECT_FALSE(SaveImageFile(QImage(), dir.filePath(QStringLiteral("x.png"))));
}

TEST(RoundHalfEven, Halves)
{
    // Exact halves go to the even neighbour: 500.5 gives 500 and 31.5 gives 32. Other fractions
    // round to the nearest value, so 2.6 gives 3.
    EXPECT_EQ(RoundHalfEven(500.5), 500);
    EXPECT_EQ(RoundHalfEven(300.5), 300);
    EXPECT_EQ(RoundHalfEven(30.5), 30);
    EXPECT_EQ(RoundHalfEven(31.5), 32);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_EQ(RoundHalfEven(2.6), 3);
    // Beyond int's range a size ends at the range's end, which every size check refuses.
    EXPECT_EQ(RoundHalfEven(2149785000.0), INT_MAX);
    EXPECT_EQ(RoundHalfEven(-3e9), INT_MIN);
    // NaN gives 0 rather than an undefined conversion.
    EXPECT_EQ(RoundHalfEven(std::nan("")), 0);
}

TEST(EncodePngFast, DecodesToTheSamePixels)
{
    for (bool alpha : { false, true }) {
        SCOPED_TRACE(alpha);
        const QImage photo = PhotoLike(333, 517, alpha); // several bands, odd sizes
        const QByteArray png = EncodePngFast(photo);
        QImage back;
        ASSERT_TRUE(back.loadFromData(png, "PNG"));
        EXPECT_EQ(back.hasAlphaChannel(), alpha);
        EXPECT_EQ(MaxChannelDifference(back, photo), 0);
    }
    // A null image gives no bytes.
    EXPECT_TRUE(EncodePngFast(QImage()).isEmpty());

    // Screen contents are mostly flat: they must come out small, or a paste moves megabytes.
    QImage screen(1600, 900, QImage::Format_RGB32);
    screen.fill(qRgb(240, 240, 240));
    // Stripe rows every 50 pixels from 100 to 750: 14 coloured rows on a flat grey field.
    for (int y = 100; y < 800; y += 50)
        for (int x = 0; x < 1600; ++x)
            screen.setPixel(x, y, qRgb(x % 256, 0, 200));
    const QByteArray png = EncodePngFast(screen);
    // The limit is 108,000 bytes, one fortieth of the 4,320,000 raw RGB bytes.
    EXPECT_LT(png.size(), 1600 * 900 * 3 / 40);
    QImage back;
    ASSERT_TRUE(back.loadFromData(png, "PNG"));
    EXPECT_EQ(MaxChannelDifference(back, screen), 0);
}

} // namespace
