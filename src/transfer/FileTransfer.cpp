/*
 * Drives FTP through libcurl, one connection per TFileTransfer. Connect builds a TSession holding
 * an easy handle, a multi handle, the login and the limits, and logs in with a body-less request
 * on the base URL. Every later operation calls Prepare to reset the easy handle's options for a
 * URL built from m_directory, adds its own options, and runs it through Perform's short-poll loop,
 * so the control connection stays open in the multi handle between requests. The current directory
 * is kept only on the client as path components. FindFirst fetches a whole listing into m_listing
 * and FindNext hands it out entry by entry.
 */
#include "transfer/FileTransfer.h"

#include "platform/HostLookup.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QUrl>

#include <curl/curl.h>

#include <mutex>
#include <utility>

namespace {

// These deleters let unique_ptr free libcurl handles and lists with libcurl's own cleanup calls,
// so an early return or throw in Connect or RunCommands still frees them.
struct CurlDeleter
{
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MultiDeleter
{
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

void InitCurlOnce()
{
    static std::once_flag once;
    // curl_global_init must run before any easy handle is made; call_once has the first
    // TFileTransfer constructed on any thread do it exactly once per process.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Large buffers: a loopback or LAN upload is otherwise limited by callback round trips.
constexpr long TransferBufferSize = 512 * 1024;

// True for any code unit below 0x20 or DEL (0x7f). Such characters, CR and LF above all, could end
// an FTP command line early, so hosts and names holding them are refused.
bool HasLineBreakOrControl(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

// The host as it may stand in a URL; empty when it holds anything a host name cannot.
QString UrlHost(const QString& host)
{
    // An empty or control-bearing host comes back empty, which Connect reports as an invalid host
    // name.
    if (host.isEmpty() || HasLineBreakOrControl(host))
        return {};
    // Characters that would end the authority or start a path, query, fragment or user info are
    // refused, as are a space and a percent sign.
    for (QChar c : host)
        if (QStringView(u"/?#@[]\\ %").contains(c))
            return {};
    // Any colon is taken as an IPv6 literal and bracketed, so "::1" becomes "[::1]" and the port
    // Connect appends stays separable.
    return host.contains(u':') ? u'[' + host + u']' : host;
}

// Percent-encodes every byte of the UTF-8 form outside the unreserved set, '/' included, so "a
// b/c" becomes "a%20b%2Fc" and stays one URL path segment.
QString Encode(const QString& component)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(component));
}

} // namespace

EWinSocketError::EWinSocketError(int code, const QString& text, const QString& api)
    : std::runtime_error(QStringLiteral("Windows socket error: %1 (%2), on API '%3'")
                             .arg(text)
                             .arg(code)
                             .arg(api)
                             .toStdString())
    , m_code(code)
    , m_api(api)
{
}

// Without a server reply the message ends after the code; with one, the reply follows after a
// colon.
EFtpError::EFtpError(int code, const QString& text, int serverCode, const QString& serverReply)
    : std::runtime_error((serverReply.isEmpty()
            ? QStringLiteral("FTP error: %1 (%2)").arg(text).arg(code)
            : QStringLiteral("FTP error: %1 (%2): %3").arg(text).arg(code).arg(serverReply))
                             .toStdString())
    , m_code(code)
    , m_serverCode(serverCode)
    , m_serverReply(serverReply)
{
}

// A failed look-up throws instead of returning a sentinel address.
std::uint32_t ResolveHost(const QString& host)
{
    const THostLookup lookup = LookupHostIPv4(host);
    if (!lookup.Ok)
        throw EWinSocketError(lookup.ErrorCode, lookup.ErrorText, QStringLiteral("getaddrinfo"));
    return lookup.Address;
}

// Per-connection state: the handles, the login copied from the owner at Connect, the limits
// Prepare applies to each request, and the last reply and libcurl error text that Raise turns into
// an EFtpError.
struct TFileTransfer::TSession
{
    // Declared before the easy handle so that it goes after it: the multi handle keeps the
    // connection between requests.
    MultiHandle multi;
    CurlHandle curl;
    QString baseUrl; // "ftp://host:port/"
    QByteArray user, password;
    bool passive = true;
    // Points at the owner's flag; PutFile clears it for a moment so its cleanup DELE cannot be
    // interrupted.
    const std::atomic<bool>* interrupt = nullptr;
    long timeoutSeconds = 0; // for the whole request; 0: none
    long slowestBytesPerSecond = 1024;
    long slowSeconds = 60;
    // FindFirst sets this false when MLSD gets a syntax or not-implemented reply; every later
    // listing on this session then uses LIST.
    bool machineListing = true; // until the server refuses MLSD
    // libcurl writes its detailed message here. Prepare clears the first byte so a stale message
    // from an earlier request is not reported.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    QByteArray lastReply;

    // Header callback: each FTP response line arrives here, and the last non-empty one is kept
    // after trimming. Returning the full size tells libcurl all was consumed; any other value
    // would abort the request.
    static size_t OnReply(char* data, size_t size, size_t count, void* user)
    {
        auto* session = static_cast<TSession*>(user);
        QByteArray line(data, qsizetype(size * count));
        line = line.trimmed();
        if (!line.isEmpty())
            session->lastReply = line;
        return size * count;
    }

    // A nonzero return makes libcurl abort with CURLE_ABORTED_BY_CALLBACK; without an interrupt
    // flag the request is never aborted here.
    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        const std::atomic<bool>* interrupt = static_cast<TSession*>(user)->interrupt;
        return interrupt && interrupt->load() ? 1 : 0;
    }

    // A fresh set of options for one request on the same handle; the open connection stays.
    void Prepare(const QString& url)
    {
        CURL* c = curl.get();
        // curl_easy_reset drops every option of the previous request, such as UPLOAD, NOBODY or
        // CUSTOMREQUEST, but keeps the open connection.
        curl_easy_reset(c);
        errorBuffer[0] = 0;
        lastReply.clear();
        const QByteArray u = url.toUtf8();
        curl_easy_setopt(c, CURLOPT_URL, u.constData()); // copied by libcurl
        // Restricts the handle to FTP so that no URL can switch it to another protocol.
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
        // Without a user name no credentials are set, and libcurl logs in anonymously.
        if (!user.isEmpty()) {
            curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
            curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
        }
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &TSession::OnReply);
        curl_easy_setopt(c, CURLOPT_HEADERDATA, this);
        // NOSIGNAL keeps libcurl from using signals for its timeouts, which is required when it
        // runs on worker threads.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        // Connecting may take 20 seconds and each server response 30. timeoutSeconds caps the
        // whole request, where 0 means no cap.
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
        curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, 30L);
        curl_easy_setopt(c, CURLOPT_TIMEOUT, timeoutSeconds);
        // With the defaults, a transfer averaging under 1024 bytes a second for 60 seconds in a
        // row fails with a timeout.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, slowestBytesPerSecond);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, slowSeconds);
        // A cancel is seen here while the transfer goes on, also while it waits for the server.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &TSession::OnProgress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(c, CURLOPT_BUFFERSIZE, TransferBufferSize);
        curl_easy_setopt(c, CURLOPT_UPLOAD_BUFFERSIZE, TransferBufferSize);
        // FTPPORT "-" selects active mode, with libcurl sending PORT for the control connection's
        // own local address.
        if (!passive)
            curl_easy_setopt(c, CURLOPT_FTPPORT, "-");
    }

    // The request driven by our own wait loop. A wait is never longer than a few milliseconds:
    // this libcurl can leave a passive data connection untouched until its one-second poll
    // timeout ends, which costs a second per file in a batch.
    CURLcode Perform()
    {
        // The multi handle is made on the first request and then kept, so later requests reuse the
        // connection it holds.
        if (!multi) {
            multi.reset(curl_multi_init());
            if (!multi)
                return CURLE_OUT_OF_MEMORY;
        }
        // The easy handle joins for one request and leaves again on every path out of the loop, so
        // Prepare can reset it while it is detached.
        if (curl_multi_add_handle(multi.get(), curl.get()) != CURLM_OK)
            return CURLE_FAILED_INIT;
        CURLcode result = CURLE_OK;
        bool finished = false;
        while (!finished) {
            int running = 0;
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            int queued = 0;
            // Drains every queued message; only the DONE message for this easy handle carries the
            // result.
            while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == curl.get()) {
                    result = message->data.result;
                    finished = true;
                }
            }
            if (!finished && running == 0) {
                result = CURLE_FAILED_INIT; // ended without a result: cannot happen with one handle
                break;
            }
            if (!finished) {
                // curl_multi_timeout gives -1 when libcurl has no timer. That value and any longer
                // wait are cut to 1 ms, so a suggested 1000 ms wait becomes 1 ms.
                long wait = 0;
                curl_multi_timeout(multi.get(), &wait);
                const int cap = 1;
                curl_multi_poll(multi.get(), nullptr, 0, wait < 0 || wait > cap ? cap : int(wait), nullptr);
            }
        }
        curl_multi_remove_handle(multi.get(), curl.get());
        return result;
    }

    // The last FTP response code libcurl saw, or 0 when none was received.
    long ServerCode() const
    {
        long code = 0;
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &code);
        return code;
    }

    // Sends commands once the directory of url has been entered; true when the server accepted
    // every one.
    bool RunCommands(const QString& url, const QStringList& commands)
    {
        Prepare(url);
        // curl_slist_append returns the head of the grown list. The old pointer is released before
        // the reset so the list is not freed twice, and a failed append leaves the list built so
        // far to be freed by Slist.
        Slist list;
        for (const QString& command : commands) {
            curl_slist* grown = curl_slist_append(list.get(), command.toUtf8().constData());
            if (!grown)
                return false;
            (void)list.release();
            list.reset(grown);
        }
        // On a directory URL, NOBODY makes libcurl log in and change directory without listing;
        // the POSTQUOTE commands run after that step.
        curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_POSTQUOTE, list.get());
        const CURLcode rc = Perform();
        // The option is cleared at once because list is freed on return, and the handle must not
        // keep a pointer to it.
        curl_easy_setopt(curl.get(), CURLOPT_POSTQUOTE, nullptr);
        return rc == CURLE_OK;
    }

    // Prefers libcurl's detailed message over the generic text for the code, and attaches the
    // server's last reply and code.
    [[noreturn]] void Raise(CURLcode code) const
    {
        const QString text
            = errorBuffer[0] ? QString::fromUtf8(errorBuffer) : QString::fromUtf8(curl_easy_strerror(code));
        throw EFtpError(int(code), text, int(ServerCode()), QString::fromUtf8(lastReply));
    }
};

TFileTransfer::TFileTransfer()
{
    InitCurlOnce();
}

TFileTransfer::~TFileTransfer()
{
    Disconnect();
}

bool TFileTransfer::Connected() const
{
    return m_session != nullptr;
}

void TFileTransfer::Connect()
{
    // A second Connect on a live session does nothing, so changed login settings take effect only
    // after Disconnect.
    if (m_session)
        return;
    const QString host = UrlHost(Host);
    if (host.isEmpty())
        throw EFtpError(CURLE_URL_MALFORMAT, QStringLiteral("Invalid host name \"%1\"").arg(Host), 0, {});
    // The session is built and logged in locally and moved into m_session only on success, so a
    // failed login leaves Connected false.
    auto session = std::make_unique<TSession>();
    session->curl.reset(curl_easy_init());
    if (!session->curl)
        throw EFtpError(CURLE_FAILED_INIT, QStringLiteral("Cannot start the FTP client"), 0, {});
    session->baseUrl = QStringLiteral("ftp://%1:%2/").arg(host).arg(Port);
    session->user = UserName.toUtf8();
    session->password = Password.toUtf8();
    session->passive = Passive;
    session->interrupt = Interrupt;
    session->slowestBytesPerSecond = SlowestBytesPerSecond;
    session->slowSeconds = SlowSeconds;
    // Log in and stay in the login directory.
    session->Prepare(session->baseUrl);
    curl_easy_setopt(session->curl.get(), CURLOPT_NOBODY, 1L);
    const CURLcode rc = session->Perform();
    if (rc != CURLE_OK)
        session->Raise(rc);
    m_session = std::move(session);
    // A fresh login starts in the login directory, which the empty component list stands for.
    m_directory.clear();
}

void TFileTransfer::Disconnect()
{
    if (!m_session)
        return;
    // Closing the listing first means a later FindNext cannot return entries fetched over the old
    // connection.
    FindClose();
    m_session.reset();
    m_directory.clear();
}

namespace {
QString DirectoryUrl(const QString& base, const std::vector<QString>& directory)
{
    QString url = base;
    for (const QString& part : directory) {
        if (part == u"/")
            url += u'/'; // "ftp://host//a/" starts from the root
        else
            url += Encode(part) + u'/';
    }
    return url;
}
} // namespace

bool TFileTransfer::ChangeDir(const QString& directory)
{
    if (!m_session)
        return false;
    // An empty directory succeeds without contacting the server.
    if (directory.isEmpty())
        return true;
    if (HasLineBreakOrControl(directory))
        return false;
    // An absolute path starts over from the root marker, and a relative one extends the current
    // components: {"a"} with "b/c" gives {"a","b","c"}. Empty segments from doubled or trailing
    // slashes are dropped.
    std::vector<QString> target
        = directory.startsWith(u'/') ? std::vector<QString> { QStringLiteral("/") } : m_directory;
    for (const QString& part : directory.split(u'/', Qt::SkipEmptyParts))
        target.push_back(part);
    // The change is tried by a body-less request on the new URL. m_directory moves only when the
    // server accepts it, so a failed ChangeDir keeps the old directory.
    m_session->Prepare(DirectoryUrl(m_session->baseUrl, target));
    curl_easy_setopt(m_session->curl.get(), CURLOPT_NOBODY, 1L);
    if (m_session->Perform() != CURLE_OK)
        return false;
    m_directory = std::move(target);
    return true;
}

bool TFileTransfer::MakeDir(const QString& directory)
{
    if (!m_session)
        return false;
    // Empty and root need no MKD and count as success.
    if (directory.isEmpty() || directory == u"/")
        return true;
    if (HasLineBreakOrControl(directory))
        return false;
    // The name goes unencoded into the MKD command, which runs after entering the current
    // directory.
    return m_session->RunCommands(
        DirectoryUrl(m_session->baseUrl, m_directory), { QStringLiteral("MKD ") + directory });
}

namespace {
// Upload read callback: a QFile read error aborts the transfer, and a 0 return at end of file
// tells libcurl the upload is complete.
size_t ReadFromFile(char* buffer, size_t size, size_t count, void* user)
{
    const qint64 got = static_cast<QFile*>(user)->read(buffer, qint64(size * count));
    return got < 0 ? CURL_READFUNC_ABORT : size_t(got);
}

// A 0 return, fewer bytes than given, makes libcurl fail the download with a write error.
size_t WriteToFile(char* data, size_t size, size_t count, void* user)
{
    const qint64 put = static_cast<QSaveFile*>(user)->write(data, qint64(size * count));
    return put < 0 ? 0 : size_t(put);
}

// Listings are gathered whole in memory before they are parsed.
size_t WriteToBuffer(char* data, size_t size, size_t count, void* user)
{
    static_cast<QByteArray*>(user)->append(data, qsizetype(size * count));
    return size * count;
}
} // namespace

bool TFileTransfer::PutFile(const QString& localPath, const QString& remoteName)
{
    // Remote names must pass IsSafeRemoteName before they are used in a URL or a command.
    if (!m_session || !IsSafeRemoteName(remoteName))
        return false;
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    m_session->Prepare(DirectoryUrl(m_session->baseUrl, m_directory) + Encode(remoteName));
    CURL* c = m_session->curl.get();
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &ReadFromFile);
    curl_easy_setopt(c, CURLOPT_READDATA, &file);
    // The size tells libcurl the upload length in advance.
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    const CURLcode rc = m_session->Perform();
    if (rc == CURLE_ABORTED_BY_CALLBACK) {
        // What the interruption cut short must not stand on the site as if it were a capture.
        // Its removal is not interrupted in turn, but given up when slow.
        const std::atomic<bool>* interrupt = std::exchange(m_session->interrupt, nullptr);
        // The DELE gets a five-second cap. Afterwards both the cap and the flag are restored, so
        // later requests run uncapped and can be canceled again.
        m_session->timeoutSeconds = 5;
        DeleteFile(remoteName);
        m_session->timeoutSeconds = 0;
        m_session->interrupt = interrupt;
    }
    // An interrupted upload returns false even when its cleanup DELE succeeded.
    return rc == CURLE_OK;
}

bool TFileTransfer::GetFile(const QString& remoteName, const QString& localPath, bool overwrite)
{
    if (!m_session || !IsSafeRemoteName(remoteName))
        return false;
    // Checked both before and after the download, since the file may appear while it runs.
    // QSaveFile writes to a temporary file and replaces localPath only on commit.
    if (!overwrite && QFile::exists(localPath))
        return false;
    QSaveFile file(localPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    m_session->Prepare(DirectoryUrl(m_session->baseUrl, m_directory) + Encode(remoteName));
    CURL* c = m_session->curl.get();
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &WriteToFile);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &file);
    if (m_session->Perform() != CURLE_OK) {
        // cancelWriting discards the temporary file, so no partial download is left behind.
        file.cancelWriting();
        return false;
    }
    if (!overwrite && QFile::exists(localPath)) {
        file.cancelWriting();
        return false;
    }
    // commit can still fail, for example on a full disk, and its result is returned.
    return file.commit();
}

bool TFileTransfer::DeleteFile(const QString& remoteName)
{
    if (!m_session || !IsSafeRemoteName(remoteName))
        return false;
    return m_session->RunCommands(
        DirectoryUrl(m_session->baseUrl, m_directory), { QStringLiteral("DELE ") + remoteName });
}

bool TFileTransfer::RenameFile(const QString& oldName, const QString& newName)
{
    if (!m_session || !IsSafeRemoteName(oldName) || !IsSafeRemoteName(newName))
        return false;
    // RNFR and RNTO go in one request, in that order, and the call fails if the server refuses
    // either one.
    return m_session->RunCommands(DirectoryUrl(m_session->baseUrl, m_directory),
        { QStringLiteral("RNFR ") + oldName, QStringLiteral("RNTO ") + newName });
}

bool TFileTransfer::FindFirst(const QString& mask, TRemoteFindData& entry)
{
    // The entry and any earlier listing are cleared first, so a false result or a throw never
    // leaves stale data.
    entry = {};
    FindClose();
    if (!m_session)
        return false;
    const QString url = DirectoryUrl(m_session->baseUrl, m_directory);
    QByteArray data;
    // One listing request. With machine set, MLSD replaces the LIST that libcurl sends for a
    // directory URL, and data is cleared each time so a failed MLSD leaves nothing behind.
    auto fetch = [&](bool machine) {
        data.clear();
        m_session->Prepare(url);
        CURL* c = m_session->curl.get();
        if (machine)
            curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "MLSD");
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &WriteToBuffer);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &data);
        return m_session->Perform();
    };
    CURLcode rc = CURLE_OK;
    if (m_session->machineListing) {
        rc = fetch(true);
        const long reply = m_session->ServerCode();
        // A reply of 500, 501, 502 or 504 means MLSD is unknown or refused, so the session falls
        // back to LIST for good. Any other failure raises EFtpError.
        if (rc != CURLE_OK && (reply == 500 || reply == 501 || reply == 502 || reply == 504))
            m_session->machineListing = false; // not offered: plain LIST from now on
        else if (rc != CURLE_OK)
            m_session->Raise(rc);
    }
    if (!m_session->machineListing) {
        rc = fetch(false);
        if (rc != CURLE_OK)
            m_session->Raise(rc);
    }
    // ParseListing is told which format was actually fetched, and it applies the mask.
    m_listing = ParseListing(data, m_session->machineListing, mask);
    if (m_listing.empty())
        return false;
    m_listingOpen = true;
    entry = m_listing.front();
    // The first entry was already returned here, so FindNext goes on at index 1.
    m_listingPos = 1;
    return true;
}

bool TFileTransfer::FindNext(TRemoteFindData& entry)
{
    entry = {};
    if (!m_session)
        return false;
    // Without an open listing, FindNext starts one with an empty mask and returns its first entry.
    if (!m_listingOpen)
        return FindFirst(QString(), entry);
    // Past the end it keeps returning false; the listing stays open until FindClose or another
    // FindFirst.
    if (m_listingPos >= m_listing.size())
        return false;
    entry = m_listing[m_listingPos++];
    return true;
}

void TFileTransfer::FindClose()
{
    m_listingOpen = false;
    m_listing.clear();
    m_listingPos = 0;
}
