// The catalog document: records written and read back, look-ups, adding captures, the
// schema transfers use, the find language and the sort orders over a real catalog, and the
// faults a stored catalog meets.
#include "CatalogFixture.h"

#include "settings/AppPaths.h"
#include "xml/TextForms.h"

#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>

namespace {

QSize PictureSize(const QString& path)
{
    // Reads only the size from the file's header; a file it cannot read gives an invalid QSize.
    return QImageReader(path).size();
}

TEST_F(CatalogFixture, FirstRunToOneRecordAndBack)
{
    TCatalog first; // the default paths in the temporary home, as the program uses them
    // With no catalog file, loading gives an empty list and no damage notice.
    first.LoadCatalog();
    EXPECT_EQ(first.AllItems.Count(), 0);
    EXPECT_TRUE(first.DamagedNotice().isEmpty());

    // FilePath names the capture waiting to be recorded; AddRecord uses it up.
    first.FilePath = home.path() + QStringLiteral("/capture.jpg");
    WriteJpeg(first.FilePath, 2000, 1000);
    const qint64 bytes = QFileInfo(first.FilePath).size();
    first.AddRecord(QStringLiteral("disk"));
    // AddRecord clears FilePath and removes the source file. The thumbnail fits within 64 and
    // keeps the aspect ratio: 2000x1000 becomes 64x32.
    EXPECT_TRUE(first.FilePath.isEmpty());
    EXPECT_FALSE(QFile::exists(home.path() + QStringLiteral("/capture.jpg"))); // consumed
    EXPECT_EQ(PictureSize(ThumbnailFolder() + QStringLiteral("capture.jpg")), QSize(64, 32));
    EXPECT_EQ(first.VisibleItems.Count(), 1);
    // The saved file has no XML declaration. The pattern fixes the element order name, source,
    // date, size, width, height, tags, and the default tag "new".
    first.SaveCatalog();

    const QString text = QString::fromUtf8(ReadFile(CatalogFileName()));
    EXPECT_FALSE(text.startsWith(QStringLiteral("<?xml"))) << text.toStdString();
    const QRegularExpression shape(QStringLiteral(
        "^<cache><images><image><name>capture\\.jpg</name><source>disk</source><date>[^<]+</date>"
        "<size>%1</size><width>2000</width><height>1000</height><tags><tag>new</tag></tags></image>"
        "</images></cache>\\s*$")
                                       .arg(bytes));
    EXPECT_TRUE(shape.match(text).hasMatch()) << text.toStdString();

    TCatalog second;
    second.LoadCatalog();
    ASSERT_EQ(second.AllItems.Count(), 1);
    const TSnapValues& v = second.AllItems.Get(0)->Self()->Values;
    EXPECT_EQ(v.Name, "capture.jpg");
    // Key is the name upper-cased without its extension, and TagKey puts a comma before each
    // upper-cased tag.
    EXPECT_EQ(v.Key, "CAPTURE");
    EXPECT_EQ(v.Source, "disk");
    EXPECT_EQ(v.Size, bytes);
    EXPECT_EQ(v.Width, 2000);
    EXPECT_EQ(v.Height, 1000);
    EXPECT_EQ(v.Tags, "new");
    EXPECT_EQ(v.TagKey, ",NEW");
    // The recorded date is the time of adding, compared with NowDateTime within 1/24.
    EXPECT_NEAR(v.Date, NowDateTime(), 1.0 / 24);
}

TEST_F(CatalogFixture, DatesReadBackInEveryLocale)
{
    const QLocale saved = UserLocale();
    const TDateTime date = ToDateTime(QDateTime(QDate(2026, 2, 3), QTime(17, 4, 9)));
    // In each locale the date is written and read back to within 1e-9. The file is removed after
    // each locale, so every pass starts empty.
    for (const char* name : {"C", "en_US", "de_DE"}) {
        SetUserLocale(QLocale(QString::fromLatin1(name)));
        TCatalog written(&host, CatalogPath(), Thumbs());
        written.LoadCatalog();
        written.RecordTransferredFile({QStringLiteral("d.jpg"), QStringLiteral("disk"), date, 1, 1, 1}, {});
        written.SaveCatalog();
        TCatalog read(&host, CatalogPath(), Thumbs());
        read.LoadCatalog();
        ASSERT_EQ(read.AllItems.Count(), 1) << name;
        EXPECT_NEAR(read.AllItems.Get(0)->Date(), date, 1e-9) << name;
        QFile::remove(CatalogPath());
    }
    SetUserLocale(saved);
}

// A catalog written in one locale and touched in another (a command from cron or ssh runs in C):
// the dates read in the program's other forms, and a date that reads in none stays as written, so
// that a run in its own locale reads it again.
TEST_F(CatalogFixture, DatesWrittenInAnotherLocaleAreReadOrKept)
{
    const QLocale saved = UserLocale();
    const TDateTime date = ToDateTime(QDateTime(QDate(2026, 2, 3), QTime(17, 4, 9)));
    struct TCase
    {
        const char* WrittenIn;
        const char* TouchedIn;
        bool Reads;
    };
    // Dates written in C read in de_DE and en_US. Dates written in de_DE do not read in C, and
    // dates written in en_US do not read in de_DE.
    for (const TCase& test : {TCase{"C", "de_DE", true}, TCase{"C", "en_US", true}, TCase{"de_DE", "C", false},
                              TCase{"en_US", "de_DE", false}}) {
        SCOPED_TRACE(std::string(test.WrittenIn) + " then " + test.TouchedIn);
        QFile::remove(CatalogPath());
        SetUserLocale(QLocale(QString::fromLatin1(test.WrittenIn)));
        {
            TCatalog written(&host, CatalogPath(), Thumbs());
            written.LoadCatalog();
            written.RecordTransferredFile({QStringLiteral("a.jpg"), QStringLiteral("disk"), date, 1, 1, 1}, {});
            written.SaveCatalog();
        }
        SetUserLocale(QLocale(QString::fromLatin1(test.TouchedIn)));
        {
            TCatalog touched(&host, CatalogPath(), Thumbs());
            touched.LoadCatalog();
            ASSERT_EQ(touched.AllItems.Count(), 1);
            // A date that cannot be read reports 0.
            EXPECT_EQ(touched.AllItems.Get(0)->Date(), test.Reads ? date : 0);
            touched.RecordTransferredFile({QStringLiteral("b.jpg"), QStringLiteral("disk"), date, 1, 1, 1}, {});
            touched.SaveCatalog();
        }
        // A date that was read is now in the touching run's form; one that was not is as written.
        SetUserLocale(QLocale(QString::fromLatin1(test.Reads ? test.TouchedIn : test.WrittenIn)));
        TCatalog again(&host, CatalogPath(), Thumbs());
        again.LoadCatalog();
        ASSERT_EQ(again.AllItems.Count(), 2);
        // Read again in a locale that can read the first record's date, that record gives the
        // original date either way.
        EXPECT_NEAR(again.AllItems.Get(0)->Date(), date, 1e-9);
    }
    SetUserLocale(saved);
}

TEST_F(CatalogFixture, SmallCaptureKeepsItsSizeAndUnreadableOneRecordsNothingSized)
{
    catalog->FilePath = home.path() + QStringLiteral("/small.jpg");
    WriteJpeg(catalog->FilePath, 50, 40);
    catalog->AddRecord(QStringLiteral("ftp"));
    // A picture smaller than 64 keeps its size as the thumbnail, and an "ftp" source still gets a
    // thumbnail.
    EXPECT_EQ(PictureSize(Thumbs() + QStringLiteral("small.jpg")), QSize(50, 40));

    catalog->FilePath = home.path() + QStringLiteral("/broken.jpg");
    WriteFile(catalog->FilePath, "not a picture");
    catalog->AddRecord(QStringLiteral("disk"));
    const ISnapItemPtr broken = catalog->FindItem(QStringLiteral("broken.jpg"));
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->Width(), 0);
    // With no picture to measure, Width is 0. Size is still the file's byte count: "not a picture"
    // is 13 bytes.
    EXPECT_EQ(broken->Size(), 13);
    EXPECT_FALSE(QFile::exists(Thumbs() + QStringLiteral("broken.jpg")));
}

TEST_F(CatalogFixture, UnwritableThumbnailStillRecordsThePictureSize)
{
    WriteFile(home.path() + QStringLiteral("/plainfile"), "x");
    // The thumbnail folder would lie under a regular file, so it cannot be made.
    TCatalog blocked(&host, CatalogPath(), home.path() + QStringLiteral("/plainfile/Cache/"));
    blocked.LoadCatalog();
    blocked.FilePath = home.path() + QStringLiteral("/wide.jpg");
    WriteJpeg(blocked.FilePath, 200, 100);
    blocked.AddRecord(QStringLiteral("disk"));
    const ISnapItemPtr item = blocked.FindItem(QStringLiteral("wide.jpg"));
    ASSERT_TRUE(item);
    // The picture's size is recorded without a thumbnail, and the capture file is still consumed.
    EXPECT_EQ(QSize(item->Width(), item->Height()), QSize(200, 100));
    EXPECT_FALSE(QFile::exists(home.path() + QStringLiteral("/wide.jpg")));
}

TEST_F(CatalogFixture, RowThumbnailFromItsFileOrBlank)
{
    const ISnapItemPtr real = AddRecord(QStringLiteral("real.jpg"), QStringLiteral("ftp"), {});
    WriteJpeg(Thumbs() + QStringLiteral("real.jpg"), 30, 20);
    const ISnapItemPtr missing = AddRecord(QStringLiteral("missing.jpg"), QStringLiteral("ftp"), {});
    QFile::remove(Thumbs() + QStringLiteral("missing.jpg"));
    // ItemThumbnail loads the thumbnail file and keeps it on the item; when the file is gone it
    // gives a blank 64 by 64 picture.
    EXPECT_EQ(catalog->ItemThumbnail(real).size(), QSize(30, 20));
    EXPECT_EQ(real->Thumbnail().size(), QSize(30, 20)); // kept for the next paint
    EXPECT_EQ(catalog->ItemThumbnail(missing).size(), QSize(64, 64));
}

TEST_F(CatalogFixture, OverwriteReplacesTheRecordAtTheEnd)
{
    AddRecord(QStringLiteral("same.jpg"), QStringLiteral("disk"), QStringLiteral("old tag"));
    AddRecord(QStringLiteral("other.jpg"), QStringLiteral("disk"), QStringLiteral("x"));
    // FindItem ignores case in A to Z, so "SAME.JPG" finds "same.jpg".
    catalog->ExistingItem = catalog->FindItem(QStringLiteral("SAME.JPG"));
    catalog->FilePath = home.path() + QStringLiteral("/same.jpg");
    WriteJpeg(catalog->FilePath, 100, 100);
    catalog->AddRecord(QStringLiteral("disk"));

    // With ExistingItem set, AddRecord removes that record and appends the new one at the end,
    // with the tags reset to "new". Afterwards ExistingItem is cleared.
    EXPECT_FALSE(catalog->ExistingItem);
    const INodesPtr images = catalog->Catalog->Root()->FindNode(QStringLiteral("images"))->Nodes();
    ASSERT_EQ(images->Count(), 2);
    EXPECT_EQ(catalog->AllItems.Count(), 2);
    EXPECT_EQ(images->Item(0)->Filer()->ReadString(QStringLiteral("name"), {}, false), "other.jpg");
    EXPECT_EQ(images->Item(1)->Filer()->ReadString(QStringLiteral("name"), {}, false), "same.jpg");
    EXPECT_EQ(catalog->AllItems.Last()->Tags(), "new");
    EXPECT_EQ(catalog->AllItems.Last()->Width(), 100);
}

TEST_F(CatalogFixture, LookUpsFoldOnlyAToZ)
{
    AddRecord(QStringLiteral("ABC.jpg"), QStringLiteral("disk"), {});
    AddRecord(QStringLiteral("Äbc.jpg"), QStringLiteral("disk"), {});
    // Only A to Z fold: "abc.JPG" matches "ABC.jpg", but "äbc.jpg" does not match "Äbc.jpg". A
    // name without its extension finds nothing.
    EXPECT_TRUE(catalog->FindItem(QStringLiteral("abc.JPG")));
    EXPECT_EQ(catalog->FindRecord(QStringLiteral("abc.JPG"))
                  ->Filer()
                  ->ReadString(QStringLiteral("name"), {}, false),
        "ABC.jpg");
    EXPECT_FALSE(catalog->FindItem(QStringLiteral("äbc.jpg")));
    EXPECT_FALSE(catalog->FindRecord(QStringLiteral("äbc.jpg")));
    EXPECT_FALSE(catalog->FindItem(QStringLiteral("abc")));
}

TEST_F(CatalogFixture, TagsAreWrittenInNormalForm)
{
    const ISnapItemPtr item = AddRecord(QStringLiteral("abc.jpg"), QStringLiteral("disk"), {});
    EXPECT_EQ(item->Tags(), "");
    EXPECT_EQ(item->TagKey(), ",");
    // SetTags trims each tag, drops empty ones, keeps duplicates in order and joins them with ",
    // ". A record without tags has the TagKey ",".
    item->SetTags(QStringLiteral(" red, ,car ,red"));
    EXPECT_EQ(item->Tags(), "red, car, red");
    EXPECT_EQ(item->TagKey(), ",RED,CAR,RED");
    EXPECT_TRUE(
        RecordXml(item).contains(QStringLiteral("<tags><tag>red</tag><tag>car</tag><tag>red</tag></tags>")))
        << RecordXml(item).toStdString();
    // A tab and a newline are trimmed like spaces.
    item->SetTags(QStringLiteral("Red,\tcar\n"));
    EXPECT_EQ(item->TagKey(), ",RED,CAR");
    EXPECT_EQ(ReadTags(item->Node()), "Red, car");
}

TEST_F(CatalogFixture, LoadNormalizesHandWrittenRecords)
{
    // Hand-written faults: a size that is not a number, an unreadable date, a record element not
    // named image, a label inside tags, an empty tag, and an element outside images.
    WriteFile(CatalogPath(),
        "<cache><images>"
        "<image><name>abc</name><size>many</size><date>not a date</date></image>"
        "<photo><name>x.jpg</name><tags><tag> spaced </tag><label>b,c</label><tag></tag></tags></photo>"
        "</images><extra/></cache>");
    catalog->LoadCatalog();
    ASSERT_EQ(catalog->AllItems.Count(), 2);
    const ISnapItemPtr first = catalog->AllItems.Get(0);
    // Loading rewrites the bad size as 0 and adds a width of 0. It keeps the unreadable date as
    // written while Date reports 0, and it adds no source element.
    EXPECT_EQ(first->Key(), ""); // three characters
    EXPECT_EQ(first->Size(), 0);
    EXPECT_EQ(first->Date(), 0);
    EXPECT_EQ(first->TagKey(), ",");
    const QString xml = RecordXml(first);
    EXPECT_TRUE(xml.contains(QStringLiteral("<size>0</size>"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<date>not a date</date>"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<width>0</width>")));
    EXPECT_FALSE(xml.contains(QStringLiteral("<source"))); // created only when a command reads it

    const ISnapItemPtr second = catalog->AllItems.Get(1);
    // The label's text is split at the comma into tags, and the empty tag is dropped.
    EXPECT_EQ(second->Tags(), "spaced, b, c");
    EXPECT_TRUE(
        RecordXml(second).contains(QStringLiteral("<tags><tag>spaced</tag><tag>b</tag><tag>c</tag></tags>")))
        << RecordXml(second).toStdString();
}

TEST_F(CatalogFixture, CommentsAndTextAmongRecordsAreNotRecords)
{
    WriteFile(CatalogPath(), "<cache><images><!-- kept by hand -->stray<image><name>a.jpg</name></image>"
                             "<?note x?></images></cache>");
    catalog->LoadCatalog();
    // The comment, the stray text and the processing instruction are not records, so there is one
    // item and one host row.
    ASSERT_EQ(catalog->AllItems.Count(), 1);
    EXPECT_EQ(catalog->AllItems.Get(0)->Key(), "A");
    EXPECT_EQ(host.RowCount(), 1);
    catalog->SaveCatalog();
    const QByteArray saved = ReadFile(CatalogPath());
    // They are saved back exactly as they stood, and the file loads again without a damage notice.
    EXPECT_TRUE(saved.contains("<!-- kept by hand -->stray<image>")) << saved.constData();
    // A catalog with no host still loads.
    TCatalog again(nullptr, CatalogPath(), Thumbs());
    again.LoadCatalog();
    EXPECT_EQ(again.AllItems.Count(), 1);
    EXPECT_TRUE(again.DamagedNotice().isEmpty());
}

TEST_F(CatalogFixture, TransferSchemaAddsOrRewrites)
{
    const TRecordValues values { QStringLiteral("up.jpg"), QStringLiteral("ftp"), 46001.5, 1234, 800, 600 };
    // A new name adds a record carrying the given tags.
    const ISnapItemPtr added = catalog->RecordTransferredFile(values, QStringLiteral("upload"));
    ASSERT_TRUE(added);
    EXPECT_TRUE(RecordXml(added).contains(QStringLiteral("<name>up.jpg</name><source>ftp</source><date>")));
    EXPECT_EQ(added->Tags(), "upload");
    EXPECT_EQ(catalog->AllItems.Count(), 1);

    added->SetThumbnail(QImage(4, 4, QImage::Format_RGB32));
    added->SetTags(QStringLiteral("mine"));
    const TRecordValues again { QStringLiteral("UP.jpg"), QStringLiteral("disk"), 46002, 99, 8, 6 };
    // The same name in another case rewrites the same record. Name, source kind and size take the
    // new values, the tags stay as they were, and the cached thumbnail is dropped.
    const ISnapItemPtr rewritten = catalog->RecordTransferredFile(again, QStringLiteral("sync"));
    EXPECT_EQ(rewritten, added);
    EXPECT_EQ(catalog->AllItems.Count(), 1);
    EXPECT_EQ(rewritten->Tags(), "mine");
    EXPECT_TRUE(rewritten->Thumbnail().isNull());
    EXPECT_EQ(rewritten->Size(), 99);
    EXPECT_EQ(rewritten->Self()->Values.Name, "UP.jpg");
    EXPECT_EQ(rewritten->Self()->Values.SourceKind, TSourceKind::Disk);

    // Names with a slash, a backslash, "..", "." or nothing at all are refused with a null item
    // and add nothing. ThumbnailPath gives an empty path for them.
    for (const char* bad : { "../x.jpg", "a/b.jpg", "a\\b.jpg", "..", ".", "" })
        EXPECT_FALSE(catalog->RecordTransferredFile(
            { QString::fromLatin1(bad), QStringLiteral("ftp"), 0, 0, 0, 0 }, {}))
            << bad;
    EXPECT_EQ(catalog->AllItems.Count(), 1);
    EXPECT_TRUE(catalog->ThumbnailPath(QStringLiteral("../x.jpg")).isEmpty());
}

// Records of the find table: name, source, tags.
struct FindRecordData
{
    const char* name;
    const char* source;
    const char* tags;
};
const FindRecordData FindRecords[] = {
    { "red car.jpg", "disk", "Red, car" },
    { "blue sky.jpg", "ftp", "sky" },
    { "plain.jpg", "disk", "" },
    { "old photo.jpg", "ftp", "old, new" },
    { "newsletter.jpg", "disk", "new" },
    { "carpet.jpg", "ftp", "" },
    { "reddish.jpg", "disk", "redwood" },
    { "Ångström.jpg", "DISK", "é" },
    { "nosource.jpg", "", "misc" },
};

TEST_F(CatalogFixture, FindLanguage)
{
    for (const FindRecordData& r : FindRecords)
        AddRecord(QString::fromUtf8(r.name), QString::fromLatin1(r.source), QString::fromUtf8(r.tags));
    const char* everything = "Ångström,blue sky,carpet,newsletter,nosource,old photo,plain,red car,reddish";
    struct Case
    {
        const char* find;
        const char* shown; // sorted names without ".jpg"
    };
    // A "DISK:" or "FTP:" prefix limits the source in any case, and "!" alone means a record
    // without tags. A term matches the start of a tag or anywhere in a name. Parts joined by "+"
    // must all match, and every part after the first may match anywhere. Terms separated by commas
    // add their matches together, and a negated term removes its matches from them. A record whose
    // source is empty matches neither prefix.
    const Case cases[] = {
        { "", everything },
        { " , ", everything },
        { "DISK:", "Ångström,newsletter,plain,red car,reddish" },
        { "disk:", "Ångström,newsletter,plain,red car,reddish" },
        { "FTP:", "blue sky,carpet,old photo" },
        { "!", "carpet,plain" },
        { "FTP:!", "carpet" },
        { "ftp: !", "carpet" },
        { "red", "red car,reddish" }, // tag start or name
        { "car", "carpet,red car" },
        { "wood", "" }, // inside a tag, not at its start
        { "ar", "carpet,red car" }, // names contain it anywhere
        { "red+car", "red car" },
        { "red + car", "red car" },
        { "red +car", "red car" },
        { "red+ car", "red car" },
        { "car+red", "red car" }, // later parts match anywhere
        { "sky+red", "" },
        { "red+", "red car,reddish" },
        { "+car", "red car" },
        { "red++car", "" }, // an empty part between two "+" is found nowhere
        { "red+ +car", "" },
        { "++", "" },
        { "!red", "Ångström,blue sky,carpet,newsletter,nosource,old photo,plain" },
        { "!red,car", "carpet" },
        { "car,!red", "carpet" },
        { "!red,!car", "" }, // two negated terms show nothing
        { "!old,new", "newsletter" },
        { "DISK:!red", "Ångström,newsletter,plain" },
        { "DISK:car", "red car" },
        { "FTP:new", "old photo" },
        { "new", "newsletter,old photo" },
        { "é", "Ångström" },
        { "ngström", "Ångström" },
        { "É", "" }, // only a to z fold
        { " red , , car ", "carpet,red car,reddish" },
        { "DISK:!", "plain" },
        { "nothingmatch", "" },
    };
    for (const Case& c : cases) {
        catalog->SetFindText(QString::fromUtf8(c.find));
        catalog->Refresh(); // the first case leaves the key unchanged
        QStringList expected = QString::fromUtf8(c.shown).split(u',', Qt::SkipEmptyParts);
        for (QString& e : expected)
            e += QStringLiteral(".jpg");
        expected.sort();
        EXPECT_EQ(VisibleNames(), expected) << "find \"" << c.find << "\"";
        // The host shows exactly one row for each visible item.
        EXPECT_EQ(host.RowCount(), expected.size()) << c.find;
    }
}

TEST_F(CatalogFixture, FindTextChangesRefreshOnlyWhenTheKeyChanges)
{
    AddRecord(QStringLiteral("a.jpg"), QStringLiteral("disk"), QStringLiteral("red"));
    AddRecord(QStringLiteral("b.jpg"), QStringLiteral("disk"), {});
    // SetFindText returns true only when the search key it builds changes: " RED ," gives the same
    // key as "red".
    EXPECT_TRUE(catalog->SetFindText(QStringLiteral("red")));
    // The message uses the singular for one match and the plural otherwise.
    EXPECT_EQ(catalog->FoundMessage(), "Found 1 pixshelf");
    EXPECT_FALSE(catalog->SetFindText(QStringLiteral(" RED ,")));
    EXPECT_TRUE(catalog->SetFindText(QString()));
    EXPECT_EQ(catalog->FoundMessage(), "Found 2 pixshelfs");
    // A refresh sees records added and tags changed since the last one.
    catalog->SetFindText(QStringLiteral("red"));
    AddRecord(QStringLiteral("c.jpg"), QStringLiteral("ftp"), QStringLiteral("reddish"));
    catalog->AllItems.Get(1)->SetTags(QStringLiteral("redder"));
    catalog->AllItems.Get(0)->SetTags(QStringLiteral("blue"));
    // Refresh reads the current records and tags. "a" now has "blue", "b" has "redder", which
    // starts with "red", and the new "c" has "reddish".
    catalog->Refresh();
    EXPECT_EQ(VisibleNames(), QStringList({ "b.jpg", "c.jpg" }));
}

TEST_F(CatalogFixture, SortOrders)
{
    AddRecord(QStringLiteral("bravo.jpg"), QStringLiteral("disk"), {}, 46000.5, 300);
    AddRecord(QStringLiteral("Alpha.jpg"), QStringLiteral("disk"), {}, 46002.25, 200);
    AddRecord(QStringLiteral("charlie.jpg"), QStringLiteral("disk"), {}, 45000, 100);
    AddRecord(QStringLiteral("_under.jpg"), QStringLiteral("disk"), {}, 46001, 400);
    catalog->Refresh();
    auto order = [&] {
        QStringList names;
        for (const ISnapItemPtr& item : catalog->VisibleItems.Items())
            names << item->Key();
        return names.join(u' ');
    };
    // Date sorts newest first, name sorts ascending with "_" after the letters, and size sorts
    // smallest first.
    const std::pair<TSortOrder, const char*> cases[] = {
        { soDate, "ALPHA _UNDER BRAVO CHARLIE" },
        { soName, "ALPHA BRAVO CHARLIE _UNDER" }, // "_" sorts after the letters
        { soSize, "CHARLIE ALPHA BRAVO _UNDER" },
    };
    for (const auto& [sortOrder, expected] : cases) {
        // The current row is set away from 0 so the check below shows that a sort change resets
        // it.
        host.SetCurrentRow(3);
        catalog->SetSortIndex(sortOrder);
        EXPECT_EQ(order(), expected) << sortOrder;
        EXPECT_EQ(host.CurrentRow(), 0);
    }
    // A filtered view keeps the sort order.
    AddRecord(QStringLiteral("remote.jpg"), QStringLiteral("ftp"), {}, 46003, 250);
    catalog->SetFindText(QStringLiteral("DISK:"));
    EXPECT_EQ(order(), "CHARLIE ALPHA BRAVO _UNDER");
    catalog->SetFindText(QString());
    EXPECT_EQ(order(), "CHARLIE ALPHA REMOTE BRAVO _UNDER");
    // The list's own three-way sort agrees with the keyed sort the view uses.
    catalog->VisibleItems.Sort([](const ISnapItemPtr& a, const ISnapItemPtr& b) {
        return CompareSnapValues(soSize, a->Self()->Values, b->Self()->Values);
    });
    EXPECT_EQ(order(), "CHARLIE ALPHA REMOTE BRAVO _UNDER");
}

TEST_F(CatalogFixture, LetterJumpOnTheView)
{
    AddRecord(QStringLiteral("apple.jpg"), QStringLiteral("disk"), {});
    AddRecord(QStringLiteral("berry.jpg"), QStringLiteral("disk"), {});
    AddRecord(QStringLiteral("apricot.jpg"), QStringLiteral("disk"), {});
    catalog->Refresh();
    catalog->SetSortIndex(soName); // APPLE APRICOT BERRY
    // From row 0 the jump goes to the next key starting with that letter, row 1, then wraps round
    // to row 0. A letter with no match returns -1 and leaves the row alone.
    EXPECT_EQ(catalog->LetterJump(u'a'), 1);
    EXPECT_EQ(catalog->LetterJump(u'a'), 0);
    EXPECT_EQ(catalog->LetterJump(u'q'), -1);
    EXPECT_EQ(host.CurrentRow(), 0);
}

TEST_F(CatalogFixture, DamagedCatalogIsSetAsideAndReported)
{
    const QByteArray damaged = "<cache><images><image><name>a.jpg</name></ima";
    WriteFile(CatalogPath(), damaged);
    // A cut-off file loads as empty, gives a notice, and is kept byte for byte under a
    // "cache.db.damaged-" name that the notice mentions.
    catalog->LoadCatalog();
    EXPECT_EQ(catalog->AllItems.Count(), 0);
    EXPECT_FALSE(catalog->DamagedNotice().isEmpty());
    const QStringList kept = QDir(AppDir()).entryList({ QStringLiteral("cache.db.damaged-*") }, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(catalog->DamagedNotice().contains(kept.first()));
    EXPECT_EQ(ReadFile(AppDir() + u'/' + kept.first()), damaged);

    AddRecord(QStringLiteral("fresh.jpg"), QStringLiteral("disk"), {});
    // The next save writes a fresh catalog that loads with no notice.
    catalog->SaveCatalog();
    TCatalog again(nullptr, CatalogPath(), Thumbs());
    again.LoadCatalog();
    EXPECT_EQ(again.AllItems.Count(), 1);
    EXPECT_TRUE(again.DamagedNotice().isEmpty());
}

TEST_F(CatalogFixture, ForeignDocumentIsSetAsideToo)
{
    const QByteArray foreign = "<settings><folder>/home/x</folder></settings>";
    WriteFile(CatalogPath(), foreign);
    catalog->LoadCatalog();
    EXPECT_FALSE(catalog->DamagedNotice().isEmpty());
    const QStringList kept = QDir(AppDir()).entryList({ QStringLiteral("cache.db.damaged-*") }, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(ReadFile(AppDir() + u'/' + kept.first()), foreign);
    // A well-formed file whose root is not "cache" is set aside too, and the catalog in memory
    // starts over with a "cache" root.
    EXPECT_EQ(catalog->Catalog->Root()->Name(), "cache");
}

TEST_F(CatalogFixture, FailedSaveKeepsTheOldFileAndTheRecords)
{
    AddRecord(QStringLiteral("kept.jpg"), QStringLiteral("disk"), {});
    catalog->SaveCatalog();
    const QByteArray saved = ReadFile(CatalogPath());
    AddRecord(QStringLiteral("second.jpg"), QStringLiteral("disk"), {});

    // A path through a regular file cannot be written, whoever runs the test.
    WriteFile(home.path() + QStringLiteral("/plainfile"), "x");
    TCatalog blocked(&host, home.path() + QStringLiteral("/plainfile/cache.db"), Thumbs());
    blocked.LoadCatalog();
    blocked.RecordTransferredFile({ QStringLiteral("a.jpg"), QStringLiteral("disk"), 0, 0, 0, 0 }, {});
    // A failed save throws EXmlError and keeps the records in memory.
    EXPECT_THROW(blocked.SaveCatalog(), EXmlError);
    EXPECT_EQ(blocked.AllItems.Count(), 1);

    // A folder that appeared where the file goes makes the final rename fail after the
    // temporary file was written; no temporary file may stay behind.
    const QString folderTarget = AppDir() + QStringLiteral("/asfolder.db");
    TCatalog renameFails(&host, folderTarget, Thumbs());
    renameFails.LoadCatalog();
    // The folder is made after LoadCatalog, so the save's temporary file is written first and only
    // the rename onto the folder fails.
    QDir().mkpath(folderTarget + QStringLiteral("/inside"));
    EXPECT_THROW(renameFails.SaveCatalog(), EXmlError);
    EXPECT_TRUE(QFileInfo(folderTarget + QStringLiteral("/inside")).isDir());
    // The folder is left intact, and no file with "asfolder" in its name stays in the app folder.
    EXPECT_EQ(QDir(AppDir()).entryList(QDir::Files).filter(QStringLiteral("asfolder")), QStringList());

    // Neither failure touched the real catalog, which still saves and reloads with both records.
    EXPECT_EQ(ReadFile(CatalogPath()), saved);
    EXPECT_EQ(catalog->AllItems.Count(), 2);
    catalog->SaveCatalog();
    TCatalog reread(nullptr, CatalogPath(), Thumbs());
    reread.LoadCatalog();
    EXPECT_EQ(reread.AllItems.Count(), 2);
}

// A file system that fills up during the save. Mounting needs privileges the test may not
// have; it is skipped then.
TEST_F(CatalogFixture, SaveIntoAFullFileSystemKeepsTheOldFile)
{
    const QString mountPoint = home.path() + QStringLiteral("/small");
    QDir().mkpath(mountPoint);
    QProcess mount;
    // A 16 KiB tmpfs that the first save fits into but a later, larger save overflows.
    mount.start(QStringLiteral("mount"),
        { QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=16k"),
            QStringLiteral("tmpfs"), mountPoint });
    if (!mount.waitForFinished() || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    struct Unmount
    {
        QString path;
        // Runs on every way out after a successful mount, failed assertions included.
        ~Unmount() { QProcess::execute(QStringLiteral("umount"), { path }); }
    } unmount { mountPoint };

    const QString path = mountPoint + QStringLiteral("/cache.db");
    TCatalog small(&host, path, Thumbs());
    small.LoadCatalog();
    for (int i = 0; i < 5; ++i)
        small.RecordTransferredFile(
            { QStringLiteral("first%1.jpg").arg(i), QStringLiteral("disk"), 46000, 1, 1, 1 },
            QStringLiteral("a"));
    small.SaveCatalog();
    const QByteArray saved = ReadFile(path);
    ASSERT_FALSE(saved.isEmpty());
    for (int i = 0; i < 400; ++i)
        small.RecordTransferredFile(
            { QStringLiteral("more%1.jpg").arg(i), QStringLiteral("disk"), 46000, 1, 1, 1 },
            QStringLiteral("b"));
    // 400 more records overflow the file system. The save throws, the old file is unchanged, all
    // 405 records stay in memory, and only "cache.db" is left.
    EXPECT_THROW(small.SaveCatalog(), EXmlError);
    EXPECT_EQ(ReadFile(path), saved);
    EXPECT_EQ(small.AllItems.Count(), 405);
    EXPECT_EQ(QDir(mountPoint).entryList(QDir::Files), QStringList({ "cache.db" })); // nothing left behind
}

} // namespace
