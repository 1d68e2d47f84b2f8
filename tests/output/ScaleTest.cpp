/*
 * Checks the scale rules behind file and clipboard output. ScaledSize gives the target size, or an
 * invalid size when nothing changes, and NeedsScaling agrees with it. ScaleDescription and
 * ScaleSuffix give the label and the file-name suffix. ScaleImage and ScaleAndEncode then apply a
 * rule to pixels and to a JPEG file, refusing results too large to hold.
 */
#include "output/Scale.h"

#include "imaging/Image.h"

#include "../imaging/Fixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ScaleRule, SizesDescriptionsAndSuffixes)
{
    struct Case
    {
        TScale scale;
        QSize in;
        QSize out; // invalid: unchanged
        const char* description;
        const char* suffix;
    };
    // Worked cases: 0 % and below behave as 1 % (1000x500 becomes 10x5) but drop the suffix. 1 %
    // of 30 is 0.3, raised to 1. 20000 % is clamped to 9999, so 2x1 times 99.99 rounds to 200x100,
    // while the suffix keeps -20000. Unknown kind 7 does not scale, yet keeps -50.
    const Case cases[] = {
        { { scPercent, 50 }, { 1001, 601 }, { 500, 300 }, " @ 50%", "-50" }, // 500.5 and 300.5 to even
        { { scPercent, 100 }, { 640, 480 }, {}, " @ 100%", "-100" },
        { { scPercent, 0 }, { 1000, 500 }, { 10, 5 }, " @ 0%", "" }, // 0 counts as 1 %
        { { scPercent, -5 }, { 1000, 500 }, { 10, 5 }, " @ -5%", "" },
        { { scPercent, 1 }, { 30, 30 }, { 1, 1 }, " @ 1%", "-1" }, // never below one pixel
        { { scPercent, 150 }, { 100, 60 }, { 150, 90 }, " @ 150%", "-150" }, // enlarges
        { { scPercent, 20000 }, { 2, 1 }, { 200, 100 }, " @ 20000%", "-20000" }, // clamped to 9999
        { { scWidth, 800 }, { 640, 480 }, {}, " @ 800 width", "-800" }, // never enlarges, keeps suffix
        { { scWidth, 640 }, { 640, 480 }, {}, " @ 640 width", "-640" },
        { { scWidth, 320 }, { 640, 481 }, { 320, 240 }, " @ 320 width", "-320" }, // 240.5 to even
        { { scWidth, 0 }, { 640, 480 }, { 1, 1 }, " @ 0 width", "" },
        { { scHeight, 100 }, { 1000, 300 }, { 333, 100 }, " @ 100 height", "-100" },
        { { scHeight, 300 }, { 1000, 300 }, {}, " @ 300 height", "-300" },
        { { scNone, 0 }, { 640, 480 }, {}, "", "" },
        { { 7, 50 }, { 640, 480 }, {}, "", "-50" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
            << c.scale.Kind << "/" << c.scale.Value << " on " << c.in.width() << "x" << c.in.height());
        EXPECT_EQ(ScaledSize(c.in.width(), c.in.height(), c.scale), c.out);
        // NeedsScaling holds exactly when ScaledSize gives a valid size.
        EXPECT_EQ(NeedsScaling(c.in.width(), c.in.height(), c.scale), c.out.isValid());
        EXPECT_EQ(ScaleDescription(c.scale), QString::fromUtf8(c.description));
        EXPECT_EQ(ScaleSuffix(c.scale), QString::fromUtf8(c.suffix));
    }
}

TEST(ScaleImage, ResizesOrReturnsThePictureItself)
{
    const QImage photo = PhotoLike(1001, 601);
    const QImage half = ScaleImage(photo, { scPercent, 50 });
    EXPECT_EQ(half.size(), QSize(500, 300));
    const QImage same = ScaleImage(photo, { scWidth, 2000 });
    // Same cache key: the photo itself comes back when the rule changes nothing.
    EXPECT_EQ(same.cacheKey(), photo.cacheKey()) << "no copy when nothing changes";
}

TEST(ScaleAndEncode, WritesTheScaledJpegWithItsTag)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.jpg"));
    ASSERT_TRUE(ScaleAndEncode(PhotoLike(400, 300), path, { scPercent, 50 }, 80, QStringLiteral("hello")));
    QImage back(path);
    EXPECT_EQ(back.size(), QSize(200, 150));
    // The tag goes into the file with its terminating zero byte.
    EXPECT_TRUE(ReadBytes(path).contains(QByteArray("hello\0", 6)));

    QString error;
    EXPECT_FALSE(
        EncodeJpeg(PhotoLike(10, 10), dir.filePath(QStringLiteral("no/such/folder/x.jpg")), 80, {}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(EncodeJpeg(QImage(), path, 80, {}, &error));

    // 9999 % of a large capture cannot be made: a clear failure, not an exhausted machine.
    QImage big(4000, 3000, QImage::Format_RGB32);
    big.fill(Qt::gray);
    error.clear();
    // 9999 % of 4000x3000 would be about 399960x299970 pixels, so encoding fails with a "too
    // large" message.
    EXPECT_FALSE(ScaleAndEncode(big, path, { scPercent, 9999 }, 80, {}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("too large"))) << qPrintable(error);
    EXPECT_TRUE(ScaleImage(big, { scPercent, 9999 }).isNull());
    EXPECT_EQ(QImage(path).size(), QSize(200, 150)) << "a failed encode leaves the old file alone";

    // An enlargement past the range of int is as much too large, not a tiny picture.
    const QSize beyond = ScaledSize(21500000, 1, { scPercent, 9999 });
    EXPECT_FALSE(beyond.isValid() && FitsInMemory(beyond)) << beyond.width() << " x " << beyond.height();
}

} // namespace
