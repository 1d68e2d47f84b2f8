#pragma once

#include "catalog/OrganizerHost.h"

class TMainForm;

// What the catalog asks of the window, answered from the main window's live settings and
// the platform's clipboard.
class TOrganizerBridge : public TOrganizerHost
{
public:
    explicit TOrganizerBridge(TMainForm& form)
        : m_form(form)
    {
    }

    bool WarnOnDelete() override;
    QString DiskFolder() override;
    // Yes and No with the "Trash" picture.
    int AskDelete(const QString& caption, const QString& text) override;
    TFtpStorage FtpStorage() override;
    bool CopyImageFileToClipboard(const QString& path) override;
    bool CopyLink(const QString& url) override;
    void ShowStatus(const QString& text) override;
    void DeleteRemoteFile(const TFtpStorage& storage, const QString& name) override;
    void RenameRemoteFile(const TFtpStorage& storage, const QString& oldName, const QString& newName) override;

private:
    TMainForm& m_form;
};
