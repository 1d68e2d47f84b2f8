/*
 * Checks screen grabbing against the X session in TestXSession. Each test paints the root window
 * one colour with xsetroot, grabs through a TScreenGrabber or GrabScreens, and compares sizes and
 * pixels. All tests share that root window, so those that repaint it set it back to #123456 before
 * they end. The 1280x1024 sizes the tests expect come from the session's screen.
 */
#include "platform/ScreenGrab.h"

#include "XSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>

extern XSession* TestXSession;

namespace {

// Paints the root window in one colour, so every grabbed pixel is known.
void PaintRoot(const char* colour)
{
    // rc starts at -1, so the check fails unless run reports exit status 0.
    int rc = -1;
    TestXSession->run(
        QStringLiteral("xsetroot"), { QStringLiteral("-solid"), QString::fromLatin1(colour) }, &rc);
    ASSERT_EQ(rc, 0);
}

TEST(ScreenGrab, SharedMemoryGrabShowsTheScreen)
{
    PaintRoot("#123456");
    // Every check runs twice: once through a connection the grabber opens itself and once through
    // the application's own.
    for (bool own : { false, true }) {
        SCOPED_TRACE(own ? "own connection" : "application's connection");
        auto grabber
            = own ? TScreenGrabber::Connect(TestXSession->display()) : TScreenGrabber::FromApplication();
        ASSERT_TRUE(grabber);
        EXPECT_TRUE(grabber->usesSharedMemory());
        const QRect root = grabber->rootGeometry();
        EXPECT_EQ(root.size(), QSize(1280, 1024));

        const QImage all = grabber->grab(root);
        ASSERT_EQ(all.size(), root.size());
        EXPECT_EQ(all.format(), QImage::Format_RGB32);
        EXPECT_EQ(all.pixel(10, 10), qRgb(0x12, 0x34, 0x56));
        EXPECT_EQ(all.pixel(1279, 1023), qRgb(0x12, 0x34, 0x56));

        // Areas are clipped to the screen; nothing outside is invented.
        EXPECT_EQ(grabber->grab(QRect(1200, 1000, 500, 500)).size(), QSize(80, 24));
        // The request above meets the 1280x1024 root only in x 1200..1279 and y 1000..1023, hence
        // 80x24. An area wholly outside the root gives a null image.
        EXPECT_TRUE(grabber->grab(QRect(5000, 5000, 10, 10)).isNull());

        // Each grab is its own picture: a later one does not change an earlier one.
        PaintRoot("#ff0000");
        const QImage later = grabber->grab(QRect(0, 0, 16, 16));
        EXPECT_EQ(later.pixel(0, 0), qRgb(255, 0, 0));
        EXPECT_EQ(all.pixel(10, 10), qRgb(0x12, 0x34, 0x56));
        // The second pass paints nothing before its checks, so it relies on this restored colour.
        PaintRoot("#123456");
    }
    EXPECT_FALSE(TScreenGrabber::Connect(QStringLiteral(":999")));
}

TEST(ScreenGrab, SegmentsAreReusedOnlyWhenTheirImagesAreGone)
{
    auto grabber = TScreenGrabber::Connect(TestXSession->display());
    ASSERT_TRUE(grabber);
    const QRect area(0, 0, 640, 480);
    PaintRoot("#010203");
    QImage first = grabber->grab(area);
    const uchar* firstPixels = first.constBits();
    PaintRoot("#040506");
    QImage second = grabber->grab(area);
    // first is still alive here, so the second grab must use other memory, or the next check would
    // see 4,5,6 in the first image.
    EXPECT_NE(second.constBits(), firstPixels) << "the first image still uses its segment";
    EXPECT_EQ(first.pixel(5, 5), qRgb(1, 2, 3));
    EXPECT_EQ(second.pixel(5, 5), qRgb(4, 5, 6));

    // Dropping the only reference frees that buffer, and the 320x240 grab below then reuses
    // exactly firstPixels.
    first = QImage();
    PaintRoot("#070809");
    const QImage third = grabber->grab(QRect(0, 0, 320, 240)); // smaller fits into a kept segment
    EXPECT_EQ(third.constBits(), firstPixels);
    EXPECT_EQ(third.pixel(319, 239), qRgb(7, 8, 9));

    // Images outlive their grabber.
    grabber.reset();
    EXPECT_EQ(second.pixel(639, 479), qRgb(4, 5, 6));
    EXPECT_EQ(third.pixel(0, 0), qRgb(7, 8, 9));
    PaintRoot("#123456");
}

TEST(ScreenGrab, OneImagePerScreen)
{
    PaintRoot("#00ff00");
    const std::vector<TScreenImage> images = GrabScreens();
    ASSERT_EQ(images.size(), size_t(QGuiApplication::screens().size()));
    for (const TScreenImage& screen : images) {
        EXPECT_EQ(screen.Image.size(), screen.Geometry.size());
        EXPECT_EQ(screen.Image.pixel(1, 1), qRgb(0, 255, 0));
    }
}

} // namespace

namespace {

// Two monitors side by side on the one X screen, as RandR describes them.
TEST(ScreenGrab, EveryMonitorItsOwnPart)
{
    int rc = -1;
    TestXSession->run(QStringLiteral("xrandr"),
        { QStringLiteral("--setmonitor"), QStringLiteral("left"), QStringLiteral("500/100x1024/100+0+0"),
            QStringLiteral("screen") },
        &rc);
    ASSERT_EQ(rc, 0);
    TestXSession->run(QStringLiteral("xrandr"),
        { QStringLiteral("--setmonitor"), QStringLiteral("right"), QStringLiteral("780/100x1024/100+500+0"),
            QStringLiteral("none") },
        &rc);
    ASSERT_EQ(rc, 0);
    // Qt learns of the new monitors through events, so they are processed in 50 ms slices for up
    // to 10 s. If two screens never appear, the size assertion below fails.
    QElapsedTimer waited;
    waited.start();
    while (QGuiApplication::screens().size() != 2 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    PaintRoot("#204060");
    const std::vector<TScreenImage> images = GrabScreens();
    // The monitors are removed before any ASSERT, because a failed ASSERT leaves the test at once
    // and would keep them for later tests.
    TestXSession->run(QStringLiteral("xrandr"), { QStringLiteral("--delmonitor"), QStringLiteral("right") });
    TestXSession->run(QStringLiteral("xrandr"), { QStringLiteral("--delmonitor"), QStringLiteral("left") });

    ASSERT_EQ(images.size(), size_t(2));
    std::vector<QRect> geometries;
    for (const TScreenImage& screen : images) {
        geometries.push_back(screen.Geometry);
        EXPECT_EQ(screen.Image.size(), screen.Geometry.size());
        EXPECT_EQ(screen.Image.pixel(screen.Image.width() - 1, 0), qRgb(0x20, 0x40, 0x60));
    }
    // The test does not rely on the order of the images, so the rectangles are sorted by x. A part
    // 500 wide at 0 and one 780 wide at 500 together make up the 1280-pixel root.
    std::sort(
        geometries.begin(), geometries.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
    EXPECT_EQ(geometries[0], QRect(0, 0, 500, 1024));
    EXPECT_EQ(geometries[1], QRect(500, 0, 780, 1024));
}

} // namespace
