#pragma once

#include "output/Scale.h"
#include "output/WatermarkInfo.h"
#include "transfer/FtpAction.h"
#include "transfer/FtpListing.h"

class TNewFile;

#include <functional>
#include <future>
#include <memory>

// The fields the batch runs share. The window sets the settings before Start and reads the
// current file and the counters in its handlers, while the worker waits.
class TFtpBatch : public TFtpAction
{
public:
    // Settings for the run.
    QString Folder; // the disk folder, with its trailing "/" (disk import)
    QString ThumbnailFolder; // where working copies and thumbnails go, with its trailing "/"
    int Quality = 80;
    TScale Scale;
    TWatermarkInfo Watermark;
    QString Tags; // written into re-encoded files; empty for none

    // The current file: Name is the name it is stored under, Size its size in bytes, Modified
    // when it was prepared (synchronize: the remote file's values).
    TRemoteFindData File;
    int Index = -1; // the current file's place in Files (batches)
    int Width = 0;
    int Height = 0;
    int Count = 0;
    int Done = 0;

protected:
    // Prepares Files()[index] for storing under File.Name. When the settings change the picture
    // it is re-encoded into a working copy, a "~TM" file of the program's private temporary
    // folder that is removed once its thumbnail is made or the run ends, whatever the outcome;
    // otherwise the file is stored byte for byte from where it lies (no copy is made first).
    // False for a file that is no readable picture (skipped: neither stored, counted nor
    // reported). Raises when the working copy cannot be written.
    bool PrepareFile(int index);
    // The bytes to store: the working copy or the unchanged source file.
    QString Prepared() const { return m_prepared; }
    // Makes the 64 by 64 thumbnail ThumbnailFolder + File.Name from the stored bytes on a helper
    // thread, so that it overlaps the next file's transfer; at most one is in flight, and EndRun
    // waits for it.
    void MakeThumbnail();
    void BeginRun();
    void EndRun();
    // One run over Files(): setUp (when given) once the run has begun, then for each readable
    // file store() with it prepared; EndRun follows even when a step raises.
    void StoreFiles(const std::function<void()>& store, const std::function<void()>& setUp = {});

private:
    void WaitForThumbnail();

    std::shared_ptr<TNewFile> m_working;
    std::future<void> m_thumbnail;
    QString m_prepared;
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
