/*
 * Tests the batch transfers of the controller: the filter and question wording for dropped files,
 * import into the disk folder, upload to a local FTP server, and synchronize, which fetches site
 * pictures into the thumbnail folder. The fixtures share one temporary catalog home, a recording
 * window that keeps every progress state, progress text and balloon, and a controller built on
 * both. Each run starts a batch and spins the event loop until it is no longer busy, then checks
 * files, catalog records and the recorded window calls. FTP fixtures start a server per test and
 * point the window's storage settings at it.
 */
#include "RecordingWindow.h"
#include "transfer/BatchController.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// QImageReader reads only the header; a file it cannot read gives an invalid size, which fails any
// comparison with a real size.
QSize PictureSize(const QString& path)
{
    return QImageReader(path).size();
}

TEST(DroppedFiles, PicturesOnlyAndTheQuestion)
{
    const QStringList dropped = { "/a/x.png", "/a/notes.txt", "/a/y.JPG", "/a/z.jpeg", "/a/noext",
        "/a/w.gif.txt", "/a/v.Bmp", "/a/u.gif" };
    // Only the last suffix counts and case does not: y.JPG and v.Bmp stay, w.gif.txt and noext go,
    // and the input order is kept.
    EXPECT_EQ(FilterImageFiles(dropped),
        (QStringList { "/a/x.png", "/a/y.JPG", "/a/z.jpeg", "/a/v.Bmp", "/a/u.gif" }));
    EXPECT_TRUE(FilterImageFiles({ "/a/readme.txt" }).isEmpty());
    // The wording switches with the count: "this 1 file" against "these 3 files".
    EXPECT_EQ(DropQuestionEnding(1), QStringLiteral(" this 1 file?"));
    EXPECT_EQ(DropQuestionEnding(3), QStringLiteral(" these 3 files?"));
}

// Members are built in declaration order, so Home and Window exist before the controller takes
// references to them; moving Controller above them would hand it unbuilt objects.
struct BatchFixture : ::testing::Test
{
    CatalogHome Home;
    RecordingWindow Window;
    TBatchController Controller { Window, Home.Catalog };
    TBatchSettings Settings;

    // Window and settings name the same disk folder, so imports land where the catalog looks for
    // them.
    void SetUp() override
    {
        Window.Disk = Home.DiskFolder;
        Settings.Folder = Home.DiskFolder;
        Settings.Quality = 75;
    }

    QString Inbox(const QString& name) const { return Home.Inbox + name; }

    // A fatal ASSERT in this helper returns only from the helper; the calling test goes on with
    // its checks, which then fail on the missing results.
    void Run(TFtpBatch& batch, const QStringList& files)
    {
        ASSERT_TRUE(Controller.StartBatch(batch, files, Settings));
        ASSERT_TRUE(SpinUntil([&] { return !batch.Busy(); }));
    }

    ISnapItemPtr Item(const QString& name) const { return Home.Catalog.FindItem(name); }
};

TEST_F(BatchFixture, DiskImportCopiesOrReencodesEachPicture)
{
    ASSERT_TRUE(SaveTestPicture(Inbox("one.png"), 300, 200, 1));
    ASSERT_TRUE(SaveTestPicture(Inbox("two.jpg"), 400, 300, 2));
    ASSERT_TRUE(WriteBytes(Inbox("broken.jpg"), "not a picture at all"));
    ASSERT_TRUE(SaveTestPicture(Inbox("four.jpeg"), 120, 90, 4));
    Run(Controller.DiskImport,
        { Inbox("one.png"), Inbox("two.jpg"), Inbox("broken.jpg"), Inbox("four.jpeg") });

    EXPECT_EQ(Window.Progress.front(),
        std::make_pair(TTransferProgress::Busy, QStringLiteral("Importing pixshelfs")));
    EXPECT_EQ(Window.Progress.back(),
        std::make_pair(TTransferProgress::Ready, QStringLiteral("Pixshelf import finished")));
    // The texts count against all four inputs, broken one included.
    EXPECT_EQ(Window.ProgressTexts,
        (QStringList { "Imported file 1 of 4", "Imported file 2 of 4", "Imported file 3 of 4" }));
    EXPECT_FALSE(Window.Running);

    QStringList stored = QDir(Home.DiskFolder).entryList(QDir::Files);
    stored.sort();
    // Every stored name ends in .jpg: one.png is re-encoded and four.jpeg is renamed.
    EXPECT_EQ(stored, (QStringList { "four.jpg", "one.jpg", "two.jpg" }));
    // JPEGs the settings leave alone are copied byte for byte; the PNG becomes a JPEG
    EXPECT_EQ(FileDigest(Home.DiskFolder + "two.jpg"), FileDigest(Inbox("two.jpg")));
    // four.jpeg is copied unchanged under its new name, since it is already a JPEG.
    EXPECT_EQ(FileDigest(Home.DiskFolder + "four.jpg"), FileDigest(Inbox("four.jpeg")));
    EXPECT_EQ(QImageReader(Home.DiskFolder + "one.jpg").format(), QByteArray("jpeg"));

    EXPECT_EQ(Home.Catalog.AllItems.Count(), 3);
    EXPECT_FALSE(Item("broken.jpg"));
    for (const char* name : { "one.jpg", "two.jpg", "four.jpg" }) {
        SCOPED_TRACE(name);
        const ISnapItemPtr item = Item(name);
        ASSERT_TRUE(item);
        EXPECT_EQ(Home.Source(name), QStringLiteral("disk"));
        EXPECT_EQ(item->Tags(), QStringLiteral("import"));
        EXPECT_EQ(item->Size(), QFileInfo(Home.DiskFolder + name).size());
        const QSize thumb = PictureSize(Home.Catalog.Thumbnails() + name);
        // Thumbnails fit within 64 by 64 pixels and are not empty.
        EXPECT_TRUE(thumb.width() <= 64 && thumb.height() <= 64 && thumb.width() > 0);
    }
    EXPECT_EQ(QSize(Item("two.jpg")->Width(), Item("two.jpg")->Height()), QSize(400, 300));
    EXPECT_EQ(Home.Catalog.VisibleItems.Count(), 3); // the view was refreshed
}

TEST_F(BatchFixture, ScaledImportIsReencodedUnderTheSuffixedName)
{
    ASSERT_TRUE(SaveTestPicture(Inbox("two.jpg"), 400, 300, 2));
    // 50 percent of 400x300 gives 200x150, and the stored name gets the "-50" suffix.
    Settings.Scale = TScale { scPercent, 50 };
    Run(Controller.DiskImport, { Inbox("two.jpg") });
    const QString stored = Home.DiskFolder + "two-50.jpg";
    ASSERT_TRUE(QFile::exists(stored));
    EXPECT_NE(FileDigest(stored), FileDigest(Inbox("two.jpg")));
    EXPECT_EQ(PictureSize(stored), QSize(200, 150));
    const ISnapItemPtr item = Item("two-50.jpg");
    ASSERT_TRUE(item);
    EXPECT_EQ(QSize(item->Width(), item->Height()), QSize(200, 150));
}

TEST_F(BatchFixture, TagsForceReencodingWithTheComment)
{
    ASSERT_TRUE(SaveTestPicture(Inbox("two.jpg"), 400, 300, 2));
    // Tags alone force re-encoding: the comment text appears in the file's bytes while the size
    // stays 400x300.
    Settings.Tags = "holiday, beach";
    Run(Controller.DiskImport, { Inbox("two.jpg") });
    const QString stored = Home.DiskFolder + "two.jpg";
    EXPECT_NE(FileDigest(stored), FileDigest(Inbox("two.jpg")));
    QFile file(stored);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("holiday, beach"));
    EXPECT_EQ(PictureSize(stored), QSize(400, 300));
}

TEST_F(BatchFixture, ExistingNameUpdatesItsRecordAndKeepsTheTags)
{
    ASSERT_TRUE(SaveTestPicture(Inbox("two.jpg"), 400, 300, 2));
    Run(Controller.DiskImport, { Inbox("two.jpg") });
    ASSERT_TRUE(Item("two.jpg"));
    Item("two.jpg")->SetTags("holiday, beach");
    // The planted date lies far in the past, so the second import must set a date over a year
    // later.
    Item("two.jpg")->SetDate(40000); // long ago
    ASSERT_TRUE(SaveTestPicture(Inbox("two.jpg"), 160, 100, 7));
    Run(Controller.DiskImport, { Inbox("two.jpg") });
    EXPECT_EQ(Home.Catalog.AllItems.Count(), 1);
    const ISnapItemPtr item = Item("two.jpg");
    EXPECT_EQ(item->Tags(), QStringLiteral("holiday, beach"));
    EXPECT_EQ(QSize(item->Width(), item->Height()), QSize(160, 100));
    // The size is checked against the new inbox file, which is copied unchanged.
    EXPECT_EQ(item->Size(), QFileInfo(Inbox("two.jpg")).size());
    EXPECT_GT(item->Date(), 40000.0 + 365);
}

TEST_F(BatchFixture, DiskFolderThatCannotBeMadeStartsNothing)
{
    ASSERT_TRUE(WriteBytes(Home.Home.filePath("plainfile"), "x"));
    // A folder below a plain file cannot be created, so the batch must refuse to start and report
    // nothing.
    Settings.Folder = Home.Home.filePath("plainfile/sub");
    EXPECT_FALSE(Controller.StartBatch(Controller.DiskImport, { Inbox("x.jpg") }, Settings));
    EXPECT_FALSE(Controller.DiskImport.Busy());
    EXPECT_TRUE(Window.Progress.empty());
}

// A picture stored byte for byte is a new file of the user: an executable source does not give
// an executable capture.
TEST_F(BatchFixture, StoredFilesGetTheModeOfANewFile)
{
    ASSERT_TRUE(SaveTestPicture(Inbox("run.jpg"), 120, 90, 3));
    ASSERT_EQ(chmod(QFile::encodeName(Inbox("run.jpg")).constData(), 0755), 0);
    Run(Controller.DiskImport, { Inbox("run.jpg") });
    // umask has no read-only form: it is set to 0 and at once put back, keeping the old value;
    // with 022 the stored file must be 0644, not the source's 0755.
    const mode_t mask = umask(0);
    umask(mask);
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(Home.DiskFolder + "run.jpg").constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

// Re-encoding writes nothing in the shared temporary folder, and a link that another user plants
// there at a name seen in use is never written through.
TEST_F(BatchFixture, ReencodingUsesNoSharedTemporaryFile)
{
    QTemporaryDir shared;
    const QByteArray oldTemp = qgetenv("TMPDIR");
    // TMPDIR points at a private folder watched for new entries, so any temporary file the
    // re-encoding creates there shows up as an event.
    qputenv("TMPDIR", QFile::encodeName(shared.path()));
    const QString victim = Home.Home.filePath("notes.txt");
    ASSERT_TRUE(WriteBytes(victim, "mine"));
    // Non-blocking, so read returns -1 once no events are queued and each plantLinks call returns
    // at once.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(shared.path()).constData(), IN_CREATE), 0);
    QStringList files, seen;
    for (int i = 0; i < 12; ++i) {
        files << Inbox(QStringLiteral("p%1.png").arg(i));
        ASSERT_TRUE(SaveTestPicture(files.back(), 200, 150, i));
    }
    auto plantLinks = [&] {
        // Aligned for inotify_event, so the cast below reads a correctly aligned header.
        alignas(inotify_event) char buffer[4096];
        ssize_t got = 0;
        while ((got = read(watch, buffer, sizeof buffer)) > 0) {
            // Events are variable length: each is a header followed by len bytes of name, and the
            // loop steps over both.
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0) {
                    seen << QFile::decodeName(event->name);
                    QFile::link(victim, shared.filePath(seen.back())); // only while the name is free
                }
                at += sizeof(inotify_event) + event->len;
            }
        }
    };
    ASSERT_TRUE(Controller.StartBatch(Controller.DiskImport, files, Settings));
    const bool ended = SpinUntil([&] {
        plantLinks();
        return !Controller.DiskImport.Busy();
    });
    close(watch);
    // TMPDIR is restored before any assertion can end the test; a null value means it was unset
    // rather than empty.
    if (oldTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTemp);
    ASSERT_TRUE(ended);
    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("mine"));
    // No name may have been created in the watched folder at all, and the linked file keeps its
    // content.
    EXPECT_EQ(seen, QStringList());
    // All 12 PNG inputs must still be stored.
    EXPECT_EQ(QDir(Home.DiskFolder).entryList(QDir::Files).size(), 12);
}

struct FtpBatchFixture : BatchFixture
{
    FtpServer Server;

    void SetUp() override
    {
        BatchFixture::SetUp();
        // A fatal failure in SetUp skips the test body, so no test runs without a server.
        ASSERT_TRUE(Server.isRunning()) << Server.errorText().toStdString();
        // Four pictures and one PNG are made once per test; Files returns them in a fixed order
        // with the PNG first.
        Window.Storage = StorageFor(Server, "shots");
        ASSERT_TRUE(SaveTestPicture(Inbox("one.png"), 300, 200, 1));
        for (int i = 2; i <= 5; ++i)
            ASSERT_TRUE(SaveTestPicture(Inbox(QStringLiteral("shot%1.jpg").arg(i)), 200, 100, i));
    }

    QStringList Files() const
    {
        QStringList files { Inbox("one.png") };
        for (int i = 2; i <= 5; ++i)
            files << Inbox(QStringLiteral("shot%1.jpg").arg(i));
        return files;
    }
};

TEST_F(FtpBatchFixture, UploadBatchStoresRecordsAndLogsInOnce)
{
    Run(Controller.FtpImport, Files());
    EXPECT_TRUE(Controller.FtpImport.Succeeded());
    EXPECT_EQ(Window.Progress.front(),
        std::make_pair(TTransferProgress::Busy, QStringLiteral("Uploading pixshelfs")));
    EXPECT_EQ(Window.Progress.back(),
        std::make_pair(TTransferProgress::Ready, QStringLiteral("Pixshelf upload finished")));
    EXPECT_EQ(Window.ProgressTexts.size(), 5);
    EXPECT_EQ(Window.ProgressTexts.back(), QStringLiteral("Uploaded file 5 of 5"));
    // Five files over one login.
    EXPECT_EQ(Server.loginCount(), 1);
    EXPECT_EQ(FileDigest(Server.filePath("shots/shot3.jpg")), FileDigest(Inbox("shot3.jpg")));
    EXPECT_EQ(QImageReader(Server.filePath("shots/one.jpg")).format(), QByteArray("jpeg"));
    for (const char* name : { "one.jpg", "shot2.jpg", "shot5.jpg" }) {
        EXPECT_EQ(Home.Source(name), QStringLiteral("ftp")) << name;
        ASSERT_TRUE(Item(name));
        EXPECT_EQ(Item(name)->Tags(), QStringLiteral("upload"));
    }
    // An upload stores nothing in the disk folder.
    EXPECT_TRUE(QDir(Home.DiskFolder).entryList(QDir::Files).isEmpty());
}

TEST_F(FtpBatchFixture, CancelStopsBeforeTheNextFile)
{
    const auto handler = Controller.FtpImport.OnStatus;
    // Wraps the controller's own handler, so progress is still recorded, and asks for a cancel
    // once, after the first stored file.
    Controller.FtpImport.OnStatus = [&](TFtpAction& sender, TFtpStatus status, bool ok) {
        handler(sender, status, ok);
        if (status == fsStored && !sender.Canceled())
            Controller.Cancel();
    };
    Run(Controller.FtpImport, Files());
    EXPECT_TRUE(Controller.FtpImport.Canceled());
    // One upload text, then the cancel text; the run ends with no progress state and an empty
    // text.
    EXPECT_EQ(Window.ProgressTexts, (QStringList { "Uploaded file 1 of 5", "Canceling upload" }));
    EXPECT_EQ(Window.Progress.back(), std::make_pair(TTransferProgress::None, QString()));
    EXPECT_TRUE(Window.CancelEnabled);
    EXPECT_EQ(QDir(Server.filePath("shots")).entryList(QDir::Files), QStringList { "one.jpg" });
    EXPECT_EQ(Home.Catalog.AllItems.Count(), 1);
    // Cancel reports false once no batch is running.
    EXPECT_FALSE(Controller.Cancel()); // nothing runs any more
}

TEST_F(FtpBatchFixture, RefusedLoginFailsTheBatch)
{
    Window.Storage.Password = "wrong";
    // The hidden window makes the failure show as a single recorded balloon.
    Window.Visible = false;
    Run(Controller.FtpImport, Files());
    EXPECT_FALSE(Controller.FtpImport.Succeeded());
    EXPECT_EQ(Window.Balloons, QStringList { "Pixshelf|Pixshelf upload failed|2" });
    EXPECT_EQ(Home.Catalog.AllItems.Count(), 0);
}

// A refused upload leaves no full-size working copy among the thumbnails, where synchronize
// would take it for a capture it already knows.
TEST_F(FtpBatchFixture, ARefusedUploadLeavesNoWorkingCopy)
{
    // A folder named one.jpg on the site makes storing the first file fail.
    QDir(Server.root()).mkpath("shots/one.jpg"); // the site cannot store a file of that name
    Run(Controller.FtpImport, Files());
    EXPECT_FALSE(Controller.FtpImport.Succeeded());
    EXPECT_EQ(Home.Catalog.AllItems.Count(), 0);
    // Hidden files are listed too, so a hidden working copy would also fail the check.
    EXPECT_EQ(QDir(Home.Catalog.Thumbnails()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// Start makes a new server each time, so a test can choose its options or replace the server; the
// folder named folder.jpg puts a directory with a picture name in every listing.
struct SyncFixture : BatchFixture
{
    std::unique_ptr<FtpServer> Server;

    void Start(const FtpServer::Options& options = {})
    {
        Server = std::make_unique<FtpServer>(options);
        ASSERT_TRUE(Server->isRunning()) << Server->errorText().toStdString();
        Window.Storage = StorageFor(*Server, "shots");
        QDir(Server->root()).mkpath("shots/folder.jpg");
    }

    void Remote(const QString& name, int width, int height, int seed, const QDateTime& when)
    {
        const QString path = Server->filePath("shots/" + name);
        ASSERT_TRUE(SaveTestPicture(path, width, height, seed));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The modification time is what the synchronized record's date is checked against.
        file.setFileTime(when, QFileDevice::FileModificationTime);
    }

    void Sync()
    {
        Controller.StartSynchronize();
        ASSERT_TRUE(SpinUntil([&] { return !Controller.Synchronize.Busy(); }));
    }
};

TEST_F(SyncFixture, FetchesWhatIsMissingAndKeepsTags)
{
    Start();
    const QDateTime when(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::UTC);
    Remote("a.jpg", 640, 480, 1, when);
    Remote("b.jpg", 300, 200, 2, when);
    Remote("c.png", 300, 200, 3, when);
    ASSERT_TRUE(WriteBytes(Server->filePath("shots/notes.txt"), "x"));
    // A record for a file the site does not have, so the test can check that synchronize keeps it.
    TRecordValues gone { "gone.jpg", "ftp", 45000, 10, 1, 1 };
    Home.Catalog.RecordTransferredFile(gone, "old");

    Sync();
    EXPECT_EQ(Window.Progress.front(),
        std::make_pair(TTransferProgress::Busy, QStringLiteral("Synchronizing pixshelf files")));
    EXPECT_EQ(Window.Progress.back(),
        std::make_pair(TTransferProgress::Ready, QStringLiteral("Synchronize complete")));
    // Two fetches: c.png, notes.txt and the folder.jpg directory are left out.
    EXPECT_EQ(Window.ProgressTexts, (QStringList { "Synchronized file 1 of 2", "Synchronized file 2 of 2" }));
    QStringList thumbs = QDir(Home.Catalog.Thumbnails()).entryList(QDir::Files);
    thumbs.sort();
    EXPECT_EQ(thumbs, (QStringList { "a.jpg", "b.jpg" }));
    const ISnapItemPtr a = Item("a.jpg");
    ASSERT_TRUE(a);
    EXPECT_EQ(Home.Source("a.jpg"), QStringLiteral("ftp"));
    EXPECT_EQ(a->Tags(), QStringLiteral("sync"));
    EXPECT_EQ(
        a->Size(), QFileInfo(Server->filePath("shots/a.jpg")).size()); // the remote size, not the thumbnail's
    // The record's date is the remote modification time in local time, within one second (1.0 /
    // 86400 of a day).
    EXPECT_NEAR(a->Date(), ToDateTime(when.toLocalTime()), 1.0 / 86400);
    EXPECT_EQ(QSize(a->Width(), a->Height()), QSize(640, 480));
    EXPECT_TRUE(Item("gone.jpg")); // records of files not on the site stay
    EXPECT_FALSE(Item("c.png"));

    // everything present: nothing fetched
    Window.ProgressTexts.clear();
    Sync();
    EXPECT_TRUE(Window.ProgressTexts.isEmpty());
    EXPECT_EQ(Window.Progress.back(),
        std::make_pair(TTransferProgress::Ready, QStringLiteral("Synchronize complete")));
    // A run with nothing missing fetches nothing and counts nothing.
    EXPECT_EQ(Controller.Synchronize.Count, 0);

    // a lost thumbnail is fetched again; its record is refreshed and keeps its tags
    a->SetTags("mine");
    QFile::remove(Home.Catalog.Thumbnails() + "a.jpg");
    Remote("a.jpg", 800, 600, 9, when.addDays(1));
    Sync();
    EXPECT_EQ(Window.ProgressTexts, QStringList { "Synchronized file 1 of 1" });
    // a, b and the record of gone.jpg: refetching updates the existing record rather than adding
    // one.
    EXPECT_EQ(Home.Catalog.AllItems.Count(), 3);
    EXPECT_EQ(Item("a.jpg")->Tags(), QStringLiteral("mine"));
    EXPECT_EQ(QSize(Item("a.jpg")->Width(), Item("a.jpg")->Height()), QSize(800, 600));
    EXPECT_NEAR(Item("a.jpg")->Date(), ToDateTime(when.addDays(1).toLocalTime()), 1.0 / 86400);
    // synchronize never touches the site
    QStringList remote = QDir(Server->filePath("shots")).entryList(QDir::Files);
    remote.sort();
    EXPECT_EQ(remote, (QStringList { "a.jpg", "b.jpg", "c.png", "notes.txt" }));
}

// Lists every entry below root, hidden ones included, as sorted relative paths, so two listings
// can be subtracted.
QStringList TreeOf(const QString& root)
{
    QStringList all;
    QDirIterator it(
        root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        all << QDir(root).relativeFilePath(it.next());
    all.sort();
    return all;
}

TEST_F(SyncFixture, HostileNamesWriteNothingOutsideTheThumbnailFolder)
{
    // Both listing formats get the same names with path separators, dot-dot parts and line breaks;
    // Home stays across both rounds, so good.jpg is removed first to be fetched again.
    for (bool machine : { true, false }) {
        SCOPED_TRACE(machine ? "MLSD" : "LIST");
        FtpServer::Options options;
        options.machineListing = machine;
        options.fakeNames = QStringList { "../evil.jpg", "../../evil.jpg", "a/b.jpg", "x\r\n../crlf.jpg",
            "..\\win.jpg", ".." };
        Start(options);
        Remote("good.jpg", 100, 80, 1, QDateTime::currentDateTimeUtc());
        QFile::remove(Home.Catalog.Thumbnails() + "good.jpg");
        const QStringList before = TreeOf(Home.Home.path());
        Sync();
        EXPECT_EQ(Window.Progress.back(),
            std::make_pair(TTransferProgress::Ready, QStringLiteral("Synchronize complete")));
        QStringList added = TreeOf(Home.Home.path());
        for (const QString& name : before)
            added.removeOne(name);
        // The only new entry anywhere under the home is the thumbnail of good.jpg, and it has a
        // single record.
        EXPECT_EQ(added, QStringList { "data/Pixshelf/Cache/good.jpg" });
        EXPECT_EQ(Home.Catalog.AllItems.Count(), 1);
    }
}

TEST_F(SyncFixture, NonPicturesOnTheSiteAreLeftOut)
{
    Start();
    Remote("real.jpg", 100, 80, 1, QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(WriteBytes(Server->filePath("shots/fake.jpg"), "text, not a picture"));
    Sync();
    EXPECT_EQ(Window.Progress.back(),
        std::make_pair(TTransferProgress::Ready, QStringLiteral("Synchronize complete")));
    EXPECT_EQ(QDir(Home.Catalog.Thumbnails()).entryList(QDir::Files), QStringList { "real.jpg" });
    EXPECT_TRUE(Item("real.jpg"));
    EXPECT_FALSE(Item("fake.jpg"));
    // The text file named fake.jpg is counted as handled though it gets no thumbnail or record.
    EXPECT_EQ(Controller.Synchronize.Done, Controller.Synchronize.Count) << "handled, though left out";
}

TEST_F(SyncFixture, CancelInterruptsAFetchFromATricklingServer)
{
    FtpServer::Options trickle;
    // At one byte per second the fetch cannot finish during the test; the wait for fsFetched
    // allows up to 30 seconds.
    trickle.downloadBytesPerSecond = 1;
    Start(trickle);
    Remote("slow.jpg", 200, 150, 1, QDateTime::currentDateTimeUtc());
    Controller.StartSynchronize();
    ASSERT_TRUE(SpinUntil([&] { return Controller.Synchronize.Status() == fsFetched; }, 30000));
    QThread::msleep(500); // well inside the download
    Controller.Cancel();
    // The file would take hours; the cancel ends the run at once.
    ASSERT_TRUE(SpinUntil([&] { return !Controller.Synchronize.Busy(); }, 15000));
    EXPECT_EQ(Window.Progress.back(),
        std::make_pair(TTransferProgress::None, QStringLiteral("Synchronize canceled")));
    // No partial download may remain once the cancel has ended the run.
    EXPECT_TRUE(QDir(Home.Catalog.Thumbnails()).isEmpty()) << "no partial file";
    EXPECT_EQ(Home.Catalog.AllItems.Count(), 0);
}

TEST_F(SyncFixture, FailureAndCancel)
{
    Start();
    for (int i = 0; i < 4; ++i)
        Remote(QStringLiteral("s%1.jpg").arg(i), 100, 80, i, QDateTime::currentDateTimeUtc());
    Window.Storage.Password = "wrong";
    Window.Visible = false;
    Sync();
    // A wrong password fails the first run with a single recorded balloon.
    EXPECT_EQ(Window.Balloons, QStringList { "Pixshelf|Synchronize failed|0" });

    Window.Storage.Password = Server->password();
    const auto handler = Controller.Synchronize.OnStatus;
    // After the password is put right, the second run is canceled after its first fetch; a balloon
    // count still of one shows the cancel added no balloon.
    Controller.Synchronize.OnStatus = [&](TFtpAction& sender, TFtpStatus status, bool ok) {
        handler(sender, status, ok);
        if (status == fsFetched && !sender.Canceled())
            Controller.Cancel();
    };
    Sync();
    EXPECT_EQ(Window.ProgressTexts, (QStringList { "Synchronized file 1 of 4", "Canceling synchronize" }));
    EXPECT_EQ(Window.Progress.back(),
        std::make_pair(TTransferProgress::None, QStringLiteral("Synchronize canceled")));
    EXPECT_EQ(Home.Catalog.AllItems.Count(), 1);
    EXPECT_EQ(Window.Balloons.size(), 1);
}

} // namespace
