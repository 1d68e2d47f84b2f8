#pragma once

#include "output/Scale.h"
#include "output/WatermarkInfo.h"
#include "transfer/FtpAction.h"
#include "transfer/FtpListing.h"

#include <QTemporaryFile>

#include <memory>

// The fields the batch runs share. The window sets the settings before Start and reads the
// current file and the counters in its handlers, while the worker waits.
class TFtpBatch : public TFtpAction
{
public:
    // Settings for the run.
    QString Folder;          // the disk folder, with its trailing "/" (disk import)
    QString ThumbnailFolder; // where working copies and thumbnails go, with its trailing "/"
    int Quality = 80;
    TScale Scale;
    TWatermarkInfo Watermark;
    QString Tags;            // written into re-encoded files; empty for none

    // The current file: Name is the name it is stored under, Size its size in bytes, Modified
    // when it was prepared (synchronize: the remote file's values).
    TRemoteFindData File;
    int Index = -1; // the current file's place in Files (batches)
    int Width = 0;
    int Height = 0;
    int Count = 0;
    int Done = 0;

protected:
    // Prepares Files()[index] into the working copy ThumbnailFolder + File.Name: re-encoded when
    // the settings change the picture, else copied byte for byte. False for a file that is no
    // readable picture (skipped: neither stored, counted nor reported). Raises when the working
    // copy cannot be written.
    bool PrepareFile(int index);
    QString WorkingCopy() const { return ThumbnailFolder + File.Name; }
    // Turns the working copy into the 64 by 64 thumbnail; Width and Height become the full size.
    void MakeThumbnail();
    // The "~TM" name for re-encoding, reserved for the run.
    void BeginRun();
    void EndRun();

private:
    std::unique_ptr<QTemporaryFile> m_temporary;
};

class TFtpImport : public TFtpBatch
{
public:
    ~TFtpImport() override { WaitWhileBusy(); }

protected:
    void Execute() override;
};

class TDiskImport : public TFtpBatch
{
public:
    ~TDiskImport() override { WaitWhileBusy(); }

protected:
    void Execute() override;
};

// Copies source to target, replacing any file there only once the copy is complete.
bool CopyFileReplacing(const QString& source, const QString& target);
