/*
 * Checks three things about TIndeterminateProgress. One animation is shared by all indicators and
 * runs while any of them is busy. The status picture and the caption are painted in set places.
 * Assistive technology reads the caption and status. CountingProgress counts paint events, so the
 * test can see frames arrive without further calls and stop once nothing is busy. Render and Inked
 * grab an indicator offscreen and look for pixels that differ from the background.
 */
#include "widgets/IndeterminateProgress.h"

#include "widgets/Pictures.h"

#include <QAccessible>
#include <QImage>
#include <QPainter>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts the paints an indicator receives.
class CountingProgress : public TIndeterminateProgress
{
public:
    int Paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++Paints;
        TIndeterminateProgress::paintEvent(event);
    }
};

TEST(TIndeterminateProgress, AnimatesOnlyWhileSomethingIsBusy)
{
    CountingProgress first;
    TIndeterminateProgress second;
    first.resize(200, 24);
    first.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    // AnimationRunning is static: it reports the shared animation, not one indicator.
    EXPECT_FALSE(TIndeterminateProgress::AnimationRunning());

    first.SetStatus(psBusy);
    // The second indicator is never shown, but its busy status still counts toward the animation.
    second.SetStatus(psBusy);
    first.SetCaption(QStringLiteral("Transfering pixshelf"));
    EXPECT_TRUE(TIndeterminateProgress::AnimationRunning());
    const int before = first.Paints;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return first.Paints >= before + 3; }, 10000)); // the frames come by themselves

    // One busy indicator left: still animating.
    second.SetStatus(psReady);
    EXPECT_TRUE(TIndeterminateProgress::AnimationRunning());

    first.SetStatus(psError);
    // With neither indicator busy, the animation stops.
    EXPECT_FALSE(TIndeterminateProgress::AnimationRunning());
    QTest::qWait(50); // the repaint of the change itself
    const int stopped = first.Paints;
    QTest::qWait(400); // eight frames' time
    EXPECT_EQ(first.Paints, stopped);
}

// The left part of a rendered indicator, where its picture goes.
QImage Render(TProgressStatus status, const QString& caption, bool enabled = true)
{
    TIndeterminateProgress progress;
    progress.resize(200, 24);
    progress.SetStatus(status);
    progress.SetCaption(caption);
    progress.setEnabled(enabled);
    return progress.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Whether the area differs from the background anywhere.
bool Inked(const QImage& image, const QRect& area)
{
    // The top right pixel serves as the background, so a caption must not reach it.
    const QRgb background = image.pixel(image.width() - 1, 0);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != background)
                return true;
    return false;
}

TEST(TIndeterminateProgress, PictureAndCaptionPlaces)
{
    const QRect picture(0, 0, 16, 24);
    // The picture spans x 0 to 15 and the caption starts at x 28, so x 18 to 25 must stay blank.
    const QRect gap(18, 0, 8, 24);
    // No picture: the text starts at the left edge.
    const QImage none = Render(psNone, QStringLiteral("Link copied to the clipboard"));
    EXPECT_TRUE(Inked(none, QRect(0, 0, 4, 24)));
    // A picture: the text moves right to 28.
    for (TProgressStatus status : { psReady, psBusy, psError }) {
        const QImage shown = Render(status, QStringLiteral("Test successful"));
        EXPECT_TRUE(Inked(shown, picture)) << status;
        EXPECT_FALSE(Inked(shown, gap)) << status;
        EXPECT_TRUE(Inked(shown, QRect(28, 0, 40, 24))) << status;
    }
    // The error picture is the error picture, and disabled it is faded.
    const QImage error = Render(psError, QString());
    // The expected image is the error picture drawn over the background taken from x 100, y 0. It
    // sits at y 4, centered as (24 - 16) / 2.
    QImage expected(16, 16, QImage::Format_ARGB32);
    expected.fill(error.pixel(100, 0));
    QPainter(&expected).drawPixmap(0, 0, ErrorPicture(16));
    EXPECT_EQ(error.copy(0, 4, 16, 16), expected);
    // Disabled, the same picture no longer matches the plain one.
    EXPECT_NE(Render(psError, QString(), false).copy(0, 4, 16, 16), expected);
}

TEST(TIndeterminateProgress, ScreenReadersReadTheCaption)
{
    TIndeterminateProgress progress;
    progress.SetStatus(psBusy);
    progress.SetCaption(QStringLiteral("Testing settings"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&progress);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::StatusBar);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Testing settings"));
    // The description is the status word: Busy here, and Error after the change.
    EXPECT_EQ(accessible->text(QAccessible::Description), QStringLiteral("Busy"));
    progress.SetStatus(psError);
    progress.SetCaption(QStringLiteral("Test failed"));
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Test failed"));
    EXPECT_EQ(accessible->text(QAccessible::Description), QStringLiteral("Error"));
}

} // namespace
