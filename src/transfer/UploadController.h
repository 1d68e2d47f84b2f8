#pragma once

#include "transfer/FtpUpload.h"
#include "transfer/TransferWindow.h"

#include <QTimer>

class TCatalog;

// The window side of sending the last saved capture (the catalog's FilePath) to the FTP site:
// the outcome shown, the web link put on the clipboard, the record added, and on failure the
// settings dialog followed by a resend 100 ms after OK. A capture whose upload the user gives up
// is moved into the disk folder, never left to vanish with the temporary folder.
class TUploadController
{
public:
    TUploadController(TTransferWindow& window, TCatalog& catalog);
    TUploadController(const TUploadController&) = delete;
    TUploadController& operator=(const TUploadController&) = delete;

    TFtpUpload Upload;

    void UploadLastCapture();
    // The one-shot resend timer (100 ms), started after OK in the settings dialog.
    QTimer& FtpUploadRetryTimer() { return m_retryTimer; }
    void FtpUploadRetryTimerTimer();
    // Where the last abandoned capture was kept; empty when none was.
    QString KeptCapture() const { return m_kept; }

private:
    void UploadComplete();
    void KeepAbandonedCapture();
    void ShowOutcome(bool ok, const QString& text, int failureKind);

    TTransferWindow& m_window;
    TCatalog& m_catalog;
    QTimer m_retryTimer;
    QString m_kept;
};
