/*
 * Answers a capture run's requests to its host by passing them on to the main window. It reads the
 * window's settings, catalog and destinations, asks the upload, batch and terminal services
 * whether they are busy, and shows name and overwrite prompts. Errors go to the window's status
 * line. The tip and logo pictures are made at the primary screen's pixel ratio. It holds only a
 * reference to the form, so the form must outlive it.
 */
#include "shell/CaptureBridge.h"

#include "output/PrepareFile.h"
#include "shell/ConfigurePage.h"
#include "shell/MainForm.h"
#include "shell/OrganizePage.h"
#include "transfer/BatchController.h"
#include "transfer/TerminalService.h"
#include "transfer/UploadController.h"
#include "widgets/CaptionBox.h"
#include "widgets/MessageForm.h"
#include "widgets/Pictures.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// The frozen screens are drawn in device pixels.
qreal ScreenRatio()
{
    // With no primary screen, as on a headless run, the ratio falls back to 1.0.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

} // namespace

TSettingsState& TCaptureBridge::Settings()
{
    return m_form.Settings;
}

TCatalog* TCaptureBridge::Catalog()
{
    return m_form.Catalog.get();
}

bool TCaptureBridge::TransfersBusy()
{
    // Each service may be absent, and an absent one counts as idle; any one that is busy makes the
    // whole answer true.
    return (m_form.Upload && m_form.Upload->Upload.Busy())
        || (m_form.Batches && m_form.Batches->Synchronize.Busy())
        || (m_form.Terminal && m_form.Terminal->Busy());
}

void TCaptureBridge::AbandonInlineEdit()
{
    if (m_form.OrganizePage)
        m_form.OrganizePage->CancelEdit();
}

// Setting the box's index runs its change handler, which stores WhereIndex and updates the Options
// button. Without the page, the base host's handling is used.
void TCaptureBridge::SetWhereIndex(int index)
{
    // The box's change handler keeps the settings and the Options button in step.
    if (m_form.ConfigurePage)
        m_form.ConfigurePage->WhereBox->setCurrentIndex(index);
    else
        TCaptureHost::SetWhereIndex(index);
}

void TCaptureBridge::SetHotkey(bool enable)
{
    m_form.SetHotkey(enable);
}

std::optional<QString> TCaptureBridge::AskName(const QString& preset)
{
    QString name = preset;
    // Returns nullopt when the prompt is cancelled, and otherwise the name as left in the prompt,
    // which starts from preset.
    if (!InputPrompt(QString::fromLatin1(NamePromptCaption), QString::fromLatin1(NamePromptText), name))
        return std::nullopt;
    return name;
}

bool TCaptureBridge::ConfirmOverwrite()
{
    // Only a Yes answer counts as consent; No or closing the dialog returns false.
    return MessageDlg(QString::fromLatin1(OverwriteQuestion), mtConfirmation, mbYes | mbNo) == mrYes;
}

void TCaptureBridge::UploadLastCapture()
{
    m_form.Upload->UploadLastCapture();
}

void TCaptureBridge::ShowSaveError(const QString& text)
{
    m_form.SetProgress(TTransferProgress::Error, text);
}

TCaptureDestinations TCaptureBridge::DestinationList()
{
    // Returned by value, so the run works on its own copy of the form's destinations.
    return m_form.Destinations;
}

QImage TCaptureBridge::CaptureTip()
{
    // The :: prefix calls the free CaptureTip function instead of this same-named member, which
    // would otherwise recurse.
    return ::CaptureTip(ScreenRatio());
}

QImage TCaptureBridge::CaptureLogo()
{
    return LogoPicture(ScreenRatio());
}
