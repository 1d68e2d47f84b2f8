// The Organize page as a user drives it: keys, clicks on the rows' regions, the in-place
// editor, the find box and files dropped on the list.
#include "OrganizeFixture.h"

#include <QDesktopServices>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>

namespace {

// Receives what row activation opens, in place of the desktop's programs.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // URLs in the order Open received them; each test reads the whole list, so its expected value
    // also shows that nothing else was opened.
    QList<QUrl> Opened;
    // Registers this object as the handler for the file, http and https schemes, so a desktop open
    // call reaches Open instead of a program. The handler is found by the slot name "Open", so
    // that slot must keep its name and signature.
    UrlRecorder()
    {
        for (const char* scheme : { "file", "http", "https" })
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
    }
    // Handlers are process-wide; unsetting them keeps a later test from calling a destroyed
    // recorder.
    ~UrlRecorder() override
    {
        for (const char* scheme : { "file", "http", "https" })
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
public slots:
    void Open(const QUrl& url) { Opened << url; }
};

// Five records, sorted by name: alpha, beta, Bravo, charlie, delta.
class OrganizePage : public PageFixture
{
protected:
    // Add numbers records from 1 in call order, so alpha is 1 (1512 bytes, 641 wide) and delta is
    // 5. All but delta share the date 46000. The expected order puts Bravo between beta and
    // charlie, so the name sort is expected to ignore case.
    void SetUp() override
    {
        Add("alpha.jpg", "disk", "red, car");
        Add("beta.jpg", "ftp", "sync");
        Add("Bravo.jpg", "disk", "");
        Add("charlie.jpg", "disk", "red");
        // Passing false leaves delta without a thumbnail file, which the first test uses for the
        // blank-picture case.
        Add("delta.jpg", "ftp", "upload", 46000, false); // its thumbnail file is missing
        catalog.SetSortIndex(soName);
        ShowPage();
    }
    TEmbedDrawList* List() const { return page->List; }
    ISnapItemPtr Item(const QString& name) const { return catalog.FindItem(name); }
};

// Row names drop the extension. Alpha's description is built from Add's numbers: 1000 * 1 + 512 =
// 1512 bytes shows as "1 KB", and 640 + 1 gives "641 x 480".
TEST_F(OrganizePage, RowsShowTheViewWithThumbnailsReadInTheBackground)
{
    EXPECT_EQ(RowNames(), (QStringList { "alpha", "beta", "Bravo", "charlie", "delta" }));
    EXPECT_EQ(List()->RowDescription(0),
        QStringLiteral("Tags: red, car; 641 x 480  1 KB; ") + RowDateText(46000, QDateTime::currentDateTime()));
    EXPECT_EQ(page->SortBox->currentText(), QStringLiteral("Name"));
    // Drawn rows ask for their thumbnails; they arrive from the loader's thread.
    ASSERT_TRUE(WaitFor([&] { return !Item("alpha.jpg")->Thumbnail().isNull(); }));
    EXPECT_EQ(Item("alpha.jpg")->Thumbnail().size(), QSize(64, 48));
    // Making delta current scrolls it into view, so it is drawn and asks for its thumbnail.
    List()->SetCurrentRow(4);
    ASSERT_TRUE(WaitFor([&] { return !Item("delta.jpg")->Thumbnail().isNull(); }));
    EXPECT_EQ(Item("delta.jpg")->Thumbnail().size(), QSize(64, 64)) << "a missing file shows a blank picture";
    // The blank picture's pixel is 0, not a colour.
    EXPECT_EQ(Item("delta.jpg")->Thumbnail().pixel(10, 10), 0u);

    // The sort box sorts; row 0 becomes current.
    page->SortBox->setCurrentIndex(soSize);
    EXPECT_EQ(RowNames(), (QStringList { "alpha", "beta", "Bravo", "charlie", "delta" }));
    page->SortBox->setCurrentIndex(soDate);
    EXPECT_EQ(catalog.SortIndex(), soDate);
    EXPECT_EQ(List()->CurrentRow(), 0);
}

// With the limit at 2, visiting all five rows evicts older thumbnails: only two stay in the cache
// and only two items still hold an image.
TEST_F(OrganizePage, KeptThumbnailsAreLimited)
{
    page->Thumbnails().SetLimit(2);
    for (int row = 0; row < 5; ++row) {
        List()->SetCurrentRow(row);
        // Repaint forces the row to be drawn now, which is what requests its thumbnail.
        List()->viewport()->repaint();
        ASSERT_TRUE(WaitFor([&] { return !catalog.VisibleItems.Get(row)->Thumbnail().isNull(); }));
    }
    EXPECT_EQ(page->Thumbnails().CachedCount(), 2);
    int kept = 0;
    for (const ISnapItemPtr& item : catalog.AllItems.Items())
        kept += item->Thumbnail().isNull() ? 0 : 1;
    EXPECT_EQ(kept, 2);
}

TEST_F(OrganizePage, EditorKeysOpenCancelAndCommit)
{
    List()->SetCurrentRow(0);
    // F2 opens the name editor with the whole name selected, so typing replaces it.
    Key(List(), Qt::Key_F2);
    ASSERT_TRUE(List()->EditorShown());
    EXPECT_TRUE(page->EmbedEditor->hasFocus());
    EXPECT_EQ(page->EmbedEditor->text(), QStringLiteral("alpha"));
    EXPECT_EQ(page->EmbedEditor->selectedText(), QStringLiteral("alpha"));
    // The editor sits on region 2's editor rectangle, moved by the row's top-left, so it covers
    // the name drawn in the row.
    const QRect name = page->RowLayout().EditorRect(2).translated(List()->RowRect(0).topLeft());
    EXPECT_EQ(page->EmbedEditor->geometry(), name);

    // F3 in the editor cancels the name and opens the tags; Escape cancels without a change.
    Key(page->EmbedEditor, Qt::Key_F3);
    ASSERT_TRUE(List()->EditorShown());
    EXPECT_EQ(page->EmbedEditor->text(), QStringLiteral("red, car"));
    QTest::keyClicks(page->EmbedEditor, QStringLiteral("blue"));
    Key(page->EmbedEditor, Qt::Key_Escape);
    EXPECT_FALSE(List()->EditorShown());
    EXPECT_TRUE(List()->hasFocus());
    EXPECT_EQ(Item("alpha.jpg")->Tags(), QStringLiteral("red, car"));

    // A re-tag commits on Enter and shows at once.
    Key(List(), Qt::Key_F3);
    QTest::keyClicks(page->EmbedEditor, QStringLiteral(" a,  b ,"));
    Key(page->EmbedEditor, Qt::Key_Return);
    EXPECT_FALSE(List()->EditorShown());
    EXPECT_EQ(Item("alpha.jpg")->Tags(), QStringLiteral("a, b"));
    EXPECT_EQ(List()->RowDescription(0).section(u';', 0, 0), QStringLiteral("Tags: a, b"));
    // A tag edit does not re-filter; it only marks the view as pending for F5.
    EXPECT_TRUE(catalog.RefreshPending);

    // A rename through a click on the name of the current row.
    ClickRegion(0, 2);
    ASSERT_TRUE(List()->EditorShown());
    QTest::keyClicks(page->EmbedEditor, QStringLiteral("Aardvark"));
    Key(page->EmbedEditor, Qt::Key_Return);
    EXPECT_FALSE(Item("alpha.jpg"));
    ASSERT_TRUE(Item("Aardvark.jpg"));
    EXPECT_TRUE(QFile::exists(Thumbs() + "Aardvark.jpg"));
    EXPECT_TRUE(QFile::exists(Disk() + "Aardvark.jpg"));
    // The rename moves both the thumbnail and the disk file; the one clipboard copy recorded is of
    // the renamed disk file.
    EXPECT_EQ(host.CopiedImages, (QStringList { Disk() + "Aardvark.jpg" }));
    EXPECT_EQ(host.Statuses, (QStringList { "Image copied to the clipboard" }));

    // A name with a slash is refused and changes nothing.
    Key(List(), Qt::Key_F2);
    QTest::keyClicks(page->EmbedEditor, QStringLiteral("x/y"));
    Key(page->EmbedEditor, Qt::Key_Return);
    EXPECT_TRUE(Item("Aardvark.jpg"));
    EXPECT_TRUE(QFile::exists(Thumbs() + "Aardvark.jpg"));
    // Four thumbnails: five records less delta, which never had one. A refused rename neither adds
    // nor loses a file.
    EXPECT_EQ(QDir(Thumbs()).entryList(QDir::Files).size(), 4);
}

TEST_F(OrganizePage, RefreshKeyAppliesTheFilterOnlyWhenAnEditLeftItPending)
{
    // Filter "red" keeps only alpha and charlie, whose tags hold "red".
    page->FindEdit->setText(QStringLiteral("red"));
    EXPECT_EQ(RowNames(), (QStringList { "alpha", "charlie" }));
    List()->setFocus();
    List()->SetCurrentRow(1);
    Key(List(), Qt::Key_F5);
    EXPECT_EQ(List()->CurrentRow(), 1) << "nothing pending: nothing happens";

    List()->SetCurrentRow(0);
    Key(List(), Qt::Key_F3);
    // Re-tagging alpha to "blue" makes it fail the filter, but it stays listed until F5 applies
    // the pending filter.
    page->EmbedEditor->setText(QStringLiteral("blue"));
    Key(page->EmbedEditor, Qt::Key_Return);
    EXPECT_EQ(RowNames(), (QStringList { "alpha", "charlie" })) << "the view waits for F5";
    Key(List(), Qt::Key_F5);
    EXPECT_EQ(RowNames(), (QStringList { "charlie" }));
    EXPECT_FALSE(catalog.RefreshPending);

    // F5 reaches the find box too.
    List()->SetCurrentRow(0);
    Key(List(), Qt::Key_F3);
    page->EmbedEditor->setText(QStringLiteral("green"));
    Key(page->EmbedEditor, Qt::Key_Return);
    // Ctrl+F moves focus to the find box and selects its text. F5 pressed there applies charlie's
    // pending "green" edit, so no row is left.
    Key(List(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(page->FindEdit->hasFocus());
    EXPECT_EQ(page->FindEdit->selectedText(), QStringLiteral("red"));
    Key(page->FindEdit, Qt::Key_F5);
    EXPECT_TRUE(RowNames().isEmpty());
}

TEST_F(OrganizePage, LetterJumpWrapsRoundAndIgnoresLettersWithoutRows)
{
    List()->SetCurrentRow(0);
    const std::vector<std::pair<QString, int>> steps
        = { { "b", 1 }, { "B", 2 }, { "b", 1 }, { "z", 1 }, { "d", 4 }, { "a", 0 }, { "7", 0 } };
    for (const auto& [key, row] : steps) {
        QTest::keyClicks(List(), key);
        EXPECT_EQ(List()->CurrentRow(), row) << qPrintable(key);
        EXPECT_EQ(List()->SelectedRows(), (std::vector<int> { row }));
    }
}

TEST_F(OrganizePage, ActivationOpensTheFileOrTheWebAddress)
{
    UrlRecorder opened;
    List()->SetCurrentRow(0);
    // Alpha is a disk record, so it opens as a local file.
    Key(List(), Qt::Key_Return, Qt::ControlModifier);
    List()->SetCurrentRow(1);
    // Beta is an ftp record and opens at the web address plus its name. Once the web address is
    // cleared, the second Ctrl+Return on beta opens nothing.
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, List()->RowRect(1).topLeft() + QPoint(30, 30));
    host.Storage.Web.clear();
    Key(List(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(opened.Opened,
        (QList<QUrl> { QUrl::fromLocalFile(Disk() + "alpha.jpg"), QUrl("http://example.test/shots/beta.jpg") }));
}

TEST_F(OrganizePage, RegionsActOnlyOnTheCurrentRow)
{
    List()->SetCurrentRow(0);
    // Row 1 is not current, so region 1 (copy link) only selects on the first click and acts on
    // the second.
    ClickRegion(1, 1);
    EXPECT_EQ(List()->CurrentRow(), 1);
    EXPECT_TRUE(host.CopiedLinks.isEmpty()) << "the first click only selects";
    ClickRegion(1, 1);
    EXPECT_EQ(host.CopiedLinks, (QStringList { "http://example.test/shots/beta.jpg" }));
    EXPECT_EQ(host.Statuses, (QStringList { "Link copied to the clipboard" }));
}

TEST_F(OrganizePage, DeleteIsAskedAndDoneOnlyOnYes)
{
    List()->SetCurrentRow(3);
    // Any answer other than mrYes declines, so the record and its file stay. The question goes
    // through the catalog's host, not the page host.
    host.Answer = mrYes + 1;
    ClickRegion(3, 0);
    EXPECT_EQ(host.Questions, (QStringList { "Delete|Are you sure you want to delete 'charlie'?" }));
    EXPECT_TRUE(Item("charlie.jpg"));
    EXPECT_TRUE(QFile::exists(Disk() + "charlie.jpg"));

    host.Answer = mrYes;
    // Shift+Delete asks the same question. On Yes the record, its disk file and its thumbnail go,
    // and the catalog file is saved.
    Key(List(), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(host.Questions.size(), 2);
    EXPECT_FALSE(Item("charlie.jpg"));
    EXPECT_FALSE(QFile::exists(Disk() + "charlie.jpg"));
    EXPECT_FALSE(QFile::exists(Thumbs() + "charlie.jpg"));
    EXPECT_EQ(RowNames(), (QStringList { "alpha", "beta", "Bravo", "delta" }));
    EXPECT_EQ(List()->CurrentRow(), 3) << "the current row index is kept";
    EXPECT_TRUE(QFile::exists(catalog.CatalogPath())) << "a delete saves";
}

TEST_F(OrganizePage, FindBoxFiltersAndTellsTheCount)
{
    page->FindEdit->setFocus();
    // Focus alone reports the count of the unfiltered view through the window's progress line.
    EXPECT_EQ(window.Progress.back(), std::make_pair(TTransferProgress::None, QStringLiteral("Found 5 pixshelfs")));
    // The expected rows: "ftp:" keeps the ftp records, "disk: !" keeps the one disk record without
    // tags, "!red" drops red ones, and "red+car" needs both tags. A count of one uses the
    // singular.
    const std::vector<std::tuple<QString, QStringList, QString>> cases = {
        { "red", { "alpha", "charlie" }, "Found 2 pixshelfs" },
        { "ftp:", { "beta", "delta" }, "Found 2 pixshelfs" },
        { "disk: !", { "Bravo" }, "Found 1 pixshelf" },
        { "!red", { "beta", "Bravo", "delta" }, "Found 3 pixshelfs" },
        { "red+car", { "alpha" }, "Found 1 pixshelf" },
        { "nothing", {}, "Found 0 pixshelfs" },
    };
    for (const auto& [text, rows, count] : cases) {
        page->FindEdit->selectAll();
        QTest::keyClicks(page->FindEdit, text);
        EXPECT_EQ(RowNames(), rows) << qPrintable(text);
        EXPECT_EQ(window.Progress.back(), std::make_pair(TTransferProgress::None, count)) << qPrintable(text);
    }
    // Keys that change nothing in the filter key leave the view and its message alone.
    const size_t shown = window.Progress.size();
    // A space and a comma leave the filter key unchanged, so no new progress message appears.
    QTest::keyClicks(page->FindEdit, QStringLiteral(" ,"));
    EXPECT_EQ(window.Progress.size(), shown);

    // F2 from the find box edits the current row; leaving the box clears the count.
    page->FindEdit->clear();
    // F2 works from the find box; leaving the box empties the progress text.
    Key(page->FindEdit, Qt::Key_F2);
    EXPECT_TRUE(List()->EditorShown());
    EXPECT_EQ(window.ProgressTexts.back(), QString());
}

// A capture recorded while the editor is open refreshes the view under it: the edit ends and
// goes to the record it was opened on, not to the one that now has its row.
TEST_F(OrganizePage, AnEditFollowsItsRecordWhenTheViewChangesMeanwhile)
{
    struct Case
    {
        int row;
        const char* record;
        // Sorting first pushes every record down one row, so the edited record's old row now holds
        // the record from the row above.
        const char* added; // sorts first, so the edited record moves down a row
    };
    // Row 2 is on screen with the top row kept; row 4 scrolls the list, and the refresh
    // scrolls it back.
    for (const Case& c : { Case { 2, "Bravo.jpg", "aaa.jpg" }, Case { 4, "charlie.jpg", "aab.jpg" } }) {
        SCOPED_TRACE(c.record);
        List()->SetCurrentRow(c.row);
        Key(List(), Qt::Key_F3);
        // The catalog keeps the row being edited; the refresh must resolve it to a record, not a
        // row.
        ASSERT_EQ(catalog.EditIndex, c.row);
        // This record lands on the edited row after the refresh and must not receive the edit.
        const ISnapItemPtr displaced = catalog.VisibleItems.Get(c.row - 1);
        const QString displacedTags = displaced->Tags();
        page->EmbedEditor->setText(QStringLiteral("edited"));
        Add(c.added, "disk", "new");
        // The refresh closes the editor and commits "edited" to the record it was opened on.
        catalog.Refresh();
        EXPECT_FALSE(List()->EditorShown());
        EXPECT_EQ(Item(c.record)->Tags(), QStringLiteral("edited"));
        EXPECT_EQ(displaced->Tags(), displacedTags);
    }

    // A record deleted meanwhile takes the edit with it.
    List()->SetCurrentRow(2);
    Key(List(), Qt::Key_F2);
    page->EmbedEditor->setText(QStringLiteral("other"));
    // After the two adds row 2 holds alpha; removing it before the refresh drops the rename,
    // leaving 5 + 2 - 1 = 6 records.
    catalog.RemoveRecord(catalog.VisibleItems.Get(2));
    catalog.Refresh();
    EXPECT_FALSE(Item("other.jpg"));
    EXPECT_EQ(catalog.AllItems.Count(), 6);
}

// Files dropped on the list: the question follows the Where box; Yes runs the batch, whose
// files show in the list as they are recorded.
class DroppedFiles : public PageFixture
{
protected:
    void SetUp() override
    {
        // Its date, 45000, is older than the dropped files, so it sorts last in the newest-first
        // view.
        Add("old.jpg", "disk", "", 45000);
        ShowPage();
    }
    QStringList Pictures(int count, const QString& suffix = QStringLiteral(".jpg"))
    {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            // Names are zero-padded to three digits (drop000, drop001, …), so sorting them as text
            // keeps numeric order; each is a 96 x 64 picture in the suffix's format.
            paths << Inbox() + QStringLiteral("drop%1").arg(i, 3, 10, QLatin1Char('0')) + suffix;
            EXPECT_TRUE(SampleThumbnail(i, QSize(96, 64)).save(paths.back()));
        }
        return paths;
    }
};

TEST_F(DroppedFiles, TheQuestionFollowsTheWhereBox)
{
    const QStringList three = Pictures(3);
    const QString text = Inbox() + "notes.txt";
    ASSERT_TRUE(WriteBytes(text, "text"));
    const QStringList png = Pictures(1, ".png");
    struct Case
    {
        int where;
        QStringList files;
        QString question;
    };
    // Where 2 imports (kind 11) and counts only the three pictures, ignoring the text file. Where
    // 0 uploads (kind 12). A drop with no pictures, or Where 1, asks nothing.
    const std::vector<Case> cases = {
        { 2, three + QStringList { text }, "Pixshelf Import|Do you want to import these 3 files?|11" },
        { 0, png, "Pixshelf Upload|Do you want to upload this 1 file?|12" },
        { 2, { text }, "" },
        { 1, three, "" },
    };
    // With No, no batch runs and the list keeps only old.
    pageHost.Answer = mrYes + 1; // No: nothing starts
    for (const Case& c : cases) {
        pageHost.Questions.clear();
        pageHost.State.WhereIndex = c.where;
        page->FilesDropped(c.files);
        EXPECT_EQ(pageHost.Questions, c.question.isEmpty() ? QStringList() : QStringList { c.question });
        EXPECT_FALSE(batches.Busy());
    }
    EXPECT_EQ(RowNames(), (QStringList { "old" }));
}

TEST_F(DroppedFiles, ImportedFilesAppearAsTheyAreRecorded)
{
    const QStringList files = Pictures(3);
    std::vector<int> rowsSeen;
    const auto recorded = batches.OnRecorded;
    // The wrapper calls the original handler first, so the row count it records already includes
    // the new file.
    batches.OnRecorded = [&](const ISnapItemPtr& item) {
        recorded(item);
        rowsSeen.push_back(page->List->RowCount());
    };
    page->FilesDropped(files);
    EXPECT_EQ(pageHost.BroughtToFront, 1);
    // The run empties the list, so each recorded file shows alone and the counts climb 1, 2, 3.
    EXPECT_EQ(page->List->RowCount(), 0) << "the list starts empty";
    ASSERT_TRUE(SpinUntil([&] { return !batches.Busy(); }));
    EXPECT_EQ(rowsSeen, (std::vector<int> { 1, 2, 3 }));
    QStringList names = RowNames();
    EXPECT_EQ(names.takeLast(), QStringLiteral("old")) << "the full view again, newest first";
    names.sort();
    EXPECT_EQ(names, (QStringList { "drop000", "drop001", "drop002" }));
    for (const char* name : { "drop000.jpg", "drop001.jpg", "drop002.jpg" }) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(QFile::exists(Disk() + name));
        ASSERT_TRUE(catalog.FindItem(name));
        EXPECT_EQ(catalog.FindItem(name)->Tags(), QStringLiteral("import"));
    }
    EXPECT_EQ(window.Progress.back(), std::make_pair(TTransferProgress::Ready, QStringLiteral("Pixshelf import finished")));
    // The thumbnails drawn during the run are read again from the finished files.
    page->List->viewport()->repaint();
    ASSERT_TRUE(WaitFor([&] { return !catalog.FindItem("drop000.jpg")->Thumbnail().isNull(); }));
    // 96 x 64 scaled to width 64 gives 64 x 42.67, rounded to 43.
    EXPECT_EQ(catalog.FindItem("drop000.jpg")->Thumbnail().size(), QSize(64, 43));
}

TEST_F(DroppedFiles, CancelStopsBeforeTheNextFileAndKeepsWhatWasStored)
{
    const QStringList files = Pictures(200);
    const auto recorded = batches.OnRecorded;
    batches.OnRecorded = [&](const ISnapItemPtr& item) {
        recorded(item);
        // 1 + 2 means old plus two recorded files, so Cancel comes while the second is being
        // recorded.
        if (catalog.AllItems.Count() == 1 + 2) {
            EXPECT_TRUE(batches.Cancel()); // the Cancel button, while the second file is recorded
        }
    };
    page->FilesDropped(files);
    ASSERT_TRUE(SpinUntil([&] { return !batches.Busy(); }));
    EXPECT_TRUE(window.ProgressTexts.contains("Canceling import"));
    EXPECT_EQ(window.Progress.back(), std::make_pair(TTransferProgress::None, QString()));
    // Only the two files stored before Cancel exist, and with old they make three rows.
    EXPECT_EQ(QDir(Disk()).entryList({ "drop*.jpg" }, QDir::Files),
        (QStringList { "drop000.jpg", "drop001.jpg" }));
    EXPECT_EQ(RowNames().size(), 3);
    for (const char* name : { "drop000.jpg", "drop001.jpg" })
        EXPECT_EQ(QImageReader(Thumbs() + name).size(), QSize(64, 43)) << name;
}

// A synchronize run, started by the window: the list empties, shows each fetched file as it is
// recorded, and shows the whole catalog again at the end.
TEST_F(DroppedFiles, SynchronizeShowsTheFetchedFilesAsTheyArrive)
{
    FtpServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    window.Storage = StorageFor(server);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(SampleThumbnail(i, QSize(200, 100)).save(server.filePath(QStringLiteral("remote%1.jpg").arg(i))));
    std::vector<int> rowsSeen;
    const auto recorded = batches.OnRecorded;
    batches.OnRecorded = [&](const ISnapItemPtr& item) {
        recorded(item);
        rowsSeen.push_back(page->List->RowCount());
    };
    // The window starts the run, not the page; the list still empties and fills as files arrive.
    batches.StartSynchronize();
    EXPECT_EQ(page->List->RowCount(), 0);
    ASSERT_TRUE(SpinUntil([&] { return !batches.Busy(); }));
    EXPECT_EQ(rowsSeen, (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ(window.Progress.back(), std::make_pair(TTransferProgress::Ready, QStringLiteral("Synchronize complete")));
    QStringList names = RowNames();
    names.sort();
    EXPECT_EQ(names, (QStringList { "old", "remote0", "remote1", "remote2" }));
    page->List->viewport()->repaint();
    ASSERT_TRUE(WaitFor([&] { return !catalog.FindItem("remote1.jpg")->Thumbnail().isNull(); }));
    // 200 x 100 scaled to width 64 gives 64 x 32.
    EXPECT_EQ(catalog.FindItem("remote1.jpg")->Thumbnail().size(), QSize(64, 32));
}

} // namespace

#include "OrganizePageTest.moc"
