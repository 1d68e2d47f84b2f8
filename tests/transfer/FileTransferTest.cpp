/*
 * Runs TFileTransfer against a local FtpServer that each test starts for itself. Each test points
 * the client at the server with Configure and connects. It then checks both what the client calls
 * return and which files end up in the server root or in a temporary local folder. Connect and
 * ResolveHost report failure by throwing, while the other calls shown report it by returning
 * false. Listings are read through the FindFirst, FindNext and FindClose sequence, which ListAll
 * wraps and sorts. The later tests use FtpServer::Options to produce stalled transfers, the three
 * listing formats, forged names and a large directory.
 */
#include "transfer/FileTransfer.h"

#include "FtpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Creates or truncates the file at path and writes data to it. An ASSERT inside a void helper only
// returns from the helper, so a failed open is reported and the calling test carries on to its own
// checks.
void WriteFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(data);
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // An unreadable file gives an empty array, so a comparison with the expected content fails
    // instead of stopping the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Points the client at the loopback address and at the port and credentials the server chose.
// Tests that want a failure overwrite one of these fields afterwards.
void Configure(TFileTransfer& ftp, const FtpServer& server)
{
    ftp.Host = QStringLiteral("127.0.0.1");
    ftp.Port = std::uint16_t(server.port());
    ftp.UserName = server.user();
    ftp.Password = server.password();
}

QStringList ListAll(TFileTransfer& ftp, const QString& mask = {})
{
    QStringList names;
    TRemoteFindData entry;
    // FindFirst opens a listing filtered by mask and gives the first match. FindNext gives each
    // further match until it returns false.
    for (bool found = ftp.FindFirst(mask, entry); found; found = ftp.FindNext(entry))
        names << entry.Name;
    // FindClose is called after every listing, including one that found nothing.
    ftp.FindClose();
    // The listing is sorted because the server's order is not part of what the tests compare.
    names.sort();
    return names;
}

TEST(FileTransfer, NothingHappensWithoutAConnection)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath("a.jpg"), "x");
    TFileTransfer ftp;
    TRemoteFindData entry;
    // With no Connect, every call below reports failure through its return value instead of
    // throwing.
    EXPECT_FALSE(ftp.Connected());
    EXPECT_FALSE(ftp.ChangeDir(QString()));
    EXPECT_FALSE(ftp.MakeDir(QStringLiteral("/")));
    EXPECT_FALSE(ftp.PutFile(dir.filePath("a.jpg"), QStringLiteral("a.jpg")));
    EXPECT_FALSE(ftp.GetFile(QStringLiteral("a.jpg"), dir.filePath("b.jpg"), true));
    EXPECT_FALSE(ftp.DeleteFile(QStringLiteral("a.jpg")));
    EXPECT_FALSE(ftp.RenameFile(QStringLiteral("a.jpg"), QStringLiteral("b.jpg")));
    EXPECT_FALSE(ftp.FindFirst(QString(), entry));
    EXPECT_FALSE(ftp.FindNext(entry));
    // GetFile created no target file, even though replacing was allowed.
    EXPECT_FALSE(QFile::exists(dir.filePath("b.jpg")));
}

TEST(FileTransfer, UnknownHostIsASocketError)
{
    try {
        // A name in the reserved .invalid domain cannot resolve, so the look-up must throw.
        ResolveHost(QStringLiteral("no-such-host.invalid"));
        FAIL() << "no error";
    } catch (const EWinSocketError& e) {
        const QString message = QString::fromUtf8(e.what());
        EXPECT_TRUE(message.startsWith(QStringLiteral("Windows socket error: "))) << e.what();
        // The message must end with the numeric code from e.Code() in parentheses, followed by the
        // name of the API that failed.
        EXPECT_TRUE(message.endsWith(QStringLiteral("(%1), on API 'getaddrinfo'").arg(e.Code()))) << e.what();
    }
    EXPECT_NE(ResolveHost(QStringLiteral("127.0.0.1")), 0u);
    EXPECT_EQ(ResolveHost(QStringLiteral("127.0.0.1")), 0x0100007fu); // network byte order on this machine
}

TEST(FileTransfer, RefusedConnections)
{
    FtpServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    TFileTransfer ftp;
    Configure(ftp, server);
    // Only the password is wrong, so the server refuses the login and its 530 reply is carried in
    // ServerCode.
    ftp.Password = QStringLiteral("wrong");
    try {
        ftp.Connect();
        FAIL() << "logged in with a wrong password";
    } catch (const EFtpError& e) {
        EXPECT_EQ(e.ServerCode(), 530) << e.what();
    }
    // A failed login leaves the client disconnected, so the same object can be reconfigured and
    // reused below.
    EXPECT_FALSE(ftp.Connected());

    FtpServer::Options hangUp;
    // This server closes the connection right after its greeting, so Connect fails during the
    // login exchange.
    hangUp.closeAfterGreeting = true;
    FtpServer rude(hangUp);
    ASSERT_TRUE(rude.isRunning()) << rude.errorText().toStdString();
    Configure(ftp, rude);
    EXPECT_THROW(ftp.Connect(), EFtpError);
    EXPECT_FALSE(ftp.Connected());

    server.stop(); // nothing listens on the port now
    // The port was just freed, so nothing accepts the connection; Connect still reports this as
    // EFtpError.
    Configure(ftp, server);
    EXPECT_THROW(ftp.Connect(), EFtpError);

    // A host name containing a slash cannot be resolved, and Connect surfaces that as EFtpError as
    // well.
    ftp.Host = QStringLiteral("bad/host");
    EXPECT_THROW(ftp.Connect(), EFtpError);
}

TEST(FileTransfer, DirectoriesFilesAndOneLogin)
{
    FtpServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    QTemporaryDir local;
    WriteFile(local.filePath("shot 1.jpg"), QByteArray(100000, 'a'));
    QDir(server.root()).mkpath("existing/inner");

    TFileTransfer ftp;
    Configure(ftp, server);
    ftp.Connect();
    ASSERT_TRUE(ftp.Connected());

    // the empty directory and "/" need no command
    EXPECT_TRUE(ftp.MakeDir(QString()));
    EXPECT_TRUE(ftp.MakeDir(QStringLiteral("/")));
    EXPECT_TRUE(ftp.ChangeDir(QString()));
    EXPECT_TRUE(ftp.PutFile(local.filePath("shot 1.jpg"), QStringLiteral("shot 1.jpg")));
    EXPECT_EQ(ReadFile(server.filePath("shot 1.jpg")), QByteArray(100000, 'a'));

    // MakeDir on a folder that already exists reports failure, unlike the empty path and "/"
    // above.
    EXPECT_FALSE(ftp.MakeDir(QStringLiteral("existing")));
    EXPECT_TRUE(ftp.MakeDir(QStringLiteral("new dir")));
    EXPECT_TRUE(QFileInfo(server.filePath("new dir")).isDir());
    EXPECT_FALSE(ftp.ChangeDir(QStringLiteral("missing")));
    // Relative ChangeDir calls stack up: after these two calls the working directory is
    // existing/inner, which is where the next upload lands.
    EXPECT_TRUE(ftp.ChangeDir(QStringLiteral("existing")));
    EXPECT_TRUE(ftp.ChangeDir(QStringLiteral("inner")));
    EXPECT_TRUE(ftp.PutFile(local.filePath("shot 1.jpg"), QStringLiteral("deep.jpg")));
    EXPECT_TRUE(QFile::exists(server.filePath("existing/inner/deep.jpg")));

    // An absolute path sets the working directory back to the server root.
    EXPECT_TRUE(ftp.ChangeDir(QStringLiteral("/")));
    // characters that mean something in a URL, and non-ASCII, reach the server as they are
    const QString odd = QString::fromUtf8("\xc3\xa4 #1%20?x.jpg");
    EXPECT_TRUE(ftp.PutFile(local.filePath("shot 1.jpg"), odd));
    EXPECT_TRUE(QFile::exists(server.filePath(odd)));
    EXPECT_TRUE(ftp.GetFile(odd, local.filePath("odd.jpg"), false));
    EXPECT_TRUE(ftp.DeleteFile(odd));
    // The odd file is gone after the delete, and directories are listed alongside files.
    EXPECT_EQ(ListAll(ftp), (QStringList { "existing", "new dir", "shot 1.jpg" }));
    EXPECT_TRUE(ftp.ChangeDir(QStringLiteral("/existing/inner")));
    EXPECT_EQ(ListAll(ftp), QStringList { "deep.jpg" });

    // download refuses to replace unless asked to
    const QString target = local.filePath("down.jpg");
    EXPECT_TRUE(ftp.GetFile(QStringLiteral("deep.jpg"), target, false));
    EXPECT_EQ(ReadFile(target), QByteArray(100000, 'a'));
    WriteFile(target, "keep");
    // With replacing off and the target already present, GetFile refuses and leaves the local
    // bytes as they were.
    EXPECT_FALSE(ftp.GetFile(QStringLiteral("deep.jpg"), target, false));
    EXPECT_EQ(ReadFile(target), QByteArray("keep"));
    EXPECT_TRUE(ftp.GetFile(QStringLiteral("deep.jpg"), target, true));
    EXPECT_EQ(ReadFile(target).size(), 100000);
    // a failed download leaves nothing behind
    EXPECT_FALSE(ftp.GetFile(QStringLiteral("nope.jpg"), local.filePath("nope.jpg"), true));
    // Only the three deliberate local files exist, so the failed nope.jpg download created
    // nothing.
    EXPECT_EQ(
        QDir(local.path()).entryList(QDir::Files), (QStringList { "down.jpg", "odd.jpg", "shot 1.jpg" }));

    EXPECT_TRUE(ftp.RenameFile(QStringLiteral("deep.jpg"), QStringLiteral("renamed.jpg")));
    // The old name is gone after the first rename, so renaming it a second time fails.
    EXPECT_FALSE(ftp.RenameFile(QStringLiteral("deep.jpg"), QStringLiteral("again.jpg")));
    EXPECT_TRUE(QFile::exists(server.filePath("existing/inner/renamed.jpg")));
    EXPECT_TRUE(ftp.DeleteFile(QStringLiteral("renamed.jpg")));
    // Deleting a file that no longer exists fails.
    EXPECT_FALSE(ftp.DeleteFile(QStringLiteral("renamed.jpg")));
    EXPECT_FALSE(QFile::exists(server.filePath("existing/inner/renamed.jpg")));
    // names that could reach another folder or inject a command are refused before the server
    EXPECT_FALSE(ftp.DeleteFile(QStringLiteral("../../shot 1.jpg")));
    EXPECT_FALSE(ftp.RenameFile(QStringLiteral("x"), QStringLiteral("y\r\nDELE z")));
    // The root file that the traversal name pointed at is still there.
    EXPECT_TRUE(QFile::exists(server.filePath("shot 1.jpg")));

    ftp.Disconnect();
    EXPECT_FALSE(ftp.Connected());
    // Every operation in this test ran over the single login made by Connect.
    EXPECT_EQ(server.loginCount(), 1);
}

// A server that trickles holds a transfer only as long as the slow window, and an interruption
// ends one at once; no partial file is left on either side.
TEST(FileTransfer, TricklingServerIsGivenUpAndAnInterruptionEndsTheTransfer)
{
    FtpServer::Options trickle;
    // At 1 byte per second, the 20000-byte download would take about 20000 seconds, so only the
    // slow window or the interrupt can end it.
    trickle.downloadBytesPerSecond = 1;
    // At this rate the 200000-byte upload would take about 200 seconds, far longer than the
    // 1.5-second interrupt below allows.
    trickle.uploadBytesPerSecond = 1000;
    FtpServer server(trickle);
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    WriteFile(server.filePath("slow.jpg"), QByteArray(20000, 'x'));
    QTemporaryDir local;
    WriteFile(local.filePath("up.jpg"), QByteArray(200000, 'y'));

    std::atomic<bool> interrupt { false };
    TFileTransfer ftp;
    Configure(ftp, server);
    // The client gets the flag's address, so a flag set by another thread during a transfer
    // reaches it.
    ftp.Interrupt = &interrupt;
    // With a three-second window the stalled download is abandoned after about three seconds; the
    // check below allows half a second of slack.
    ftp.SlowSeconds = 3;
    ftp.Connect();
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(ftp.GetFile(QStringLiteral("slow.jpg"), local.filePath("slow.jpg"), true));
    EXPECT_GE(timer.elapsed(), 2500) << "given up by the slow window, not at once";

    // A 600-second window keeps the slow window from ending the next two transfers, so the
    // interrupt alone has to end them.
    ftp.SlowSeconds = 600;
    // Clears the flag left set by the previous run, then returns a thread that sets the flag after
    // 1.5 seconds. The caller joins that thread before starting the next one.
    auto interruptSoon = [&] {
        interrupt = false;
        return std::thread([&] {
            QThread::msleep(1500);
            interrupt = true;
        });
    };
    std::thread interrupter = interruptSoon();
    EXPECT_FALSE(ftp.GetFile(QStringLiteral("slow.jpg"), local.filePath("slow.jpg"), true));
    interrupter.join();
    // Only the upload's source file remains, so neither failed download left a partial target
    // behind.
    EXPECT_EQ(QDir(local.path()).entryList(QDir::Files), QStringList { "up.jpg" }) << "no partial download";

    interrupter = interruptSoon();
    EXPECT_FALSE(ftp.PutFile(local.filePath("up.jpg"), QStringLiteral("up.jpg")));
    interrupter.join();
    EXPECT_FALSE(QFile::exists(server.filePath("up.jpg"))) << "no partial upload";
}

TEST(FileTransfer, ListingsInEveryFormat)
{
    // machine selects MLSD output; otherwise dos chooses the DOS LIST layout over the Unix one.
    struct Case
    {
        const char* label;
        bool machine;
        bool dos;
    };
    for (const Case c : { Case { "MLSD", true, false }, Case { "Unix LIST", false, false },
             Case { "DOS LIST", false, true } }) {
        SCOPED_TRACE(c.label);
        FtpServer::Options options;
        options.machineListing = c.machine;
        options.dosListing = c.dos;
        FtpServer server(options);
        ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
        QDir(server.root()).mkpath("empty");
        QDir(server.root()).mkpath("pics");
        WriteFile(server.filePath("pics/one.jpg"), QByteArray(1234, 'x'));
        WriteFile(server.filePath("pics/two words.JPG"), "yy");
        WriteFile(server.filePath("pics/notes.txt"), "z");
        // recent, whole minutes: every format carries it exactly
        const QDateTime now = QDateTime::currentDateTimeUtc().addDays(-3);
        // The stamp is built in UTC and converted to local time before comparing, because Modified
        // is compared as a local TDateTime.
        const QDateTime stamp(now.date(), QTime(now.time().hour(), now.time().minute()), Qt::UTC);
        {
            QFile file(server.filePath("pics/one.jpg"));
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            file.setFileTime(stamp, QFileDevice::FileModificationTime);
        }

        TFileTransfer ftp;
        Configure(ftp, server);
        ftp.Connect();
        TRemoteFindData entry;
        ASSERT_TRUE(ftp.ChangeDir(QStringLiteral("empty")));
        EXPECT_FALSE(ftp.FindFirst(QString(), entry));
        // An empty result leaves the entry's name empty.
        EXPECT_TRUE(entry.Name.isEmpty());

        ASSERT_TRUE(ftp.ChangeDir(QStringLiteral("/pics")));
        // The mask ignores letter case, so "two words.JPG" matches "*.jpg", while notes.txt does
        // not.
        EXPECT_EQ(ListAll(ftp, QStringLiteral("*.jpg")), (QStringList { "one.jpg", "two words.JPG" }));
        EXPECT_FALSE(ftp.FindFirst(QStringLiteral("*.png"), entry));
        ASSERT_TRUE(ftp.FindFirst(QStringLiteral("one.*"), entry));
        EXPECT_EQ(entry.Size, 1234);
        EXPECT_EQ(entry.Attributes, faNormal);
        // 1.0 / 86400 is one second in TDateTime day units, which is the tolerance allowed on the
        // parsed time.
        EXPECT_NEAR(entry.Modified, ToDateTime(stamp.toLocalTime()), 1.0 / 86400);
        // "one.*" matches only one.jpg, so there is no second entry.
        EXPECT_FALSE(ftp.FindNext(entry));
        ftp.FindClose();

        // FindNext with no listing open lists every file
        QStringList all;
        // The loop ends when FindNext runs out of entries; the names are sorted afterwards because
        // their order is not compared.
        while (ftp.FindNext(entry))
            all << entry.Name;
        all.sort();
        EXPECT_EQ(all, (QStringList { "notes.txt", "one.jpg", "two words.JPG" }));
        ftp.FindClose();
    }
}

TEST(FileTransfer, HostileListingNamesNeverComeOut)
{
    for (bool machine : { true, false }) {
        FtpServer::Options options;
        options.machineListing = machine;
        // The server adds these names to its listing. Each contains a slash, a backslash or a line
        // break, or is a dot entry, and none may reach the caller.
        options.fakeNames
            = QStringList { "../evil.jpg", "a/b.jpg", "x\r\n../crlf.jpg", "..\\win.jpg", "..", "." };
        FtpServer server(options);
        ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
        WriteFile(server.filePath("real.jpg"), "r");
        TFileTransfer ftp;
        Configure(ftp, server);
        ftp.Connect();
        const QStringList names = ListAll(ftp, QStringLiteral("*.jpg"));
        // Both the MLSD and the LIST parsing drop every forged name and leave only the real file.
        EXPECT_EQ(names, QStringList { "real.jpg" }) << (machine ? "MLSD" : "LIST");
    }
}

TEST(FileTransfer, FiveThousandEntries)
{
    FtpServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    // Four-digit zero padding makes sorted order match numeric order, so the first and last names
    // show the listing was not cut short.
    for (int i = 0; i < 5000; ++i)
        WriteFile(server.filePath(QStringLiteral("f_%1.jpg").arg(i, 4, 10, QLatin1Char('0'))), "j");
    TFileTransfer ftp;
    Configure(ftp, server);
    ftp.Connect();
    const QStringList names = ListAll(ftp, QStringLiteral("*.jpg"));
    ASSERT_EQ(names.size(), 5000);
    EXPECT_EQ(names.front(), QStringLiteral("f_0000.jpg"));
    EXPECT_EQ(names.back(), QStringLiteral("f_4999.jpg"));
}

} // namespace
