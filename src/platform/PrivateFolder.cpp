#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder we may trust: a real directory (not a link), owned by us, writable by nobody else.
bool IsPrivateFolder(const QByteArray& path)
{
    struct stat info;
    if (::lstat(path.constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// folder itself, made when missing, when it is private; empty otherwise.
QString OwnFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    return IsPrivateFolder(path) ? folder : QString();
}

} // namespace

QString RuntimeFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && IsPrivateFolder(runtime))
        return QFile::decodeName(runtime);
    return OwnFolder(QDir::tempPath() + QStringLiteral("/pixshelf-") + QString::number(::getuid()));
}

QString PrivateTempFolder()
{
    const QString runtime = RuntimeFolder();
    return runtime.isEmpty() ? QString() : OwnFolder(runtime + QStringLiteral("/pixshelf-temp"));
}
