/*
 * Exercises the command-line path that adds, uploads and syncs captures without a window.
 * ParseTerminalCommand turns arguments into a TTerminalCommand and a file list. RunTerminalCommand
 * writes results to two text streams and returns an exit code. TTerminalService answers the same
 * requests when they are forwarded to a running copy, replying through TRemoteReply callbacks. The
 * exit codes checked are 0 when every file went through, 1 when any file failed, and 2 when no
 * files were given. Each test builds its own home folder, and the headless test also starts a
 * local FTP server.
 */
#include "RecordingWindow.h"
#include "platform/InstanceChannel.h"
#include "settings/AppPaths.h"
#include "settings/SettingsDocument.h"
#include "transfer/TerminalService.h"

#include <QTextStream>

#include <gtest/gtest.h>

namespace {

TEST(TerminalCommand, Parsing)
{
    TTerminalCommand command {};
    QStringList files;
    // -capture is not one of the terminal commands, so parsing fails.
    EXPECT_FALSE(ParseTerminalCommand({ "-capture", "log" }, command, files));
    // An argument before the command is skipped, and the command word still matches when it has a
    // slash prefix and is in capitals.
    ASSERT_TRUE(ParseTerminalCommand({ "log", "/ADD", "/tmp/a.jpg", "b c.png" }, command, files));
    EXPECT_EQ(command, TTerminalCommand::Add);
    // An absolute path stays as given; a relative one, even with a space in it, becomes absolute
    // against the current directory.
    EXPECT_EQ(files, (QStringList { "/tmp/a.jpg", QDir::current().absoluteFilePath("b c.png") }));
    ASSERT_TRUE(ParseTerminalCommand({ "-sync", "ignored" }, command, files));
    EXPECT_EQ(command, TTerminalCommand::Sync);
    // Sync takes no files, so the argument after it is dropped and the two files from the previous
    // parse do not survive.
    EXPECT_TRUE(files.isEmpty());
    // Parsing accepts an upload with no files; the empty list is refused only at run time, with
    // code 2.
    ASSERT_TRUE(ParseTerminalCommand({ "-upload" }, command, files));
    EXPECT_EQ(command, TTerminalCommand::Upload);
}

struct Terminal
{
    QString out, err;
    int code = -1;

    // Both buffers are cleared first, so out and err hold only the latest run.
    void Run(TTerminalCommand command, const QStringList& files)
    {
        out.clear();
        err.clear();
        QTextStream o(&out), e(&err);
        code = RunTerminalCommand(command, files, o, e);
    }
};

// No copy of the program runs: the command loads the settings and the catalog of this home,
// runs, and saves the catalog.
TEST(TerminalCommand, HeadlessRunsStoreRecordAndReport)
{
    TempHome home;
    FtpServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    QDir().mkpath(home.filePath("in"));
    const QString a = home.filePath("in/a.png"), b = home.filePath("in/b.jpg"),
                  junk = home.filePath("in/junk.jpg");
    ASSERT_TRUE(SaveTestPicture(a, 120, 80, 1));
    ASSERT_TRUE(SaveTestPicture(b, 100, 60, 2));
    ASSERT_TRUE(WriteBytes(junk, "no picture"));
    {
        TSettingsState settings;
        LoadSettings(settings);
        settings.FtpStorage = StorageFor(server, "shots");
        StoreFtpStorage(settings);
    }
    TSettingsState settings;
    LoadSettings(settings);
    const QString disk = settings.DiskFolder;

    Terminal t;
    t.Run(TTerminalCommand::Add, { a, b });
    EXPECT_EQ(t.code, 0) << t.err.toStdString();
    // The stored names end in .jpg even for a.png, and each printed path is the disk folder joined
    // directly to the name.
    EXPECT_EQ(t.out, disk + "a.jpg\n" + disk + "b.jpg\n");
    EXPECT_EQ(FileDigest(disk + "b.jpg"), FileDigest(b));

    t.Run(TTerminalCommand::Upload, { b, junk, home.filePath("in/missing.jpg") });
    // The code is 1 because two of the three files failed, yet b was still uploaded and its link
    // printed as the Web address plus the name.
    EXPECT_EQ(t.code, 1);
    EXPECT_EQ(t.out, QStringLiteral("http://example.test/shots/b.jpg\n"));
    EXPECT_TRUE(t.err.contains("not stored: " + junk)) << t.err.toStdString();
    EXPECT_TRUE(t.err.contains("missing.jpg (no such file)")) << t.err.toStdString();
    EXPECT_EQ(FileDigest(server.filePath("shots/b.jpg")), FileDigest(b));

    QFile::remove(ThumbnailFolder() + "b.jpg");
    // Sync runs with b's thumbnail deleted and still prints b's link with code 0; a was only
    // stored on disk, so it gives no link.
    t.Run(TTerminalCommand::Sync, {});
    EXPECT_EQ(t.code, 0) << t.err.toStdString();
    EXPECT_EQ(t.out, QStringLiteral("http://example.test/shots/b.jpg\n"));

    // what was stored is in the saved catalog
    TCatalog catalog;
    // A freshly loaded catalog shows the command saved it. b was added and then uploaded, yet it
    // is one item whose source became ftp, so the count is 2, not 3.
    catalog.LoadCatalog();
    ASSERT_TRUE(catalog.FindItem("a.jpg"));
    ASSERT_TRUE(catalog.FindItem("b.jpg"));
    EXPECT_EQ(catalog.ReadSource(catalog.FindItem("a.jpg")), QStringLiteral("disk"));
    EXPECT_EQ(catalog.ReadSource(catalog.FindItem("b.jpg")), QStringLiteral("ftp"));
    EXPECT_EQ(catalog.AllItems.Count(), 2);

    server.stop();
    // With the server stopped the login fails, so nothing is printed and the code is 1.
    t.Run(TTerminalCommand::Upload, { a });
    EXPECT_EQ(t.code, 1);
    EXPECT_TRUE(t.out.isEmpty());
    EXPECT_TRUE(t.err.contains("upload failed while logging in: FTP error")) << t.err.toStdString();

    t.Run(TTerminalCommand::Add, {});
    EXPECT_EQ(t.code, 2);
    // With no files the run does no work, and the message carries the program name prefix and ends
    // in a newline.
    EXPECT_EQ(t.err, QStringLiteral("pixshelf: no files given\n"));
}

} // namespace

namespace {

// A forwarded request, as the running copy receives it from a later start.
TEST(TerminalCommand, RunningCopyServesForwardedRequests)
{
    CatalogHome home;
    QDir().mkpath(home.Inbox + "sub");
    ASSERT_TRUE(SaveTestPicture(home.Inbox + "sub/x.jpg", 90, 60, 3));
    TSettingsState settings;
    settings.DiskFolder = home.DiskFolder;
    // The service works on the catalog held in memory and gets its settings through a callback.
    TTerminalService service(home.Catalog, [&] { return settings; });
    auto savedCatalog = [&] {
        QFile file(home.Catalog.CatalogPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    struct Answer
    {
        QStringList out, err;
        int code = -1;
    };
    // The answer is shared with the reply callback. The callback files out and err lines apart and
    // takes any other kind as the final exit code.
    auto send = [&](const QString& word, const QStringList& arguments) {
        auto answer = std::make_shared<Answer>();
        auto reply = std::make_shared<TRemoteReply>(
            [answer](TRemoteReply::TKind kind, const QString& text, int code) {
                if (kind == TRemoteReply::rkOut)
                    answer->out << text;
                else if (kind == TRemoteReply::rkErr)
                    answer->err << text;
                else
                    answer->code = code;
            });
        service.Serve(TRemoteRequest { word, arguments, home.Inbox }, reply);
        // The code starts at -1, so this runs the event loop until the final answer arrives, or
        // fails the test at the time limit.
        EXPECT_TRUE(SpinUntil([&] { return answer->code >= 0; }));
        return *answer;
    };

    // Relative names resolve against the request's directory, so sub/../nothing.jpg is reported as
    // Inbox plus nothing.jpg.
    const Answer added = send("add", { "sub/x.jpg", "sub/../nothing.jpg" });
    EXPECT_EQ(added.code, 1);
    EXPECT_EQ(added.out, QStringList { home.DiskFolder + "x.jpg" });
    EXPECT_EQ(
        added.err, QStringList { "pixshelf: not stored: " + home.Inbox + "nothing.jpg (no such file)" });
    EXPECT_TRUE(home.Catalog.FindItem("x.jpg"));
    // The catalog file is read after the code arrived, showing it was written before the final
    // answer.
    EXPECT_TRUE(savedCatalog().contains("<name>x.jpg</name>")) << "saved before the answer";

    const Answer empty = send("upload", {});
    EXPECT_EQ(empty.code, 2);
    EXPECT_EQ(empty.err, QStringList { "pixshelf: no files given" });
}

} // namespace
