#pragma once

#include "settings/FtpStorage.h"

#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QObject;
class TFileTransfer;

// The stage a transfer reached; the numbers are what the handlers compare.
enum TFtpStatus : std::uint8_t {
    fsIdle = 0,
    fsResolving = 1,
    fsConnecting = 2,
    fsDirectory = 5,
    fsFetched = 7,
    fsStored = 8,
    fsDone = 11,
};

// A thread that runs one function and is joined by its owner. The owner learns that the function
// has ended through its own flag, so the object is never freed while it still runs.
class TSimpleThread
{
public:
    explicit TSimpleThread(std::function<void()> method);
    ~TSimpleThread(); // joins
    TSimpleThread(const TSimpleThread&) = delete;
    TSimpleThread& operator=(const TSimpleThread&) = delete;

private:
    std::thread m_thread;
};

// The base of every background transfer. Created on the window thread, whose event loop runs
// OnStatus and OnComplete while the worker waits; a window-thread wait for the action (Start on a
// busy action, WaitWhileBusy, destruction) runs them itself, so it never deadlocks.
// Subclasses call WaitWhileBusy() in their destructor, before their own fields go.
class TFtpAction
{
public:
    using TCompleteEvent = std::function<void(TFtpAction& sender)>;
    using TStatusEvent = std::function<void(TFtpAction& sender, TFtpStatus status, bool succeeded)>;

    TFtpAction();
    virtual ~TFtpAction();
    TFtpAction(const TFtpAction&) = delete;
    TFtpAction& operator=(const TFtpAction&) = delete;

    bool Canceled() const { return m_canceled; }
    TFtpStatus Status() const { return m_status; }
    bool Succeeded() const { return m_succeeded; }
    const TFtpStorage& Storage() const { return m_storage; }
    const QStringList& Files() const { return m_files; }
    // Why the last run failed, when an error (rather than a refused stage) ended it.
    QString ErrorText() const { return m_errorText; }

    TCompleteEvent OnComplete;
    TStatusEvent OnStatus;

    bool Busy() const { return m_busy; }
    void Cancel() { m_canceled = true; }
    // Waits for a run still going (serving its reports), then starts a new one.
    void Start(const TFtpStorage& storage, const QStringList& files);
    void Start(const TFtpStorage& storage, const QString& path);
    // Window thread: returns once the run (and its OnComplete) has ended.
    void WaitWhileBusy();

protected:
    // The work of one run, on the worker thread.
    virtual void Execute() = 0;

    // Worker thread: sets the stage; ok reports it to the window, not ok ends the run.
    void Report(TFtpStatus status, bool ok);
    void SetStatus(TFtpStatus status) { m_status = status; }
    void Notify();
    [[noreturn]] void Fail();
    // The opening of every FTP run: look the host up, connect, make and enter the directory,
    // each stage reported.
    std::unique_ptr<TFileTransfer> Open();

private:
    struct TCall;
    void ThreadBody();
    void CallOnWindowThread(std::function<void()> function);
    void Serve(const std::shared_ptr<TCall>& call);

    std::atomic<bool> m_canceled { false };
    std::atomic<TFtpStatus> m_status { fsIdle };
    std::atomic<bool> m_succeeded { true };
    TFtpStorage m_storage;
    QStringList m_files;
    QString m_errorText;
    std::atomic<bool> m_busy { false };
    std::unique_ptr<TSimpleThread> m_thread;

    std::unique_ptr<QObject> m_context; // lives on the window thread; receives the queued calls
    std::mutex m_mutex;
    std::condition_variable m_served;
    std::shared_ptr<TCall> m_pending;
    bool m_inHandler = false;
};

// Fire-and-forget removal and renaming of one remote file in the storage's directory, each on a
// thread of its own that reports nothing and frees itself. No look-up, no directory is made.
class TDeleteFtpThread
{
public:
    static void Start(const TFtpStorage& storage, const QString& name);

private:
    void Run();
    TFtpStorage m_storage;
    QString m_name;
};

class TRenameFtpThread
{
public:
    static void Start(const TFtpStorage& storage, const QString& oldName, const QString& newName);

private:
    void Run();
    TFtpStorage m_storage;
    QString m_oldName;
    QString m_newName;
};

// What the item commands call. WaitForRemoteFileThreads lets the program, before it ends, and
// tests wait for those threads; false when some still run after the timeout.
void DeleteRemoteFile(const TFtpStorage& storage, const QString& name);
void RenameRemoteFile(const TFtpStorage& storage, const QString& oldName, const QString& newName);
bool WaitForRemoteFileThreads(int timeoutMs);
