/*
 * Sends the catalog's current capture file through Upload and acts on the result. Success shows
 * the outcome, copies the web link and adds an "ftp" record. Failure opens the settings dialog,
 * and after OK a 100 ms single-shot timer sends the file again. When the dialog is refused or the
 * upload was canceled, the capture is moved into the disk folder. Every message goes to the status
 * indicator while the window is shown, and to a balloon otherwise.
 */
#include "transfer/UploadController.h"

#include "catalog/Catalog.h"
#include "platform/NewFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const QString Title = QStringLiteral("Pixshelf");
}

TUploadController::TUploadController(TTransferWindow& window, TCatalog& catalog)
    : m_window(window)
    , m_catalog(catalog)
{
    m_retryTimer.setObjectName(QStringLiteral("FtpUploadRetryTimer"));
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(100);
    QObject::connect(&m_retryTimer, &QTimer::timeout, &m_retryTimer, [this] { FtpUploadRetryTimerTimer(); });
    // Every completion of Upload, success or failure, is routed to UploadComplete.
    Upload.OnComplete = [this](TFtpAction&) { UploadComplete(); };
}

void TUploadController::UploadLastCapture()
{
    const QString path = m_catalog.FilePath;
    // Without a file path nothing is sent; the error appears only while the window is shown.
    if (path.isEmpty()) {
        if (m_window.WindowVisible())
            m_window.SetProgress(TTransferProgress::Error, QStringLiteral("Invalid pixshelf filename"));
        return;
    }
    const QString text = QStringLiteral("Transfering pixshelf");
    if (m_window.WindowVisible())
        m_window.SetProgress(TTransferProgress::Busy, text);
    else
        m_window.ShowBalloon(Title, text, bkInformation);
    Upload.Start(m_window.FtpStorage(), path);
}

void TUploadController::FtpUploadRetryTimerTimer()
{
    m_retryTimer.stop();
    UploadLastCapture();
}

void TUploadController::ShowOutcome(bool ok, const QString& text, int failureKind)
{
    if (m_window.WindowVisible()) {
        m_window.SetProgress(ok ? TTransferProgress::Ready : TTransferProgress::Error, text);
    } else {
        // With the window hidden the indicator is cleared and the outcome goes to a balloon;
        // failureKind picks its picture.
        m_window.SetProgress(TTransferProgress::None, QString());
        m_window.ShowBalloon(Title, text, ok ? bkInformation : failureKind);
    }
}

void TUploadController::UploadComplete()
{
    const bool ok = Upload.Succeeded();
    ShowOutcome(ok,
        ok ? QStringLiteral("Pixshelf uploaded successfully") : QStringLiteral("Pixshelf upload failed"),
        bkError);
    if (ok) {
        // The link is built from the web address and the file's name; an empty link is not copied,
        // but the record is still added.
        const QString link = WebLink(m_window.FtpStorage().Web, QFileInfo(m_catalog.FilePath).fileName());
        if (!link.isEmpty() && m_window.CopyLink(link))
            m_window.ShowStatus(QStringLiteral("Link copied to the clipboard"));
        m_catalog.AddRecord(QStringLiteral("ftp"));
        return;
    }
    // Exit or the end of the session stopped it: nobody is there to correct the settings.
    if (!Upload.Canceled() && m_window.EditFtpSettings(false))
        m_retryTimer.start();
    else
        KeepAbandonedCapture();
}

void TUploadController::KeepAbandonedCapture()
{
    const QString path = m_catalog.FilePath;
    // When there is no file left, there is nothing to keep and no message is shown.
    if (path.isEmpty() || !QFile::exists(path))
        return;
    QString kept = path;
    const QString folder = m_window.DiskFolder();
    // Without a usable disk folder the capture stays where it is, and the message names that path.
    if (!folder.isEmpty() && QDir().mkpath(folder)) {
        const QFileInfo info(path);
        const QString dir = folder.endsWith(u'/') ? folder : folder + u'/';
        // Existing names are skipped by numbering: if "shot.png" exists, "shot (2).png" is tried
        // next, then "shot (3).png".
        QString target = dir + info.fileName();
        // never over another file of that name
        for (int n = 2; QFileInfo::exists(target); ++n)
            target
                = dir + QStringLiteral("%1 (%2).%3").arg(info.completeBaseName()).arg(n).arg(info.suffix());
        // The original is removed and FilePath cleared only after the copy succeeded; a failed
        // copy leaves both alone.
        if (CopyFileAsNew(path, target)) {
            QFile::remove(path);
            m_catalog.FilePath.clear();
            kept = target;
        }
    }
    // Remembered for KeptCapture, even when the file could not be moved.
    m_kept = kept;
    const QString text = QStringLiteral("Pixshelf upload canceled; the pixshelf was kept in %1").arg(kept);
    if (m_window.WindowVisible())
        m_window.SetProgress(TTransferProgress::Error, text);
    else
        m_window.ShowBalloon(Title, text, bkWarning);
}
