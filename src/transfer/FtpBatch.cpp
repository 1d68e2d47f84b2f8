/*
 * Takes each file of a batch run, prepares it and hands it to the subclass's store step. A file is
 * either passed on byte for byte or re-encoded into a temporary working copy, and its thumbnail is
 * then made on a helper thread that overlaps the next file. StoreFiles drives the order: BeginRun,
 * the optional setUp, then for each file PrepareFile, the stored stage, store() and MakeThumbnail.
 * EndRun waits for the last thumbnail and drops any working copy still held. TFtpImport stores
 * through the transfer's PutFile, and TDiskImport copies into Folder.
 */
#include "transfer/FtpBatch.h"

#include "imaging/Image.h"
#include "imaging/Thumbnail.h"
#include "output/Watermark.h"
#include "platform/NewFile.h"
#include "platform/PrivateFolder.h"
#include "transfer/FileTransfer.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <stdexcept>

namespace {

QString WithSlash(const QString& folder)
{
    // An empty folder stays empty rather than becoming "/", so "out" becomes "out/" while "" stays
    // "".
    return folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';
}

[[noreturn]] void RaiseFileError(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

} // namespace

void TFtpBatch::BeginRun()
{
    ThumbnailFolder = WithSlash(ThumbnailFolder);
    Folder = WithSlash(Folder);
    QDir().mkpath(ThumbnailFolder);
}

void TFtpBatch::EndRun()
{
    // The thumbnail is waited for before the working copy is dropped. A copy still held here
    // belongs to a file whose store step raised before MakeThumbnail took it.
    WaitForThumbnail();
    m_working.reset();
}

bool TFtpBatch::PrepareFile(int index)
{
    const QString path = Files().value(index);
    const QFileInfo info(path);
    const QString extension = info.suffix().toUpper();
    const bool jpeg = extension == u"JPG" || extension == u"JPEG";
    // The size from the picture's header decides whether it must be decoded at all: a file
    // that is only copied never is.
    QImageReader reader(path);
    // Only the header is read here; the full decode below runs just when the format gives no size
    // this way.
    QSize size = reader.size();
    QImage picture;
    if (!size.isValid()) {
        picture = LoadImageFile(path);
        size = picture.size();
    }
    // A zero or invalid size means no readable picture, so the file is skipped.
    if (size.width() < 1 || size.height() < 1)
        return false;
    // Only a JPEG that needs no scaling, watermark or tags is kept as it is. A PNG is always
    // re-encoded, because its stored name ends in ".jpg".
    const bool reencode
        = !jpeg || NeedsScaling(size.width(), size.height(), Scale) || Watermark.Enabled || !Tags.isEmpty();
    // Decodes at most once: the picture may already be loaded by the size fallback above.
    if (reencode && picture.isNull()) {
        picture = LoadImageFile(path);
        if (picture.isNull())
            return false;
    }
    // A name such as "a.b.png" gives the base "a.b", while a name without a dot is used whole.
    const QString base = info.fileName().contains(u'.') ? info.completeBaseName() : info.fileName();
    File = {};
    Index = index;
    File.Name = base + ScaleSuffix(Scale) + QStringLiteral(".jpg");
    // Releases a working copy left from an earlier file before a new one may be made.
    m_working.reset();
    if (reencode) {
        // The watermark goes onto the full-size picture, before any scaling.
        ApplyWatermark(picture, Watermark);
        const QSize scaled = ScaledSize(picture.width(), picture.height(), Scale);
        // When no scaling applies, ScaledSize is invalid and the decoded size is what gets stored.
        const QSize stored = scaled.isValid() ? scaled : picture.size();
        const QByteArray encoded = ScaleAndEncodeData(picture, Scale, Quality, Tags);
        if (encoded.isEmpty()) {
            const QString problem = ScaleProblem(picture, Scale);
            // The scaling problem text, when there is one, explains the failure better than the
            // generic message.
            RaiseFileError(problem.isEmpty() ? QStringLiteral("Cannot encode %1 as JPEG").arg(path) : problem);
        }
        const QString folder = PrivateTempFolder();
        if (folder.isEmpty())
            RaiseFileError(QStringLiteral("There is no private folder for temporary files"));
        auto working = std::make_shared<TNewFile>(folder, QStringLiteral("~TM"));
        if (!working->IsOpen() || !working->Write(encoded) || !working->Close())
            RaiseFileError(QStringLiteral("Cannot write a temporary file in %1: %2").arg(folder, working->ErrorString()));
        Width = stored.width();
        Height = stored.height();
        m_working = std::move(working);
        // From here on, Prepared() names the working copy, not the source.
        m_prepared = m_working->Path();
    } else {
        Width = size.width();
        Height = size.height();
        m_prepared = path;
    }
    // Keeps the low 32 bits as a signed value. A 3,000,000,000-byte file becomes -1294967296, and
    // a 5 GiB file becomes 1073741824.
    File.Size
        = static_cast<std::int32_t>(static_cast<std::uint32_t>(QFileInfo(m_prepared).size() & 0xffffffff));
    File.Modified = NowDateTime();
    return true;
}

void TFtpBatch::WaitForThumbnail()
{
    if (!m_thumbnail.valid())
        return;
    try {
        m_thumbnail.get();
    } catch (...) {
        // a thumbnail that could not be made is left out; the stored file is what matters
    }
}

void TFtpBatch::MakeThumbnail()
{
    // Waiting first keeps at most one thumbnail job in flight.
    WaitForThumbnail();
    // Width and Height already hold the stored picture's size, which is what it reports. The
    // working copy goes as soon as its thumbnail is made.
    m_thumbnail = std::async(std::launch::async,
        [prepared = m_prepared, thumbnail = QString(ThumbnailFolder + File.Name), working = std::move(m_working)]() mutable {
            WriteThumbnail(prepared, thumbnail);
            // Dropping the last reference here removes the working copy as soon as its thumbnail
            // is written, whatever WriteThumbnail returned.
            working.reset();
        });
}

void TFtpBatch::StoreFiles(const std::function<void()>& store, const std::function<void()>& setUp)
{
    BeginRun();
    // Count includes files that later turn out to be unreadable and are skipped.
    Count = int(Files().size());
    Done = 0;
    try {
        if (setUp)
            setUp();
        for (int i = 0; i < Files().size(); ++i) {
            // A cancel is seen only between files; the file in progress finishes.
            if (Canceled())
                break;
            if (!PrepareFile(i))
                continue;
            // The stage is set before storing, so a failed store is reported at this stage.
            SetStatus(fsStored);
            store();
            MakeThumbnail();
            ++Done;
        }
    } catch (...) {
        // The helper thread and the working copy are settled before the exception leaves the run.
        EndRun();
        throw;
    }
    EndRun();
}

void TFtpImport::Execute()
{
    auto transfer = Open();
    // A false PutFile result makes Report end the run, so no later file is tried.
    StoreFiles([&] { Report(fsStored, transfer->PutFile(Prepared(), File.Name)); });
    Report(fsDone, true);
}

void TDiskImport::Execute()
{
    StoreFiles(
        [this] {
            // A failed copy sends no notification, so the file is not reported as stored, although
            // Done still counts it.
            if (CopyFileAsNew(Prepared(), Folder + File.Name))
                Notify();
        },
        [this] {
            // Checked inside the run, so the error ends the run like any other failure.
            if (Folder.isEmpty())
                RaiseFileError(QStringLiteral("No disk folder is set"));
            QDir().mkpath(Folder);
        });
}
