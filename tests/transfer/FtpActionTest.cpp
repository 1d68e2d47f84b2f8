/*
 * Runs the asynchronous FTP actions against a local FtpServer. TFtpTest and TFtpUpload are started
 * with a TFtpStorage built by StorageFor. They report each stage to OnStatus as a status number
 * and a success flag, and report the end to OnComplete; StageLog records both. Busy polls whether
 * the action is still running and WaitWhileBusy blocks until it ends, while a Start on a busy
 * action first lets the running one complete. DeleteRemoteFile and RenameRemoteFile run on
 * background threads that WaitForRemoteFileThreads waits for, after which the test checks the
 * files left on the server.
 */
#include "TransferTestSupport.h"
#include "transfer/FtpUpload.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Stages = std::vector<std::pair<int, bool>>;

TEST(FtpAction, OpeningSequenceStages)
{
    FtpServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    // A plain file named blocker makes entering it as a folder fail, which the cannot-enter case
    // relies on.
    WriteBytes(server.filePath("blocker"), "a file, not a folder");

    struct Case
    {
        const char* label;
        std::function<void(TFtpStorage&)> change;
        Stages expected;
        const char* madeFolder;
    };
    // Each case starts from the working server settings and changes one field. Expected lists the
    // status number and success of each reported stage: a failed look-up stops at 1, a refused
    // password at 2, and a folder that cannot be entered at 5.
    const Case cases[] = {
        { "login directory", [](TFtpStorage& s) { s.Directory.clear(); },
            { { 1, true }, { 2, true }, { 5, true }, { 11, true } }, nullptr },
        { "root", [](TFtpStorage& s) { s.Directory = "/"; },
            { { 1, true }, { 2, true }, { 5, true }, { 11, true } }, nullptr },
        { "made when missing", [](TFtpStorage& s) { s.Directory = "shots"; },
            { { 1, true }, { 2, true }, { 5, true }, { 11, true } }, "shots" },
        { "unknown host", [](TFtpStorage& s) { s.Host = "no-such-host.invalid"; }, { { 1, false } },
            nullptr },
        { "wrong password", [](TFtpStorage& s) { s.Password = "nope"; }, { { 1, true }, { 2, false } },
            nullptr },
        { "cannot enter", [](TFtpStorage& s) { s.Directory = "blocker"; },
            { { 1, true }, { 2, true }, { 5, false } }, nullptr },
    };
    TFtpTest test;
    StageLog log;
    // One log and one action serve all the cases, so the log is reset before each run.
    log.Attach(test);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        log.stages.clear();
        log.completions = 0;
        TFtpStorage storage = StorageFor(server);
        c.change(storage);
        test.Start(storage, QStringList());
        // half the runs are served by the event loop, half by the window-thread wait
        if (&c - cases < 3) {
            ASSERT_TRUE(SpinUntil([&] { return !test.Busy(); }));
        }
        test.WaitWhileBusy();
        EXPECT_EQ(log.stages, c.expected);
        EXPECT_EQ(log.completions, 1);
        // The last reported stage sets both the overall result and the status the action is left
        // in.
        EXPECT_EQ(test.Succeeded(), c.expected.back().second);
        EXPECT_EQ(int(test.Status()), c.expected.back().first);
        if (c.madeFolder) {
            EXPECT_TRUE(QFileInfo(server.filePath(c.madeFolder)).isDir());
        }
    }
    // No handler call was recorded as arriving off the test's thread.
    EXPECT_FALSE(log.offThread);
    // one login per run that got past the look-up and the password
    EXPECT_EQ(server.loginCount(), 4);
}

TEST(FtpAction, StartOnABusyActionWaitsForTheOldCompletion)
{
    FtpServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    QTemporaryDir local;
    WriteBytes(local.filePath("one.jpg"), QByteArray(300000, '1'));
    WriteBytes(local.filePath("two.jpg"), QByteArray(300000, '2'));
    TFtpUpload upload;
    std::vector<QString> events;
    // Each event is the first file's base name plus the status number and "+" or "-", so the
    // events of the two uploads can be told apart.
    upload.OnStatus = [&](TFtpAction& a, TFtpStatus s, bool ok) {
        events.push_back(
            QFileInfo(a.Files().value(0)).baseName() + QString::number(int(s)) + (ok ? "+" : "-"));
    };
    upload.OnComplete
        = [&](TFtpAction& a) { events.push_back(QFileInfo(a.Files().value(0)).baseName() + " end"); };
    upload.Start(StorageFor(server), local.filePath("one.jpg"));
    // This Start comes while the first upload is still running, so it must wait until that upload
    // completes before starting.
    upload.Start(StorageFor(server), local.filePath("two.jpg"));
    upload.WaitWhileBusy();
    // An upload reports stage 8 between stages 5 and 11, which the test action does not, and every
    // event of one comes before any event of two.
    const std::vector<QString> expected = { "one1+", "one2+", "one5+", "one8+", "one11+", "one end", "two1+",
        "two2+", "two5+", "two8+", "two11+", "two end" };
    EXPECT_EQ(events, expected);
    // The second upload reached the server in full.
    EXPECT_EQ(FileDigest(server.filePath("two.jpg")), FileDigest(local.filePath("two.jpg")));
}

TEST(FtpAction, WaitingFromAHandlerForItselfIsRefused)
{
    FtpServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    TFtpTest test;
    bool refused = false;
    // Calling WaitWhileBusy from the action's own handler would wait on itself, so it must throw
    // std::logic_error instead of blocking.
    test.OnStatus = [&](TFtpAction& a, TFtpStatus, bool) {
        try {
            a.WaitWhileBusy();
        } catch (const std::logic_error&) {
            refused = true;
        }
    };
    test.Start(StorageFor(server), QStringList());
    test.WaitWhileBusy();
    EXPECT_TRUE(refused);
}

TEST(FtpAction, RemoteDeleteAndRenameThreads)
{
    FtpServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    QDir(server.root()).mkpath("shots");
    WriteBytes(server.filePath("shots/a.jpg"), "a");
    WriteBytes(server.filePath("shots/b.jpg"), "b");
    WriteBytes(server.filePath("shots/c.jpg"), "old c");
    // Giving StorageFor a folder makes each remote call work inside shots.
    const TFtpStorage storage = StorageFor(server, "shots");
    DeleteRemoteFile(storage, "a.jpg");
    RenameRemoteFile(storage, "b.jpg", "c.jpg"); // the new name is freed first
    TFtpStorage wrong = storage;
    wrong.Password = "bad";
    // The bad password makes this delete fail without any report, so c.jpg must survive it.
    DeleteRemoteFile(wrong, "c.jpg"); // fails silently
    // Waits up to 60 seconds for all three threads; false means at least one was still running.
    ASSERT_TRUE(WaitForRemoteFileThreads(60000));
    EXPECT_EQ(QDir(server.filePath("shots")).entryList(QDir::Files), QStringList { "c.jpg" });
    QFile c(server.filePath("shots/c.jpg"));
    ASSERT_TRUE(c.open(QIODevice::ReadOnly));
    // c.jpg now holds b's bytes, because the old c.jpg was removed before the rename.
    EXPECT_EQ(c.readAll(), QByteArray("b"));
}

// Many Windows servers ignore letter case: there the "new" name of a case-only rename is the
// capture itself, which must survive the rename.
TEST(FtpAction, CaseOnlyRenameKeepsTheCaptureOnACaseBlindServer)
{
    FtpServer::Options options;
    // The server treats names that differ only in letter case as the same file.
    options.caseInsensitive = true;
    FtpServer server(options);
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    QDir(server.root()).mkpath("shots");
    WriteBytes(server.filePath("shots/shot.jpg"), "the capture");
    WriteBytes(server.filePath("shots/b.jpg"), "b");
    WriteBytes(server.filePath("shots/c.jpg"), "old c");
    const TFtpStorage storage = StorageFor(server, "shots");
    // On this server, freeing SHOT.jpg first would delete shot.jpg itself, so the case-only rename
    // must skip that step.
    RenameRemoteFile(storage, "shot.jpg", "SHOT.jpg");
    RenameRemoteFile(storage, "b.jpg", "C.jpg"); // another name is still freed first
    ASSERT_TRUE(WaitForRemoteFileThreads(60000));
    QStringList files = QDir(server.filePath("shots")).entryList(QDir::Files);
    files.sort(Qt::CaseInsensitive);
    // Only the capture and the renamed b.jpg remain, in whatever letter case the server kept.
    ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
    EXPECT_EQ(files[0].toLower(), "c.jpg");
    EXPECT_EQ(files[1].toLower(), "shot.jpg");
    QFile shot(server.filePath("shots/" + files[1]));
    ASSERT_TRUE(shot.open(QIODevice::ReadOnly));
    EXPECT_EQ(shot.readAll(), QByteArray("the capture"));
    QFile c(server.filePath("shots/" + files[0]));
    ASSERT_TRUE(c.open(QIODevice::ReadOnly));
    EXPECT_EQ(c.readAll(), QByteArray("b"));
}

TEST(FtpUpload, ServerStoppedMidUploadThenBack)
{
    FtpServer::Options slow;
    slow.uploadBytesPerSecond = 10 * 1024 * 1024; // 50 MB take about five seconds
    FtpServer server(slow);
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    QTemporaryDir local;
    const QString path = local.filePath("big capture.jpg");
    {
        QByteArray block(1024 * 1024, '\0');
        // The bytes vary within each block so that a digest comparison catches damaged data; 50
        // copies of the 1 MiB block make 50 MiB.
        for (int i = 0; i < block.size(); ++i)
            block[i] = char(i * 131 + i / 977);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < 50; ++i)
            file.write(block);
    }
    const QByteArray digest = FileDigest(path);
    QDir(server.root()).mkpath("up");
    const QString remote = server.filePath("up/big capture.jpg");

    TFtpUpload upload;
    StageLog log;
    log.Attach(upload);
    upload.Start(StorageFor(server, "up"), path);
    // stop the server once part of the file has arrived
    ASSERT_TRUE(
        SpinUntil([&] { return QFileInfo(remote).size() > 4 * 1024 * 1024 || !upload.Busy(); }, 60000));
    ASSERT_TRUE(upload.Busy()) << "the upload ended before the server could be stopped";
    server.stop();
    upload.WaitWhileBusy();
    // The upload fails at stage 8, after the login (2) and the folder (5) have succeeded.
    const Stages failed = { { 1, true }, { 2, true }, { 5, true }, { 8, false } };
    EXPECT_EQ(log.stages, failed);
    EXPECT_FALSE(upload.Succeeded());
    // A failed upload leaves the local file exactly as it was.
    EXPECT_EQ(FileDigest(path), digest); // the capture is untouched

    // The server comes back with default Options instead of the throttled ones.
    ASSERT_TRUE(server.restart(FtpServer::Options())) << server.errorText().toStdString();
    log.stages.clear();
    upload.Start(StorageFor(server, "up"), path);
    upload.WaitWhileBusy();
    EXPECT_TRUE(upload.Succeeded());
    EXPECT_EQ(log.stages.back(), std::make_pair(11, true));
    // The retry replaced the partial remote file with the whole one.
    EXPECT_EQ(FileDigest(remote), digest);
}

} // namespace
