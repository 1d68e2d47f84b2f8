// Screenshots of the main window's pages and of the window with its dialogs, kept as artefacts
// to be looked at. Runs once at the scale factor 1 and once at 2.
#include "shell/MainForm.h"

#include "ModalAnswer.h"
#include "Screenshot.h"
#include "TempHome.h"
#include "shell/Banner.h"
#include "shell/ConfigurePage.h"
#include "widgets/MessageForm.h"

#include <QPushButton>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

const QString ShotFolder = QStringLiteral("window_screenshots");

// The window with a dialog over it, as the screen shows them.
QImage WindowWithDialog(QWidget& window, QWidget& dialog)
{
    const QRect area = window.frameGeometry().united(dialog.frameGeometry());
    return window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

class WindowShots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallErrorDisplay(); // as the start-up does: our message dialogs from here on
        form = std::make_unique<TMainForm>();
        form->ShowNearTray();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    TempHome home;
    std::unique_ptr<TMainForm> form;
};

TEST_F(WindowShots, BothPages)
{
    form->ShowStatus(QStringLiteral("Link copied to the clipboard"));
    EXPECT_TRUE(SaveShot(*form, ShotFolder, QStringLiteral("organize-page")));
    form->Banner->ConfigureTab->click();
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
    form->Catalog->Host().AskDelete(QStringLiteral("Pixshelf"), QStringLiteral("Are you sure you want to delete this 1 file?"));
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(SaveShot(shot, ShotFolder, QStringLiteral("delete-question")));
}

} // namespace
