#include "transfer/FtpBatch.h"

#include "imaging/Image.h"
#include "imaging/Thumbnail.h"
#include "output/Watermark.h"
#include "transfer/FileTransfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    QImage picture = LoadImageFile(path);
    if (picture.width() < 1 || picture.height() < 1)
        return false;
    const QString base = info.fileName().contains(u'.') ? info.completeBaseName() : info.fileName();
    File = {};
    Index = index;
    File.Name = base + ScaleSuffix(Scale) + QStringLiteral(".jpg");
    const QString working = WorkingCopy();
    QFile::remove(working);
    const bool reencode = !jpeg || NeedsScaling(picture.width(), picture.height(), Scale) || Watermark.Enabled || !Tags.isEmpty();
    if (reencode) {
        ApplyWatermark(picture, Watermark);
        const QSize scaled = ScaledSize(picture.width(), picture.height(), Scale);
        const QSize size = scaled.isValid() ? scaled : picture.size();
        const QString temporary = m_temporary->fileName();
        QString error;
        if (!ScaleAndEncode(picture, temporary, Scale, Quality, Tags, &error))
            RaiseFileError(QStringLiteral("Cannot write %1: %2").arg(temporary, error));
        if (!MoveFileReplacing(temporary, working))
            RaiseFileError(QStringLiteral("Cannot write ") + working);
        Width = size.width();
        Height = size.height();
    } else {
        if (!CopyFileReplacing(path, working))
            RaiseFileError(QStringLiteral("Cannot copy %1 to %2").arg(path, working));
        Width = picture.width();
        Height = picture.height();
    }
    File.Size = static_cast<std::int32_t>(static_cast<std::uint32_t>(QFileInfo(working).size() & 0xffffffff));
    File.Modified = NowDateTime();
    return true;
}

void TFtpBatch::MakeThumbnail()
{
    const QString working = WorkingCopy();
    const QSize size = WriteThumbnail(working, working);
    if (size.isValid()) {
        Width = size.width();
        Height = size.height();
    }
}

void TFtpImport::Execute()
{
    auto transfer = Open();
    BeginRun();
    Count = int(Files().size());
    Done = 0;
    try {
        for (int i = 0; i < Files().size(); ++i) {
            if (Canceled())
                break;
            if (!PrepareFile(i))
                continue;
            SetStatus(fsStored);
            Report(fsStored, transfer->PutFile(WorkingCopy(), File.Name));
            MakeThumbnail();
            ++Done;
        }
    } catch (...) {
        EndRun();
        throw;
    }
    EndRun();
    Report(fsDone, true);
}

void TDiskImport::Execute()
{
    BeginRun();
    Count = int(Files().size());
    Done = 0;
    try {
        if (Folder.isEmpty())
            RaiseFileError(QStringLiteral("No disk folder is set"));
        QDir().mkpath(Folder);
        for (int i = 0; i < Files().size(); ++i) {
            if (Canceled())
                break;
            if (!PrepareFile(i))
                continue;
            SetStatus(fsStored);
            if (CopyFileReplacing(WorkingCopy(), Folder + File.Name))
                Notify();
            MakeThumbnail();
            ++Done;
        }
    } catch (...) {
        EndRun();
        throw;
    }
    EndRun();
}
