/*
 * Tests the main window's behaviour. On the Configure page, Cancel and Escape hide the window and
 * put back the stored values, while OK hides, stores them, writes the settings file and adds or
 * removes the autostart entry. A save that fails leaves the window open with an error progress
 * state. A status text set by ShowStatus clears after the tip timer unless another text replaced
 * it. The last test checks the banner texts, the version and feedback addresses, the fixed size,
 * and that every control has an object name.
 */
#include "shell/MainForm.h"

#include "TempHome.h"
#include "platform/Autostart.h"
#include "settings/AppPaths.h"
#include "shell/Banner.h"
#include "shell/ConfigurePage.h"
#include "widgets/CaptionBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

TEST(MainWindow, CancelRestoresAndOkStoresAndSaves)
{
    TempHome home;
    TMainForm form;
    form.ShowNearTray();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // A reference to the page, so its controls are reached directly; clicking the tab must make it
    // the book's current page.
    TConfigurePage& page = *form.ConfigurePage;
    form.Banner->ConfigureTab->click();
    EXPECT_EQ(form.BannerBook->currentWidget(), &page);

    // Three settings changed away from those a fresh home starts with: index 1, slider 80, check
    // box on.
    page.WhatBox->setCurrentIndex(3);
    page.SlideBar->setValue(33);
    page.RunCheckBox->setChecked(false);
    form.CancelButton->click();
    EXPECT_FALSE(form.isVisible()) << "Cancel hides";
    EXPECT_EQ(page.WhatBox->currentIndex(), 1) << "the stored choice comes back";
    EXPECT_EQ(page.SlideBar->value(), 80);
    EXPECT_TRUE(page.RunCheckBox->isChecked());
    // Cancel also leaves the stored WhatIndex untouched, not only the controls.
    EXPECT_EQ(form.Settings.WhatIndex, 1);

    form.ShowNearTray();
    page.WhatBox->setCurrentIndex(0);
    page.ScaleBox->setCurrentIndex(3);
    page.RunCheckBox->setChecked(false);
    form.OKButton->click();
    EXPECT_FALSE(form.isVisible()) << "OK hides";
    // Read back from disk into a fresh state, so these checks cover what OK wrote, not the form's
    // in-memory copy.
    TSettingsState saved;
    LoadSettings(saved);
    EXPECT_EQ(saved.WhatIndex, 0);
    EXPECT_EQ(saved.ScaleIndex, 3);
    EXPECT_FALSE(saved.Autorun);
    // With Autorun off, no autostart file may exist; the next OK with the box on must create it.
    EXPECT_FALSE(QFileInfo::exists(AutostartFileName(QString::fromLatin1(AutorunName))))
        << "the check box switches the autostart entry";

    form.ShowNearTray();
    page.RunCheckBox->setChecked(true);
    form.OKButton->click();
    EXPECT_TRUE(QFileInfo::exists(AutostartFileName(QString::fromLatin1(AutorunName))));

    form.ShowNearTray();
    page.WhatBox->setCurrentIndex(2);
    // Escape goes to the form itself. WhatBox returns to 0, the value the previous OK stored, not
    // to the first default.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible()) << "Escape is Cancel";
    EXPECT_EQ(page.WhatBox->currentIndex(), 0);
}

TEST(MainWindow, AFailedOkKeepsTheWindowAndSaysSo)
{
    TempHome home;
    TMainForm form;
    form.ShowNearTray();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // A directory in place of the settings file, with a child inside, so the save cannot write
    // there.
    ASSERT_TRUE(QDir().mkpath(SettingsFileName() + QStringLiteral("/inside")));
    form.OKButton->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.ProgressStatus(), TTransferProgress::Error);
    EXPECT_TRUE(form.ProgressText().startsWith(QStringLiteral("The settings could not be saved")))
        << form.ProgressText().toStdString();
    // removeRecursively because the directory is not empty.
    QDir(SettingsFileName()).removeRecursively();
}

TEST(MainWindow, StatusTextsClearThemselvesUnlessReplaced)
{
    TempHome home;
    TMainForm form;
    // ShowStatus sets the text and starts TipTimer at 3500 ms.
    form.ShowStatus(QStringLiteral("Link copied to the clipboard"));
    EXPECT_EQ(form.ProgressText(), QStringLiteral("Link copied to the clipboard"));
    EXPECT_EQ(form.TipTimer->interval(), 3500);
    // Another text in the meantime stays.
    form.SetProgress(TTransferProgress::Busy, QStringLiteral("Transfering pixshelf"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.TipTimer->isActive(); }, 10000));
    EXPECT_EQ(form.ProgressText(), QStringLiteral("Transfering pixshelf"));
    // With nothing replacing it, this text is cleared to an empty string once the timer fires.
    form.ShowStatus(QStringLiteral("Found 3 pixshelfs"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.ProgressText() == QString(); }, 10000));
}

TEST(MainWindow, BannerAndLayout)
{
    TempHome home;
    TMainForm form;
    EXPECT_EQ(form.Banner->OrganizeTab->text(), QStringLiteral("Organize"));
    EXPECT_EQ(form.Banner->ConfigureTab->text(), QStringLiteral("Configure"));
    EXPECT_EQ(form.Banner->VersionLabel->text(), QStringLiteral("Check Version"));
    EXPECT_EQ(form.Banner->FeedbackLabel->text(), QStringLiteral("Submit Feeback "));
    // VersionText has three dots, so four dot-separated parts, and the version address ends with
    // it.
    EXPECT_TRUE(VersionAddress().endsWith(QStringLiteral("/pixshelf/?version=") + VersionText()));
    EXPECT_EQ(VersionText().count(u'.'), 3);
    EXPECT_TRUE(FeedbackAddress().endsWith(QStringLiteral("/pixshelf/#feedback")));
    EXPECT_EQ(form.BannerBook->widget(0)->objectName(), QStringLiteral("OrganizePage"));
    // Equal minimum and maximum sizes mean the window cannot be resized, and it has no minimize or
    // maximize button.
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "fixed size";
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);

    form.Banner->ConfigureTab->click();
    // Triggered while Configure is showing, Manage Snapshots switches back to page 0 and shows the
    // window.
    form.ManageMenuItem->trigger();
    EXPECT_EQ(form.BannerBook->currentIndex(), 0) << "Manage Snapshots shows the Organize page";
    EXPECT_TRUE(form.isVisible());

    // Every control of the window has a name tests and the screen reader harness find it by (the
    // drop-down lists' own popups are the toolkit's).
    for (QWidget* widget : form.findChildren<QWidget*>()) {
        // Only widgets whose top-level window is the form are checked; a widget in its own
        // top-level window is skipped.
        if (widget->window() == &form) {
            EXPECT_FALSE(widget->objectName().isEmpty()) << widget->metaObject()->className();
        }
    }
}

} // namespace
