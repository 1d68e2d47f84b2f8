#pragma once

#include "transfer/FtpListing.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

// A failed look-up of a host name: "Windows socket error: <text> (<code>), on API '<api>'".
class EWinSocketError : public std::runtime_error
{
public:
    EWinSocketError(int code, const QString& text, const QString& api);
    int Code() const { return m_code; }
    QString Api() const { return m_api; }

private:
    int m_code;
    QString m_api;
};

// A failure of the FTP connection or of a listing, with the client library's code and text and
// the server's last reply (its code is 0 when the server said nothing).
class EFtpError : public std::runtime_error
{
public:
    EFtpError(int code, const QString& text, int serverCode, const QString& serverReply);
    int Code() const { return m_code; }
    int ServerCode() const { return m_serverCode; }
    QString ServerReply() const { return m_serverReply; }

private:
    int m_code;
    int m_serverCode;
    QString m_serverReply;
};

// The host's first IPv4 address in network byte order; raises EWinSocketError when there is none.
std::uint32_t ResolveHost(const QString& host);

// One FTP connection for one run, used by one thread. Every operation keeps to the same control
// connection; passive data connections, binary transfers. All operations except Connect,
// Disconnect and Connected return false at once when not connected.
class TFileTransfer
{
public:
    TFileTransfer();
    ~TFileTransfer();
    TFileTransfer(const TFileTransfer&) = delete;
    TFileTransfer& operator=(const TFileTransfer&) = delete;

    QString Host;
    std::uint16_t Port = 21;
    QString UserName;
    QString Password;
    bool Passive = true;
    // Set from another thread, it ends the operation in progress at once, as failed.
    const std::atomic<bool>* Interrupt = nullptr;
    // A transfer slower than this many bytes per second for this many seconds fails: a server
    // that trickles is given up like one that stopped. Any real link, even a poor mobile one,
    // is far faster than 1 KB/s, and a minute rides out a passing stall.
    long SlowestBytesPerSecond = 1024;
    long SlowSeconds = 60;

    bool Connected() const;
    // Logs in; raises EFtpError when the server cannot be reached or refuses the login.
    void Connect();
    void Disconnect();

    // Relative to the current directory; an empty name stays where it is, "/" is the root.
    bool ChangeDir(const QString& directory);
    bool MakeDir(const QString& directory);
    bool PutFile(const QString& localPath, const QString& remoteName);
    // Writes the whole file or nothing: a failed download leaves no partial file behind.
    bool GetFile(const QString& remoteName, const QString& localPath, bool overwrite);
    bool DeleteFile(const QString& remoteName);
    bool RenameFile(const QString& oldName, const QString& newName);

    // Listing of the current directory. FindFirst returns false for no match; a listing the
    // server refuses raises EFtpError. FindNext without an open listing starts one over all files.
    bool FindFirst(const QString& mask, TRemoteFindData& entry);
    bool FindNext(TRemoteFindData& entry);
    void FindClose();

private:
    struct TSession;
    std::unique_ptr<TSession> m_session;
    std::vector<QString> m_directory; // current directory as path components; "/" first when absolute
    std::vector<TRemoteFindData> m_listing;
    std::size_t m_listingPos = 0;
    bool m_listingOpen = false;
};
