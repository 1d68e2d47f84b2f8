#pragma once

#include "transfer/FtpBatch.h"
#include "transfer/FtpSynchronize.h"
#include "transfer/TransferWindow.h"

#include <QStringList>

#include <functional>
#include <memory>

class ISnapItem;
class TCatalog;

// The capture settings a batch applies to every file, read from the configure page at start.
struct TBatchSettings
{
    QString Tags; // empty unless tagging is on
    TWatermarkInfo Watermark;
    int Quality = 80;
    TScale Scale;
    QString Folder; // the disk folder
};

// Of dropped paths, those with a picture extension (BMP, JPEG, JPG, GIF, PNG), in drop order.
QStringList FilterImageFiles(const QStringList& paths);
// " this 1 file?" or " these N files?".
QString DropQuestionEnding(int count);

// The window side of the batch import, the batch upload and synchronize: starting them, the
// catalog records made as each file is stored or fetched, the progress texts and final messages.
class TBatchController
{
public:
    TBatchController(TTransferWindow& window, TCatalog& catalog);
    TBatchController(const TBatchController&) = delete;
    TBatchController& operator=(const TBatchController&) = delete;

    TFtpImport FtpImport;
    TDiskImport DiskImport;
    TFtpSynchronize Synchronize;

    // Starts the batch with these files; false (and nothing started) when the disk folder cannot
    // be created.
    bool StartBatch(TFtpBatch& batch, const QStringList& files, const TBatchSettings& settings);
    // After the FTP settings dialog was confirmed with its synchronize box ticked.
    void StartSynchronize();
    // The Cancel button: synchronize first, then a running batch. False when nothing runs.
    bool Cancel();
    bool Busy() const { return FtpImport.Busy() || DiskImport.Busy() || Synchronize.Busy(); }

    // For the window's list: a file of a run was recorded, and a run ended (after the view was
    // refreshed).
    std::function<void(const std::shared_ptr<ISnapItem>& item)> OnRecorded;
    std::function<void()> OnFinished;

private:
    void BatchStatus(TFtpAction& sender, TFtpStatus status, bool succeeded);
    void BatchComplete(TFtpAction& sender);
    void SynchronizeStatus(TFtpStatus status, bool succeeded);
    void SynchronizeComplete();
    void Record(const TFtpBatch& batch, const QString& source, const QString& tagsForNew);

    TTransferWindow& m_window;
    TCatalog& m_catalog;
};
