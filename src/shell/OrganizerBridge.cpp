#include "shell/OrganizerBridge.h"

#include "output/Clipboard.h"
#include "shell/MainForm.h"

bool TOrganizerBridge::WarnOnDelete()
{
    return m_form.Settings.Warn;
}

QString TOrganizerBridge::DiskFolder()
{
    return m_form.Settings.DiskFolder;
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
