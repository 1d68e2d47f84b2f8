/*
 * Checks that ResampleImage gives the requested size with sound filtering. A flat colour must stay
 * exact at every target size, whether shrinking, enlarging or going down to 1 x 1. One-pixel
 * stripes must average to grey, and the colour under fully transparent pixels must not leak into
 * visible ones. A null source or a zero target size must give a null image.
 */
#include "imaging/Image.h"

#include "Fixtures.h"

#include <gtest/gtest.h>

namespace {

TEST(ResampleImage, FlatAreasKeepTheirExactValue)
{
    for (const QSize to : { QSize(37, 11), QSize(1, 1), QSize(250, 90), QSize(100, 7) }) {
        QImage flat(101, 45, QImage::Format_RGB32);
        // Channel values at 255, 254 and 1, near both ends, expose rounding that overshoots or
        // drifts.
        flat.fill(qRgb(255, 254, 1));
        const QImage out = ResampleImage(flat, to);
        ASSERT_EQ(out.size(), to);
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                ASSERT_EQ(out.pixel(x, y), qRgb(255, 254, 1)) << x << "," << y;
    }
}

TEST(ResampleImage, FineDetailIsAveragedNotSkipped)
{
    // One-pixel stripes: halving must give an even grey, where skipping pixels gives black or white.
    QImage stripes(200, 100, QImage::Format_RGB32);
    for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x)
            stripes.setPixel(x, y, (x % 2) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    const QImage half = ResampleImage(stripes, { 100, 50 });
    for (int y = 0; y < half.height(); ++y)
        for (int x = 3; x < half.width() - 3; ++x)
            ASSERT_NEAR(qRed(half.pixel(x, y)), 128, 2) << x << "," << y;
}

TEST(ResampleImage, HiddenColourOfTransparentPixelsDoesNotBleed)
{
    QImage image(40, 40, QImage::Format_ARGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixel(x, y, x < 20 ? qRgba(255, 0, 0, 255) : qRgba(0, 255, 0, 0));
    const QImage out = ResampleImage(image, { 10, 10 });
    ASSERT_EQ(out.format(), QImage::Format_ARGB32);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const QRgb p = out.pixel(x, y);
            if (qAlpha(p) > 8) {
                // Only pixels with visible coverage are checked, and their green must stay near
                // zero.
                EXPECT_LE(qGreen(p), 8) << x << "," << y;
            }
        }
    // Column 0 comes from wholly opaque source pixels and column 9 from wholly transparent ones.
    EXPECT_EQ(qAlpha(out.pixel(0, 5)), 255);
    EXPECT_EQ(qAlpha(out.pixel(9, 5)), 0);
}

TEST(ResampleImage, InvalidRequestsGiveNull)
{
    EXPECT_TRUE(ResampleImage(QImage(), { 10, 10 }).isNull());
    EXPECT_TRUE(ResampleImage(PhotoLike(10, 10), { 0, 10 }).isNull());
}

} // namespace
