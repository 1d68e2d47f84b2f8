/*
 * Answers the catalog's and the Organize page's requests from the main window. Row count, current
 * row, top row and repaint go to the page's list once SetList has given one, and otherwise to
 * TOrganizerHost's own keeping. Settings are read live from the form, questions go through
 * MessageDialog, and clipboard and remote-file work go to the global functions of the same names.
 */
#include "shell/OrganizerBridge.h"

#include "output/Clipboard.h"
#include "shell/MainForm.h"
#include "transfer/FtpAction.h"
#include "widgets/EmbedDrawList.h"
#include "widgets/MessageForm.h"

void TListControlHost::SetList(TEmbedDrawList* list)
{
    // The state the defaults hold is read before m_list changes, because afterwards these calls
    // would reach the list instead.
    const int count = TOrganizerHost::RowCount();
    const int current = TOrganizerHost::CurrentRow();
    const int top = TOrganizerHost::TopRow();
    m_list = list;
    if (!list)
        return;
    list->SetRowCount(count);
    list->SetCurrentRow(current);
    list->SetTopRow(top);
}

int TListControlHost::RowCount()
{
    // m_list is a QPointer, so once the list widget is destroyed it reads as null and these calls
    // fall back to the defaults.
    return m_list ? m_list->RowCount() : TOrganizerHost::RowCount();
}

void TListControlHost::SetRowCount(int count)
{
    if (m_list)
        m_list->SetRowCount(count);
    else
        TOrganizerHost::SetRowCount(count);
}

int TListControlHost::CurrentRow()
{
    return m_list ? m_list->CurrentRow() : TOrganizerHost::CurrentRow();
}

void TListControlHost::SetCurrentRow(int row)
{
    if (m_list)
        m_list->SetCurrentRow(row);
    else
        TOrganizerHost::SetCurrentRow(row);
}

int TListControlHost::TopRow()
{
    return m_list ? m_list->TopRow() : TOrganizerHost::TopRow();
}

void TListControlHost::SetTopRow(int row)
{
    if (m_list)
        m_list->SetTopRow(row);
    else
        TOrganizerHost::SetTopRow(row);
}

void TListControlHost::Repaint()
{
    // Without a list, a repaint request does nothing.
    if (m_list)
        m_list->Invalidate();
}

bool TOrganizerBridge::WarnOnDelete()
{
    return m_form.Settings.Warn;
}

QString TOrganizerBridge::DiskFolder()
{
    return m_form.Settings.DiskFolder;
}

int TOrganizerBridge::AskDelete(const QString& caption, const QString& text)
{
    // Returns the button the dialog reports for the Yes/No question with the trash picture.
    return MessageDialog(caption, text, mkTrash, 0, mbYesNo, &m_form);
}

TFtpStorage TOrganizerBridge::FtpStorage()
{
    return m_form.Settings.FtpStorage;
}

bool TOrganizerBridge::CopyImageFileToClipboard(const QString& path)
{
    return ::CopyImageFileToClipboard(path);
}

bool TOrganizerBridge::CopyLink(const QString& url)
{
    return ::CopyLink(url);
}

void TOrganizerBridge::ShowStatus(const QString& text)
{
    m_form.ShowStatus(text);
}

void TOrganizerBridge::DeleteRemoteFile(const TFtpStorage& storage, const QString& name)
{
    ::DeleteRemoteFile(storage, name);
}

void TOrganizerBridge::RenameRemoteFile(const TFtpStorage& storage, const QString& oldName, const QString& newName)
{
    ::RenameRemoteFile(storage, oldName, newName);
}

const TSettingsState& TOrganizePageBridge::Settings()
{
    return m_form.Settings;
}

int TOrganizePageBridge::Ask(const QString& caption, const QString& text, int kind)
{
    // The caller's kind is passed on as the dialog's picture.
    return MessageDialog(caption, text, kind, 0, mbYesNo, &m_form);
}

void TOrganizePageBridge::BringToFront()
{
    // raise only restacks the window; activateWindow also gives it keyboard focus.
    m_form.raise();
    m_form.activateWindow();
}
