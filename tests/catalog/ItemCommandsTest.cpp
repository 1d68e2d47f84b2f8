// The commands on one organizer row, run against a real catalog, real thumbnail and capture
// files, with the window stood in by a recording host.
#include "CatalogFixture.h"

namespace {

class ItemCommandsTest : public CatalogFixture
{
protected:
    void SetUp() override
    {
        // AddRecord takes the name, the source, the tags and a number. The numbers descend, so the
        // date order used by Refresh puts the rows as written: abc at 0, web shot at 1, other at
        // 2.
        diskItem = AddRecord(QStringLiteral("abc.jpg"), QStringLiteral("disk"), QStringLiteral("red"), 46002);
        ftpItem = AddRecord(QStringLiteral("web shot.jpg"), QStringLiteral("ftp"), {}, 46001);
        AddRecord(QStringLiteral("other.jpg"), QStringLiteral("disk"), {}, 46000);
        // Saving before the tests run means the catalog file already holds all three records.
        // RefusedRenamesChangeNothing compares against these bytes, and SavedNames reloads from
        // this file.
        catalog->SaveCatalog();
        catalog->Refresh(); // by date: abc, web shot, other
        // Resetting the count here means CaseOnlyRenameMovesBothFiles sees only the repaints
        // caused by its own command, not those caused by the setup.
        host.Repaints = 0;
    }

    // Rows shift after deletes and refreshes, so tests ask for an item's current position each
    // time instead of writing row numbers in.
    int RowOf(const ISnapItemPtr& item) const { return catalog->VisibleItems.IndexOf(item); }
    // Reads the "name" field of each node under "images" in the catalog's document in memory. It
    // shows the records before anything reloads them from disk.
    QStringList RecordNames() const
    {
        QStringList names;
        const INodesPtr images = catalog->Catalog->Root()->FindNode(QStringLiteral("images"))->Nodes();
        for (int i = 0; i < images->Count(); ++i)
            names << images->Item(i)->Filer()->ReadString(QStringLiteral("name"), {}, false);
        return names;
    }
    QStringList SavedNames() const
    {
        // A second TCatalog on the same file and thumbnail folder sees only what was written to
        // disk. Comparing its names with RecordNames proves a command saved its change.
        TCatalog saved(nullptr, CatalogPath(), Thumbs());
        saved.LoadCatalog();
        QStringList names;
        for (const ISnapItemPtr& item : saved.AllItems.Items())
            names << item->Self()->Values.Name;
        return names;
    }

    // Member initializers run before SetUp, so the commands are bound to the fixture's catalog
    // before the records are added.
    TItemCommands commands { *catalog };
    ISnapItemPtr diskItem, ftpItem;
};

TEST_F(ItemCommandsTest, DeclinedDeleteChangesNothing)
{
    // The same row is reused on each pass because a declined delete moves nothing. Record, visible
    // count, thumbnail and capture must all survive both answers.
    for (int answer : { 7, 2 }) { // No, and the question closed with Escape
        host.Answer = answer;
        commands.DeleteItem(RowOf(diskItem));
        EXPECT_EQ(host.Questions.last(), "Delete|Are you sure you want to delete 'abc'?");
        EXPECT_EQ(RecordNames(), QStringList({ "abc.jpg", "web shot.jpg", "other.jpg" }));
        EXPECT_EQ(catalog->VisibleItems.Count(), 3);
        EXPECT_TRUE(QFile::exists(Thumbs() + QStringLiteral("abc.jpg")));
        EXPECT_TRUE(QFile::exists(Disk() + QStringLiteral("abc.jpg")));
    }
    // Rows 3 and -1 are rejected before any question is asked, so only the two questions from the
    // loop are recorded.
    commands.DeleteItem(3); // outside the view
    commands.DeleteItem(-1);
    EXPECT_EQ(host.Questions.size(), 2);
}

TEST_F(ItemCommandsTest, DeleteRemovesFilesRecordAndSaves)
{
    // Row 2 is the last of three. After one delete only rows 0 and 1 remain, so the current row
    // has to drop to 1, while top row 1 is still valid and stays.
    host.SetCurrentRow(2);
    host.SetTopRow(1);
    commands.DeleteItem(RowOf(diskItem));
    EXPECT_FALSE(QFile::exists(Thumbs() + QStringLiteral("abc.jpg")));
    EXPECT_FALSE(QFile::exists(Disk() + QStringLiteral("abc.jpg")));
    EXPECT_EQ(RecordNames(), QStringList({ "web shot.jpg", "other.jpg" }));
    EXPECT_EQ(catalog->AllItems.Count(), 2);
    EXPECT_EQ(SavedNames(), RecordNames());
    EXPECT_EQ(host.RowCount(), 2);
    EXPECT_EQ(host.CurrentRow(), 1); // kept within the shorter list
    EXPECT_EQ(host.TopRow(), 1);

    host.Warn = false; // no question at all
    commands.DeleteItem(RowOf(ftpItem));
    EXPECT_EQ(host.Questions.size(), 1);
    // An ftp item is deleted through the host as server and name rather than from the disk folder.
    // Its local thumbnail is still removed, and the catalog is saved.
    EXPECT_EQ(host.RemoteDeletes, QStringList({ "ftp.example:web shot.jpg" }));
    EXPECT_FALSE(QFile::exists(Thumbs() + QStringLiteral("web shot.jpg")));
    EXPECT_EQ(SavedNames(), QStringList({ "other.jpg" }));
}

TEST_F(ItemCommandsTest, DiskDeleteAfterTheFolderChangedLeavesTheOldFile)
{
    const QString newFolder = home.path() + QStringLiteral("/elsewhere");
    QDir().mkpath(newFolder);
    WriteFile(newFolder + QStringLiteral("/other.jpg"), "not ours");
    // The capture is looked up in the host's folder at delete time, not where it was taken. So
    // abc.jpg in the old disk folder survives, while the thumbnail and record are still removed.
    host.Folder = newFolder; // without the trailing separator: it is added
    host.Warn = false;
    commands.DeleteItem(RowOf(diskItem));
    EXPECT_TRUE(QFile::exists(Disk() + QStringLiteral("abc.jpg")));
    EXPECT_FALSE(QFile::exists(Thumbs() + QStringLiteral("abc.jpg")));
    EXPECT_EQ(SavedNames(), QStringList({ "web shot.jpg", "other.jpg" }));
}

TEST_F(ItemCommandsTest, RefusedRenamesChangeNothing)
{
    const QByteArray saved = ReadFile(CatalogPath());
    // Each of these is refused: an empty base name, either kind of path separator, the item's own
    // name, and another record's name, including a match that differs only in case.
    for (const char* name : { ".jpg", "a/b.jpg", "a\\b.jpg", "abc.jpg", "OTHER.jpg", "other.jpg" }) {
        commands.RenameItem(RowOf(diskItem), QString::fromLatin1(name));
        EXPECT_EQ(diskItem->Self()->Values.Name, "abc.jpg") << name;
    }
    // Row 5 lies outside the three visible rows and is ignored.
    commands.RenameItem(5, QStringLiteral("new.jpg"));
    EXPECT_TRUE(QFile::exists(Thumbs() + QStringLiteral("abc.jpg")));
    EXPECT_TRUE(QFile::exists(Disk() + QStringLiteral("abc.jpg")));
    // The catalog file is byte for byte unchanged, so no refused rename saved anything.
    EXPECT_EQ(ReadFile(CatalogPath()), saved);
    EXPECT_TRUE(host.CopiedImages.isEmpty());
}

TEST_F(ItemCommandsTest, MissingThumbnailStopsARename)
{
    // The thumbnail is checked before anything moves. Without it the record keeps its name and the
    // capture is not moved or copied.
    QFile::remove(Thumbs() + QStringLiteral("abc.jpg"));
    commands.RenameItem(RowOf(diskItem), QStringLiteral("renamed.jpg"));
    EXPECT_EQ(RecordNames().first(), "abc.jpg");
    EXPECT_TRUE(QFile::exists(Disk() + QStringLiteral("abc.jpg")));
    EXPECT_FALSE(QFile::exists(Disk() + QStringLiteral("renamed.jpg")));
    EXPECT_TRUE(host.CopiedImages.isEmpty());
}

TEST_F(ItemCommandsTest, CaseOnlyRenameMovesBothFiles)
{
    // A name differing from the item's own only in case is accepted, unlike OTHER.jpg against the
    // other record. The key becomes the base name "ABC", and both files take the new spelling.
    commands.RenameItem(RowOf(diskItem), QStringLiteral("ABC.jpg"));
    EXPECT_EQ(diskItem->Key(), "ABC");
    EXPECT_EQ(ReadFile(Thumbs() + QStringLiteral("ABC.jpg")), "thumb");
    EXPECT_EQ(ReadFile(Disk() + QStringLiteral("ABC.jpg")), "capture");
    EXPECT_FALSE(QFile::exists(Thumbs() + QStringLiteral("abc.jpg")));
    EXPECT_FALSE(QFile::exists(Disk() + QStringLiteral("abc.jpg")));
    EXPECT_EQ(host.CopiedImages, QStringList({ Disk() + QStringLiteral("ABC.jpg") }));
    EXPECT_EQ(host.Statuses, QStringList({ "Image copied to the clipboard" }));
    EXPECT_EQ(SavedNames().first(), "ABC.jpg");
    EXPECT_GT(host.Repaints, 0);
}

TEST_F(ItemCommandsTest, FtpRenameRenamesRemotelyAndCopiesTheLink)
{
    // The web address has no trailing slash here and does have one at 151; both produce exactly
    // one slash before the file name.
    host.Storage.Web = QStringLiteral("http://example.org/shots");
    commands.RenameItem(RowOf(ftpItem), QStringLiteral("better.jpg"));
    // The remote rename is passed to the host as server, old name and new name. The thumbnail is
    // renamed locally, and the new link is copied.
    EXPECT_EQ(host.RemoteRenames, QStringList({ "ftp.example:web shot.jpg>better.jpg" }));
    EXPECT_EQ(host.CopiedLinks, QStringList({ "http://example.org/shots/better.jpg" }));
    EXPECT_EQ(host.Statuses, QStringList({ "Link copied to the clipboard" }));
    EXPECT_TRUE(QFile::exists(Thumbs() + QStringLiteral("better.jpg")));
    EXPECT_EQ(SavedNames().at(1), "better.jpg");
}

TEST_F(ItemCommandsTest, CopyByItsSource)
{
    host.SetCurrentRow(RowOf(ftpItem));
    // ItemAction(1) copies the current row. With the web address still empty, an ftp item has no
    // link, so neither a link nor a status is recorded.
    commands.ItemAction(1); // the web address is empty: nothing
    EXPECT_TRUE(host.CopiedLinks.isEmpty());
    EXPECT_TRUE(host.Statuses.isEmpty());

    host.Storage.Web = QStringLiteral("http://example.org/shots/");
    commands.ItemAction(1);
    EXPECT_EQ(host.CopiedLinks, QStringList({ "http://example.org/shots/web shot.jpg" }));
    EXPECT_EQ(host.Statuses, QStringList({ "Link copied to the clipboard" }));

    host.SetCurrentRow(RowOf(diskItem));
    // The copy is still attempted, which is why CopiedImages records it, but the status count
    // stays at 1.
    host.ClipboardWorks = false; // a failed copy confirms nothing
    commands.CopyItem();
    EXPECT_EQ(host.CopiedImages, QStringList({ Disk() + QStringLiteral("abc.jpg") }));
    EXPECT_EQ(host.Statuses.size(), 1);
    host.ClipboardWorks = true;
    commands.CopyItem();
    EXPECT_EQ(host.Statuses.last(), "Image copied to the clipboard");

    // Activating a disk item opens its capture's path; activating an ftp item opens its web link.
    EXPECT_EQ(commands.ActivationTarget(RowOf(diskItem)), Disk() + QStringLiteral("abc.jpg"));
    EXPECT_EQ(commands.ActivationTarget(RowOf(ftpItem)), "http://example.org/shots/web shot.jpg");
}

TEST_F(ItemCommandsTest, TagEditAppliesAtOnceAndFiltersAtTheNextRefresh)
{
    // "red" matches only the tag on abc, leaving one visible row.
    catalog->SetFindText(QStringLiteral("red"));
    ASSERT_EQ(catalog->VisibleItems.Count(), 1);
    host.SetCurrentRow(0);
    // ItemAction(3) opens the tag editor with the current tags as its text and sets EditMode to 3.
    EXPECT_EQ(commands.ItemAction(3), "red");
    EXPECT_EQ(catalog->EditMode, 3);
    // Whitespace and the newline are trimmed. Each comma-separated tag is stored as its own tag
    // element in the record.
    commands.CommitEdit(QStringLiteral(" a, b \n"));
    EXPECT_EQ(diskItem->Tags(), "a, b");
    EXPECT_TRUE(RecordXml(diskItem).contains(QStringLiteral("<tags><tag>a</tag><tag>b</tag></tags>")));
    EXPECT_EQ(catalog->EditMode, -1);
    EXPECT_TRUE(catalog->RefreshPending);
    // abc no longer matches "red", yet stays visible until RefreshIfPending rebuilds the view.
    EXPECT_EQ(catalog->VisibleItems.Count(), 1); // the view waits for F5
    catalog->RefreshIfPending();
    EXPECT_EQ(catalog->VisibleItems.Count(), 0);
    EXPECT_FALSE(catalog->RefreshPending);
}

TEST_F(ItemCommandsTest, NameEditRenamesAndACancelledEditAppliesNothing)
{
    host.SetCurrentRow(RowOf(diskItem));
    // The editor starts from the name without its extension.
    EXPECT_EQ(commands.StartEdit(2), "abc");
    commands.CancelEdit();
    // After CancelEdit, a commit has no open edit to apply.
    commands.CommitEdit(QStringLiteral("ignored"));
    EXPECT_EQ(diskItem->Self()->Values.Name, "abc.jpg");

    EXPECT_EQ(commands.StartEdit(2), "abc");
    // The committed text is trimmed and the old extension is added back, giving "fresh name.jpg";
    // the capture is renamed to match.
    commands.CommitEdit(QStringLiteral("  fresh name "));
    EXPECT_EQ(diskItem->Self()->Values.Name, "fresh name.jpg");
    EXPECT_TRUE(QFile::exists(Disk() + QStringLiteral("fresh name.jpg")));

    EXPECT_EQ(commands.StartEdit(2), "fresh name");
    commands.CommitEdit(QString()); // an emptied editor is refused
    EXPECT_EQ(diskItem->Self()->Values.Name, "fresh name.jpg");

    host.SetRowCount(0);
    // With no rows there is no current row, and StartEdit returns a null string.
    EXPECT_TRUE(commands.StartEdit(2).isNull()); // no current row: nothing opens
}

TEST_F(ItemCommandsTest, HandEditedNamesTouchNothingOutside)
{
    // Files a hostile catalog would reach: next to the disk folder and the thumbnail folder.
    const QString outsideDisk = home.path() + QStringLiteral("/x.jpg");
    const QString outsideThumbs = AppDir() + QStringLiteral("/x.jpg");
    WriteFile(outsideDisk, "keep");
    WriteFile(outsideThumbs, "keep");
    // Three records whose names would step outside the folders: a parent reference, a bare "..",
    // and a backslash path.
    WriteFile(CatalogPath(),
        "<cache><images>"
        "<image><name>../x.jpg</name><source>disk</source><size>1</size><width>1</width><height>1</"
        "height><tags/></image>"
        "<image><name>..</name><source>ftp</source><size>1</size><width>1</width><height>1</height><tags/></"
        "image>"
        "<image><name>sub\\x.jpg</name><source>disk</source><size>1</size><width>1</width><height>1</"
        "height><tags/></image>"
        "</images></cache>");
    catalog->LoadCatalog();
    catalog->Refresh();
    host.Warn = false;
    host.Storage.Web = QStringLiteral("http://example.org");
    // For every row, copying, the activation target and renaming must all refuse.
    for (int row = 0; row < 3; ++row) {
        host.SetCurrentRow(row);
        commands.CopyItem();
        EXPECT_TRUE(commands.ActivationTarget(row).isEmpty()) << row;
        commands.RenameItem(row, QStringLiteral("y.jpg"));
    }
    EXPECT_TRUE(host.CopiedImages.isEmpty());
    EXPECT_TRUE(host.CopiedLinks.isEmpty());
    EXPECT_FALSE(QFile::exists(Thumbs() + QStringLiteral("y.jpg")));
    // Each delete removes row 0 until none are left. The records still go even though no file is
    // touched, so the saved catalog ends up empty.
    while (catalog->VisibleItems.Count() > 0)
        commands.DeleteItem(0);
    EXPECT_EQ(ReadFile(outsideDisk), "keep");
    EXPECT_EQ(ReadFile(outsideThumbs), "keep");
    // The ".." ftp record is removed without asking the host to delete or rename anything
    // remotely.
    EXPECT_TRUE(host.RemoteDeletes.isEmpty());
    EXPECT_TRUE(host.RemoteRenames.isEmpty());
    EXPECT_EQ(SavedNames(), QStringList());
}

} // namespace
