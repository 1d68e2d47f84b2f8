/*
 * Adapts the transfer handlers' window interface to the main window, forwarding each call to its
 * status line, balloons, settings and FTP dialog.
 */
#include "shell/TransferBridge.h"

#include "output/Clipboard.h"
#include "shell/MainForm.h"

#include <QPushButton>
#include <QStackedWidget>

bool TTransferBridge::WindowVisible()
{
    return m_form.isVisible();
}

void TTransferBridge::SetProgress(TTransferProgress status, const QString& text)
{
    m_form.SetProgress(status, text);
}

void TTransferBridge::SetProgressText(const QString& text)
{
    m_form.SetProgressText(text);
}

void TTransferBridge::ShowBalloon(const QString& title, const QString& text, int kind)
{
    m_form.ShowBalloon(kind, title, text);
}

void TTransferBridge::ShowStatus(const QString& text)
{
    m_form.ShowStatus(text);
}

bool TTransferBridge::CopyLink(const QString& link)
{
    // The leading :: reaches the free function rather than this method.
    return ::CopyLink(link);
}

TFtpStorage TTransferBridge::FtpStorage()
{
    return m_form.Settings.FtpStorage;
}

bool TTransferBridge::EditFtpSettings(bool showSynchronize)
{
    // The synchronize choice the dialog gives back is not passed on.
    bool synchronize = false;
    return m_form.EditFtpSettings(showSynchronize, synchronize);
}

QString TTransferBridge::DiskFolder()
{
    return m_form.Settings.DiskFolder;
}

void TTransferBridge::SetTransferRunning(bool running)
{
    m_form.BannerBook->setEnabled(!running);
    m_form.OKButton->setEnabled(!running);
    // Cancel is left alone on start. It is turned back on at the end, because a cancel turns it
    // off through SetCancelEnabled.
    if (!running)
        m_form.CancelButton->setEnabled(true);
}

void TTransferBridge::SetCancelEnabled(bool enabled)
{
    m_form.CancelButton->setEnabled(enabled);
}
