#include "imaging/DibImage.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(DibImage, PlainCopyAndBlending)
{
    struct Case
    {
        const char* name;
        bool alpha;
        QRgb pixel; // straight (not premultiplied) colour of the drawn picture
        int opacity;
        QRgb expected; // over a white background
    };
    const Case cases[] = {
        { "opaque copy", false, qRgb(10, 20, 30), 255, qRgb(10, 20, 30) },
        { "opaque faded", false, qRgb(0, 0, 0), 128, qRgb(127, 127, 127) },
        { "own alpha", true, qRgba(0, 0, 0, 128), 255, qRgb(127, 127, 127) },
        { "own alpha faded", true, qRgba(0, 0, 0, 255), 64, qRgb(191, 191, 191) },
        { "opacity 0", false, qRgb(0, 0, 0), 0, qRgb(255, 255, 255) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage source(4, 4, QImage::Format_ARGB32);
        source.fill(c.pixel);
        const TDibImage dib(source, c.alpha);
        QImage target(6, 6, QImage::Format_RGB32);
        target.fill(Qt::white);
        QPainter painter(&target);
        dib.Draw(painter, QPoint(1, 1), c.opacity);
        painter.end();
        EXPECT_EQ(target.pixel(0, 0), qRgb(255, 255, 255));
        const QRgb got = target.pixel(2, 2);
        EXPECT_NEAR(qRed(got), qRed(c.expected), 1);
        EXPECT_NEAR(qBlue(got), qBlue(c.expected), 1);
    }
    // A picture made for a scale factor of 2 still covers its own pixels, as on the frozen
    // screens, which are painted in device pixels.
    QImage sharp(4, 4, QImage::Format_RGB32);
    sharp.fill(Qt::black);
    sharp.setDevicePixelRatio(2);
    QImage target(6, 6, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    TDibImage(sharp, false).Draw(painter, QPoint(1, 1));
    painter.end();
    EXPECT_EQ(target.pixel(4, 4), qRgb(0, 0, 0));
    EXPECT_EQ(target.pixel(5, 5), qRgb(255, 255, 255));

    const TDibImage blank(3, 2, true);
    EXPECT_EQ(blank.image().pixel(0, 0), qRgba(0, 0, 0, 0));
    EXPECT_EQ(blank.image().format(), QImage::Format_ARGB32_Premultiplied);
}

// The one-pass tint must give what the toolkit gives for the picture and a colour filled over it,
// at every column of a row (the vector part takes four pixels at a time, the rest one by one) and
// only inside the rectangle, which may reach past the pictures.
TEST(DibImage, CopyTintedMatchesTheToolkitsFillOverACopy)
{
    QImage picture(37, 9, QImage::Format_RGB32);
    std::mt19937 random(5);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(int(random() % 256), int(random() % 256), int(random() % 256)));
    const QRect rect(3, 1, 40, 6);
    for (const QColor colour : { QColor(51, 153, 255, 128), QColor(0, 0, 0, 1), QColor(255, 255, 255, 254),
             QColor(200, 10, 90, 0), QColor(12, 34, 56) }) {
        SCOPED_TRACE(colour.name(QColor::HexArgb).toStdString());
        QImage expected(picture.size(), QImage::Format_RGB32);
        expected.fill(Qt::green);
        QPainter painter(&expected);
        painter.setClipRect(rect);
        painter.drawImage(0, 0, picture);
        painter.fillRect(rect, colour);
        painter.end();

        QImage got(picture.size(), QImage::Format_RGB32);
        got.fill(Qt::green);
        CopyTinted(picture, got, rect, qPremultiply(colour.rgba()));
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb a = got.pixel(x, y), b = expected.pixel(x, y);
                ASSERT_TRUE(std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1
                    && std::abs(qBlue(a) - qBlue(b)) <= 1)
                    << "at " << x << "," << y << ": " << std::hex << a << " instead of " << b;
            }
    }
}

} // namespace
