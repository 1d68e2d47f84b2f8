// Screenshots of the main window's pages and of the window with its dialogs, kept as artefacts
// to be looked at. Runs once at the scale factor 1 and once at 2.
#include "shell/MainForm.h"

#include "ModalAnswer.h"
#include "Screenshot.h"
#include "TempHome.h"
#include "shell/Banner.h"
#include "shell/ConfigurePage.h"
#include "shell/GettingStartedForm.h"
#include "widgets/CaptionBox.h"
#include "widgets/MessageForm.h"

#include <QDialog>

#include <QPushButton>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// Folder argument of every SaveShot call in this file, so the page shots and the dialog shots land
// side by side.
const QString ShotFolder = QStringLiteral("window_screenshots");

// The window with a dialog over it, as the screen shows them.
QImage WindowWithDialog(QWidget& window, QWidget& dialog)
{
    // Frame geometry includes the title bars, and the union also covers a dialog that sticks out
    // of the window: a window at (100,100) sized 400x300 and a dialog at (450,150) sized 200x100
    // give a 550x300 area from (100,100).
    const QRect area = window.frameGeometry().united(dialog.frameGeometry());
    // Window id 0 grabs what the screen shows, in screen coordinates, so the dialog appears over
    // the window as a user would see them.
    return window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// Opens a modal dialog with open and returns the window with it, then closes it.
QImage ShotWithModal(QWidget& window, const std::function<void()>& open)
{
    QImage shot;
    // Set up before open() runs, so the callback can grab and close the dialog while open() is
    // still waiting on it.
    WhenModal<QDialog>([&](QDialog& dialog) {
        // Gives the dialog time to be placed and painted before the grab.
        QTest::qWait(150);
        shot = WindowWithDialog(window, dialog);
        dialog.reject();
    });
    open();
    // Stays null if no QDialog became modal; callers assert on that.
    return shot;
}

class WindowShots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallErrorDisplay(); // as the start-up does: our message dialogs from here on
        form = std::make_unique<TMainForm>();
        form->ShowNearTray();
        // An ASSERT here ends the test before it takes any shot of a window that never showed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // Declared before form, so it is made before the window and destroyed after it.
    TempHome home;
    std::unique_ptr<TMainForm> form;
};

TEST_F(WindowShots, BothPages)
{
    form->ShowStatus(QStringLiteral("Link copied to the clipboard"));
    EXPECT_TRUE(SaveShot(*form, ShotFolder, QStringLiteral("organize-page")));
    form->Banner->ConfigureTab->click();
    // Lets the tab switch repaint before the shot.
    QTest::qWait(50);
    EXPECT_TRUE(SaveShot(*form, ShotFolder, QStringLiteral("configure-page")));
    form->SetProgress(TTransferProgress::Busy, QStringLiteral("Synchronizing pixshelf files"));
    EXPECT_TRUE(SaveShot(*form, ShotFolder, QStringLiteral("configure-page-busy")));
    form->SetProgress(TTransferProgress::Error, QStringLiteral("Pixshelf upload failed"));
    EXPECT_TRUE(SaveShot(*form, ShotFolder, QStringLiteral("configure-page-error")));
}

TEST_F(WindowShots, DeleteQuestion)
{
    QImage shot;
    WhenModal<TMessageForm>([&](TMessageForm& dialog) {
        QTest::qWait(100);
        shot = WindowWithDialog(*form, dialog);
        dialog.reject();
    });
    // The callback rejects the question, which lets this call return.
    form->Catalog->Host().AskDelete(QStringLiteral("Pixshelf"), QStringLiteral("Are you sure you want to delete this 1 file?"));
    // A null image means no TMessageForm came up modally.
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(SaveShot(shot, ShotFolder, QStringLiteral("delete-question")));
}

TEST_F(WindowShots, EveryDialogOverTheWindow)
{
    TConfigurePage& page = *form->ConfigurePage;
    form->Banner->ConfigureTab->click();
    const struct
    {
        const char* name;
        std::function<void()> open;
    } dialogs[] = {
        { "ftp-settings", [&] { page.WhereBox->setCurrentIndex(0); page.OptionsButton->click(); } },
        { "disk-folder", [&] { page.WhereBox->setCurrentIndex(2); page.OptionsButton->click(); } },
        { "tagging", [&] { page.TagButton->click(); } },
        { "watermark", [&] { page.WatermarkButton->click(); } },
        { "languages", [&] { page.ProfilesButton->click(); } },
    };
    // Each dialog is opened from the same configure page and closed again before the next one
    // opens; a failure names its entry.
    for (const auto& dialog : dialogs) {
        const QImage shot = ShotWithModal(*form, dialog.open);
        ASSERT_FALSE(shot.isNull()) << dialog.name;
        EXPECT_TRUE(SaveShot(shot, ShotFolder, QString::fromLatin1(dialog.name))) << dialog.name;
    }

    // Shown without a modal loop, so it is grabbed directly once exposed rather than through
    // WhenModal; its callbacks do nothing.
    auto* quickStart = new TGettingStartedForm([] {}, [](bool) {});
    quickStart->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(quickStart));
    QTest::qWait(150);
    EXPECT_TRUE(SaveShot(WindowWithDialog(*form, *quickStart), ShotFolder, QStringLiteral("quick-start")));
    quickStart->close();
}

} // namespace
