#include "xml/SafeFile.h"

#include "platform/NewFile.h"
#include "xml/XMLObjects.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A save that was killed leaves its temporary behind; the next good save of the same file clears
// those that are clearly not in use any more. Only names of the program's own form are looked at.
void RemoveStaleTemporaries(const QFileInfo& target)
{
    const QString prefix = TemporaryPrefix(target.fileName());
    const QDateTime before = QDateTime::currentDateTime().addSecs(-60);
    const QFileInfoList siblings
        = target.dir().entryInfoList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& sibling : siblings)
        if (sibling.lastModified() < before)
            QFile::remove(sibling.filePath());
}

} // namespace

void WriteFileAtomic(const QString& path, const QByteArray& data, int mode)
{
    const QFileInfo target(FileBehind(path));
    const int keptMode = mode >= 0 ? mode : FileMode(target.filePath());
    TNewFile file(target.absolutePath(), TemporaryPrefix(target.fileName()), mode >= 0 ? mode : 0666);
    if (!file.IsOpen() || (keptMode >= 0 && !file.SetMode(keptMode)) || !file.Write(data) || !file.Sync()
        || !file.Close() || !file.RenameTo(target.filePath()))
        throw EXmlError(file.ErrorCode(), QStringLiteral("Cannot save \"%1\": %2").arg(path, file.ErrorString()));
    SyncFolder(target.absolutePath());
    RemoveStaleTemporaries(target);
}

QString SetAsideDamagedFile(const QString& path)
{
    if (!QFileInfo::exists(path))
        return QString();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".damaged-") + stamp + QLatin1Char('-') + QString::number(n);
    return QFile::rename(path, target) ? target : QString();
}
