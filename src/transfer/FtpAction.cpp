/*
 * Runs FTP work away from the window thread. TFtpAction starts a worker thread per run, and its
 * Execute reports each stage through Report. CallOnWindowThread passes each status and the final
 * completion to the window thread through a QObject context and blocks the worker until that call
 * has run. WaitWhileBusy, used by Start and the destructor, serves pending calls itself, so a
 * window thread waiting for a run cannot deadlock with it. Item deletes and renames run on
 * detached threads counted in RemoteThreads, which WaitForRemoteFileThreads waits on.
 */
#include "transfer/FtpAction.h"

#include "transfer/FileTransfer.h"

#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <stdexcept>

namespace {
// Ends a run after its failed stage was recorded; never seen outside the thread body.
struct TSilentAbort
{
};
} // namespace

// The thread starts on construction and the destructor joins it, so dropping m_thread waits for
// the body to end.
TSimpleThread::TSimpleThread(std::function<void()> method)
    : m_thread(std::move(method))
{
}

TSimpleThread::~TSimpleThread()
{
    if (m_thread.joinable())
        m_thread.join();
}

// One call for the window thread. taken makes sure only one of the queued invocation and a waiting
// window thread runs it, and done releases the blocked worker.
struct TFtpAction::TCall
{
    std::function<void()> function;
    bool taken = false;
    bool done = false;
};

TFtpAction::TFtpAction()
    : m_context(std::make_unique<QObject>())
{
}

TFtpAction::~TFtpAction()
{
    // Subclasses wait in their own destructors; this only catches a run that is already over.
    WaitWhileBusy();
}

void TFtpAction::Start(const TFtpStorage& storage, const QStringList& files)
{
    // A new run first waits for the previous one, so the members set below never change under a
    // running worker.
    WaitWhileBusy();
    m_succeeded = true;
    m_status = fsIdle;
    m_storage = storage;
    m_files = files;
    m_errorText.clear();
    // Cleared here rather than on the worker, so a Cancel right after Start is not lost.
    m_canceled = false;
    m_busy = true;
    m_thread = std::make_unique<TSimpleThread>([this] { ThreadBody(); });
}

void TFtpAction::Start(const TFtpStorage& storage, const QString& path)
{
    Start(storage, QStringList { path });
}

void TFtpAction::WaitWhileBusy()
{
    // Inside a handler the worker is blocked in CallOnWindowThread until that handler returns, so
    // waiting here could never end; it throws instead.
    if (m_inHandler && m_busy)
        throw std::logic_error("a background action cannot wait for its own run from its handlers");
    while (m_busy) {
        std::shared_ptr<TCall> call;
        {
            std::unique_lock lock(m_mutex);
            // Wakes after at most 10 ms, or sooner when a call is pending and not yet taken or the
            // run has ended.
            m_served.wait_for(lock, std::chrono::milliseconds(10),
                [this] { return (m_pending && !m_pending->taken) || !m_busy; });
            call = m_pending;
        }
        if (call)
            Serve(call);
    }
    // m_busy is cleared as the worker's last step, so the join waits only for the thread to
    // return.
    m_thread.reset();
}

void TFtpAction::Serve(const std::shared_ptr<TCall>& call)
{
    {
        std::lock_guard lock(m_mutex);
        // Whichever of the queued lambda and WaitWhileBusy comes second finds taken set and
        // returns, so the function runs once.
        if (call->taken)
            return;
        call->taken = true;
        if (m_pending == call)
            m_pending.reset();
    }
    // Release also runs when the function throws. It restores m_inHandler for nested serving and
    // marks the call done under the lock, which wakes the worker.
    struct Release
    {
        TFtpAction* action;
        const std::shared_ptr<TCall>& call;
        bool outer;
        ~Release()
        {
            action->m_inHandler = outer;
            std::lock_guard lock(action->m_mutex);
            call->done = true;
            action->m_served.notify_all();
        }
    } release { this, call, m_inHandler };
    m_inHandler = true;
    call->function();
}

void TFtpAction::CallOnWindowThread(std::function<void()> function)
{
    auto call = std::make_shared<TCall>();
    call->function = std::move(function);
    {
        std::lock_guard lock(m_mutex);
        m_pending = call;
    }
    // The queued call runs on the thread that owns m_context, the one that constructed this
    // action.
    QMetaObject::invokeMethod(
        m_context.get(), [this, call] { Serve(call); }, Qt::QueuedConnection);
    std::unique_lock lock(m_mutex);
    m_served.notify_all(); // a window thread waiting for this action serves it at once
    // The worker blocks until the call is done, so each status is handled before the worker goes
    // on.
    m_served.wait(lock, [&] { return call->done; });
}

void TFtpAction::Notify()
{
    m_succeeded = true;
    const TFtpStatus status = m_status;
    CallOnWindowThread([this, status] {
        if (OnStatus)
            OnStatus(*this, status, true);
    });
}

void TFtpAction::Fail()
{
    // TSilentAbort unwinds Execute to ThreadBody, which then reports the current stage as failed.
    m_succeeded = false;
    throw TSilentAbort {};
}

void TFtpAction::Report(TFtpStatus status, bool ok)
{
    m_status = status;
    if (ok)
        Notify();
    else
        Fail();
}

void TFtpAction::ThreadBody()
{
    bool failed = false;
    try {
        Execute();
    } catch (const TSilentAbort&) {
        failed = true;
    } catch (const std::exception& e) {
        m_errorText = QString::fromUtf8(e.what());
        failed = true;
    } catch (...) {
        failed = true;
    }
    // The stage reported is the one in m_status when the failure happened.
    if (failed) {
        // A failed stage, a socket, FTP or file error: the window learns of it only as a stage
        // that did not succeed.
        m_succeeded = false;
        const TFtpStatus status = m_status;
        CallOnWindowThread([this, status] {
            if (OnStatus)
                OnStatus(*this, status, false);
        });
    }
    CallOnWindowThread([this] {
        if (OnComplete)
            OnComplete(*this);
    });
    // m_busy is cleared only after OnComplete has run, so Busy stays true through the completion
    // handler.
    std::lock_guard lock(m_mutex);
    m_busy = false;
    m_served.notify_all();
}

std::unique_ptr<TFileTransfer> TFtpAction::Open()
{
    m_status = fsResolving;
    // A failed look-up throws EWinSocketError and ends the run at fsResolving.
    ResolveHost(m_storage.Host);
    Notify();
    auto transfer = std::make_unique<TFileTransfer>();
    transfer->Host = m_storage.Host;
    transfer->Port = static_cast<std::uint16_t>(m_storage.Port);
    transfer->UserName = m_storage.User;
    transfer->Password = m_storage.Password;
    transfer->Interrupt = &m_canceled; // a cancel ends a transfer at once, not after it
    m_status = fsConnecting;
    transfer->Connect();
    Notify();
    // MakeDir's result is ignored; if ChangeDir then fails, Report fails the run at fsDirectory.
    transfer->MakeDir(m_storage.Directory); // usually there already; ChangeDir decides
    Report(fsDirectory, transfer->ChangeDir(m_storage.Directory));
    return transfer;
}

namespace {
std::mutex RemoteThreadsMutex;
std::condition_variable RemoteThreadsDone;
int RemoteThreads = 0;

// The thread is counted before it starts, so a wait begun right after Start already includes it.
void RunDetached(std::function<void()> body)
{
    {
        std::lock_guard lock(RemoteThreadsMutex);
        ++RemoteThreads;
    }
    // The closure owns the shared_ptr to the thread object, which keeps that object alive until
    // Run returns.
    std::thread([body = std::move(body)] {
        try {
            body();
        } catch (...) {
            // silent by design: the item command has already changed the catalog
        }
        std::lock_guard lock(RemoteThreadsMutex);
        --RemoteThreads;
        RemoteThreadsDone.notify_all();
    }).detach();
}

// Unlike Open, this sets no interrupt flag and reports no status, so these transfers cannot be
// canceled.
std::unique_ptr<TFileTransfer> ConnectTo(const TFtpStorage& storage)
{
    auto transfer = std::make_unique<TFileTransfer>();
    transfer->Host = storage.Host;
    transfer->Port = static_cast<std::uint16_t>(storage.Port);
    transfer->UserName = storage.User;
    transfer->Password = storage.Password;
    transfer->Connect();
    return transfer;
}
} // namespace

void TDeleteFtpThread::Start(const TFtpStorage& storage, const QString& name)
{
    // Only the detached thread's closure owns this object.
    auto thread = std::make_shared<TDeleteFtpThread>();
    thread->m_storage = storage;
    thread->m_name = name;
    RunDetached([thread] { thread->Run(); });
}

void TDeleteFtpThread::Run()
{
    auto transfer = ConnectTo(m_storage);
    if (transfer->ChangeDir(m_storage.Directory))
        transfer->DeleteFile(m_name);
    transfer->Disconnect();
}

void TRenameFtpThread::Start(const TFtpStorage& storage, const QString& oldName, const QString& newName)
{
    auto thread = std::make_shared<TRenameFtpThread>();
    thread->m_storage = storage;
    thread->m_oldName = oldName;
    thread->m_newName = newName;
    RunDetached([thread] { thread->Run(); });
}

void TRenameFtpThread::Run()
{
    auto transfer = ConnectTo(m_storage);
    if (transfer->ChangeDir(m_storage.Directory)) {
        // Where the server ignores letter case, the "new" name of a case-only rename is the
        // capture itself.
        if (QString::compare(m_oldName, m_newName, Qt::CaseInsensitive) != 0)
            transfer->DeleteFile(m_newName);
        transfer->RenameFile(m_oldName, m_newName);
    }
    transfer->Disconnect();
}

void DeleteRemoteFile(const TFtpStorage& storage, const QString& name)
{
    TDeleteFtpThread::Start(storage, name);
}

void RenameRemoteFile(const TFtpStorage& storage, const QString& oldName, const QString& newName)
{
    TRenameFtpThread::Start(storage, oldName, newName);
}

// True when every detached delete and rename ended within timeoutMs, false on timeout.
bool WaitForRemoteFileThreads(int timeoutMs)
{
    std::unique_lock lock(RemoteThreadsMutex);
    return RemoteThreadsDone.wait_for(
        lock, std::chrono::milliseconds(timeoutMs), [] { return RemoteThreads == 0; });
}
