#include "shell/OrganizerBridge.h"

#include "output/Clipboard.h"
#include "shell/MainForm.h"
#include "transfer/FtpAction.h"
#include "widgets/MessageForm.h"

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
