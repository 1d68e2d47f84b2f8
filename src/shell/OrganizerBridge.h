#pragma once

#include "catalog/OrganizerHost.h"
#include "shell/OrganizePage.h"

#include <QPointer>

class TEmbedDrawList;
class TMainForm;

// The organizer's list control for the catalog: row count, current row, top row and repaint
// go to the Organize page's list once it is set; until then the defaults keep them, and the
// list takes that state over.
class TListControlHost : public TOrganizerHost
{
public:
    void SetList(TEmbedDrawList* list);

    int RowCount() override;
    void SetRowCount(int count) override;
    int CurrentRow() override;
    void SetCurrentRow(int row) override;
    int TopRow() override;
    void SetTopRow(int row) override;
    void Repaint() override;

private:
    QPointer<TEmbedDrawList> m_list;
};

// What the catalog asks of the window, answered from the main window's live settings and
// the platform's clipboard.
class TOrganizerBridge : public TListControlHost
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

// What the Organize page asks of the main window: its settings, the drop questions through the
// message dialog, and the window brought to the front.
class TOrganizePageBridge : public TOrganizePageHost
{
public:
    explicit TOrganizePageBridge(TMainForm& form)
        : m_form(form)
    {
    }

    const TSettingsState& Settings() override;
    int Ask(const QString& caption, const QString& text, int kind) override;
    void BringToFront() override;

private:
    TMainForm& m_form;
};
