/*
 * Serves "-add", "-upload" and "-sync" requests. Serve turns a request's word into a command,
 * makes its file arguments absolute against the sender's working folder, and either queues it
 * (one-by-one order while busy) or starts a TTerminalRun. Each run's completion goes to Ended,
 * which saves the catalog when anything was stored and answers the sender through its reply. A
 * queued step then frees the run, starts the next waiting request and calls OnIdle.
 * RunTerminalCommand hosts such a service in its own event loop and keeps answering other starts
 * on the command channel until its own request has an exit code and nothing is busy.
 */
#include "transfer/TerminalService.h"

#include "catalog/Catalog.h"
#include "platform/InstanceChannel.h"
#include "platform/Signals.h"
#include "settings/AppPaths.h"
#include "settings/SettingsDocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTextStream>

#include <optional>

// A request that has been read but not yet started; the reply is shared because both the waiting
// queue and the run's completion lambda hold it.
struct TTerminalService::TRequest
{
    TTerminalCommand command = TTerminalCommand::Add;
    QStringList files;
    std::shared_ptr<TRemoteReply> reply;
};

TTerminalService::TTerminalService(TCatalog& catalog, std::function<TSettingsState()> settings, TOrder order)
    : m_catalog(catalog)
    , m_settings(std::move(settings))
    , m_order(order)
    , m_context(std::make_unique<QObject>())
{
}

TTerminalService::~TTerminalService()
{
    Finish();
}

void TTerminalService::Serve(const TRemoteRequest& request, std::shared_ptr<TRemoteReply> reply)
{
    TRequest next;
    next.reply = std::move(reply);
    // An unknown word is answered at once with exit code 2 and is never queued.
    if (!TerminalCommandOfWord(request.Word, next.command)) {
        next.reply->Err(QStringLiteral("pixshelf: unknown command -%1").arg(request.Word));
        next.reply->Finish(2);
        return;
    }
    // "-sync" takes no files, so its arguments are dropped; otherwise "a.png" sent from "/home/u"
    // becomes "/home/u/a.png", and cleanPath folds away any "./" and "../".
    if (next.command != TTerminalCommand::Sync) {
        const QDir base(request.WorkingDirectory.isEmpty() ? QDir::currentPath() : request.WorkingDirectory);
        for (const QString& argument : request.Arguments)
            next.files << QDir::cleanPath(base.absoluteFilePath(argument));
    }
    // Only one-by-one order queues; toTogether starts runs side by side. Busy also counts waiting
    // requests, so a new request lines up behind the ones already waiting and keeps their order.
    if (m_order == toOneByOne && Busy()) {
        next.reply->Waiting(QStringLiteral("pixshelf: waiting for a running batch to end"));
        m_waiting.push_back(std::move(next));
        return;
    }
    Start(std::move(next));
}

void TTerminalService::Start(TRequest request)
{
    // Settings are read when the run starts, not when the request arrived, so a request that
    // waited gets the settings of that later moment.
    const TSettingsState settings = m_settings();
    auto run = std::make_unique<TTerminalRun>(m_catalog, BatchSettingsFrom(settings), settings.FtpStorage);
    // The raw pointer is how the completion step later finds and erases this run in m_runs.
    TTerminalRun* raw = run.get();
    m_runs.push_back(std::move(run));
    const std::shared_ptr<TRemoteReply> reply = request.reply;
    // The run is already in m_runs, so Ended's erase also works when Start fails and Ended is
    // called directly below.
    const bool started = raw->Start(request.command, request.files,
        [this, raw, reply](const TTerminalOutcome& outcome) { Ended(raw, outcome, reply); });
    // A failed Start never calls done, so the sender is answered here with the outcome that says
    // why.
    if (!started)
        Ended(raw, raw->Outcome(), reply);
}

void TTerminalService::Ended(
    TTerminalRun* run, TTerminalOutcome outcome, const std::shared_ptr<TRemoteReply>& reply)
{
    // "Stored" means kept: the records are saved before the sender hears of them.
    if (!outcome.Stored.isEmpty()) {
        try {
            // When saving fails, the stored lines are still sent, but the exit code becomes 1 and
            // the reason is added to the errors.
            m_catalog.SaveCatalog();
        } catch (const std::exception& e) {
            const QString text
                = QStringLiteral("the catalog could not be saved: ") + QString::fromUtf8(e.what());
            WriteLog(text);
            outcome.Errors << text;
            outcome.ExitCode = 1;
        }
    }
    Answer(outcome, *reply);
    // The run cannot be freed inside its own completion, and the next one starts afresh.
    Later([this, run] {
        std::erase_if(m_runs, [run](const std::unique_ptr<TTerminalRun>& r) { return r.get() == run; });
        // The next waiting request starts only when no run is left, which keeps one-by-one order
        // to a single run at a time.
        if (!m_waiting.empty() && m_runs.empty()) {
            TRequest next = std::move(m_waiting.front());
            m_waiting.pop_front();
            Start(std::move(next));
        }
        // OnIdle fires only once nothing runs and nothing waits.
        if (!Busy() && OnIdle)
            OnIdle();
    });
}

void TTerminalService::Answer(const TTerminalOutcome& outcome, TRemoteReply& reply) const
{
    for (const QString& line : outcome.Stored)
        reply.Out(line);
    for (const QString& line : outcome.Errors)
        reply.Err(QStringLiteral("pixshelf: ") + line);
    reply.Finish(outcome.ExitCode);
}

void TTerminalService::Later(std::function<void()> step)
{
    // The step is queued to m_context, so it runs on a later pass of the event loop; steps not yet
    // run are dropped when the service and m_context are destroyed.
    QMetaObject::invokeMethod(m_context.get(), std::move(step), Qt::QueuedConnection);
}

bool TTerminalService::Busy() const
{
    // A waiting request counts as busy even when no run exists.
    if (!m_waiting.empty())
        return true;
    for (const auto& run : m_runs)
        if (run->Busy())
            return true;
    return false;
}

void TTerminalService::Cancel()
{
    for (const auto& run : m_runs)
        run->Cancel();
    // Waiting requests are ended with RemoteTakeOverCode, so their senders start again on their
    // own.
    HandBackWaiting();
}

void TTerminalService::Finish()
{
    for (const auto& run : m_runs)
        run->WaitWhileBusy();
    HandBackWaiting();
}

void TTerminalService::HandBackWaiting()
{
    // Each waiting sender is finished without any output, and the queue is emptied.
    for (TRequest& request : m_waiting)
        request.reply->Finish(RemoteTakeOverCode);
    m_waiting.clear();
}

int RunTerminalCommand(TTerminalCommand command, const QStringList& files, QTextStream& out, QTextStream& err)
{
    try {
        TSettingsState settings;
        // Loading failures throw and reach the catch below, which returns 2.
        LoadSettings(settings);
        TCatalog catalog;
        catalog.LoadCatalog();
        // Notices about set-aside settings or a damaged catalog are written to err and also kept
        // for the window copy.
        for (const QString& notice : { TakeSetAsideNotice(), catalog.DamagedNotice() }) {
            if (notice.isEmpty())
                continue;
            err << "pixshelf: " << notice << Qt::endl;
            KeepNoticeForWindow(notice);
        }

        TTerminalService service(
            catalog, [&settings] { return settings; }, TTerminalService::toOneByOne);
        std::optional<int> exitCode;
        QEventLoop loop;
        // The loop ends only when this process's own request has its exit code and nothing runs or
        // waits; both the own reply and OnIdle call this because either can happen last.
        auto endWhenDone = [&] {
            if (exitCode && !service.Busy())
                loop.quit();
        };
        service.OnIdle = endWhenDone;
        auto own
            = std::make_shared<TRemoteReply>([&](TRemoteReply::TKind kind, const QString& text, int code) {
                  if (kind == TRemoteReply::rkOut)
                      out << text << Qt::endl;
                  else if (kind == TRemoteReply::rkExit)
                      exitCode = code;
                  else
                      err << text << Qt::endl;
                  endWhenDone();
              });

        // Later starts: their batches wait for this one; anything else needs the window copy,
        // which they start themselves once this copy has ended, as they do with everything
        // once this copy was told to end.
        std::vector<std::shared_ptr<TRemoteReply>> handedBack;
        bool ending = false;
        TInstanceChannel channel([&](const TRemoteRequest& request, std::shared_ptr<TRemoteReply> reply) {
            TTerminalCommand ignored;
            // Once a termination signal has set ending, even command words are held back; before
            // that, forwarded commands join the service's queue.
            if (!ending && TerminalCommandOfWord(request.Word, ignored)) {
                service.Serve(request, std::move(reply));
                return;
            }
            // Anything else is held until this copy ends and is then handed back with
            // RemoteTakeOverCode.
            reply->Waiting(QStringLiteral("pixshelf: waiting for a running batch to end"));
            handedBack.push_back(std::move(reply));
        });
        if (!channel.Listen(RemoteChannelPath()))
            WriteLog(QStringLiteral("No command channel: ") + channel.ErrorText());
        TTerminationSignals termination([&](int) {
            ending = true;
            service.Cancel();
        });

        TRemoteRequest request;
        // The word is chosen by enum index: Add is 0 and gives "add", Upload "upload", Sync
        // "sync".
        request.Word = TerminalCommandWords().value(int(command));
        request.Arguments = files;
        request.WorkingDirectory = QDir::currentPath();
        service.Serve(request, std::move(own));
        // Serve can answer before returning, for an unknown word or a failed start; the loop is
        // entered only while no exit code has come or something is still busy.
        if (!exitCode || service.Busy())
            loop.exec();

        // Held senders are released only after this process's own run has ended.
        for (const auto& reply : handedBack)
            reply->Finish(RemoteTakeOverCode);
        handedBack.clear();
        channel.Close();
        // 1 when no exit code ever arrived.
        return exitCode.value_or(1);
    } catch (const std::exception& e) {
        err << "pixshelf: " << QString::fromUtf8(e.what()) << Qt::endl;
        return 2;
    }
}
