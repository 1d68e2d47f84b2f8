#include "imaging/Image.h"

#include "Fixtures.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

void PutBE32(QByteArray& out, quint32 v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((v >> shift) & 0xFF));
}

void PutChunk(QByteArray& out, const char* type, const QByteArray& data)
{
    PutBE32(out, quint32(data.size()));
    QByteArray body = QByteArray(type, 4) + data;
    out.append(body);
    PutBE32(out, quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
}

// A valid black-and-white PNG of the given size: tiny on disk, huge once decoded to 32 bits.
QByteArray BilevelPng(int width, int height)
{
    const int rowBytes = (width + 7) / 8 + 1;
    QByteArray raw(qsizetype(rowBytes) * height, '\0');
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray packed(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()),
        uLong(raw.size()), 9);
    packed.truncate(qsizetype(size));
    QByteArray header;
    PutBE32(header, quint32(width));
    PutBE32(header, quint32(height));
    header.append("\x01\x00\x00\x00\x00", 5);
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
    const Case cases[] = {
        { "empty.png", {}, {}, false },
        { "text.png", "This is not a picture at all.\n", {}, false },
        { "truncated.png", png.left(png.size() / 2), { 300, 200 }, true },
        { "truncated.jpg", jpeg.left(jpeg.size() / 2), { 300, 200 }, true },
        { "header-only.jpg", jpeg.left(20), {}, false },
        { "one.png", onePng, { 1, 1 }, false },
        { "huge.png", BilevelPng(16000, 16000), {}, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        QString error;
        const QImage image = LoadImageFile(path, &error);
        if (image.isNull()) {
            EXPECT_TRUE(!c.expected.isValid() || c.mayFail);
            EXPECT_EQ(image.width(), 0);
            EXPECT_TRUE(error.contains(path)) << qPrintable(error);
        } else {
            EXPECT_EQ(image.size(), c.expected);
            EXPECT_TRUE(image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32);
        }
    }
    const QImage loaded = LoadImageFile(dir.filePath(QStringLiteral("one.png")));
    ASSERT_FALSE(loaded.isNull());
    EXPECT_EQ(loaded.pixel(0, 0), qRgb(10, 20, 30));
    EXPECT_TRUE(LoadImageFile(dir.filePath(QStringLiteral("missing.png"))).isNull());
}

TEST(SaveImageFile, ByExtensionAndReadsBack)
{
    QTemporaryDir dir;
    const QImage photo = PhotoLike(64, 48);
    for (const char* ext : { "png", "bmp", "tif", "tiff" }) {
        SCOPED_TRACE(ext);
        const QString path = dir.filePath(QStringLiteral("x.") + QLatin1String(ext));
        ASSERT_TRUE(SaveImageFile(photo, path));
        EXPECT_EQ(MaxChannelDifference(LoadImageFile(path), photo), 0);
    }
    const QImage translucent = PhotoLike(64, 48, true);
    const QString png = dir.filePath(QStringLiteral("alpha.png"));
    ASSERT_TRUE(SaveImageFile(translucent, png));
    EXPECT_EQ(MaxChannelDifference(LoadImageFile(png), translucent), 0);
    for (const char* ext : { "jpg", "JPEG" }) {
        const QString path = dir.filePath(QStringLiteral("x.") + QLatin1String(ext));
        ASSERT_TRUE(SaveImageFile(photo, path));
        EXPECT_EQ(LoadImageFile(path).size(), photo.size());
    }
    // JPEGs load through their own decoder: the same pixels as the general reader gives.
    const QString jpeg = dir.filePath(QStringLiteral("x.jpg"));
    EXPECT_LE(MaxChannelDifference(LoadImageFile(jpeg), QImage(jpeg)), 1);
    EXPECT_FALSE(SaveImageFile(photo, dir.filePath(QStringLiteral("x.unknown"))));
    EXPECT_FALSE(SaveImageFile(QImage(), dir.filePath(QStringLiteral("x.png"))));
}

TEST(RoundHalfEven, Halves)
{
    EXPECT_EQ(RoundHalfEven(500.5), 500);
    EXPECT_EQ(RoundHalfEven(300.5), 300);
    EXPECT_EQ(RoundHalfEven(30.5), 30);
    EXPECT_EQ(RoundHalfEven(31.5), 32);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_EQ(RoundHalfEven(2.6), 3);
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
    EXPECT_TRUE(EncodePngFast(QImage()).isEmpty());

    // Screen contents are mostly flat: they must come out small, or a paste moves megabytes.
    QImage screen(1600, 900, QImage::Format_RGB32);
    screen.fill(qRgb(240, 240, 240));
    for (int y = 100; y < 800; y += 50)
        for (int x = 0; x < 1600; ++x)
            screen.setPixel(x, y, qRgb(x % 256, 0, 200));
    const QByteArray png = EncodePngFast(screen);
    EXPECT_LT(png.size(), 1600 * 900 * 3 / 40);
    QImage back;
    ASSERT_TRUE(back.loadFromData(png, "PNG"));
    EXPECT_EQ(MaxChannelDifference(back, screen), 0);
}

} // namespace
