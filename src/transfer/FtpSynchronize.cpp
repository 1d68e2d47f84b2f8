#include "transfer/FtpSynchronize.h"

#include "imaging/Thumbnail.h"
#include "transfer/FileTransfer.h"

#include <QDir>
#include <QFile>
#include <QImageReader>

#include <future>

void TFtpSynchronize::Execute()
{
    auto transfer = Open();
    QString folder = Files().value(0);
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    QDir().mkpath(folder);
    const QString mask = QStringLiteral("*.jpg");
    // A folder that happens to match the mask is no capture.
    auto wanted = [&] { return (File.Attributes & faDirectory) == 0 && !QFile::exists(folder + File.Name); };

    struct TThumbnails
    {
        std::future<void> pending;
        void Wait()
        {
            if (pending.valid()) {
                try {
                    pending.get();
                } catch (...) {
                    // a thumbnail that could not be made is simply fetched again next time
                }
            }
        }
        ~TThumbnails() { Wait(); }
    } thumbnails;

    Count = 0;
    Done = 0;
    for (bool found = transfer->FindFirst(mask, File); found; found = transfer->FindNext(File))
        if (wanted())
            ++Count;
    transfer->FindClose();

    for (bool found = transfer->FindFirst(mask, File); found; found = transfer->FindNext(File)) {
        if (Canceled())
            break;
        if (!wanted())
            continue;
        SetStatus(fsFetched);
        const QString local = folder + File.Name;
        if (!transfer->GetFile(File.Name, local, true))
            Report(fsFetched, false);
        const QSize size = QImageReader(local).size();
        if (!size.isValid()) {
            // Not a picture after all: left out, so it cannot stand in for a thumbnail, yet
            // handled, so the count still reaches its total.
            QFile::remove(local);
            ++Done;
            continue;
        }
        Width = size.width();
        Height = size.height();
        // The thumbnail is made while the next file comes in; one at a time.
        thumbnails.Wait();
        thumbnails.pending = std::async(std::launch::async, [local] {
            if (!WriteThumbnail(local, local).isValid())
                QFile::remove(local);
        });
        Notify();
        ++Done;
    }
    transfer->FindClose();
    thumbnails.Wait();
    Report(fsDone, true);
}
