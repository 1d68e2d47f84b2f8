/*
 * Checks TUploadController as it sends the capture named by the catalog's FilePath to FTP storage.
 * A RecordingWindow stands in for the window and records every progress entry, link, status,
 * balloon and settings request. WebLink builds the address that is copied. The fixture starts a
 * local FTP server, makes a catalog home and a capture whose name has a space, and Finish runs the
 * event loop until the upload is idle. The cases cover success, a hidden window, a failure
 * corrected in settings and resent, an upload abandoned or canceled with the capture kept, and no
 * capture at all.
 */
#include "transfer/UploadController.h"
#include "RecordingWindow.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

TEST(WebLink, Format)
{
    struct Case
    {
        const char* web;
        const char* name;
        const char* link;
    };
    const Case cases[] = {
        { "http://host/shots", "my shot.jpg", "http://host/shots/my%20shot.jpg" },
        { "http://host/shots/", "a.jpg", "http://host/shots/a.jpg" },
        { "http://host/my shots", "a b c.jpg", "http://host/my%20shots/a%20b%20c.jpg" },
        { "http://host/x?y=1&z", "#1.jpg", "http://host/x?y=1&z/#1.jpg" }, // nothing else is escaped
        { "", "a.jpg", "" },
    };
    // Only spaces become %20, and a trailing slash on the address is not doubled. Characters such
    // as ?, & and # pass as they are, and an empty address gives an empty link rather than a bare
    // name.
    for (const Case& c : cases)
        EXPECT_EQ(WebLink(c.web, c.name), QString::fromUtf8(c.link)) << c.web;
}

struct UploadFixture : ::testing::Test
{
    FtpServer Server;
    CatalogHome Home;
    RecordingWindow Window;
    TUploadController Controller { Window, Home.Catalog };
    QString Capture;
    QByteArray Digest;

    void SetUp() override
    {
        ASSERT_TRUE(Server.isRunning()) << Server.errorText().toStdString();
        Window.Storage = StorageFor(Server, "shots");
        Window.Disk = Home.DiskFolder;
        Capture = Home.Home.filePath("tmp/my shot.jpg");
        QDir().mkpath(Home.Home.filePath("tmp"));
        ASSERT_TRUE(SaveTestPicture(Capture, 320, 200));
        Digest = FileDigest(Capture);
        // Setting FilePath makes this file the capture that UploadLastCapture sends.
        Home.Catalog.FilePath = Capture;
    }

    void Finish()
    {
        // The retry timer is checked too, because a failed upload may be sent again later and the
        // test must wait for that run to end.
        ASSERT_TRUE(SpinUntil(
            [&] { return !Controller.Upload.Busy() && !Controller.FtpUploadRetryTimer().isActive(); }));
    }
};

TEST_F(UploadFixture, SuccessCopiesTheLinkAndRecordsTheCapture)
{
    // A visible window gets progress and a status line rather than balloons. The capture is moved
    // off its tmp path, a thumbnail is made and FilePath is cleared.
    Controller.UploadLastCapture();
    Finish();
    ASSERT_EQ(Window.Progress.size(), 2u);
    EXPECT_EQ(
        Window.Progress[0], std::make_pair(TTransferProgress::Busy, QStringLiteral("Transfering pixshelf")));
    EXPECT_EQ(Window.Progress[1],
        std::make_pair(TTransferProgress::Ready, QStringLiteral("Pixshelf uploaded successfully")));
    EXPECT_EQ(Window.Links, QStringList { "http://example.test/shots/my%20shot.jpg" });
    EXPECT_EQ(Window.Statuses, QStringList { "Link copied to the clipboard" });
    EXPECT_TRUE(Window.Balloons.isEmpty());
    EXPECT_EQ(FileDigest(Server.filePath("shots/my shot.jpg")), Digest);
    EXPECT_EQ(Home.Source("my shot.jpg"), QStringLiteral("ftp"));
    EXPECT_TRUE(Home.Catalog.FilePath.isEmpty());
    EXPECT_FALSE(QFile::exists(Capture));
    EXPECT_TRUE(QFile::exists(Home.Catalog.Thumbnails() + "my shot.jpg"));
}

TEST_F(UploadFixture, HiddenWindowWithoutWebAddressUsesBalloonsAndCopiesNothing)
{
    // A hidden window gets each progress entry as a balloon of the form title|text|number. With no
    // Web address, no link is copied and no status is shown.
    Window.Visible = false;
    Window.Storage.Web.clear();
    Controller.UploadLastCapture();
    Finish();
    EXPECT_EQ(Window.Balloons,
        (QStringList { "Pixshelf|Transfering pixshelf|0", "Pixshelf|Pixshelf uploaded successfully|0" }));
    EXPECT_TRUE(Window.Links.isEmpty());
    EXPECT_TRUE(Window.Statuses.isEmpty());
    EXPECT_EQ(Home.Source("my shot.jpg"), QStringLiteral("ftp"));
}

TEST_F(UploadFixture, FailureAsksForSettingsAndResendsAfterOk)
{
    Window.Storage.Password = "wrong";
    // The settings edit puts the right password back and returns true, after which the upload is
    // sent again; EditCalls records the argument it got, here false.
    Window.Edit = [this](bool) {
        Window.Storage.Password = Server.password();
        return true;
    };
    Controller.UploadLastCapture();
    Finish();
    EXPECT_EQ(Window.EditCalls, std::vector<bool> { false });
    EXPECT_EQ(Window.Progress[1],
        std::make_pair(TTransferProgress::Error, QStringLiteral("Pixshelf upload failed")));
    EXPECT_EQ(Window.Progress.back(),
        std::make_pair(TTransferProgress::Ready, QStringLiteral("Pixshelf uploaded successfully")));
    EXPECT_EQ(FileDigest(Server.filePath("shots/my shot.jpg")), Digest);
    EXPECT_EQ(Home.Source("my shot.jpg"), QStringLiteral("ftp"));
}

TEST_F(UploadFixture, AbandonedUploadKeepsTheCaptureInTheDiskFolder)
{
    Window.Visible = false;
    // An unresolvable host with the window hidden ends in a kept copy. A file already named my
    // shot.jpg in the disk folder pushes the kept name to my shot (2).jpg and stays untouched, and
    // the catalog gets no item.
    Window.Storage.Host = "no-such-host.invalid";
    QDir().mkpath(Home.DiskFolder);
    ASSERT_TRUE(WriteBytes(Home.DiskFolder + "my shot.jpg", "another capture of that name"));
    Controller.UploadLastCapture();
    Finish();
    const QString kept = Home.DiskFolder + "my shot (2).jpg";
    EXPECT_EQ(Controller.KeptCapture(), kept);
    EXPECT_EQ(FileDigest(kept), Digest);
    QFile other(Home.DiskFolder + "my shot.jpg");
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("another capture of that name"));
    EXPECT_FALSE(QFile::exists(Capture));
    EXPECT_TRUE(Home.Catalog.FilePath.isEmpty());
    EXPECT_EQ(Home.Catalog.AllItems.Count(), 0);
    EXPECT_EQ(Window.Balloons.back(),
        QStringLiteral("Pixshelf|Pixshelf upload canceled; the pixshelf was kept in %1|1").arg(kept));
    EXPECT_TRUE(Window.Balloons.contains("Pixshelf|Pixshelf upload failed|2"));
}

TEST_F(UploadFixture, ACanceledUploadAsksNothingAndKeepsTheCapture)
{
    Window.Edit = [](bool) { return true; };
    Controller.UploadLastCapture();
    // Canceled right after starting, the upload asks for no settings and still keeps the capture
    // in the disk folder.
    Controller.Upload.Cancel(); // Exit, or the end of the session
    Finish();
    EXPECT_TRUE(Window.EditCalls.empty()) << "no settings dialog while the program ends";
    EXPECT_EQ(FileDigest(Controller.KeptCapture()), Digest);
    EXPECT_TRUE(Controller.KeptCapture().startsWith(Home.DiskFolder));
}

TEST_F(UploadFixture, NoCaptureToSend)
{
    // With no capture nothing starts and one error entry is recorded; with the window hidden, a
    // second try records neither progress nor a balloon.
    Home.Catalog.FilePath.clear();
    Controller.UploadLastCapture();
    EXPECT_FALSE(Controller.Upload.Busy());
    ASSERT_EQ(Window.Progress.size(), 1u);
    EXPECT_EQ(Window.Progress[0],
        std::make_pair(TTransferProgress::Error, QStringLiteral("Invalid pixshelf filename")));
    Window.Visible = false;
    Controller.UploadLastCapture();
    EXPECT_EQ(Window.Progress.size(), 1u);
    EXPECT_TRUE(Window.Balloons.isEmpty());
}

} // namespace
