// The language, quick-start, tagging and disk folder dialogs.
#include "shell/Banner.h"
#include "shell/ConfigDiskForm.h"
#include "shell/GettingStartedForm.h"
#include "shell/LanguageForm.h"
#include "shell/TaggingForm.h"
#include "widgets/CaptionBox.h"

#include "ModalAnswer.h"
#include "XSession.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

extern XSession* TestXSession;

namespace {

// A real double click by the X server at a point of the widget (the synthetic ones of the test
// library do not make item views see a double click).
void DoubleClick(QWidget* widget, QPoint at)
{
    const QPoint global = widget->mapToGlobal(at);
    TestXSession->run(QStringLiteral("xdotool"),
        { QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
            QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
            QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("1") });
}

void ShowActive(QWidget& form)
{
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
}

QPoint RowCentre(QAbstractItemView& view, int row)
{
    return view.visualRect(view.model()->index(row, 0)).center();
}

TEST(TLanguageForm, OkOnlyForEnglishUs)
{
    TLanguageForm form;
    ShowActive(form);
    TCaptionListBox& list = *form.ListBox;
    EXPECT_EQ(list.count(), 13);
    EXPECT_EQ(list.currentRow(), 2);
    EXPECT_EQ(list.item(2)->text(), QStringLiteral("English (US)"));
    EXPECT_EQ(list.Description(2), QStringLiteral("supported (selected)"));
    EXPECT_TRUE(form.OKButton->isEnabled());

    // Another language: OK disabled, and a double click on it does nothing.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, RowCentre(list, 3));
    EXPECT_FALSE(form.OKButton->isEnabled());
    DoubleClick(list.viewport(), RowCentre(list, 3));
    QTest::qWait(200);
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_TRUE(form.isVisible());
    // Arrow keys count as a choice too.
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Up);
    EXPECT_EQ(list.currentRow(), 2);
    EXPECT_TRUE(form.OKButton->isEnabled());
    form.close();

    // Enter on English (US) closes with OK; Escape with Cancel.
    WhenModal<TLanguageForm>([](TLanguageForm& f) { QTest::keyClick(f.ListBox, Qt::Key_Return); });
    EXPECT_TRUE(ShowLanguageDialog(nullptr));
    WhenModal<TLanguageForm>(
        [](TLanguageForm& f) { DoubleClick(f.ListBox->viewport(), RowCentre(*f.ListBox, 2)); });
    EXPECT_TRUE(ShowLanguageDialog(nullptr));
    WhenModal<TLanguageForm>([](TLanguageForm& f) { QTest::keyClick(f.ListBox, Qt::Key_Escape); });
    EXPECT_FALSE(ShowLanguageDialog(nullptr));
}

TEST(TGettingStartedForm, TheBoxSetsTheFlagAndTheLinkShowsTheWindow)
{
    bool showQuickStart = true;
    int shown = 0;
    QPointer<TGettingStartedForm> form
        = new TGettingStartedForm([&] { ++shown; }, [&](bool value) { showQuickStart = value; });
    ShowActive(*form);
    EXPECT_FALSE(form->isModal());
    EXPECT_FALSE(form->CheckBox->isChecked());

    QTest::mouseClick(form->CheckBox, Qt::LeftButton);
    EXPECT_FALSE(showQuickStart);
    QTest::keyClick(form->CheckBox, Qt::Key_Space);
    EXPECT_TRUE(showQuickStart);
    QTest::mouseClick(form->CheckBox, Qt::LeftButton);

    QTest::mouseClick(form->Label4, Qt::LeftButton);
    form->Label4->setFocus();
    QTest::keyClick(form->Label4, Qt::Key_Return);
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(form->isVisible()); // it stays open

    form->CloseButton->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }, 5000)); // freed when closed
    EXPECT_FALSE(showQuickStart);
}

TEST(TTaggingForm, CommentKeepsItsLineBreaksAndLength)
{
    // Shown with plain line breaks, returned with carriage return and line feed.
    bool enabled = false;
    QString text = QStringLiteral("first line\r\nsecond line");
    WhenModal<TTaggingForm>([](TTaggingForm& f) {
        EXPECT_EQ(f.TagMemo->toPlainText(), QStringLiteral("first line\nsecond line"));
        EXPECT_FALSE(f.TagMemo->isEnabled()); // off: the memo is disabled
        f.TagBox->click();
        EXPECT_TRUE(f.TagMemo->isEnabled());
        f.TagMemo->moveCursor(QTextCursor::End);
        QTest::keyClick(f.TagMemo, Qt::Key_Return);
        QTest::keyClicks(f.TagMemo, QStringLiteral("third"));
        f.OKButton->click();
    });
    EXPECT_TRUE(EditTag(nullptr, enabled, text));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(text, QStringLiteral("first line\r\nsecond line\r\nthird"));

    // At most 1024 characters as stored, a line break counting two.
    WhenModal<TTaggingForm>([](TTaggingForm& f) {
        f.TagMemo->setPlainText(QStringLiteral("a\n").repeated(600));
        EXPECT_EQ(f.TagText(), QStringLiteral("a\r\n").repeated(341) + QStringLiteral("a"));
        f.TagMemo->setPlainText(QStringLiteral("b").repeated(2000));
        EXPECT_EQ(f.TagText(), QStringLiteral("b").repeated(1024));
        f.OKButton->click();
    });
    EXPECT_TRUE(EditTag(nullptr, enabled, text));
    EXPECT_EQ(text.size(), 1024);

    // Cancel changes nothing.
    const QString before = text;
    WhenModal<TTaggingForm>([](TTaggingForm& f) {
        f.TagBox->click();
        f.TagMemo->setPlainText(QStringLiteral("changed"));
        QTest::keyClick(&f, Qt::Key_Escape);
    });
    EXPECT_FALSE(EditTag(nullptr, enabled, text));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(text, before);
}

TEST(TConfigDiskForm, PreselectsOpensAndTakesTheTypedFolder)
{
    QTemporaryDir root;
    const QString folder = QDir::cleanPath(root.filePath(QStringLiteral("captures/2024")));
    ASSERT_TRUE(QDir().mkpath(folder));

    TConfigDiskForm form(folder);
    QStringList opened;
    form.OpenFolder = [&](const QString& path) { opened << path; };
    ShowActive(form);
    EXPECT_EQ(form.FolderEdit->text(), folder);
    EXPECT_TRUE(form.OKButton->isEnabled());
    QTreeView& tree = *form.ShellTree;
    // The tree fills in the background; once the folder's row has stayed put in view for half a
    // second, it is where the user sees it.
    QRect row;
    int still = 0;
    const auto settled = [&] {
        const QRect now = tree.visualRect(tree.currentIndex());
        still = now == row && tree.viewport()->rect().contains(now) ? still + 1 : 0;
        row = now;
        QTest::qWait(100);
        return still >= 5;
    };
    ASSERT_TRUE(QTest::qWaitFor(settled, 20000));

    // A double click or Ctrl+Enter opens the node's folder. (Other programs keep adding folders
    // to the temporary folder, so the row under the pointer may have moved: whichever node was
    // double-clicked is the one selected and opened.)
    DoubleClick(tree.viewport(), tree.visualRect(tree.currentIndex()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.size() == 1; }, 5000));
    EXPECT_EQ(form.FolderEdit->text(), opened.first());
    tree.setFocus();
    QTest::keyClick(&tree, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(opened, (QStringList { opened.first(), opened.first() }));
    // The selection follows the keyboard.
    form.SelectFolder(folder);
    QTest::keyClick(&tree, Qt::Key_Left); // to the parent
    EXPECT_EQ(form.FolderEdit->text(), QDir::cleanPath(root.filePath(QStringLiteral("captures"))));

    // A node without a path disables OK; typing a folder enables it again.
    tree.setCurrentIndex(QModelIndex());
    EXPECT_FALSE(form.OKButton->isEnabled());
    form.FolderEdit->setFocus();
    form.FolderEdit->selectAll();
    QTest::keyClicks(form.FolderEdit, QStringLiteral(" /no/such/folder "));
    EXPECT_TRUE(form.OKButton->isEnabled());
    EXPECT_EQ(form.Folder(), QStringLiteral("/no/such/folder"));
    form.close();

    // Through EditFolder: a missing folder comes back as typed; Cancel keeps the old one.
    QString chosen = root.filePath(QStringLiteral("not yet"));
    WhenModal<TConfigDiskForm>([](TConfigDiskForm& f) {
        EXPECT_TRUE(f.OKButton->isEnabled());
        f.OKButton->click();
    });
    EXPECT_TRUE(EditFolder(nullptr, chosen));
    EXPECT_EQ(chosen, root.filePath(QStringLiteral("not yet")));
    WhenModal<TConfigDiskForm>([](TConfigDiskForm& f) {
        f.FolderEdit->setText(QStringLiteral("/tmp"));
        f.CancelButton->click();
    });
    EXPECT_FALSE(EditFolder(nullptr, chosen));
    EXPECT_EQ(chosen, root.filePath(QStringLiteral("not yet")));
}

} // namespace
