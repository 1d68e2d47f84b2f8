/*
 * Builds the program's file paths under the user's generic data and documents folders, creates
 * each folder when asked, and keeps the log and a notices file there. Log lines are written only
 * when the command line has a log entry. LogStarted decides whether a write must create the log
 * file. Notices are appended one per line with newlines flattened, then read and deleted together
 * by TakeKeptNotices.
 */
#include "settings/AppPaths.h"

#include "settings/CommandLine.h"

#include <QDir>
#include <QStandardPaths>

#include <QFile>

#include <atomic>

namespace {

QString BaseFolder(TSpecialFolder folder)
{
    switch (folder) {
    case TSpecialFolder::AppData:
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    case TSpecialFolder::Documents:
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    // Reached only for a value outside the enum; the empty base then puts the path under "/".
    return {};
}

std::atomic<bool> LogStarted{false};

} // namespace

QString SpecialFolderPath(TSpecialFolder folder, const QString& subPath, bool create)
{
    QString base = BaseFolder(folder);
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString result = base + subPath;
    // mkpath makes every missing parent. Its result is not checked, and the path is returned
    // either way.
    if (create)
        QDir().mkpath(result);
    return result;
}

QString SettingsFileName()
{
    return SpecialFolderPath(TSpecialFolder::AppData, QStringLiteral("Pixshelf"), true)
        + QStringLiteral("/settings.config");
}

QString CatalogFileName()
{
    return SpecialFolderPath(TSpecialFolder::AppData, QStringLiteral("Pixshelf"), true)
        + QStringLiteral("/cache.db");
}

QString ThumbnailFolder()
{
    return SpecialFolderPath(TSpecialFolder::AppData, QStringLiteral("Pixshelf/Cache/"), true);
}

QString DefaultFolder()
{
    return SpecialFolderPath(TSpecialFolder::Documents, QStringLiteral("Pixshelf"), true);
}

QString LogFileName()
{
    return SpecialFolderPath(TSpecialFolder::AppData, QStringLiteral("Pixshelf"), true)
        + QStringLiteral("/pixshelf.log");
}

void WriteLog(const QString& text)
{
    QString unused;
    // Only the presence of the log entry matters; its value is ignored.
    if (FindCmdLineValue(QStringLiteral("log"), unused))
        AppendLogLine(text);
}

void AppendLogLine(const QString& text)
{
    // The first message of a run must create the file; later ones append. A log left from an
    // earlier run therefore keeps the first line of this run out, as the log always did.
    QFile file(LogFileName());
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Append
        | (LogStarted.load() ? QIODevice::OpenMode() : QIODevice::NewOnly);
    if (file.open(mode))
        file.write(text.toUtf8() + "\r\n");
    // Set even when the open failed, so later lines append instead of asking for a new file again.
    LogStarted = true;
}

void ResetLogForTesting()
{
    LogStarted = false;
}

namespace {
QString NoticesFileName()
{
    return SpecialFolderPath(TSpecialFolder::AppData, QStringLiteral("Pixshelf"), true)
        + QStringLiteral("/notices.txt");
}
} // namespace

void KeepNoticeForWindow(const QString& text)
{
    QFile file(NoticesFileName());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return; // the terminal has been told already
    // Applied on every write, so the file stays readable and writable by its owner only.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QString line = text;
    file.write(line.replace(u'\n', u' ').toUtf8() + '\n');
}

QStringList TakeKeptNotices()
{
    QFile file(NoticesFileName());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList notices = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    file.close();
    // The file is removed after reading, so each notice is returned once; blank lines were skipped
    // by the split.
    file.remove();
    return notices;
}
