#include "xml/SafeFile.h"

#include "xml/XMLObjects.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>

namespace {

// A save that was killed leaves its temporary ("<name>.XXXXXX") behind; the next good save of the
// same file clears those that are clearly not in use any more.
void RemoveStaleTemporaries(const QString& path)
{
    const QFileInfo target(path);
    static const QRegularExpression suffix(QStringLiteral("^\\.[A-Za-z0-9]{6}$"));
    const QDateTime before = QDateTime::currentDateTime().addSecs(-60);
    const QFileInfoList siblings = target.dir().entryInfoList({target.fileName() + QStringLiteral(".??????")},
                                                              QDir::Files | QDir::Hidden);
    for (const QFileInfo& sibling : siblings)
        if (suffix.match(sibling.fileName().mid(target.fileName().size())).hasMatch() &&
            sibling.lastModified() < before)
            QFile::remove(sibling.filePath());
}

} // namespace

void WriteFileAtomic(const QString& path, const QByteArray& data, int mode)
{
    // QSaveFile writes a temporary file in the target's folder, syncs it and renames it.
    QSaveFile file(path);
    auto fail = [&](const QString& reason) {
        file.cancelWriting();
        throw EXmlError(errno, QStringLiteral("Cannot save \"%1\": %2").arg(path, reason));
    };
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    if (mode >= 0 && !file.setPermissions(QFileDevice::Permissions::fromInt(
                         ((mode & 0400) ? 0x4400 : 0) | ((mode & 0200) ? 0x2200 : 0) |
                         ((mode & 040) ? 0x0040 : 0) | ((mode & 020) ? 0x0020 : 0) |
                         ((mode & 04) ? 0x0004 : 0) | ((mode & 02) ? 0x0002 : 0))))
        fail(file.errorString());
    if (file.write(data) != data.size())
        fail(file.errorString());
    if (!file.commit())
        throw EXmlError(errno, QStringLiteral("Cannot save \"%1\": %2").arg(path, file.errorString()));
    RemoveStaleTemporaries(path);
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
