/*
 * Tests TCaptureRun without a screen. TestHost answers the host's calls from fields and counts or
 * records each one; TestSnapshot stands in for the frozen screens, recording the label, rectangle
 * and destination it is handed and answering with a fixed picture. Each test sets fields, calls
 * RunCapture and checks the disk folder, the catalog, the clipboard and the prepared files left in
 * the private temporary folder. The fixture's members are built in declaration order, so home
 * exists before host, and run is built last from host and snapshot's function. They are destroyed
 * in reverse order, so run goes before the snapshot its function points to.
 */
#include "capture/CaptureRun.h"

#include "capture/InitialFrame.h"
#include "catalog/Catalog.h"
#include "output/Scale.h"
#include "platform/KeyGrab.h"
#include "platform/PrivateFolder.h"

#include "TempHome.h"
#include "TestDestinations.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The window's side, answered by the test; every call is counted.
struct TestHost : TCaptureHost
{
    explicit TestHost(const TempHome& home)
        : catalog(nullptr, home.filePath(QStringLiteral("cache.db")), home.filePath(QStringLiteral("Cache")))
    {
        catalog.LoadCatalog();
        state.DiskFolder = home.filePath(QStringLiteral("Captures/"));
        state.WhatIndex = ckRectangle;
        // Every run starts from this rectangle unless a test changes it; the counting test checks
        // it as the first frame.
        state.LastRect = LastFromRect(QRect(10, 20, 300, 200));
    }

    TSettingsState& Settings() override { return state; }
    TCatalog* Catalog() override { return &catalog; }
    bool TransfersBusy() override { return busy; }
    void AbandonInlineEdit() override { ++abandoned; }
    // Each enable or disable is recorded in order, so a test can check that the hotkey is turned
    // off once and on once.
    void SetHotkey(bool enable) override { hotkey << enable; }
    void SetWhereIndex(int index) override
    {
        whereSet << index;
        // Passes the call on to the base class; the disk test expects the settings' WhereIndex to
        // follow the choice.
        TCaptureHost::SetWhereIndex(index);
    }
    std::optional<QString> AskName(const QString& preset) override
    {
        asked << preset;
        // An empty optional answers as a cancelled prompt.
        return name;
    }
    bool ConfirmOverwrite() override
    {
        ++overwriteQuestions;
        return overwrite;
    }
    // Records the prepared file's path at the moment the upload is asked for.
    void UploadLastCapture() override { uploaded << catalog.FilePath; }
    void ShowSaveError(const QString& text) override { errors << text; }

    TSettingsState state;
    TCatalog catalog;
    bool busy = false;
    int abandoned = 0;
    QList<bool> hotkey;
    QList<int> whereSet;
    QStringList asked;
    std::optional<QString> name;
    int overwriteQuestions = 0;
    bool overwrite = false;
    QStringList uploaded;
    QStringList errors;
};

// Stands in for the frozen screens: records what the run handed over and answers as told.
struct TestSnapshot
{
    bool accept = true;
    // Applied only when the frame is accepted.
    int choose = -1; // the destination chosen in the frame; -1 keeps the one handed over
    QRect moveTo; // the frame's last place; null keeps the starting one
    QImage bitmap;
    std::function<void()> during;

    int calls = 0;
    QString label;
    QRect start;
    int offered = -1;

    // Each call records its inputs before changing anything and then runs during while the run is
    // still capturing. The rectangle is moved even when the frame is refused, so a cancelled
    // frame's place still comes back. The destination and picture change only on acceptance. The
    // lambda holds this, so the TestSnapshot must outlive every run using it.
    TSnapshotFunction Function()
    {
        return [this](QImage& out, const QString& labelFormat, QRect& rect, int& destination) {
            ++calls;
            label = labelFormat;
            start = rect;
            offered = destination;
            if (during)
                during();
            if (!moveTo.isNull())
                rect = moveTo;
            if (!accept)
                return false;
            if (choose >= 0)
                destination = choose;
            out = bitmap;
            return true;
        };
    }
};

QImage Picture(int width, int height)
{
    // Nearly every pixel differs, so any crop, shift or scale shows up in an exact comparison. For
    // example, in 320 by 200 the pixel at (160,100) is (127, 127, 160 xor 100 = 196).
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, (x ^ y) & 255));
    return picture;
}

// The prepared files' folder (the home's runtime folder): what is left there.
QStringList TemporaryLeftovers()
{
    // The prepared files start with ~TM, so any such file left here is one a run did not clean up.
    return QDir(PrivateTempFolder()).entryList({ QStringLiteral("~TM*") }, QDir::Files);
}

class CaptureRunTest : public ::testing::Test
{
protected:
    TempHome home;
    TestDestinations destinations;
    TestHost host { home };
    TestSnapshot snapshot;
    std::unique_ptr<TCaptureRun> run = std::make_unique<TCaptureRun>(host, snapshot.Function());

    void SetUp() override { snapshot.bitmap = Picture(320, 200); }
};

TEST_F(CaptureRunTest, RefusedWhileBusyOrAlreadyCapturing)
{
    // While transfers are busy, the request is dropped before the frame is shown and before the
    // count grows.
    host.busy = true;
    run->RunCapture();
    EXPECT_EQ(snapshot.calls, 0);
    EXPECT_EQ(host.state.CaptureCount, 0);

    host.busy = false;
    snapshot.accept = false;
    snapshot.during = [&] {
        EXPECT_TRUE(run->Capturing());
        // A request made while the frame is up is refused, so calls stays at 1.
        run->RunCapture(); // a second request while the frame is up
    };
    run->RunCapture();
    EXPECT_EQ(snapshot.calls, 1);
    EXPECT_EQ(host.state.CaptureCount, 1);
    EXPECT_FALSE(run->Capturing());
    EXPECT_EQ(host.hotkey, (QList<bool> { false, true })) << "the hotkey rests for the capture's span";
    EXPECT_EQ(host.abandoned, 1);
}

TEST_F(CaptureRunTest, EveryCaptureCountsAndKeepsItsLastFrame)
{
    host.state.ScaleIndex = scPercent;
    host.state.ScaleText = QStringLiteral("50");
    host.state.CaptureCount = 7;
    // Set before the run so the check in during shows the tip hidden while the frame is up.
    run->Decorations().TipPlacement = tpAbove;
    snapshot.accept = false;
    snapshot.moveTo = QRect(40, 50, 60, 70);
    snapshot.during = [&] { EXPECT_EQ(run->Decorations().TipPlacement, tpHidden); };
    run->RunCapture();
    // The scale setting is appended to the label format.
    EXPECT_EQ(snapshot.label, QStringLiteral("%w x %h @ 50%"));
    EXPECT_EQ(snapshot.start, QRect(10, 20, 300, 200)) << "the last rectangle";
    EXPECT_EQ(snapshot.offered, host.state.WhereIndex);
    EXPECT_EQ(host.state.CaptureCount, 8);
    EXPECT_EQ(RectFromLast(host.state.LastRect), QRect(40, 50, 60, 70)) << "kept although cancelled";
    EXPECT_TRUE(host.whereSet.isEmpty()) << "a cancelled capture chooses no destination";

    // The next rectangle capture starts where the last one ended.
    run->RunCapture();
    EXPECT_EQ(snapshot.start, QRect(40, 50, 60, 70));

    // Alt starts from the active window (none here: the whole desktop) whatever the What box says.
    run->RunCapture(KeyModifiers::Alt);
    EXPECT_EQ(snapshot.start, VirtualDesktop(CurrentDesktop()));
}

TEST_F(CaptureRunTest, DiskCaptureIsNamedByItsDigestRecordedAndOnTheClipboard)
{
    snapshot.choose = skDisk;
    run->RunCapture();
    EXPECT_EQ(host.whereSet, QList<int> { skDisk });
    EXPECT_EQ(host.state.WhereIndex, skDisk) << "the destination chosen in the frame stays chosen";

    const QStringList files = QDir(host.state.DiskFolder).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}\\.jpg$")).match(files[0]).hasMatch())
        << qPrintable(files[0]);
    const QString stored = host.state.DiskFolder + files[0];
    EXPECT_EQ(QImageReader(stored).size(), QSize(320, 200));

    const ISnapItemPtr item = host.catalog.FindItem(files[0]);
    ASSERT_TRUE(item);
    EXPECT_EQ(host.catalog.ReadSource(item), QStringLiteral("disk"));
    EXPECT_EQ(item->Tags(), QStringLiteral("new"));
    // 320 by 200 gives a thumbnail 64 wide.
    EXPECT_EQ(QImageReader(host.catalog.ThumbnailPath(files[0])).size().width(), 64);
    EXPECT_TRUE(host.catalog.FilePath.isEmpty()) << "the prepared file was consumed";
    EXPECT_TRUE(TemporaryLeftovers().isEmpty());

    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(clipboard);
    EXPECT_EQ(clipboard->text(), stored);
    EXPECT_EQ(qvariant_cast<QImage>(clipboard->imageData()).size(), QSize(320, 200));

    // The same capture again proposes the same name; with "Warn on overwrite" it asks first.
    host.state.Warn = true;
    run->RunCapture();
    EXPECT_EQ(host.overwriteQuestions, 1);
    EXPECT_EQ(QDir(host.state.DiskFolder).entryList(QDir::Files), files);
    EXPECT_TRUE(host.catalog.FilePath.isEmpty()) << "declined: nothing prepared";
    host.overwrite = true;
    run->RunCapture();
    EXPECT_EQ(host.overwriteQuestions, 2);
    EXPECT_EQ(host.catalog.AllItems.Count(), 1) << "the record was replaced, not added";
    EXPECT_TRUE(TemporaryLeftovers().isEmpty());
}

TEST_F(CaptureRunTest, NamesAskedForWithShiftAndRefusedWithASlash)
{
    snapshot.choose = skDisk;
    // Leading and trailing blanks are trimmed: the file becomes "my shot.jpg".
    host.name = QStringLiteral("  my shot ");
    run->RunCapture(KeyModifiers::Shift);
    ASSERT_EQ(host.asked.size(), 1) << "Shift asks although the prompt box is off";
    EXPECT_EQ(host.asked[0].size(), 32) << "the digest is the preset";
    EXPECT_TRUE(QFile::exists(host.state.DiskFolder + QStringLiteral("my shot.jpg")));

    for (const char* name : { "a/b", "..\\b" }) {
        host.name = QString::fromLatin1(name);
        run->RunCapture(KeyModifiers::Shift);
    }
    host.name.reset(); // cancelled
    // Without Shift, the Prompt setting also asks; this fourth question is cancelled and saves
    // nothing.
    host.state.Prompt = true;
    run->RunCapture();
    EXPECT_EQ(host.asked.size(), 4);
    EXPECT_EQ(
        QDir(host.state.DiskFolder).entryList(QDir::Files), QStringList { QStringLiteral("my shot.jpg") });
    EXPECT_TRUE(QDir(home.path()).entryList({ QStringLiteral("b*") }).isEmpty());
    EXPECT_TRUE(host.errors.isEmpty()) << "refusals say nothing";
    EXPECT_EQ(host.catalog.AllItems.Count(), 1);
}

TEST_F(CaptureRunTest, ClipboardGetsTheFrozenPixelsOrTheirScaledCopy)
{
    snapshot.choose = skClipboard;
    run->RunCapture();
    QImage pasted = qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData());
    // Converted because the clipboard may return another format.
    EXPECT_EQ(pasted.convertToFormat(QImage::Format_RGB32), snapshot.bitmap) << "unchanged, pixel for pixel";
    EXPECT_TRUE(QDir(host.state.DiskFolder).entryList(QDir::Files).isEmpty()) << "no file";

    host.state.ScaleIndex = scPercent;
    host.state.ScaleText = QStringLiteral("50");
    run->RunCapture();
    pasted = qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData());
    // 50 percent of 320 by 200.
    EXPECT_EQ(pasted.size(), QSize(160, 100));
}

TEST_F(CaptureRunTest, FtpCaptureIsPreparedAndHandedToTheUpload)
{
    snapshot.choose = skFtp;
    // A width of 800 is larger than the 320-wide picture, and the prepared file stays 320 by 200.
    host.state.ScaleIndex = scWidth;
    host.state.ScaleText = QStringLiteral("800");
    run->RunCapture();
    ASSERT_EQ(host.uploaded.size(), 1);
    const QString prepared = host.uploaded[0];
    EXPECT_EQ(QFileInfo(prepared).dir(), QDir(PrivateTempFolder()))
        << "prepared in the program's temporary folder";
    EXPECT_TRUE(prepared.endsWith(QStringLiteral("-800.jpg")))
        << "the suffix even without scaling: " << qPrintable(prepared);
    EXPECT_EQ(QImageReader(prepared).size(), QSize(320, 200));
}

TEST_F(CaptureRunTest, UnsavableDiskFolderIsReportedAndErrorsStillCleanUp)
{
    // A file named blocked stops the folder blocked/Captures/ from being created.
    QFile blocker(home.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    host.state.DiskFolder = home.filePath(QStringLiteral("blocked/Captures/"));
    snapshot.choose = skDisk;
    run->RunCapture();
    EXPECT_EQ(host.errors, QStringList { QStringLiteral("Could not save pixshelf file") });
    EXPECT_TRUE(QFile::exists(host.catalog.FilePath)) << "the prepared file stays for the user";
    EXPECT_EQ(host.catalog.AllItems.Count(), 0);
    // Removed so the next step starts without this file.
    QFile::remove(host.catalog.FilePath);

    // A picture too large to make: the error reaches the caller after the clean-up.
    host.state.ScaleIndex = scPercent;
    // The bitmap is still 320 by 200, so 9999 percent asks for about 32000 by 20000. moveTo checks
    // that the frame's last place is saved even though the run throws.
    host.state.ScaleText = QStringLiteral("9999");
    snapshot.moveTo = QRect(1, 2, 30, 40);
    EXPECT_THROW(run->RunCapture(), std::exception);
    EXPECT_FALSE(run->Capturing());
    EXPECT_EQ(host.hotkey.last(), true);
    EXPECT_EQ(RectFromLast(host.state.LastRect), QRect(1, 2, 30, 40));
}

} // namespace
