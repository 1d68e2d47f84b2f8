#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

// Commands a later start hands to the running copy (-capture, and batches other code adds).
// The later start sends the command word, its arguments and its working folder over a local
// socket in the runtime folder; the running copy answers with lines for the sender's standard
// output and standard error and, at the end, the sender's exit code.

struct TRemoteRequest
{
    QString Word;                // without the "-" or "/"
    QStringList Arguments;       // the arguments after the word
    QString WorkingDirectory;    // of the sender, for relative paths among the arguments
};

// The answer to one request. Handlers may keep it and answer later, from any thread: lines
// are delivered in order on the thread that made the reply. The first Finish ends the request;
// a reply dropped without Finish ends it with exit code 1.
class TRemoteReply
{
public:
    enum TKind { rkOut, rkErr, rkExit };
    using TSink = std::function<void(TKind kind, const QString& text, int exitCode)>;

    explicit TRemoteReply(TSink sink);
    ~TRemoteReply();
    TRemoteReply(const TRemoteReply&) = delete;
    TRemoteReply& operator=(const TRemoteReply&) = delete;

    void Out(const QString& line);
    void Err(const QString& line);
    void Finish(int exitCode);
    bool IsFinished() const;

private:
    void Post(TKind kind, const QString& text, int exitCode);

    QObject* m_relay; // lives on the creating thread; queued calls keep the order
    TSink m_sink;
    std::atomic<bool> m_finished{false};
};
using TRemoteReplyPtr = std::shared_ptr<TRemoteReply>;
using TRemoteHandler = std::function<void(const TRemoteRequest& request, TRemoteReplyPtr reply)>;

// Registers the handler of "-word" / "/word" (any case). Register before the instance check:
// a later start forwards only words it knows, so a plain second start still ends silently.
void RegisterRemoteCommand(const QString& word, TRemoteHandler handler);
void UnregisterRemoteCommand(const QString& word);

// The first argument after the program name that is "-" or "/" followed by a registered word;
// the arguments after it become the request's arguments.
std::optional<TRemoteRequest> FindRemoteRequest(const QStringList& arguments);

// Runs a request in this process through its handler; unknown words answer on standard error
// with exit code 2.
void DispatchRemoteRequest(const TRemoteRequest& request, TRemoteReplyPtr reply);

// <runtime folder>/pixshelf.socket
QString RemoteChannelPath();

// The running copy's end: accepts requests and dispatches them.
class TInstanceChannel : public QObject
{
public:
    explicit TInstanceChannel(QObject* parent = nullptr);
    ~TInstanceChannel() override;

    // Takes over the path; a socket file left by a crashed copy is removed first (only the
    // holder of the instance marker calls this).
    bool Listen(const QString& path);
    QString ErrorText() const;

private:
    void Accept();
    void ReadRequest(QLocalSocket* socket);

    QLocalServer* m_server;
};

// The later start's end. Returns no value when nobody listens at path within connectTimeoutMs
// (retrying meanwhile, so a copy that is still starting is found); otherwise the exit code the
// running copy sent, or 1 when it went away without one. onLine gets every line as it arrives.
std::optional<int> SendRemoteRequest(const QString& path, const TRemoteRequest& request,
                                     const std::function<void(bool isError, const QString& line)>& onLine,
                                     int connectTimeoutMs);
