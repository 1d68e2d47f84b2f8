#pragma once

#include "capture/CaptureRun.h"

class TMainForm;

// What a capture run asks of the window, answered from the main window: its settings and
// catalog, its transfers, the message dialogs, the status line and the pictures.
class TCaptureBridge : public TCaptureHost
{
public:
    explicit TCaptureBridge(TMainForm& form)
        : m_form(form)
    {
    }

    TSettingsState& Settings() override;
    TCatalog* Catalog() override;
    bool TransfersBusy() override;
    void AbandonInlineEdit() override;
    void SetHotkey(bool enable) override;
    void SetWhereIndex(int index) override;
    std::optional<QString> AskName(const QString& preset) override;
    bool ConfirmOverwrite() override;
    void UploadLastCapture() override;
    void ShowSaveError(const QString& text) override;
    TCaptureDestinations DestinationList() override;
    QImage CaptureTip() override;
    QImage CaptureLogo() override;

private:
    TMainForm& m_form;
};
