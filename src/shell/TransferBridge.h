#pragma once

#include "transfer/TransferWindow.h"

class TMainForm;

// What the upload, batch and synchronize handlers ask of the window, answered by the main
// window's status line, balloons, settings and FTP settings dialog.
class TTransferBridge : public TTransferWindow
{
public:
    explicit TTransferBridge(TMainForm& form)
        : m_form(form)
    {
    }

    bool WindowVisible() override;
    void SetProgress(TTransferProgress status, const QString& text) override;
    void SetProgressText(const QString& text) override;
    void ShowBalloon(const QString& title, const QString& text, int kind) override;
    void ShowStatus(const QString& text) override;
    bool CopyLink(const QString& link) override;
    TFtpStorage FtpStorage() override;
    bool EditFtpSettings(bool showSynchronize) override;
    QString DiskFolder() override;
    void SetTransferRunning(bool running) override;
    void SetCancelEnabled(bool enabled) override;

private:
    TMainForm& m_form;
};
