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

// What a plain start (no command) asks the running copy: a copy with a window answers 0 and the
// start ends silently.
inline QString PlainStartWord()
{
    return {};
}
// The answer of a copy that is ending without having run the request: the sender asks again,
// and once that copy is gone it starts as the first copy itself.
constexpr int RemoteTakeOverCode = -1;

// The answer to one request. Handlers may keep it and answer later, from any thread: lines
// are delivered in order on the thread that made the reply. The first Finish ends the request;
// a reply dropped without Finish ends it with exit code 1.
class TRemoteReply
{
public:
    enum TKind { rkOut, rkErr, rkExit, rkWaiting };
    using TSink = std::function<void(TKind kind, const QString& text, int exitCode)>;

    explicit TRemoteReply(TSink sink);
    ~TRemoteReply();
    TRemoteReply(const TRemoteReply&) = delete;
    TRemoteReply& operator=(const TRemoteReply&) = delete;

    void Out(const QString& line);
    void Err(const QString& line);
    // A line for the sender's standard error saying that the request waits its turn. Until
    // another answer follows, the request counts as not taken: when the connection ends, the
    // sender starts again.
    void Waiting(const QString& line);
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

// The running copy's end: accepts requests and dispatches them (to handler when one is given,
// otherwise to the registered commands).
class TInstanceChannel : public QObject
{
public:
    explicit TInstanceChannel(TRemoteHandler handler = {}, QObject* parent = nullptr);
    ~TInstanceChannel() override;

    // Takes over the path; a socket file left by a crashed copy is removed first (only the
    // holder of the instance marker calls this).
    bool Listen(const QString& path);
    QString ErrorText() const;
    // Before the copy ends: takes no more requests and delivers every answer given so far
    // (also without an event loop). Requests not read yet, or read but not answered, end
    // without an answer, so their senders start again.
    void Close(int timeoutMs = 5000);

private:
    void Accept();
    void ReadRequest(QLocalSocket* socket);

    QLocalServer* m_server;
    TRemoteHandler m_handler;
};

// The later start's end. Returns no value when nobody listens at path within connectTimeoutMs
// (retrying meanwhile, so a copy that is still starting is found), or when the connection ended
// before the request was taken; otherwise the exit code the running copy sent, or 1 when it
// went away without one after taking the request. onLine gets every line as it arrives.
std::optional<int> SendRemoteRequest(const QString& path, const TRemoteRequest& request,
                                     const std::function<void(bool isError, const QString& line)>& onLine,
                                     int connectTimeoutMs);
