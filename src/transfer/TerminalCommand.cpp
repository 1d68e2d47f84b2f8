/*
 * Reads a transfer command from the command line and runs it without a window. TTerminalRun wraps
 * a TBatchController bound to a TWindow that answers with the given storage and disk folder. It
 * chains its own handlers after the controller's handlers on the three batch actions. Each stored
 * file is recorded through Stored, and Finished then builds a TTerminalOutcome, with error lines
 * and an exit code, and passes it to the done callback given to Start.
 */
#include "transfer/TerminalCommand.h"

#include "catalog/Catalog.h"
#include "settings/CommandLine.h"
#include "settings/SettingsDocument.h"
#include "transfer/FtpUpload.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {
// Turns the stage a failed run reached into words; idle, done and any other stage read as
// "starting".
const char* StageName(TFtpStatus status)
{
    switch (status) {
    case fsResolving:
        return "looking up the host";
    case fsConnecting:
        return "logging in";
    case fsDirectory:
        return "entering the remote directory";
    case fsFetched:
        return "fetching a file";
    case fsStored:
        return "storing a file";
    default:
        return "starting";
    }
}
} // namespace

// The first argument starting with "-" or "/" that names a command wins. Every argument after it,
// whatever it starts with, becomes a clean absolute path, so in "/tmp", "-upload a.jpg" gives
// "/tmp/a.jpg". Sync takes no files.
bool ParseTerminalCommand(const QStringList& arguments, TTerminalCommand& command, QStringList& files)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString arg = arguments[i];
        if (!arg.startsWith(u'-') && !arg.startsWith(u'/'))
            continue;
        if (!TerminalCommandOfWord(arg.mid(1), command))
            continue;
        files.clear();
        if (command != TTerminalCommand::Sync)
            for (qsizetype j = i + 1; j < arguments.size(); ++j)
                files << QDir::cleanPath(QDir::current().absoluteFilePath(arguments[j]));
        return true;
    }
    return false;
}

bool TerminalCommandOfWord(const QString& word, TTerminalCommand& command)
{
    // Compared without case, so "ADD" and "Add" both select Add.
    const QString lower = word.toLower();
    if (lower == u"add")
        command = TTerminalCommand::Add;
    else if (lower == u"upload")
        command = TTerminalCommand::Upload;
    else if (lower == u"sync")
        command = TTerminalCommand::Sync;
    else
        return false;
    return true;
}

TBatchSettings BatchSettingsFrom(const TSettingsState& settings)
{
    TBatchSettings batch;
    // Tags are written only when they are enabled and not empty.
    if (settings.TagSettings.Enabled && !settings.TagSettings.Data.isEmpty())
        batch.Tags = settings.TagSettings.Data;
    batch.Watermark = settings.WatermarkSettings;
    // The compression is rounded to the nearest whole quality, so 79.6 becomes 80.
    batch.Quality = int(std::nearbyint(settings.Compression));
    batch.Scale.Kind = settings.ScaleIndex;
    bool number = false;
    // A scale text such as " 800 " gives 800; text that is not a number gives 0.
    const int value = settings.ScaleText.trimmed().toInt(&number);
    batch.Scale.Value = number ? value : 0;
    batch.Folder = settings.DiskFolder;
    return batch;
}

struct TTerminalRun::TWindow : TTransferWindow
{
    TFtpStorage storage;
    QString disk;
    TFtpStorage FtpStorage() override { return storage; }
    QString DiskFolder() override { return disk; }
};

TTerminalRun::TTerminalRun(TCatalog& catalog, const TBatchSettings& batch, const TFtpStorage& storage)
    : m_window(std::make_unique<TWindow>())
    , m_batch(batch)
{
    m_window->storage = storage;
    m_window->disk = batch.Folder;
    m_controller = std::make_unique<TBatchController>(*m_window, catalog);
    for (TFtpBatch* action : { static_cast<TFtpBatch*>(&m_controller->DiskImport),
             static_cast<TFtpBatch*>(&m_controller->FtpImport),
             static_cast<TFtpBatch*>(&m_controller->Synchronize) }) {
        // The controller's handlers are kept and called first, so the window's bookkeeping still
        // runs.
        const TFtpAction::TStatusEvent status = action->OnStatus;
        const TFtpAction::TCompleteEvent complete = action->OnComplete;
        // The stage that counts as one stored file: fetched for Synchronize, stored for the
        // imports.
        const TFtpStatus stored = action == &m_controller->Synchronize ? fsFetched : fsStored;
        action->OnStatus = [this, status, stored](TFtpAction& sender, TFtpStatus reached, bool ok) {
            status(sender, reached, ok);
            if (ok && reached == stored)
                Stored(static_cast<const TFtpBatch&>(sender));
        };
        action->OnComplete = [this, complete](TFtpAction& sender) {
            complete(sender);
            Finished(sender);
        };
    }
}

TTerminalRun::~TTerminalRun()
{
    m_controller.reset(); // waits for a run still going
}

bool TTerminalRun::Start(
    TTerminalCommand command, const QStringList& files, std::function<void(const TTerminalOutcome&)> done)
{
    // A new run starts only after any earlier run of all three actions has ended.
    WaitWhileBusy();
    m_command = command;
    m_files.clear();
    m_refused.clear();
    for (const QString& file : files) {
        // A name with bytes that are not text is refused here and listed with the errors; the
        // other files still run.
        if (HasUndecodedBytes(file))
            m_refused << QStringLiteral("not stored: %1 (the name is not UTF-8 text, which Pixshelf "
                                        "cannot open; rename the file)")
                             .arg(ShowUndecodedBytes(file));
        else
            m_files << file;
    }
    // One flag per accepted file. Its place matches the batch's Index, because exactly m_files is
    // handed to StartBatch.
    m_stored.assign(std::size_t(m_files.size()), false);
    m_outcome = {};
    m_done = std::move(done);
    switch (command) {
    case TTerminalCommand::Sync:
        // Sync ignores the file list and cannot fail to start here.
        m_controller->StartSynchronize();
        return true;
    case TTerminalCommand::Add:
    case TTerminalCommand::Upload:
        break;
    }
    // Returns false without calling done; the outcome alone carries the error and exit code 2.
    if (files.isEmpty()) {
        m_outcome.Errors << QStringLiteral("no files given");
        m_outcome.ExitCode = 2;
        return false;
    }
    // Every given file was refused, so there is nothing to run.
    if (m_files.isEmpty()) {
        m_outcome.Errors = m_refused;
        return false;
    }
    TFtpBatch& batch = command == TTerminalCommand::Add ? static_cast<TFtpBatch&>(m_controller->DiskImport)
                                                        : static_cast<TFtpBatch&>(m_controller->FtpImport);
    // A false result from StartBatch is reported as the disk folder not being made.
    if (!m_controller->StartBatch(batch, m_files, m_batch)) {
        m_outcome.Errors << QStringLiteral("cannot create the disk folder \"%1\"").arg(m_batch.Folder);
        return false;
    }
    return true;
}

bool TTerminalRun::Busy() const
{
    return m_controller->Busy();
}

void TTerminalRun::Cancel()
{
    m_controller->Cancel();
}

void TTerminalRun::WaitWhileBusy()
{
    m_controller->DiskImport.WaitWhileBusy();
    m_controller->FtpImport.WaitWhileBusy();
    m_controller->Synchronize.WaitWhileBusy();
}

void TTerminalRun::Stored(const TFtpBatch& batch)
{
    const TFtpStorage& storage = m_window->storage;
    if (m_command == TTerminalCommand::Add) {
        // Add reports the local path of the copy in the disk folder.
        m_outcome.Stored << batch.Folder + batch.File.Name;
    } else {
        // Otherwise the web address is used when there is one, else the remote directory path plus
        // the name.
        const QString link = WebLink(storage.Web, batch.File.Name);
        QString remote = storage.Directory;
        if (!remote.isEmpty() && !remote.endsWith(u'/'))
            remote += u'/';
        m_outcome.Stored << (link.isEmpty() ? remote + batch.File.Name : link);
    }
    // The index is checked against the flags, so an index of -1 or one out of range marks nothing.
    if (m_command != TTerminalCommand::Sync && batch.Index >= 0 && std::size_t(batch.Index) < m_stored.size())
        m_stored[std::size_t(batch.Index)] = true;
}

void TTerminalRun::Finished(TFtpAction& action)
{
    const char* what = m_command == TTerminalCommand::Add ? "import"
        : m_command == TTerminalCommand::Upload           ? "upload"
                                                          : "synchronize";
    // All means nothing was refused and each accepted file was stored; with no accepted files and
    // nothing refused, it is true.
    const bool all = m_refused.isEmpty() && std::ranges::all_of(m_stored, [](bool stored) { return stored; });
    // A cancel that came after the last file changed nothing.
    const bool canceled = action.Canceled() && (m_command == TTerminalCommand::Sync || !all);
    const bool ok = action.Succeeded() && !canceled;
    if (canceled) {
        // A transfer the cancel interrupted is no failure of the server's.
        m_outcome.Errors << QStringLiteral("%1 canceled").arg(QLatin1String(what));
    } else if (!action.Succeeded()) {
        QString line = QStringLiteral("%1 failed while %2")
                           .arg(QLatin1String(what), QLatin1String(StageName(action.Status())));
        if (!action.ErrorText().isEmpty())
            line += QStringLiteral(": ") + action.ErrorText();
        m_outcome.Errors << line;
    }
    m_outcome.Errors << m_refused;
    for (std::size_t i = 0; i < m_stored.size(); ++i) {
        if (m_stored[i])
            continue;
        const QString path = m_files[qsizetype(i)];
        // The reason is chosen in this order: a missing file, then a cancel, then a failed run,
        // and otherwise a file that was skipped or not written.
        const QString reason = !QFileInfo::exists(path) ? QStringLiteral("no such file")
            : canceled                                  ? QStringLiteral("the run was canceled before it")
            : !ok                                       ? QStringLiteral("the run ended before it")
                  : QStringLiteral("not a readable picture, or it could not be written");
        m_outcome.Errors << QStringLiteral("not stored: %1 (%2)").arg(path, reason);
    }
    // Exit code 0 only when the run succeeded, was not canceled and stored every file; 1
    // otherwise.
    m_outcome.ExitCode = ok && all ? 0 : 1;
    if (m_done)
        m_done(m_outcome);
}

// The same three words TerminalCommandOfWord accepts.
QStringList TerminalCommandWords()
{
    return { QStringLiteral("add"), QStringLiteral("upload"), QStringLiteral("sync") };
}
