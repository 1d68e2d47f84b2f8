// Screenshots of every settings dialog, kept as artefacts to be looked at. Runs once at the scale
// factor 1 and once at 2.
#include "shell/AlignmentGrid.h"
#include "shell/ConfigDiskForm.h"
#include "shell/ConfigFtpForm.h"
#include "shell/GettingStartedForm.h"
#include "shell/LanguageForm.h"
#include "shell/TaggingForm.h"
#include "shell/WatermarkForm.h"
#include "widgets/IndeterminateProgress.h"
#include "widgets/Pictures.h"

#include "Screenshot.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

const QString ShotFolder = QStringLiteral("shell_dialog_screenshots");

// Shows the dialog, waits until it is exposed and lets it settle, then saves the picture. An
// ASSERT failing inside this helper returns only from Shoot, and EXPECT lets the remaining shots
// still be taken.
void Shoot(QWidget& dialog, const QString& name)
{
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(50); // let pending layouts and paints run
    EXPECT_TRUE(SaveShot(dialog, ShotFolder, name));
}

TEST(DialogShots, Ftp)
{
    // Filled-in values, so that no field of the form is empty in the shot.
    TFtpStorage storage { QStringLiteral("ftp.example.org"), 21, QStringLiteral("me"),
        QStringLiteral("secret"), QStringLiteral("public_html/shots"),
        QStringLiteral("http://example.org/shots") };
    TConfigFtpForm options(storage, true);
    Shoot(options, QStringLiteral("ftp-options"));
    // The same form is shot a second time after its progress display is set to ready with a
    // caption.
    options.Progress->SetStatus(psReady);
    options.Progress->SetCaption(QStringLiteral("Test successful"));
    Shoot(options, QStringLiteral("ftp-test-successful"));
    TConfigFtpForm retry(storage, false);
    retry.Progress->SetStatus(psError);
    retry.Progress->SetCaption(QStringLiteral("Test failed"));
    Shoot(retry, QStringLiteral("ftp-after-failed-upload"));
}

TEST(DialogShots, Folder)
{
    // The folder exists before the form opens, and QTemporaryDir removes it when the test ends.
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("Pixshelf"));
    QDir().mkpath(folder);
    TConfigDiskForm form(folder);
    form.show();
    QTreeView& tree = *form.ShellTree;
    // Waits until the current item's rectangle lies inside the tree's viewport, so the chosen
    // folder is scrolled into view, for up to 20 s; 500 ms more pass before the shot.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return tree.viewport()->rect().contains(tree.visualRect(tree.currentIndex())); }, 20000));
    QTest::qWait(500);
    Shoot(form, QStringLiteral("disk-folder"));
}

TEST(DialogShots, TaggingAndLanguages)
{
    // A caption of two lines, split by CR LF, against an empty, disabled one below.
    TTaggingForm tagging(true, QStringLiteral("(c) 2024 Example Photography\r\nAll rights reserved"));
    Shoot(tagging, QStringLiteral("tagging"));
    TTaggingForm off(false, QString());
    Shoot(off, QStringLiteral("tagging-off"));
    TLanguageForm languages;
    Shoot(languages, QStringLiteral("languages"));
}

TEST(DialogShots, Watermark)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("logo.png"));
    // The logo picture is saved as a PNG file, so the form gets a real image file to show.
    ASSERT_TRUE(LogoPicture(1).save(file));
    TWatermarkInfo info;
    info.Enabled = true;
    info.FileName = file;
    info.Opacity = 70;
    info.Position = 8;
    info.XOffset = 10;
    info.YOffset = 10;
    TWatermarkForm form(info);
    Shoot(form, QStringLiteral("watermark"));
    // One form with an empty TWatermarkInfo is shot twice, first with the box on and then with it
    // off.
    TWatermarkForm none(TWatermarkInfo {});
    none.TagBox->setChecked(true);
    Shoot(none, QStringLiteral("watermark-no-image"));
    none.TagBox->setChecked(false);
    Shoot(none, QStringLiteral("watermark-off"));
}

TEST(DialogShots, GettingStarted)
{
    // Both callbacks do nothing; close() at the end because Shoot leaves the form shown.
    auto* form = new TGettingStartedForm([] {}, [](bool) {});
    Shoot(*form, QStringLiteral("getting-started"));
    form->close();
}

} // namespace
