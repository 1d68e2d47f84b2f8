/*
 * Lets a second launch hand its command to the copy already running and relay the answer back. The
 * sender picks a registered "-word" or "/word" from its arguments and writes it over a local
 * socket with SendRemoteRequest. In the running copy, TInstanceChannel reads one request per
 * connection and passes it, with a shared TRemoteReply, to its own handler or to the word
 * registry. The reply posts output, error and waiting lines plus one exit code as frames, and the
 * sender relays the lines until the exit frame arrives.
 */
#include "platform/InstanceChannel.h"

#include "platform/InstanceMarker.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutex>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <map>

namespace {

// Written first by SendRemoteRequest and checked by ReadRequest; a mismatch gets an error line and
// exit code 2.
constexpr quint32 RequestMagic = 0x50584331; // format of a request; bump when it changes

struct TRegistry
{
    QMutex lock;
    std::map<QString, TRemoteHandler> handlers; // by lower-case word
};

TRegistry& Registry()
{
    static TRegistry registry;
    return registry;
}

// Returns a copy, so the handler is called after the mutex is released and may itself register or
// unregister words.
TRemoteHandler FindHandler(const QString& word)
{
    TRegistry& registry = Registry();
    QMutexLocker locker(&registry.lock);
    const auto it = registry.handlers.find(word.toLower());
    return it == registry.handlers.end() ? TRemoteHandler() : it->second;
}

// The running copy writes each frame as kind, then text or exit code.
void WriteFrame(QLocalSocket* socket, TRemoteReply::TKind kind, const QString& text, int exitCode)
{
    // Must match the reader in SendRemoteRequest: a qint8 kind, then a qint32 code for an exit
    // frame or a QString for every other kind.
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    out << static_cast<qint8>(kind);
    if (kind == TRemoteReply::rkExit)
        out << static_cast<qint32>(exitCode);
    else
        out << text;
    socket->write(frame);
    if (kind == TRemoteReply::rkExit)
        socket->disconnectFromServer(); // after the pending bytes are written
}

} // namespace

// The relay belongs to the constructing thread, so a Post from any thread runs the sink there.
TRemoteReply::TRemoteReply(TSink sink)
    : m_relay(new QObject)
    , m_sink(std::move(sink))
{
}

TRemoteReply::~TRemoteReply()
{
    // A reply dropped without Finish still sends exit code 1, so the sender's wait ends; exchange
    // lets only one exit frame out even when Finish runs at the same time.
    if (!m_finished.exchange(true))
        Post(rkExit, QString(), 1);
    m_relay->deleteLater(); // after the calls already queued to it
}

// The lambda holds its own copy of the sink, so it can run after this reply has been destroyed.
void TRemoteReply::Post(TKind kind, const QString& text, int exitCode)
{
    // The sink runs on the relay's thread; a queued call from there too keeps the order.
    QMetaObject::invokeMethod(
        m_relay, [sink = m_sink, kind, text, exitCode] { sink(kind, text, exitCode); },
        Qt::QueuedConnection);
}

void TRemoteReply::Out(const QString& line)
{
    if (!m_finished)
        Post(rkOut, line, 0);
}

void TRemoteReply::Err(const QString& line)
{
    if (!m_finished)
        Post(rkErr, line, 0);
}

void TRemoteReply::Waiting(const QString& line)
{
    if (!m_finished)
        Post(rkWaiting, line, 0);
}

void TRemoteReply::Finish(int exitCode)
{
    if (!m_finished.exchange(true))
        Post(rkExit, QString(), exitCode);
}

bool TRemoteReply::IsFinished() const
{
    return m_finished;
}

void RegisterRemoteCommand(const QString& word, TRemoteHandler handler)
{
    TRegistry& registry = Registry();
    QMutexLocker locker(&registry.lock);
    // A later registration replaces the earlier handler for the same word in any letter case.
    registry.handlers[word.toLower()] = std::move(handler);
}

void UnregisterRemoteCommand(const QString& word)
{
    TRegistry& registry = Registry();
    QMutexLocker locker(&registry.lock);
    registry.handlers.erase(word.toLower());
}

std::optional<TRemoteRequest> FindRemoteRequest(const QStringList& arguments)
{
    // Index 0, the program, is skipped. The first argument naming a registered word wins, and
    // everything after it becomes its arguments: for pixshelf x /Shot a b with shot registered,
    // Word is shot and Arguments are a and b.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument.size() < 2
            || (argument.front() != QLatin1Char('-') && argument.front() != QLatin1Char('/')))
            continue;
        const QString word = argument.mid(1);
        if (!FindHandler(word))
            continue;
        TRemoteRequest request;
        request.Word = word.toLower();
        request.Arguments = arguments.mid(i + 1);
        return request;
    }
    return std::nullopt;
}

void DispatchRemoteRequest(const TRemoteRequest& request, TRemoteReplyPtr reply)
{
    const TRemoteHandler handler = FindHandler(request.Word);
    if (!handler) {
        reply->Err(QStringLiteral("Unknown command: -%1").arg(request.Word));
        reply->Finish(2);
        return;
    }
    handler(request, std::move(reply));
}

QString RemoteChannelPath()
{
    const QString folder = RuntimeFolder();
    // Empty when there is no runtime folder; Listen and SendRemoteRequest then give up at once.
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/pixshelf.socket");
}

TInstanceChannel::TInstanceChannel(TRemoteHandler handler, QObject* parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
    , m_handler(std::move(handler))
{
    // Only the same user may connect to the socket.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &TInstanceChannel::Accept);
}

TInstanceChannel::~TInstanceChannel() = default;

void TInstanceChannel::Close(int timeoutMs)
{
    m_server->close(); // removes the socket file: later senders find nobody and start again
    const QList<QLocalSocket*> sockets = m_server->findChildren<QLocalSocket*>();
    // Delivering the queued sink calls first lets finished replies write their exit frames and
    // mark their sockets answered. Sockets still without an exit frame are aborted; the rest get
    // until the shared deadline, at least 1 ms each, to disconnect.
    QCoreApplication::sendPostedEvents(); // the answers queued to the replies
    const QDeadlineTimer deadline(timeoutMs);
    for (QLocalSocket* socket : sockets) {
        if (!socket->property("pixshelfAnswered").toBool()) {
            socket->abort();
            continue;
        }
        if (socket->state() != QLocalSocket::UnconnectedState)
            socket->waitForDisconnected(int(std::max<qint64>(1, deadline.remainingTime())));
    }
}

bool TInstanceChannel::Listen(const QString& path)
{
    if (path.isEmpty())
        return false;
    // Removes whatever is at path first, so a file left by an earlier run does not make listen
    // fail.
    QLocalServer::removeServer(path);
    return m_server->listen(path);
}

QString TInstanceChannel::ErrorText() const
{
    return m_server->errorString();
}

void TInstanceChannel::Accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadRequest(socket); });
        // Bytes that arrived before the readyRead connection raise no signal, so they are read
        // now.
        if (socket->bytesAvailable() > 0)
            ReadRequest(socket);
    }
}

void TInstanceChannel::ReadRequest(QLocalSocket* socket)
{
    if (socket->property("pixshelfRequestRead").toBool())
        return; // one request per connection
    QDataStream in(socket);
    // If the request is incomplete, commitTransaction rolls the stream back and the next readyRead
    // parses it again from the start.
    in.startTransaction();
    quint32 magic = 0;
    TRemoteRequest request;
    in >> magic >> request.Word >> request.Arguments >> request.WorkingDirectory;
    if (!in.commitTransaction())
        return; // wait for the rest
    socket->setProperty("pixshelfRequestRead", true);
    // Guarded pointer: once the socket is deleted after disconnecting, the sink writes nothing.
    QPointer<QLocalSocket> target(socket);
    auto reply = std::make_shared<TRemoteReply>(
        [target](TRemoteReply::TKind kind, const QString& text, int exitCode) {
            if (!target || target->state() != QLocalSocket::ConnectedState)
                return;
            if (kind == TRemoteReply::rkExit)
                target->setProperty("pixshelfAnswered", true);
            WriteFrame(target, kind, text, exitCode);
        });
    if (magic != RequestMagic) {
        reply->Err(QStringLiteral("The running copy of Pixshelf is a different version."));
        reply->Finish(2);
        return;
    }
    // A handler given to the constructor takes every request; without one, the registry decides.
    if (m_handler)
        m_handler(request, std::move(reply));
    else
        DispatchRemoteRequest(request, std::move(reply));
}

std::optional<int> SendRemoteRequest(const QString& path, const TRemoteRequest& request,
                                     const std::function<void(bool isError, const QString& line)>& onLine,
                                     int connectTimeoutMs)
{
    if (path.isEmpty())
        return std::nullopt;
    QLocalSocket socket;
    const QDeadlineTimer deadline(connectTimeoutMs);
    // Each attempt waits up to a second, with 100 ms pauses between attempts, until
    // connectTimeoutMs runs out; nullopt then means no running copy was reached.
    for (;;) {
        socket.connectToServer(path);
        if (socket.waitForConnected(1000))
            break;
        socket.abort();
        if (deadline.hasExpired())
            return std::nullopt;
        QThread::msleep(100);
    }
    {
        QDataStream out(&socket);
        out << RequestMagic << request.Word << request.Arguments << request.WorkingDirectory;
    }
    socket.flush();
    QDataStream in(&socket);
    bool taken = false; // an answer other than "waiting" came
    for (;;) {
        while (socket.bytesAvailable() > 0) {
            // One frame per transaction; an incomplete frame is rolled back and read again once
            // more bytes arrive.
            in.startTransaction();
            qint8 kind = 0;
            in >> kind;
            if (kind == TRemoteReply::rkExit) {
                qint32 code = 0;
                in >> code;
                if (in.commitTransaction())
                    return code;
                break;
            }
            QString text;
            in >> text;
            if (!in.commitTransaction())
                break;
            taken = taken || kind != TRemoteReply::rkWaiting;
            // Waiting lines reach onLine as errors, like Err lines; only Out lines do not.
            onLine(kind != TRemoteReply::rkOut, text);
        }
        if (socket.state() != QLocalSocket::ConnectedState)
            break;
        // Batches may run for long; only the end of the connection ends the wait.
        socket.waitForReadyRead(-1);
    }
    if (!taken)
        return std::nullopt; // the copy ended before it took the request
    // The request was taken but no exit frame came, as when the running copy aborts the socket
    // while closing; the caller gets exit code 1.
    onLine(true, QStringLiteral("The running copy of Pixshelf ended without answering."));
    return 1;
}
