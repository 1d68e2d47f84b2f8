/*
 * Checks the list and combo boxes whose items are title|description strings with a picture.
 * Assistive technology must read each title as the item's name and the rest as its description,
 * and rows must be as tall as the picture plus a set extra.
 */
#include "widgets/CaptionBox.h"

#include "widgets/Pictures.h"

#include <QAccessible>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// Item i gets the picture of TStoragePicture value i, so the order of these entries follows that
// enumeration.
const QStringList WhereItems = { "FTP Site|To a FTP site with the url copied to the clipboard",
    "Clipboard|To an image placed on the clipboard", "Hard Drive|To a file in my pixshelf folder" };

template <typename Box> void Fill(Box& box)
{
    for (int i = 0; i < WhereItems.size(); ++i)
        box.AddCaptionItem(WhereItems[i], StoragePicture(static_cast<TStoragePicture>(i)));
}

// The names and descriptions a screen reader gets for the items of a list.
QStringList ReadItems(QAccessibleInterface* list)
{
    // Rebuilds name|description for each list item, so the result compares directly with
    // WhereItems; children of other roles are skipped.
    QStringList items;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* item = list->child(i);
        if (item->role() == QAccessible::ListItem)
            items << item->text(QAccessible::Name) + QLatin1Char('|') + item->text(QAccessible::Description);
    }
    return items;
}

TEST(TCaptionBox, ScreenReadersGetEachItemsTitleAndDescription)
{
    TCaptionListBox list;
    Fill(list);
    EXPECT_EQ(ReadItems(QAccessible::queryAccessibleInterface(&list)), WhereItems);

    TCaptionComboBox combo;
    Fill(combo);
    combo.setCurrentIndex(2);
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(&combo);
    // A combo box reads only the current item's title as its value.
    EXPECT_EQ(box->text(QAccessible::Value), QStringLiteral("Hard Drive"));
    EXPECT_EQ(box->text(QAccessible::Description), QStringLiteral("To a file in my pixshelf folder"));
    QAccessibleInterface* popup = nullptr;
    // The popup list is found among the combo's accessible children.
    for (int i = 0; i < box->childCount() && !popup; ++i)
        if (box->child(i)->role() == QAccessible::List)
            popup = box->child(i);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(ReadItems(popup), WhereItems);
}

TEST(TCaptionBox, RowsArePictureHeightPlusTheExtra)
{
    TCaptionComboBox combo;
    Fill(combo);
    combo.SetPictureSize(QSize(32, 32));
    combo.SetRowExtra(14);
    combo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    combo.showPopup();
    QAbstractItemView* view = combo.view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, 5000));
    // 32 pixel pictures plus an extra of 14 give rows 46 pixels tall.
    EXPECT_EQ(view->visualRect(view->model()->index(1, 0)).height(), 46);
    combo.hidePopup();

    // The keyboard walks the items.
    combo.setFocus();
    combo.setCurrentIndex(0);
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(combo.Description(combo.currentIndex()), QStringLiteral("To an image placed on the clipboard"));
}

} // namespace
