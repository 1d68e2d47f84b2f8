/*
 * Checks watermarking. WatermarkOrigin places a mark in one of nine positions with offsets, and
 * WatermarkPixels applies grey and opacity. ApplyWatermark and DrawWatermark composite the mark
 * onto a picture, and LoadWatermarkFile fills or clears a TWatermarkInfo. Filled and Mark build
 * the plain images and enabled settings the cases use, with position 0, opacity 100 and no grey by
 * default.
 */
#include "output/Watermark.h"

#include "imaging/Image.h"

#include "../imaging/Fixtures.h"

#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QImage Filled(int w, int h, QRgb colour, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}

TWatermarkInfo Mark(const QImage& bitmap, int position = 0, float opacity = 100, bool grey = false)
{
    TWatermarkInfo info;
    info.Enabled = true;
    info.FileName = QStringLiteral("mark.png");
    info.Bitmap = bitmap;
    info.Position = position;
    info.Opacity = opacity;
    info.Grayscale = grey;
    return info;
}

TEST(WatermarkOrigin, NinePositionsWithOffsets)
{
    struct Case
    {
        int position, dx, dy;
        QSizeF capture;
        QSize mark;
        QPoint expected;
    };
    // Positions 0 to 8 run row by row over a 3x3 grid. At left, top and centre the offset is
    // added; at right and bottom it is subtracted. So on 200x100 with a 30x10 mark, position 1
    // centres x at 85 and -3 gives 82, and position 8 gives 200-30-10 and 100-10-20. Centred
    // values round half to even: (123-60)/2 = 31.5 becomes 32.
    const Case cases[] = {
        { 8, 10, 20, { 200, 100 }, { 30, 10 }, { 160, 70 } }, // bottom-right corner 10 left, 20 up
        { 4, 0, 0, { 121, 101 }, { 60, 20 }, { 30, 40 } }, // 30.5 and 40.5 to even
        { 4, 0, 0, { 123, 100 }, { 60, 20 }, { 32, 40 } }, // 31.5 to even
        { 0, 5, 7, { 200, 100 }, { 30, 10 }, { 5, 7 } }, { 1, -3, 0, { 200, 100 }, { 30, 10 }, { 82, 0 } },
        { 2, 10, 10, { 200, 100 }, { 30, 10 }, { 160, 10 } },
        { 3, 0, 5, { 200, 100 }, { 30, 10 }, { 0, 50 } }, { 6, 0, 5, { 200, 100 }, { 30, 10 }, { 0, 85 } },
        { 9, 0, 0, { 200, 100 }, { 30, 10 }, { 170, 90 } }, // unknown positions go right and bottom
    };
    for (const Case& c : cases) {
        TWatermarkInfo info = Mark(QImage(), c.position);
        info.XOffset = c.dx;
        info.YOffset = c.dy;
        EXPECT_EQ(WatermarkOrigin(QRectF(QPointF(0, 0), c.capture), c.mark, info), c.expected) << c.position;
    }
    // The rectangle's own position counts (the dialog's preview draws into a panel).
    EXPECT_EQ(WatermarkOrigin(QRectF(10, 20, 100, 50), { 10, 10 }, Mark(QImage(), 0)), QPoint(10, 20));
}

TEST(ApplyWatermark, ColourMatrixAndCompositing)
{
    struct Case
    {
        const char* name;
        QRgb mark;
        float opacity;
        bool grey;
        QRgb under;
        QRgb expected;
    };
    // Grey uses weights 0.3, 0.59 and 0.11, and opacity is a percentage. 25 % of grey 123 over
    // white gives 255 - 0.25*(255-123) = 222. A mark with alpha 128 at full opacity leaves red and
    // green at about 127 over white.
    const Case cases[] = {
        { "unchanged", qRgba(200, 100, 40, 255), 100, false, qRgb(0, 0, 0), qRgb(200, 100, 40) },
        { "grey", qRgba(200, 100, 40, 255), 100, true, qRgb(0, 0, 0),
            qRgb(123, 123, 123) }, // .3*200+.59*100+.11*40
        { "half", qRgba(255, 255, 255, 255), 50, false, qRgb(0, 0, 0), qRgb(128, 128, 128) },
        { "grey and faded", qRgba(200, 100, 40, 255), 25, true, qRgb(255, 255, 255), qRgb(222, 222, 222) },
        { "own alpha", qRgba(0, 0, 255, 128), 100, false, qRgb(255, 255, 255), qRgb(127, 127, 255) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage target = Filled(4, 3, c.under, QImage::Format_RGB32);
        EXPECT_TRUE(ApplyWatermark(target, Mark(Filled(2, 2, c.mark), 0, c.opacity, c.grey)));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                // With position 0 the 2x2 mark covers only the top-left four pixels; every other
                // pixel must keep the underlying colour.
                const QRgb want = (x < 2 && y < 2) ? c.expected : c.under;
                const QRgb got = target.pixel(x, y);
                EXPECT_NEAR(qRed(got), qRed(want), 1) << x << "," << y;
                EXPECT_NEAR(qGreen(got), qGreen(want), 1) << x << "," << y;
                EXPECT_NEAR(qBlue(got), qBlue(want), 1) << x << "," << y;
            }
    }
}

TEST(ApplyWatermark, NothingDrawnWithoutAVisibleMark)
{
    const QImage mark = Filled(2, 2, qRgb(255, 0, 0));
    TWatermarkInfo disabled = Mark(mark);
    disabled.Enabled = false;
    // An opacity of 0.9 is treated like 0: both draw nothing, just like a disabled or empty mark.
    const TWatermarkInfo cases[] = { disabled, Mark(mark, 0, 0), Mark(mark, 0, 0.9f), Mark(QImage()) };
    for (const TWatermarkInfo& info : cases) {
        QImage target = Filled(4, 4, qRgb(1, 2, 3), QImage::Format_RGB32);
        const QImage before = target;
        EXPECT_FALSE(ApplyWatermark(target, info));
        EXPECT_EQ(target, before);
    }
    // At opacity 100 without grey no colour matrix touches the picture.
    const TWatermarkInfo plain = Mark(mark);
    // Same cache key: the mark's own image is returned, not a copy.
    EXPECT_EQ(WatermarkPixels(plain).cacheKey(), mark.cacheKey());
}

TEST(ApplyWatermark, LargerMarkIsClippedNotScaled)
{
    QImage mark(10, 10, QImage::Format_ARGB32);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            mark.setPixel(x, y, qRgb(x * 20, y * 20, 0));
    QImage target = Filled(4, 4, qRgb(0, 0, 255), QImage::Format_RGB32);
    ASSERT_TRUE(ApplyWatermark(target, Mark(mark, 4))); // centred: origin (-3, -3)
    EXPECT_EQ(target.size(), QSize(4, 4));
    // Target pixel (x, y) must show mark pixel (x+3, y+3), and the target keeps its 4x4 size.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(target.pixel(x, y), qRgb((x + 3) * 20, (y + 3) * 20, 0));
}

TEST(DrawWatermark, IgnoresThePaintersTransform)
{
    // The painter triples everything, yet the 2x2 mark must appear at device pixels 5 and 6 only.
    // Applying the transform would have moved it to 15 and made it 6 pixels wide.
    QImage target = Filled(20, 20, qRgb(0, 0, 0), QImage::Format_RGB32);
    QPainter painter(&target);
    painter.scale(3, 3);
    DrawWatermark(painter, QRectF(5, 5, 10, 10), Mark(Filled(2, 2, qRgb(255, 255, 255))));
    painter.end();
    EXPECT_EQ(target.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(target.pixel(6, 6), qRgb(255, 255, 255));
    EXPECT_EQ(target.pixel(7, 7), qRgb(0, 0, 0));
}

TEST(LoadWatermarkFile, LoadsOrClears)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("mark.png"));
    ASSERT_TRUE(SaveImageFile(PhotoLike(30, 20, true), good));
    const QString text = dir.filePath(QStringLiteral("text.png"));
    ASSERT_TRUE(WriteBytes(text, "no picture"));

    TWatermarkInfo info;
    EXPECT_TRUE(LoadWatermarkFile(info, good));
    EXPECT_EQ(info.FileName, good);
    EXPECT_EQ(info.Bitmap.size(), QSize(30, 20));
    // Each bad path starts from a loaded copy, so the test sees a failed load clear the name and
    // the bitmap, not merely leave them empty.
    for (const QString& bad : { QString(), dir.filePath(QStringLiteral("missing.png")), text }) {
        TWatermarkInfo loaded = info;
        EXPECT_FALSE(LoadWatermarkFile(loaded, bad));
        EXPECT_TRUE(loaded.FileName.isEmpty());
        EXPECT_TRUE(loaded.Bitmap.isNull());
    }
}

} // namespace
