#include "shell/WatermarkForm.h"
#include "shell/AlignmentGrid.h"

#include "ModalAnswer.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

TEST(TAlignmentGrid, CellUnderAPoint)
{
    const QSize size(90, 60); // cells of 30 by 20
    struct Case
    {
        QPoint point;
        int cell;
    };
    const Case cases[] = { { { 0, 0 }, 0 }, { { 29, 19 }, 0 }, { { 30, 0 }, 1 }, { { 89, 0 }, 2 },
        { { 0, 20 }, 3 }, { { 45, 30 }, 4 }, { { 89, 59 }, 8 }, { { 200, 200 }, 8 }, { { -5, -5 }, 0 } };
    for (const Case& c : cases)
        EXPECT_EQ(GridCell(c.point, size), c.cell) << c.point.x() << "," << c.point.y();
    // A size that does not divide by three: the remainder belongs to the last column.
    EXPECT_EQ(GridCell({ 91, 0 }, { 92, 92 }), 2);
}

TEST(TAlignmentGrid, ClickAndKeysChooseThePosition)
{
    TAlignmentGrid grid;
    grid.resize(90, 90);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const auto centre = [](int cell) { return QPoint(15 + 30 * (cell % 3), 15 + 30 * (cell / 3)); };

    QTest::mouseClick(&grid, Qt::LeftButton, {}, centre(4));
    EXPECT_EQ(grid.Position(), 4);
    // Pressed on one cell and released on another: nothing changes.
    QTest::mousePress(&grid, Qt::LeftButton, {}, centre(8));
    QTest::mouseMove(&grid, centre(7));
    QTest::mouseRelease(&grid, Qt::LeftButton, {}, centre(7));
    EXPECT_EQ(grid.Position(), 4);

    struct Case
    {
        int from;
        Qt::Key key;
        int to;
    };
    const Case keys[]
        = { { 4, Qt::Key_Left, 3 }, { 3, Qt::Key_Left, 3 }, { 0, Qt::Key_Up, 0 }, { 0, Qt::Key_Down, 3 },
              { 5, Qt::Key_Right, 5 }, { 7, Qt::Key_Down, 7 }, { 8, Qt::Key_Up, 5 }, { 2, Qt::Key_Left, 1 } };
    for (const Case& c : keys) {
        grid.SetPosition(c.from);
        QTest::keyClick(&grid, c.key);
        EXPECT_EQ(grid.Position(), c.to) << c.from << " " << c.key;
    }
}

TEST(TWatermarkForm, ResultIsEnabledOnlyWithAnImage)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("mark.png"));
    QImage mark(20, 10, QImage::Format_ARGB32);
    mark.fill(Qt::red);
    ASSERT_TRUE(mark.save(file));

    TWatermarkInfo info;
    info.Enabled = true;
    info.FileName = dir.filePath(QStringLiteral("missing.png"));
    info.Opacity = 37.9f;
    info.Position = 8;
    info.XOffset = 10;
    info.YOffset = -20;
    TWatermarkForm form(info);
    EXPECT_TRUE(form.ImageEdit->text().isEmpty()); // a missing file leaves no name
    EXPECT_FALSE(form.Result().Enabled); // ticked, but no image
    EXPECT_EQ(form.OpacityBar->value(), 37);
    EXPECT_EQ(form.Result().Opacity, 37.0f);
    EXPECT_EQ(form.Result().Position, 8);
    EXPECT_EQ(form.Result().YOffset, -20);

    // The file typed into the image box loads when the box is left.
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.ImageEdit->setFocus();
    QTest::keyClicks(form.ImageEdit, QStringLiteral(" ") + file);
    QTest::keyClick(form.ImageEdit, Qt::Key_Return);
    EXPECT_EQ(form.ImageEdit->text(), file);
    TWatermarkInfo result = form.Result();
    EXPECT_TRUE(result.Enabled);
    EXPECT_EQ(result.Bitmap.size(), QSize(20, 10));

    // The opacity box and the bar move together.
    form.OpacityEdit->setValue(64);
    EXPECT_EQ(form.OpacityBar->value(), 64);
    form.OpacityBar->setValue(12);
    EXPECT_EQ(form.Result().Opacity, 12.0f);

    // Unticked: the controls are disabled and the result is off.
    form.TagBox->click();
    EXPECT_FALSE(form.ImageEdit->isEnabled());
    EXPECT_FALSE(form.OpacityBar->isEnabled());
    EXPECT_FALSE(form.Result().Enabled);
    form.close();

    // Through EditWatermark: Cancel leaves the settings as they were.
    TWatermarkInfo kept = info;
    WhenModal<TWatermarkForm>([](TWatermarkForm& f) {
        f.OpacityBar->setValue(1);
        f.CancelButton->click();
    });
    EXPECT_FALSE(EditWatermark(nullptr, kept));
    EXPECT_EQ(kept.Opacity, 37.9f);
}

} // namespace
