/*
 * Drives the two file batches, FtpImport and DiskImport, and Synchronize, reporting to the
 * transfer window and recording files in the catalog. The start calls set an action's settings and
 * start it. Each file stored or fetched comes back through a status handler, which updates
 * progress and records the file. The complete handlers re-enable the window, report through
 * progress text or a balloon, refresh the catalog and call OnFinished. Both batches share their
 * handlers and are told apart by the sender's address.
 */
#include "transfer/BatchController.h"

#include "catalog/Catalog.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString Title = QStringLiteral("Pixshelf");
}

QStringList FilterImageFiles(const QStringList& paths)
{
    QStringList kept;
    for (const QString& path : paths) {
        // Dots on both sides make only a whole extension match. "a.png" gives ".PNG.", which is
        // found; "a.pn" gives ".PN.", which is not; a name with no suffix gives ".." and is
        // refused. toUpper makes the check ignore case.
        const QString extension = u'.' + QFileInfo(path).suffix().toUpper() + u'.';
        if (extension != u".." && QStringLiteral(".BMP.JPEG.JPG.GIF.PNG.").contains(extension))
            kept << path;
    }
    return kept;
}

QString DropQuestionEnding(int count)
{
    // Example: 1 gives " this 1 file?" and 3 gives " these 3 files?".
    return count == 1 ? QStringLiteral(" this 1 file?") : QStringLiteral(" these %1 files?").arg(count);
}

TBatchController::TBatchController(TTransferWindow& window, TCatalog& catalog)
    : m_window(window)
    , m_catalog(catalog)
{
    // Each entry is cast to the base so the list has one element type.
    for (TFtpBatch* batch : { static_cast<TFtpBatch*>(&FtpImport), static_cast<TFtpBatch*>(&DiskImport) }) {
        batch->OnStatus
            = [this](TFtpAction& sender, TFtpStatus status, bool ok) { BatchStatus(sender, status, ok); };
        batch->OnComplete = [this](TFtpAction& sender) { BatchComplete(sender); };
    }
    Synchronize.OnStatus = [this](TFtpAction&, TFtpStatus status, bool ok) { SynchronizeStatus(status, ok); };
    Synchronize.OnComplete = [this](TFtpAction&) { SynchronizeComplete(); };
}

bool TBatchController::StartBatch(TFtpBatch& batch, const QStringList& files, const TBatchSettings& settings)
{
    // An empty folder, or one that cannot be created, starts nothing and returns false.
    if (settings.Folder.isEmpty() || !QDir().mkpath(settings.Folder))
        return false;
    const bool disk = &batch == &DiskImport;
    // Waits for a run of this action still going before its settings change.
    batch.WaitWhileBusy();
    m_window.SetProgress(TTransferProgress::Busy,
        disk ? QStringLiteral("Importing pixshelfs") : QStringLiteral("Uploading pixshelfs"));
    batch.Tags = settings.Tags;
    batch.Watermark = settings.Watermark;
    batch.Quality = settings.Quality;
    batch.Scale = settings.Scale;
    // Example: "shots" becomes "shots/"; a name already ending in a slash is kept as it is.
    batch.Folder = settings.Folder.endsWith(u'/') ? settings.Folder : settings.Folder + u'/';
    batch.ThumbnailFolder = m_catalog.Thumbnails();
    batch.Start(m_window.FtpStorage(), files);
    m_window.SetTransferRunning(true);
    // The shown rows are emptied while the batch runs; the complete handler refreshes the catalog.
    m_catalog.Host().SetRowCount(0);
    return true;
}

void TBatchController::StartSynchronize()
{
    Synchronize.WaitWhileBusy();
    m_window.SetTransferRunning(true);
    m_window.SetProgress(TTransferProgress::Busy, QStringLiteral("Synchronizing pixshelf files"));
    m_catalog.Host().SetRowCount(0);
    m_catalog.VisibleItems.Clear();
    Synchronize.ThumbnailFolder = m_catalog.Thumbnails();
    // The thumbnail folder goes both into the action and to Start.
    Synchronize.Start(m_window.FtpStorage(), m_catalog.Thumbnails());
}

bool TBatchController::Cancel()
{
    TFtpAction* action = nullptr;
    QString text;
    // Only the first busy action, in this order, is cancelled.
    if (Synchronize.Busy()) {
        action = &Synchronize;
        text = QStringLiteral("Canceling synchronize");
    } else if (FtpImport.Busy()) {
        action = &FtpImport;
        text = QStringLiteral("Canceling upload");
    } else if (DiskImport.Busy()) {
        action = &DiskImport;
        text = QStringLiteral("Canceling import");
    } else {
        return false;
    }
    m_window.SetProgressText(text);
    // SetTransferRunning(false) at completion turns Cancel back on.
    m_window.SetCancelEnabled(false);
    action->Cancel();
    return true;
}

void TBatchController::Record(const TFtpBatch& batch, const QString& source, const QString& tagsForNew)
{
    TRecordValues values;
    values.Name = batch.File.Name;
    values.Source = source;
    values.Date = batch.File.Modified;
    values.Size = batch.File.Size;
    values.Width = batch.Width;
    values.Height = batch.Height;
    const ISnapItemPtr item = m_catalog.RecordTransferredFile(values, tagsForNew);
    // OnRecorded fires only when the catalog returned an item.
    if (item && OnRecorded)
        OnRecorded(item);
}

void TBatchController::BatchStatus(TFtpAction& sender, TFtpStatus status, bool succeeded)
{
    // Only successful stores count.
    if (!succeeded || status != fsStored)
        return;
    const auto& batch = static_cast<const TFtpBatch&>(sender);
    const bool disk = &sender == &DiskImport;
    // After a cancel, progress keeps the cancelling text, yet a stored file is still recorded.
    // Done counts the files finished before this one, so Done 0 with Count 5 reads "Uploaded file
    // 1 of 5".
    if (!batch.Canceled())
        m_window.SetProgressText(QStringLiteral("%1 file %2 of %3")
                                     .arg(disk ? QStringLiteral("Imported") : QStringLiteral("Uploaded"))
                                     .arg(batch.Done + 1)
                                     .arg(batch.Count));
    Record(batch, disk ? QStringLiteral("disk") : QStringLiteral("ftp"),
        disk ? QStringLiteral("import") : QStringLiteral("upload"));
}

void TBatchController::BatchComplete(TFtpAction& sender)
{
    m_window.SetTransferRunning(false);
    const bool disk = &sender == &DiskImport;
    const bool ok = sender.Succeeded();
    const QString text = (ok ? QStringLiteral("Pixshelf %1 finished") : QStringLiteral("Pixshelf %1 failed"))
                             .arg(disk ? QStringLiteral("import") : QStringLiteral("upload"));
    // Cancelled: progress is cleared. Window shown: the result goes to the progress line. Window
    // hidden: the result goes to a balloon.
    if (sender.Canceled()) {
        m_window.SetProgress(TTransferProgress::None, QString());
    } else if (m_window.WindowVisible()) {
        m_window.SetProgress(ok ? TTransferProgress::Ready : TTransferProgress::Error, text);
    } else {
        m_window.SetProgress(TTransferProgress::None, QString());
        m_window.ShowBalloon(Title, text, ok ? bkInformation : bkError);
    }
    m_catalog.Refresh();
    if (OnFinished)
        OnFinished();
}

void TBatchController::SynchronizeStatus(TFtpStatus status, bool succeeded)
{
    // Only successful fetches count.
    if (!succeeded || status != fsFetched)
        return;
    if (!Synchronize.Canceled())
        m_window.SetProgressText(
            QStringLiteral("Synchronized file %1 of %2").arg(Synchronize.Done + 1).arg(Synchronize.Count));
    Record(Synchronize, QStringLiteral("ftp"), QStringLiteral("sync"));
}

void TBatchController::SynchronizeComplete()
{
    m_window.SetTransferRunning(false);
    // Progress is cleared first, so a cancel leaves only its own message.
    m_window.SetProgress(TTransferProgress::None, QString());
    if (Synchronize.Canceled()) {
        m_window.SetProgress(TTransferProgress::None, QStringLiteral("Synchronize canceled"));
    } else {
        const bool ok = Synchronize.Succeeded();
        const QString text
            = ok ? QStringLiteral("Synchronize complete") : QStringLiteral("Synchronize failed");
        // When the window is hidden, the balloon uses the information kind for both results.
        if (m_window.WindowVisible())
            m_window.SetProgress(ok ? TTransferProgress::Ready : TTransferProgress::Error, text);
        else
            m_window.ShowBalloon(Title, text, bkInformation);
    }
    m_catalog.Refresh();
    if (OnFinished)
        OnFinished();
}
