#include "transfer/FtpBatch.h"

#include "imaging/Image.h"
#include "imaging/Thumbnail.h"
#include "output/Watermark.h"
#include "transfer/FileTransfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace {

QString WithSlash(const QString& folder)
{
    return folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';
}

// Moves a file, across file systems too, replacing the target.
bool MoveFileReplacing(const QString& source, const QString& target)
{
    std::error_code error;
    std::filesystem::rename(source.toStdString(), target.toStdString(), error);
    if (!error)
        return true;
    if (!CopyFileReplacing(source, target))
        return false;
    QFile::remove(source);
    return true;
}

[[noreturn]] void RaiseFileError(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

} // namespace

bool CopyFileReplacing(const QString& source, const QString& target)
{
    const QString partial = target + QStringLiteral(".~part");
    QFile::remove(partial);
    if (!QFile::copy(source, partial))
        return false;
    std::error_code error;
    std::filesystem::rename(partial.toStdString(), target.toStdString(), error);
    if (error) {
        QFile::remove(partial);
        return false;
    }
    return true;
}

void TFtpBatch::BeginRun()
{
    ThumbnailFolder = WithSlash(ThumbnailFolder);
    Folder = WithSlash(Folder);
    QDir().mkpath(ThumbnailFolder);
    m_temporary = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/~TMXXXXXX"));
    if (!m_temporary->open())
        RaiseFileError(QStringLiteral("Cannot create a temporary file in ") + QDir::tempPath());
    m_temporary->close();
    QFile::remove(m_temporary->fileName()); // only the name is needed
}

void TFtpBatch::EndRun()
{
    WaitForThumbnail();
    if (m_temporary)
        QFile::remove(m_temporary->fileName());
    m_temporary.reset();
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
    QSize size = reader.size();
    QImage picture;
    if (!size.isValid()) {
        picture = LoadImageFile(path);
        size = picture.size();
    }
    if (size.width() < 1 || size.height() < 1)
        return false;
    const bool reencode
        = !jpeg || NeedsScaling(size.width(), size.height(), Scale) || Watermark.Enabled || !Tags.isEmpty();
    if (reencode && picture.isNull()) {
        picture = LoadImageFile(path);
        if (picture.isNull())
            return false;
    }
    const QString base = info.fileName().contains(u'.') ? info.completeBaseName() : info.fileName();
    File = {};
    Index = index;
    File.Name = base + ScaleSuffix(Scale) + QStringLiteral(".jpg");
    const QString working = WorkingCopy();
    if (reencode) {
        ApplyWatermark(picture, Watermark);
        const QSize scaled = ScaledSize(picture.width(), picture.height(), Scale);
        const QSize stored = scaled.isValid() ? scaled : picture.size();
        const QString temporary = m_temporary->fileName();
        QString error;
        if (!ScaleAndEncode(picture, temporary, Scale, Quality, Tags, &error))
            RaiseFileError(QStringLiteral("Cannot write %1: %2").arg(temporary, error));
        WaitForThumbnail(); // the previous file may have had the same name
        if (!MoveFileReplacing(temporary, working))
            RaiseFileError(QStringLiteral("Cannot write ") + working);
        Width = stored.width();
        Height = stored.height();
        m_prepared = working;
    } else {
        Width = size.width();
        Height = size.height();
        m_prepared = path;
    }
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
    WaitForThumbnail();
    const QString working = WorkingCopy();
    const QString prepared = m_prepared;
    const QString source = Files().value(Index);
    // Width and Height already hold the stored picture's size, which is what it reports.
    m_thumbnail = std::async(std::launch::async, [working, prepared, source] {
        if (!WriteThumbnail(prepared, working).isValid() && QFileInfo(working) != QFileInfo(source))
            QFile::remove(working); // a file that is no picture must not pass for a thumbnail
    });
}

void TFtpBatch::StoreFiles(const std::function<void()>& store, const std::function<void()>& setUp)
{
    BeginRun();
    Count = int(Files().size());
    Done = 0;
    try {
        if (setUp)
            setUp();
        for (int i = 0; i < Files().size(); ++i) {
            if (Canceled())
                break;
            if (!PrepareFile(i))
                continue;
            SetStatus(fsStored);
            store();
            MakeThumbnail();
            ++Done;
        }
    } catch (...) {
        EndRun();
        throw;
    }
    EndRun();
}

void TFtpImport::Execute()
{
    auto transfer = Open();
    StoreFiles([&] { Report(fsStored, transfer->PutFile(Prepared(), File.Name)); });
    Report(fsDone, true);
}

void TDiskImport::Execute()
{
    StoreFiles(
        [this] {
            if (CopyFileReplacing(Prepared(), Folder + File.Name))
                Notify();
        },
        [this] {
            if (Folder.isEmpty())
                RaiseFileError(QStringLiteral("No disk folder is set"));
            QDir().mkpath(Folder);
        });
}
