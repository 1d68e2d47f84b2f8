#include "transfer/TerminalCommand.h"

#include "catalog/Catalog.h"
#include "platform/InstanceChannel.h"
#include "settings/SettingsDocument.h"
#include "transfer/FtpUpload.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <QObject>

#include <algorithm>
#include <cmath>

namespace {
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

bool ParseTerminalCommand(const QStringList& arguments, TTerminalCommand& command, QStringList& files)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString arg = arguments[i];
        if (!arg.startsWith(u'-') && !arg.startsWith(u'/'))
            continue;
        const QString word = arg.mid(1).toLower();
        if (word == u"add")
            command = TTerminalCommand::Add;
        else if (word == u"upload")
            command = TTerminalCommand::Upload;
        else if (word == u"sync")
            command = TTerminalCommand::Sync;
        else
            continue;
        files.clear();
        if (command != TTerminalCommand::Sync)
            for (qsizetype j = i + 1; j < arguments.size(); ++j)
                files << QFileInfo(arguments[j]).absoluteFilePath();
        return true;
    }
    return false;
}

TBatchSettings BatchSettingsFrom(const TSettingsState& settings)
{
    TBatchSettings batch;
    if (settings.TagSettings.Enabled && !settings.TagSettings.Data.isEmpty())
        batch.Tags = settings.TagSettings.Data;
    batch.Watermark = settings.WatermarkSettings;
    batch.Quality = int(std::nearbyint(settings.Compression));
    batch.Scale.Kind = settings.ScaleIndex;
    bool number = false;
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
        const TFtpAction::TStatusEvent status = action->OnStatus;
        const TFtpAction::TCompleteEvent complete = action->OnComplete;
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
    WaitWhileBusy();
    m_command = command;
    m_files = files;
    m_stored.assign(std::size_t(files.size()), false);
    m_outcome = {};
    m_done = std::move(done);
    switch (command) {
    case TTerminalCommand::Sync:
        m_controller->StartSynchronize();
        return true;
    case TTerminalCommand::Add:
    case TTerminalCommand::Upload:
        break;
    }
    if (files.isEmpty()) {
        m_outcome.Errors << QStringLiteral("no files given");
        m_outcome.ExitCode = 2;
        return false;
    }
    TFtpBatch& batch = command == TTerminalCommand::Add ? static_cast<TFtpBatch&>(m_controller->DiskImport)
                                                        : static_cast<TFtpBatch&>(m_controller->FtpImport);
    if (!m_controller->StartBatch(batch, files, m_batch)) {
        m_outcome.Errors << QStringLiteral("cannot create the disk folder \"%1\"").arg(m_batch.Folder);
        return false;
    }
    return true;
}

bool TTerminalRun::Busy() const
{
    return m_controller->Busy();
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
        m_outcome.Stored << batch.Folder + batch.File.Name;
    } else {
        const QString link = WebLink(storage.Web, batch.File.Name);
        QString remote = storage.Directory;
        if (!remote.isEmpty() && !remote.endsWith(u'/'))
            remote += u'/';
        m_outcome.Stored << (link.isEmpty() ? remote + batch.File.Name : link);
    }
    if (m_command != TTerminalCommand::Sync && batch.Index >= 0 && std::size_t(batch.Index) < m_stored.size())
        m_stored[std::size_t(batch.Index)] = true;
}

void TTerminalRun::Finished(TFtpAction& action)
{
    const char* what = m_command == TTerminalCommand::Add ? "import"
        : m_command == TTerminalCommand::Upload           ? "upload"
                                                          : "synchronize";
    const bool ok = action.Succeeded() && !action.Canceled();
    if (!action.Succeeded()) {
        QString line = QStringLiteral("%1 failed while %2")
                           .arg(QLatin1String(what), QLatin1String(StageName(action.Status())));
        if (!action.ErrorText().isEmpty())
            line += QStringLiteral(": ") + action.ErrorText();
        m_outcome.Errors << line;
    }
    bool all = true;
    for (std::size_t i = 0; i < m_stored.size(); ++i) {
        if (m_stored[i])
            continue;
        all = false;
        const QString path = m_files[qsizetype(i)];
        const QString reason = !QFileInfo::exists(path) ? QStringLiteral("no such file")
            : !ok                                       ? QStringLiteral("the run ended before it")
                  : QStringLiteral("not a readable picture, or it could not be written");
        m_outcome.Errors << QStringLiteral("not stored: %1 (%2)").arg(path, reason);
    }
    m_outcome.ExitCode = ok && all ? 0 : 1;
    if (m_done)
        m_done(m_outcome);
}

int RunTerminalCommand(TTerminalCommand command, const QStringList& files, QTextStream& out, QTextStream& err)
{
    try {
        TSettingsState settings;
        LoadSettings(settings);
        TCatalog catalog;
        catalog.LoadCatalog();
        if (!catalog.DamagedNotice().isEmpty())
            err << catalog.DamagedNotice() << Qt::endl;
        TTerminalRun run(catalog, BatchSettingsFrom(settings), settings.FtpStorage);
        const bool started = run.Start(command, files, {});
        run.WaitWhileBusy();
        TTerminalOutcome outcome = run.Outcome();
        if (started && !outcome.Stored.isEmpty()) {
            try {
                catalog.SaveCatalog();
            } catch (const std::exception& e) {
                outcome.Errors << QStringLiteral("the catalog could not be saved: ")
                        + QString::fromUtf8(e.what());
                outcome.ExitCode = 1;
            }
        }
        for (const QString& line : outcome.Stored)
            out << line << Qt::endl;
        for (const QString& line : outcome.Errors)
            err << "pixshelf: " << line << Qt::endl;
        return outcome.ExitCode;
    } catch (const std::exception& e) {
        err << "pixshelf: " << QString::fromUtf8(e.what()) << Qt::endl;
        return 2;
    }
}

QStringList TerminalCommandWords()
{
    return { QStringLiteral("add"), QStringLiteral("upload"), QStringLiteral("sync") };
}

TTerminalService::TTerminalService(
    TCatalog& catalog, std::function<TSettingsState()> settings, std::function<void()> afterRun)
    : m_catalog(catalog)
    , m_settings(std::move(settings))
    , m_afterRun(std::move(afterRun))
    , m_context(std::make_unique<QObject>())
{
}

TTerminalService::~TTerminalService()
{
    m_runs.clear(); // each waits for its run
}

void TTerminalService::Serve(const TRemoteRequest& request, std::shared_ptr<TRemoteReply> reply)
{
    const QString word = request.Word.toLower();
    const TTerminalCommand command = word == u"add" ? TTerminalCommand::Add
        : word == u"upload"                         ? TTerminalCommand::Upload
                                                    : TTerminalCommand::Sync;
    QStringList files;
    if (command != TTerminalCommand::Sync) {
        const QDir base(request.WorkingDirectory.isEmpty() ? QDir::currentPath() : request.WorkingDirectory);
        for (const QString& argument : request.Arguments)
            files << QDir::cleanPath(base.absoluteFilePath(argument));
    }
    const TSettingsState settings = m_settings();
    auto run = std::make_unique<TTerminalRun>(m_catalog, BatchSettingsFrom(settings), settings.FtpStorage);
    TTerminalRun* raw = run.get();
    auto answer = [reply](const TTerminalOutcome& outcome) {
        for (const QString& line : outcome.Stored)
            reply->Out(line);
        for (const QString& line : outcome.Errors)
            reply->Err(QStringLiteral("pixshelf: ") + line);
        reply->Finish(outcome.ExitCode);
    };
    const bool started = raw->Start(command, files, [this, raw, answer](const TTerminalOutcome& outcome) {
        answer(outcome);
        if (m_afterRun)
            m_afterRun();
        // The run cannot be freed inside its own completion: afterwards, on the event loop.
        QMetaObject::invokeMethod(
            m_context.get(),
            [this, raw] {
                std::erase_if(
                    m_runs, [raw](const std::unique_ptr<TTerminalRun>& r) { return r.get() == raw; });
            },
            Qt::QueuedConnection);
    });
    if (!started) {
        answer(raw->Outcome());
        return;
    }
    m_runs.push_back(std::move(run));
}
