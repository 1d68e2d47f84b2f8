#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A real FTP server for one test: the system's pyftpdlib on 127.0.0.1, a free port, one user with
// full rights over a temporary root folder. It can be stopped and started again on the same
// port, slowed down (down to a trickle of a byte a second), made to refuse machine listings, to
// list in the DOS format, to add made-up (hostile) names to every listing, to ignore the letter
// case of names as many Windows servers do, or to hang up right after its greeting.
class FtpServer
{
public:
    struct Options
    {
        bool machineListing = true; // offer MLSD
        bool dosListing = false; // LIST in the DOS format
        QStringList fakeNames; // extra names in every listing (no such files exist)
        qint64 uploadBytesPerSecond = 0; // 0: no limit
        qint64 downloadBytesPerSecond = 0; // 0: no limit; 1 sends one byte at a time
        bool caseInsensitive = false; // a name finds the file whatever its letter case
        bool closeAfterGreeting = false;
    };

    FtpServer();
    explicit FtpServer(const Options& options);
    ~FtpServer();
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    bool isRunning() const;
    QString errorText() const { return m_error; }
    int port() const { return m_port; }
    QString user() const { return QStringLiteral("pixshelf"); }
    QString password() const { return QStringLiteral("s3cret word"); }
    QString root() const { return m_root.path(); }
    QString filePath(const QString& relative) const { return m_root.filePath(relative); }

    // Stops the server at once (the operating system drops its connections).
    void stop();
    // Starts it again on the same port, with new options.
    bool restart(const Options& options);
    bool restart() { return restart(m_options); }

    // How many logins the server has accepted since it started first.
    int loginCount() const;
    // How many downloads (RETR) have begun.
    int downloadsStarted() const;

private:
    bool start(int port);
    int countInLog(const char* text) const;

    Options m_options;
    QTemporaryDir m_root;
    QTemporaryDir m_work;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    int m_starts = 0;
    QString m_error;
};
