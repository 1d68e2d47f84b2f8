// Screenshots of the widgets and pictures, kept as artefacts to be looked at. Runs once at the
// scale factor 1 and once at 2.
#include "widgets/CaptionBox.h"
#include "widgets/IndeterminateProgress.h"
#include "widgets/MessageForm.h"
#include "widgets/Pictures.h"

#include "Screenshot.h"

#include <QApplication>
#include <QFormLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// The folder name SaveShot files every screenshot under.
const QString ShotFolder = QStringLiteral("widgets_screenshots");

// Every picture on one sheet, at the screen's device-pixel ratio.
QImage PictureSheet(qreal ratio)
{
    // The sheet size is in device-independent pixels. The backing image is ratio times larger, and
    // setDevicePixelRatio lets the painter keep using 560 by 400 coordinates.
    const QSize size(560, 400);
    QImage sheet(size * ratio, QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(ratio);
    sheet.fill(QColor(0xf4, 0xf6, 0xf9));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    // Message pictures go nine to a row, 60 pixels apart, with rows 56 pixels apart. For example,
    // kind 10 lands at x = 8 + 1 * 60 = 68 and y = 8 + 1 * 56 = 64.
    for (int kind = 0; kind < MessageKindCount; ++kind) {
        p.drawPixmap(QPoint(8 + (kind % 9) * 60, 8 + (kind / 9) * 56),
            MessagePicture(kind).pixmap(QSize(48, 48), ratio));
    }
    for (int i = 0; i < 4; ++i)
        p.drawPixmap(QPoint(8 + i * 40, 124),
            CapturePicture(static_cast<TCapturePicture>(i)).pixmap(QSize(32, 32), ratio));
    for (int i = 0; i < 3; ++i) {
        const auto kind = static_cast<TStoragePicture>(i);
        p.drawPixmap(QPoint(178 + i * 40, 124), StoragePicture(kind).pixmap(QSize(32, 32), ratio));
        // DestinationIcon returns a QImage already made at the ratio, so it is drawn with
        // drawImage instead of taking a pixmap from an icon.
        p.drawImage(QPoint(310 + i * 40, 124), DestinationIcon(kind, ratio));
        // Delete and source pictures are 16-unit pixmaps placed 22 units apart on the row at y
        // 170.
        p.drawPixmap(QPoint(8 + i * 22, 170), DeleteButtonPicture(static_cast<TButtonState>(i), ratio));
    }
    for (int i = 0; i < 2; ++i) {
        p.drawPixmap(
            QPoint(440 + i * 40, 124), TabPicture(static_cast<TTabPicture>(i)).pixmap(QSize(32, 32), ratio));
        p.drawPixmap(QPoint(80 + i * 22, 170), SourcePicture(static_cast<TSourcePicture>(i), ratio));
    }
    p.drawPixmap(QPoint(130, 170), ReadyPicture(16, ratio));
    p.drawPixmap(QPoint(152, 170), ErrorPicture(16, ratio));
    p.drawPixmap(QPoint(180, 170), BusyStrip(16, ratio));
    p.drawPixmap(QPoint(390, 164), PixshelfIcon().pixmap(QSize(32, 32), ratio));
    p.drawPixmap(QPoint(430, 164), PixshelfIcon().pixmap(QSize(16, 16), ratio));
    p.drawImage(QPoint(8, 200), LogoPicture(ratio));
    p.drawPixmap(QPoint(150, 200), BannerBackground(QSize(400, 80), ratio));
    p.drawImage(QPoint(8, 300), CaptureTip(ratio));
    return sheet;
}

TEST(WidgetShots, Pictures)
{
    // The sheet is drawn at the application's device-pixel ratio, so the run at scale 2 saves an
    // image twice as fine.
    EXPECT_TRUE(SaveShot(PictureSheet(qApp->devicePixelRatio()), ShotFolder, QStringLiteral("pictures")));
}

TEST(WidgetShots, MessageDialogs)
{
    // There is no fixture in this file, so the test installs the error display itself.
    InstallErrorDisplay();
    struct Shot
    {
        QString name;
        QString caption;
        QString text;
        int kind;
        TMsgDlgButtons buttons;
    };
    // The shots cover one button, two buttons, three buttons with a long wrapping text, and four
    // buttons.
    const Shot shots[] = {
        { "message-error-ok", "Error", "The disk is full.", mkError, mbOK },
        { "message-trash-yesno", "Delete", "Delete the pixshelf \"holiday 2.jpg\" from the FTP site?",
            mkTrash, mbYesNo },
        { "message-warning-long", "Warning",
            "The file /home/user/Documents/Pixshelf/a very long name of a capture.jpg already exists. Saving "
            "the new "
            "pixshelf replaces it, and the old picture cannot be brought back afterwards. Replace it?",
            mkWarning, mbYes | mbNo | mbCancel },
        { "message-four-buttons", "Import", "Replace the existing file?", mkConfirmation,
            mbYes | mbNo | mbYesToAll | mbNoToAll },
    };
    for (const Shot& shot : shots) {
        TMessageForm form(shot.caption, shot.text, shot.kind, shot.buttons);
        // Waiting until the window is exposed means the grab catches a drawn window.
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_TRUE(SaveShot(form, ShotFolder, shot.name));
    }
    // The constructor taking three strings builds the prompt form, with its input line preset.
    TMessageForm prompt(
        QStringLiteral("Pixshelf"), QStringLiteral("Name of the pixshelf:"), QStringLiteral("screenshot 12"));
    prompt.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&prompt));
    EXPECT_TRUE(SaveShot(prompt, ShotFolder, QStringLiteral("message-prompt")));
}

TEST(WidgetShots, StatusAndCaptionBoxes)
{
    QWidget page;
    page.setObjectName(QStringLiteral("Page"));
    auto* layout = new QFormLayout(&page);
    // Each row sets status, caption, enabled state and beam on a new progress widget. Every status
    // appears once, plus one disabled row and one row with the beam on.
    const struct
    {
        const char* label;
        TProgressStatus status;
        const char* caption;
        bool enabled;
        bool beam;
    } states[] = {
        { "None", psNone, "Link copied to the clipboard", true, false },
        { "Ready", psReady, "Pixshelf uploaded successfully", true, false },
        { "Busy", psBusy, "Transfering pixshelf", true, false },
        { "Error", psError, "Pixshelf upload failed", true, false },
        { "Disabled", psReady, "Test successful", false, false },
        { "Beam", psBusy, "Synchronizing", true, true },
    };
    for (const auto& s : states) {
        // Each widget is created with page as its parent, so it is destroyed along with page at
        // the end of the test.
        auto* progress = new TIndeterminateProgress(&page);
        progress->SetStatus(s.status);
        progress->SetCaption(QString::fromLatin1(s.caption));
        progress->setEnabled(s.enabled);
        progress->SetBeam(s.beam);
        layout->addRow(QString::fromLatin1(s.label), progress);
    }
    // Captions in this box take the form title|description. The second box passes plain text.
    auto* where = new TCaptionComboBox(&page);
    where->AddCaptionItem(QStringLiteral("FTP Site|To a FTP site with the url copied to the clipboard"),
        StoragePicture(TStoragePicture::FtpSite));
    where->AddCaptionItem(QStringLiteral("Clipboard|To an image placed on the clipboard"),
        StoragePicture(TStoragePicture::Clipboard));
    where->AddCaptionItem(QStringLiteral("Hard Drive|To a file in my pixshelf folder"),
        StoragePicture(TStoragePicture::HardDrive));
    where->SetRowExtra(14);
    layout->addRow(QStringLiteral("Where"), where);
    auto* what = new TCaptionComboBox(&page);
    what->AddCaptionItem(QStringLiteral("My entire desktop"), CapturePicture(TCapturePicture::Desktop));
    what->AddCaptionItem(
        QStringLiteral("A rectangle on my screen"), CapturePicture(TCapturePicture::Rectangle));
    what->setEnabled(false);
    layout->addRow(QStringLiteral("Disabled"), what);
    // The width is fixed at 420 so the shot keeps the same width between runs, and the height
    // comes from the layout's hint.
    page.resize(420, page.sizeHint().height());
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    EXPECT_TRUE(SaveShot(page, ShotFolder, QStringLiteral("status-and-boxes")));

    where->showPopup();
    // The popup opens asynchronously. The test waits up to five seconds for its view, then 100 ms
    // more for it to be drawn, and grabs the view's own window, because the list shows outside the
    // page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return where->view()->isVisible(); }, 5000));
    QTest::qWait(100);
    EXPECT_TRUE(SaveShot(*where->view()->window(), ShotFolder, QStringLiteral("where-box-open")));
    where->hidePopup();
}

} // namespace
