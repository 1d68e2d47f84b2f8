// The owner-drawn list under a real X server: selection, the press rule of the regions, the
// editor's place, scrolling, dropped files and what assistive technology reads.
#include "widgets/EmbedDrawList.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace {

constexpr int Rows = 20;
// Regions are in row coordinates; At adds the row's top left to place them in the viewport.
const QRect CopyRegion(200, 40, 60, 20); // region 0 of every row
const QRect NameRegion(20, 10, 100, 16); // region 1

struct ListFixture : ::testing::Test
{
    TEmbedDrawList list;
    std::vector<std::pair<int, int>> clicks;
    // The last state each region and row was drawn with, keyed by row and region; Paint empties
    // these before each repaint so they hold one paint only.
    std::map<std::pair<int, int>, TRegionState> drawnRegions;
    std::map<int, TRowState> drawnRows;

    ListFixture()
    {
        // Rows are 74 pixels tall, so this height plus both frame edges shows exactly four rows,
        // which the top-row numbers below rely on.
        list.resize(320, 74 * 4 + 2 * list.frameWidth()); // four rows on screen
        list.SetRowCount(Rows);
        list.SetRegions({ CopyRegion, NameRegion });
        list.RowName = [](int row) { return QStringLiteral("capture %1").arg(row); };
        list.RowDescription = [](int row) { return QStringLiteral("Tags: t%1").arg(row); };
        QObject::connect(&list, &TEmbedDrawList::ButtonClick,
            [this](int row, int region) { clicks.emplace_back(row, region); });
        QObject::connect(&list, &TEmbedDrawList::DrawItem,
            [this](QPainter*, int row, const QRect&, const TRowState& state) { drawnRows[row] = state; });
        QObject::connect(&list, &TEmbedDrawList::DrawButton,
            [this](QPainter*, int row, int region, const QRect&, TRegionState state) {
                drawnRegions[{ row, region }] = state;
            });
        list.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    QPoint At(int row, QPoint inRow) const { return list.RowRect(row).topLeft() + inRow; }
    void Click(int row, QPoint inRow, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, At(row, inRow));
    }
    void Paint()
    {
        drawnRows.clear();
        drawnRegions.clear();
        // repaint paints at once, so the maps are filled when Paint returns.
        list.viewport()->repaint();
    }
};

TEST_F(ListFixture, RegionsArePressedOnlyOnTheRowThatWasAlreadyCurrent)
{
    list.SetCurrentRow(0);
    const QPoint copy = CopyRegion.center();
    // Row 2 is not current yet, so this click only makes it current.
    Click(2, copy);
    EXPECT_EQ(list.CurrentRow(), 2) << "the first click on another row selects it";
    EXPECT_TRUE(clicks.empty());
    Click(2, copy);
    EXPECT_EQ(clicks, (std::vector<std::pair<int, int>> { { 2, 0 } })) << "the second click presses";

    // Pressed and drawn so only while the pointer stays on it; released elsewhere it cancels.
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, At(2, NameRegion.center()));
    // Inside the name region the press holds region 1. The later move to (150, 60) leaves it,
    // because that point lies below the name region and left of the copy region at x 200.
    QTest::mouseMove(list.viewport(), At(2, NameRegion.center()));
    EXPECT_EQ(list.PressedRegion(), 1);
    EXPECT_TRUE(list.MouseHeld());
    Paint();
    EXPECT_EQ(drawnRegions[std::make_pair(2, 1)], TRegionState::Pressed);
    EXPECT_EQ(drawnRegions[std::make_pair(2, 0)], TRegionState::Normal);
    QTest::mouseMove(list.viewport(), At(2, QPoint(150, 60)));
    Paint();
    EXPECT_EQ(drawnRegions[std::make_pair(2, 1)], TRegionState::Normal);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, At(2, QPoint(150, 60)));
    EXPECT_EQ(clicks.size(), 1u) << "a release outside the region cancels";
    EXPECT_FALSE(list.MouseHeld());

    // Hot follows the pointer alone.
    QTest::mouseMove(list.viewport(), At(3, CopyRegion.center()));
    Paint();
    EXPECT_EQ(list.HotRow(), 3);
    EXPECT_EQ(drawnRegions[std::make_pair(3, 0)], TRegionState::Hot);
    // The row flag and the region state agree: row 3 draws hot and row 2 no longer does.
    EXPECT_TRUE(drawnRows[3].Hot);
    EXPECT_FALSE(drawnRows[2].Hot);
}

TEST_F(ListFixture, ClicksAndKeysSelect)
{
    list.setFocus();
    Click(1, QPoint(5, 5));
    // Shift extends the selection from row 1 to row 3; Control then toggles row 2 off while still
    // making it current.
    Click(3, QPoint(5, 5), Qt::ShiftModifier);
    EXPECT_EQ(list.SelectedRows(), (std::vector<int> { 1, 2, 3 }));
    Click(2, QPoint(5, 5), Qt::ControlModifier);
    EXPECT_EQ(list.SelectedRows(), (std::vector<int> { 1, 3 }));
    EXPECT_EQ(list.CurrentRow(), 2);

    QTest::keyClick(&list, Qt::Key_Down);
    // A plain Down from current row 2 moves to row 3 and leaves it alone selected.
    EXPECT_EQ(list.SelectedRows(), (std::vector<int> { 3 }));
    QTest::keyClick(&list, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&list, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(list.SelectedRows(), (std::vector<int> { 3, 4, 5 }));
    // With four rows on screen and row 5 current at the bottom, the top row is 5 - 3 = 2.
    EXPECT_EQ(list.TopRow(), 2) << "the current row is scrolled into view";
    QTest::keyClick(&list, Qt::Key_End);
    EXPECT_EQ(list.CurrentRow(), Rows - 1);
    // End goes to row 19, placed at the bottom, so the top row is 20 - 4 = 16.
    EXPECT_EQ(list.TopRow(), Rows - 4);
    QTest::keyClick(&list, Qt::Key_PageUp);
    // PageUp moves one screen of four rows, from 19 to 15.
    EXPECT_EQ(list.CurrentRow(), Rows - 5);
    QTest::keyClick(&list, Qt::Key_Home);
    EXPECT_EQ(list.CurrentRow(), 0);
    EXPECT_EQ(list.TopRow(), 0);

    // The owner sees keys first and may keep them; printable keys it leaves come as characters.
    QString typed;
    QObject::connect(&list, &TEmbedDrawList::KeyPress, [&](QChar c) { typed += c; });
    // KeyDown reaches the owner before the list acts. Accepting Down here keeps the list from
    // moving, so the current row stays 0.
    const auto keep = QObject::connect(&list, &TEmbedDrawList::KeyDown, [](QKeyEvent* event) {
        if (event->key() == Qt::Key_Down)
            event->accept();
    });
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.CurrentRow(), 0);
    // The owner leaves these keys alone, so they arrive as characters through KeyPress.
    QTest::keyClicks(&list, QStringLiteral("b7"));
    EXPECT_EQ(typed, QStringLiteral("b7"));
    QObject::disconnect(keep);
}

TEST_F(ListFixture, CountAndRowsStayWithinBounds)
{
    list.SetCurrentRow(15);
    // Row 15 scrolls in at the bottom, so the top row is 15 - 3 = 12.
    EXPECT_EQ(list.TopRow(), 12);
    list.SetRowCount(10);
    // Shrinking to 10 rows pulls the current row and the selection back to row 9, and the top row
    // to at most 10 - 4 = 6.
    EXPECT_EQ(list.CurrentRow(), 9);
    EXPECT_LE(list.TopRow(), 6);
    EXPECT_EQ(list.SelectedRows(), (std::vector<int> { 9 }));
    list.SetTopRow(100);
    // The top row is clamped to 6, the last one that still fills the screen.
    EXPECT_EQ(list.TopRow(), 6);
    list.SetCurrentRow(-1);
    EXPECT_EQ(list.CurrentRow(), -1);
    EXPECT_TRUE(list.SelectedRows().empty());
    list.SetRowCount(0);
    // With no rows, any current row is refused, no row is visible and nothing is drawn.
    list.SetCurrentRow(3);
    EXPECT_EQ(list.CurrentRow(), -1);
    EXPECT_EQ(list.LastVisibleRow(), -1);
    Paint();
    EXPECT_TRUE(drawnRows.empty());
    // Clicking below the last row selects nothing.
    list.SetRowCount(2);
    // Row 3's place lies below the last of two rows, so the click hits nothing.
    Click(3, QPoint(5, 5));
    EXPECT_EQ(list.CurrentRow(), -1);
    Click(1, QPoint(5, 5));
    EXPECT_EQ(list.CurrentRow(), 1);
}

TEST_F(ListFixture, OnlyTheRowsOnScreenAreDrawn)
{
    list.SetRowCount(100000);
    list.SetTopRow(50000);
    Paint();
    ASSERT_FALSE(drawnRows.empty());
    EXPECT_EQ(drawnRows.begin()->first, 50000);
    EXPECT_EQ(drawnRows.rbegin()->first, 50003);
    // Only rows 50000 to 50003 are drawn, and four rows times two regions give eight region draws.
    // Assistive technology likewise sees four children, not the full count.
    EXPECT_EQ(drawnRegions.size(), 4u * 2);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&list);
    EXPECT_EQ(iface->childCount(), 4);
    EXPECT_EQ(iface->child(0)->text(QAccessible::Name), QStringLiteral("capture 50000"));
}

TEST_F(ListFixture, EditorSitsOnItsRowAndRowsDrawFocusedMeanwhile)
{
    QWidget other;
    other.show();
    // Another window is made active so the list is not, yet rows still draw as focused while the
    // editor shows.
    other.activateWindow();
    QLineEdit editor;
    list.SetCurrentRow(1);
    list.ShowEditor(&editor, 1, NameRegion);
    EXPECT_EQ(editor.parentWidget(), list.viewport());
    // The editor is placed in viewport coordinates: the region moved by the row's top left.
    EXPECT_EQ(editor.geometry(), NameRegion.translated(list.RowRect(1).topLeft()));
    EXPECT_TRUE(editor.isVisible());
    Paint();
    EXPECT_TRUE(drawnRows[0].Focused) << "every row draws as focused while the editor shows";

    QSignalSpy scrolled(&list, &TEmbedDrawList::Scrolled);
    list.verticalScrollBar()->setValue(1);
    EXPECT_EQ(scrolled.count(), 1);
    // After scrolling by one row, the editor still sits on row 1's new rectangle.
    EXPECT_EQ(editor.geometry(), NameRegion.translated(list.RowRect(1).topLeft()));
    list.HideEditor();
    EXPECT_FALSE(editor.isVisible());
    EXPECT_FALSE(list.EditorShown());
    editor.setParent(nullptr);
}

TEST_F(ListFixture, DroppedLocalFilesArriveAfterTheDrop)
{
    list.SetAcceptFiles(true);
    QSignalSpy dropped(&list, &TEmbedDrawList::FilesDropped);
    QMimeData data;
    // The web address is dropped and only the local files are passed on, with their spaces kept.
    data.setUrls({ QUrl::fromLocalFile("/tmp/a b.png"), QUrl("https://example.org/x.png"),
        QUrl::fromLocalFile("/tmp/c.jpg") });
    const QPoint at = list.viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // No FilesDropped has come yet when the drop returns; it arrives from the event loop, which
    // wait runs.
    EXPECT_EQ(dropped.count(), 0) << "not inside the drop";
    ASSERT_TRUE(dropped.wait(5000));
    EXPECT_EQ(dropped.at(0).at(0).toStringList(), (QStringList { "/tmp/a b.png", "/tmp/c.jpg" }));

    QMimeData web;
    web.setUrls({ QUrl("https://example.org/x.png") });
    // An enter that starts out not accepted and carries no local file stays refused.
    QDragEnterEvent refused(at, Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    refused.setAccepted(false);
    QCoreApplication::sendEvent(list.viewport(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_F(ListFixture, AssistiveTechnologyReadsAndPicksTheRowsOnScreen)
{
    list.SetTopRow(5);
    list.SetCurrentRow(6);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&list);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->role(), QAccessible::List);
    EXPECT_TRUE(iface->state().multiSelectable);
    // Top row 5 with four rows on screen gives children for rows 5 to 8; child 1 is row 6, the
    // current and selected one.
    ASSERT_EQ(iface->childCount(), 4) << "only the rows on screen";
    QAccessibleInterface* first = iface->child(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->role(), QAccessible::ListItem);
    EXPECT_EQ(first->text(QAccessible::Name), QStringLiteral("capture 5"));
    EXPECT_EQ(first->text(QAccessible::Description), QStringLiteral("Tags: t5"));
    EXPECT_EQ(iface->indexOfChild(first), 0);
    EXPECT_EQ(first->parent(), iface);
    EXPECT_TRUE(iface->child(1)->state().selected);
    EXPECT_FALSE(first->state().selected);
    EXPECT_TRUE(first->state().selectable);
    EXPECT_EQ(iface->childAt(first->rect().center().x(), first->rect().center().y()), first);

    // Picking a row through its action makes it the current, selected row.
    QAccessibleActionInterface* actions = iface->child(3)->actionInterface();
    ASSERT_TRUE(actions);
    // Child 3 is row 8. Pressing it makes row 8 current and the only selection, and toggling child
    // 0 then adds row 5 beside it.
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(list.CurrentRow(), 8);
    EXPECT_EQ(list.SelectedRows(), (std::vector<int> { 8 }));
    iface->child(0)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(list.SelectedRows(), (std::vector<int> { 5, 8 }));

    // Rows that scroll away are no longer children; fewer rows than the screen holds give fewer.
    list.SetTopRow(0);
    EXPECT_EQ(iface->child(0)->text(QAccessible::Name), QStringLiteral("capture 0"));
    list.SetRowCount(2);
    // Two rows give two children, and an out-of-range index gives null.
    EXPECT_EQ(iface->childCount(), 2);
    EXPECT_EQ(iface->child(2), nullptr);
}

} // namespace
