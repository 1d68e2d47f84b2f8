/*
 * Creates files exclusively under random names and replaces targets by renaming a complete
 * temporary file over them. A TNewFile opens in its constructor, is filled through Write or
 * CopyFrom, then must be closed before RenameTo will act; its destructor deletes the file unless
 * the rename succeeded. Each failing step stores errno and its text through Fail, which
 * ReplaceFile passes on to callers of CopyFileAsNew and WriteFileAsNew.
 */
#include "platform/NewFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString RandomLetters()
{
    static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString text;
    for (int i = 0; i < 6; ++i)
        text += QLatin1Char(Letters[QRandomGenerator::system()->bounded(int(sizeof Letters) - 1)]);
    return text;
}

} // namespace

TNewFile::TNewFile(const QString& folder, const QString& prefix, int mode)
{
    const QString base = folder.endsWith(u'/') ? folder : folder + u'/';
    // EEXIST means the random name was taken, so another is tried; any other error ends the
    // attempts at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = base + prefix + RandomLetters();
        m_descriptor = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
        if (m_descriptor >= 0) {
            m_path = path;
            return;
        }
        if (errno != EEXIST)
            break;
    }
    // m_path stays empty here, so the destructor unlinks nothing; after 100 collisions errno is
    // EEXIST.
    Fail(errno);
}

TNewFile::~TNewFile()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    if (m_remove && !m_path.isEmpty())
        ::unlink(QFile::encodeName(m_path).constData());
}

bool TNewFile::Fail(int code)
{
    m_errorCode = code;
    m_error = qt_error_string(code);
    return false;
}

bool TNewFile::Write(const QByteArray& data)
{
    if (m_descriptor < 0)
        return false;
    const char* at = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(m_descriptor, at, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        // A write of zero bytes with data left would loop forever, so it is reported as a full
        // disk.
        if (written <= 0)
            return Fail(written < 0 ? errno : ENOSPC);
        at += written;
        left -= written;
    }
    return true;
}

bool TNewFile::CopyFrom(const QString& source)
{
    const int input = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (input < 0)
        return Fail(errno);
    // A 64 KiB buffer is reused for every read.
    QByteArray block(1 << 16, Qt::Uninitialized);
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(input, block.data(), size_t(block.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            ok = Fail(errno);
        // A read of 0 is end of file and leaves ok true; fromRawData wraps the buffer without
        // copying it.
        if (got <= 0 || !(ok = Write(QByteArray::fromRawData(block.constData(), got))))
            break;
    }
    ::close(input);
    return ok;
}

bool TNewFile::SetMode(int mode)
{
    // Fail returns false, so any failure yields false with its reason recorded.
    return m_descriptor >= 0 && (::fchmod(m_descriptor, mode_t(mode)) == 0 || Fail(errno));
}

bool TNewFile::Sync()
{
    return m_descriptor >= 0 && (::fsync(m_descriptor) == 0 || Fail(errno));
}

bool TNewFile::Close()
{
    if (m_descriptor < 0)
        return false;
    // The descriptor is gone whatever close says; a failure means the data may not be there.
    const int result = ::close(m_descriptor);
    m_descriptor = -1;
    return result == 0 || Fail(errno);
}

bool TNewFile::RenameTo(const QString& target)
{
    // Renaming is refused while the descriptor is open or when creation failed.
    if (m_descriptor >= 0 || m_path.isEmpty())
        return false;
    if (::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(target).constData()) != 0)
        return Fail(errno);
    m_path = target;
    // The file now lives at target, so the destructor must not delete it.
    m_remove = false;
    return true;
}

QString TemporaryPrefix(const QString& fileName)
{
    // For "shot.png" this gives ".shot.png.pixshelf-tmp-", followed by the six random characters.
    return u'.' + fileName + QStringLiteral(".pixshelf-tmp-");
}

QString FileBehind(const QString& path)
{
    const QFileInfo given(path);
    // A dangling link does not exist, so it is replaced itself rather than followed.
    return given.isSymLink() && given.exists() ? given.canonicalFilePath() : given.absoluteFilePath();
}

int FileMode(const QString& path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // Keeps permission, setuid, setgid and sticky bits and drops the file type.
    return int(info.st_mode & 07777);
}

void SyncFolder(const QString& folder)
{
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
}

namespace {

// A new file beside target, filled by fill and renamed over target once complete. On failure
// error (when given) receives the system's text.
template <typename Fill>
bool ReplaceFile(const QString& target, Fill fill, QString* error)
{
    const QFileInfo info(FileBehind(target));
    // Creating the temporary file in the target's own folder keeps the rename within one file
    // system.
    TNewFile file(info.absolutePath(), TemporaryPrefix(info.fileName()));
    // The chain stops at the first false step; the destructor then removes the partial temporary
    // file.
    if (file.IsOpen() && fill(file) && file.Close() && file.RenameTo(info.filePath()))
        return true;
    if (error)
        *error = file.ErrorString();
    return false;
}

} // namespace

bool CopyFileAsNew(const QString& source, const QString& target, QString* error)
{
    if (ReplaceFile(target, [&](TNewFile& file) { return file.CopyFrom(source); }, error))
        return true;
    if (error)
        *error = QStringLiteral("Cannot copy %1 to %2: %3").arg(source, target, *error);
    return false;
}

bool WriteFileAsNew(const QByteArray& data, const QString& target, QString* error)
{
    if (ReplaceFile(target, [&](TNewFile& file) { return file.Write(data); }, error))
        return true;
    if (error)
        *error = QStringLiteral("Cannot write %1: %2").arg(target, *error);
    return false;
}
