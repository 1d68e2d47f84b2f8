#pragma once

#include "transfer/TerminalCommand.h"

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QObject;
class QTextStream;
class TRemoteReply;
struct TRemoteRequest;

// The side of the copy that runs "-add", "-upload" and "-sync" requests (forwarded by later
// starts, or its own): each request gets its own run against the catalog with the settings of
// that moment. When a run has stored anything the catalog is saved; then the sender gets one
// line per stored file on its standard output, problems on its standard error, and an exit code
// that also says whether the catalog could be saved. Relative paths are taken against the
// sender's working folder.
class TTerminalService
{
public:
    enum TOrder {
        toTogether, // runs side by side (the copy with a window)
        toOneByOne, // a request waits for the run before it, and its sender is told so
    };

    TTerminalService(TCatalog& catalog, std::function<TSettingsState()> settings, TOrder order = toTogether);
    ~TTerminalService(); // Finish()
    TTerminalService(const TTerminalService&) = delete;
    TTerminalService& operator=(const TTerminalService&) = delete;

    void Serve(const TRemoteRequest& request, std::shared_ptr<TRemoteReply> reply);

    // A run goes on or a request waits: these count as transfers (Exit only hides the window,
    // no capture starts).
    bool Busy() const;
    // Every run stops before its next file, a transfer in progress at once; the files stored so
    // far are recorded and reported. Requests still waiting are handed back to their senders,
    // which start again.
    void Cancel();
    // Waits for the runs still going (serving their reports on this thread, also without an event
    // loop), so that every sender has its answer before the program ends.
    void Finish();

    // Called from the event loop once nothing runs or waits any more.
    std::function<void()> OnIdle;

private:
    struct TRequest;
    void Start(TRequest request);
    void Ended(TTerminalRun* run, TTerminalOutcome outcome, const std::shared_ptr<TRemoteReply>& reply);
    void Answer(const TTerminalOutcome& outcome, TRemoteReply& reply) const;
    void Later(std::function<void()> step);
    void HandBackWaiting();

    TCatalog& m_catalog;
    std::function<TSettingsState()> m_settings;
    TOrder m_order;
    std::unique_ptr<QObject> m_context;
    std::vector<std::unique_ptr<TTerminalRun>> m_runs;
    std::deque<TRequest> m_waiting;
};

// A command with no copy running: this process becomes the copy for the run's time, without a
// window. It loads the settings and the catalog, runs, saves the catalog, writes the lines
// (stored files to out, problems to err) and returns the exit code. Meanwhile it answers later
// starts on the command channel: their batches run after this one; a plain start or a capture
// is handed back at the end, so that it starts the window copy. SIGTERM, SIGHUP and SIGINT stop
// the run before its next file; what was stored is still recorded, saved and reported.
int RunTerminalCommand(
    TTerminalCommand command, const QStringList& files, QTextStream& out, QTextStream& err);
