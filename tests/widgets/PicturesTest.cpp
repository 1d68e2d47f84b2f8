/*
 * Renders every picture from the widgets library at device-pixel ratios 1 and 2. Each picture must
 * come out at its nominal size times the ratio, have an alpha channel (the banner background
 * excepted), and hold a real image rather than a blank. A second test checks that each
 * busy-animation frame differs from the next one.
 */
#include "widgets/Pictures.h"
#include "widgets/MessageForm.h"

#include <QImage>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Pixels that are neither transparent nor the same colour everywhere: a picture, not a blank.
bool HasPicture(const QImage& image)
{
    // Converting to ARGB32 makes qAlpha and the pixel comparisons behave the same whatever format
    // the renderer produced.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    bool varied = false;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            opaque += qAlpha(argb.pixel(x, y)) > 128;
            // Every pixel is compared with the one at the left edge, half-way down. A single
            // different pixel is enough to count the image as varied.
            varied = varied || argb.pixel(x, y) != argb.pixel(0, argb.height() / 2);
        }
    // At least a twentieth of the pixels must be more than half opaque. For a 16 by 16 image that
    // is 256 / 20 = 12 pixels.
    return varied && opaque >= argb.width() * argb.height() / 20;
}

TEST(Pictures, EveryPictureIsDrawnAtItsSizeAndTwiceAsFineAtScaleTwo)
{
    struct Case
    {
        QString name;
        // units is the size at ratio 1. At ratio 2 the image must be twice as wide and twice as
        // tall.
        QSize units;
        std::function<QImage(qreal)> render;
    };
    std::vector<Case> cases = {
        { "logo", { 132, 36 }, [](qreal r) { return LogoPicture(r); } },
        { "banner", { 360, 80 },
            [](qreal r) {
                return BannerBackground({ 360, 80 }, r).toImage();
            } },
        { "ready", { 16, 16 }, [](qreal r) { return ReadyPicture(16, r).toImage(); } },
        { "error", { 16, 16 }, [](qreal r) { return ErrorPicture(16, r).toImage(); } },
        { "busy strip", { 192, 16 }, [](qreal r) { return BusyStrip(16, r).toImage(); } },
        { "tip", { 493, 38 }, [](qreal r) { return CaptureTip(r); } },
        { "program", { 32, 32 }, [](qreal r) { return PixshelfIcon().pixmap(QSize(32, 32), r).toImage(); } },
    };
    // Makes a case for a QIcon drawn square at side units. The icon and side are captured by
    // value, so the lambda stays valid after this scope ends.
    const auto icon = [](const QString& name, const QIcon& picture, int side) {
        return Case { name, { side, side },
            [picture, side](qreal r) { return picture.pixmap(QSize(side, side), r).toImage(); } };
    };
    // Each enum value is reached by casting its index, and the loop bound sets which values are
    // drawn.
    for (int i = 0; i < 2; ++i)
        cases.push_back(icon(QStringLiteral("tab %1").arg(i), TabPicture(static_cast<TTabPicture>(i)), 32));
    for (int i = 0; i < 4; ++i)
        cases.push_back(
            icon(QStringLiteral("what %1").arg(i), CapturePicture(static_cast<TCapturePicture>(i)), 32));
    for (int i = 0; i < 3; ++i) {
        const auto kind = static_cast<TStoragePicture>(i);
        cases.push_back(icon(QStringLiteral("where %1").arg(i), StoragePicture(kind), 32));
        cases.push_back({ QStringLiteral("destination %1").arg(i), { 32, 32 },
            [kind](qreal r) { return DestinationIcon(kind, r); } });
        cases.push_back({ QStringLiteral("delete %1").arg(i), { 16, 16 },
            [i](qreal r) { return DeleteButtonPicture(static_cast<TButtonState>(i), r).toImage(); } });
    }
    for (int i = 0; i < 2; ++i)
        cases.push_back({ QStringLiteral("source %1").arg(i), { 16, 16 },
            [i](qreal r) { return SourcePicture(static_cast<TSourcePicture>(i), r).toImage(); } });
    // Looping up to MessageKindCount picks up every message kind without listing them.
    for (int kind = 0; kind < MessageKindCount; ++kind)
        cases.push_back(icon(QStringLiteral("message %1").arg(kind), MessagePicture(kind), 48));

    for (const Case& c : cases) {
        for (qreal ratio : { 1.0, 2.0 }) {
            const QImage image = c.render(ratio);
            EXPECT_EQ(image.size(), c.units * ratio) << qPrintable(c.name) << " at " << ratio;
            // The banner is the only picture allowed to lack an alpha channel.
            EXPECT_TRUE(image.hasAlphaChannel() || c.name == QLatin1String("banner")) << qPrintable(c.name);
            EXPECT_TRUE(HasPicture(image)) << qPrintable(c.name) << " at " << ratio;
        }
    }
}

TEST(Pictures, BusyFramesDiffer)
{
    // The modulo wraps frame 11 back to 0, so the last frame must also differ from the first, out
    // of the 12 frames tested.
    for (int frame = 0; frame < 12; ++frame)
        EXPECT_NE(BusyFrame(frame, 16).toImage(), BusyFrame((frame + 1) % 12, 16).toImage()) << frame;
}

} // namespace
