// The organizer's pieces that need no document: the item list, the find text's key, row
// texts, row geometry and the letter jump.
#include "catalog/FindFilter.h"
#include "catalog/OrganizerKeys.h"
#include "catalog/RowText.h"
#include "catalog/SortInterfaceList.h"
#include "xml/TextForms.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using TIntList = TSortInterfaceList<int>;

// Null entries show as -1, so the empty slot that SetCount adds is visible.
std::vector<int> Values(const TIntList& list)
{
    std::vector<int> values;
    for (const auto& item : list.Items())
        values.push_back(item ? *item : -1);
    return values;
}

void Fill(TIntList& list, std::initializer_list<int> values)
{
    for (int v : values)
        list.Add(std::make_shared<int>(v));
}

TEST(SortInterfaceList, EditingOperations)
{
    TIntList list;
    Fill(list, { 1, 2, 3 });
    // The shared pointer is kept so the same object can be found again after the list moves it.
    const auto two = list.Get(1);
    list.Insert(0, std::make_shared<int>(0));
    // Inserting at index Count appends, so 4 lands after 3.
    list.Insert(4, std::make_shared<int>(4));
    EXPECT_EQ(Values(list), (std::vector<int> { 0, 1, 2, 3, 4 }));
    list.Exchange(0, 4);
    // Exchange gives 4,1,2,3,0; Delete(1) then removes the 1.
    list.Delete(1);
    EXPECT_EQ(Values(list), (std::vector<int> { 4, 2, 3, 0 }));
    EXPECT_EQ(list.IndexOf(two), 1);
    // Remove returns the index the item held, and -1 once it is gone.
    EXPECT_EQ(list.Remove(two), 1);
    EXPECT_EQ(list.Remove(two), -1);
    EXPECT_EQ(*list.First(), 4);
    EXPECT_EQ(*list.Last(), 0);
    list.Put(0, std::make_shared<int>(7));
    // The list is 7,3,0 here; growing it to 4 adds a null entry.
    list.SetCount(4);
    EXPECT_EQ(Values(list), (std::vector<int> { 7, 3, 0, -1 }));
    // Both -1 and Count are out of range for Get.
    for (int bad : { -1, 4 })
        EXPECT_THROW(list.Get(bad), std::out_of_range) << bad;
    // Index 6 is past Count 4 and throws, while Insert at index Count was allowed at 284.
    EXPECT_THROW(list.Insert(6, nullptr), std::out_of_range);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_THROW(list.First(), std::out_of_range);
}

TEST(SortInterfaceList, FilteredCopyAndSort)
{
    TIntList all;
    Fill(all, { 5, 2, 8, 1, 9, 4 });
    TIntList view;
    // The 100 shows that FilteredCopy replaces the target's contents rather than appending to
    // them.
    Fill(view, { 100 });
    view.FilteredCopy(all, [](const auto& item) { return *item % 2 == 0; });
    EXPECT_EQ(Values(view), (std::vector<int> { 2, 8, 4 }));
    view.FilteredCopy(all);
    EXPECT_EQ(Values(view), (std::vector<int> { 5, 2, 8, 1, 9, 4 }));
    EXPECT_EQ(view.Get(0), all.Get(0)); // the same objects, not copies
    // The source may be the list itself: 5,2,8,1,9,4 filtered to values above 3.
    view.FilteredCopy(view, [](const auto& item) { return *item > 3; });
    EXPECT_EQ(Values(view), (std::vector<int> { 5, 8, 9, 4 }));
    // The comparator returns an int that is negative when a comes first; b minus a therefore sorts
    // descending.
    view.Sort([](const auto& a, const auto& b) { return *b - *a; });
    EXPECT_EQ(Values(view), (std::vector<int> { 9, 8, 5, 4 }));
    // SortByKey takes a key from each item and a less-than on keys.
    view.SortByKey([](int& v) { return v; }, [](int a, int b) { return a < b; });
    EXPECT_EQ(Values(view), (std::vector<int> { 4, 5, 8, 9 }));
}

TEST(SortInterfaceList, LockIsReentrantAndExcludesOtherThreads)
{
    TIntList list;
    list.Lock();
    // A second Lock from the same thread does not block, and it needs a matching Unlock.
    list.Lock();
    Fill(list, { 1 }); // operations inside a held lock do not block
    std::atomic<bool> added { false };
    std::thread other([&] {
        list.Add(std::make_shared<int>(2));
        added = true;
    });
    // One Unlock leaves the lock held once, so the other thread's Add has to wait.
    list.Unlock();
    EXPECT_EQ(list.Count(), 1); // still held once: the other thread waits
    EXPECT_FALSE(added);
    list.Unlock();
    other.join();
    EXPECT_EQ(list.Count(), 2);
}

TEST(FindText, Normalized)
{
    // Parts are split on commas and trimmed, empty parts are dropped, and the rest are joined with
    // bare commas. " red , ,car " becomes "RED,CAR", and ",,," becomes empty.
    const std::pair<const char*, const char*> cases[] = {
        { "", "" }, { " red , ,car ", "RED,CAR" }, { ",,,", "" }, { "Disk: red", "DISK: RED" },
        { "\tcar\n", "CAR" }, { "straße", "STRAßE" }, // only a to z change case
    };
    for (const auto& [text, key] : cases)
        EXPECT_EQ(NormalizeFindText(QString::fromUtf8(text)), QString::fromUtf8(key)) << text;
}

TEST(FindText, ContainsExactAgreesWithQt)
{
    // Every needle length at every position of texts long enough to cross the eight-wide
    // blocks, and near misses that share the first and last character.
    const QString base = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij");
    // The base has 46 characters. Lengths 1, 4, up to 46 test every substring, and each is checked
    // at every starting position.
    for (int length = 1; length <= base.size(); length += 3) {
        const QString text = base.left(length);
        for (int from = 0; from < length; ++from)
            for (int n = 1; from + n <= length; ++n) {
                const QString needle = text.mid(from, n);
                ASSERT_TRUE(ContainsExact(text, needle)) << length << " " << from << " " << n;
                QString miss = needle;
                if (n > 2) {
                    // Replacing the middle character keeps the first and last, and the result is
                    // compared with QString::contains.
                    miss[n / 2] = u'#';
                    ASSERT_EQ(ContainsExact(text, miss), text.contains(miss))
                        << length << " " << from << " " << n;
                }
            }
        // A needle longer than the text is never found; the empty needle always is.
        EXPECT_FALSE(ContainsExact(text, QString(text + u'!')));
        EXPECT_TRUE(ContainsExact(text, QString()));
    }
    // A leading comma anchors the match to the start of a tag. ",WOOD" does not occur in
    // ",REDWOOD" because no comma comes before WOOD.
    EXPECT_TRUE(ContainsExact(u",RED,CAR", u",CAR"));
    EXPECT_FALSE(ContainsExact(u",REDWOOD", u",WOOD"));
}

TEST(FindText, FoundText)
{
    // Only a count of exactly 1 takes the singular; 0 takes the plural.
    EXPECT_EQ(FoundText(1), "Found 1 pixshelf");
    EXPECT_EQ(FoundText(0), "Found 0 pixshelfs");
    EXPECT_EQ(FoundText(12), "Found 12 pixshelfs");
}

TEST(RowText, TagsAndSize)
{
    EXPECT_EQ(RowTagsText(""), "Tags: (none)");
    EXPECT_EQ(RowTagsText("a, b"), "Tags: a, b");
    // Kilobytes are bytes over 1024, with halves rounded to even: 512 is 0.5 and gives 0, 1536 is
    // 1.5 and gives 2, 2560 is 2.5 and gives 2, 3584 is 3.5 and gives 4.
    const std::pair<qint64, const char*> sizes[] = {
        { 0, "0" },
        { 500, "0" },
        { 512, "0" },
        { 1536, "2" },
        { 2560, "2" },
        { 3584, "4" },
        { 1048576, "1024" },
        { -500, "0" },
        { -2048, "1" },
    };
    for (const auto& [bytes, kb] : sizes)
        EXPECT_EQ(RowSizeText(640, 480, bytes), QStringLiteral("640 x 480  %1 KB").arg(kb)) << bytes;
}

TDateTime At(int y, int m, int d, int h, int min)
{
    return ToDateTime(QDateTime(QDate(y, m, d), QTime(h, min)));
}

TEST(RowText, Dates)
{
    // The user locale is restored after the loop so later tests see the original.
    const QLocale saved = UserLocale();
    // With now at 14:00 on the 15th, the same day reads "Today", the 14th reads "Yesterday", and
    // any other day shows the locale's short date. The time is in 12-hour form in both locales.
    const QDateTime now(QDate(2026, 3, 15), QTime(14, 0));
    struct Case
    {
        const char* locale;
        TDateTime date;
        const char* text;
    };
    const Case cases[] = {
        { "en_US", At(2026, 3, 15, 8, 30), "Today 8:30 AM" },
        { "en_US", At(2026, 3, 15, 0, 0), "Today 12:00 AM" },
        { "en_US", At(2026, 3, 14, 9, 5), "Yesterday 9:05 AM" },
        { "en_US", At(2026, 3, 14, 21, 5), "Yesterday 9:05 PM" },
        { "en_US", At(2026, 3, 5, 12, 0), "3/5/26 12:00 PM" },
        { "de_DE", At(2026, 3, 5, 12, 0), "5.03.26 12:00 PM" },
        { "de_DE", At(2026, 3, 16, 9, 0), "16.03.26 9:00 AM" }, // a day ahead is not "Today"
        { "de_DE", At(2025, 12, 31, 23, 59), "31.12.25 11:59 PM" },
    };
    for (const Case& c : cases) {
        SetUserLocale(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(RowDateText(c.date, now), QString::fromUtf8(c.text)) << c.locale << " " << c.text;
    }
    SetUserLocale(saved);
}

TEST(RowLayout, Regions)
{
    // With a width of 400 and the second argument 13, LineHeight is 15. Regions[3] starts at 22,
    // which is FirstLineTop 7 plus 15. LineTop(3) is 7 plus three times 15, giving 52.
    const TRowLayout small = TRowLayout::Make(400, 13, QSize(16, 16), 30);
    EXPECT_EQ(small.LineHeight, 15);
    EXPECT_EQ(small.FirstLineTop, 7);
    EXPECT_EQ(small.Regions[0], QRect(378, 4, 16, 16));
    EXPECT_EQ(small.Regions[1], QRect(327, 46, 65, 22));
    EXPECT_EQ(small.Regions[2], QRect(100, 7, 272, 15));
    EXPECT_EQ(small.Regions[3], QRect(110, 22, 262, 15));
    EXPECT_EQ(small.LineTop(3), 52);
    // The editor rectangle is region 2 moved down one pixel and narrowed by two.
    EXPECT_EQ(small.EditorRect(2), QRect(100, 8, 270, 15));
    // RegionAt returns the index of the region containing the point, or -1 if none does. (330,50)
    // lies inside region 1, which spans 327 to 391 across and 46 to 67 down.
    EXPECT_EQ(small.RegionAt(QPoint(330, 50)), 1);
    EXPECT_EQ(small.RegionAt(QPoint(110, 10)), 2);
    EXPECT_EQ(small.RegionAt(QPoint(10, 10)), -1);

    const TRowLayout large = TRowLayout::Make(400, 20, QSize(16, 16), 30);
    EXPECT_EQ(large.LineHeight, 17); // capped
    EXPECT_EQ(large.FirstLineTop, 3);
}

TEST(RowLayout, LetterJumpWrapsAround)
{
    const QStringList keys = { "ALPHA", "BETA", "APPLE", "", "CHERRY" };
    auto key = [&](int row) { return keys.at(row); };
    struct Case
    {
        int current;
        QChar letter;
        int row;
    };
    // The search starts after the current row and compares first letters without regard to case.
    // From row 2 with 'A', it skips the empty key and CHERRY, then wraps to ALPHA. From row 4 with
    // 'c', it wraps all the way back to CHERRY itself.
    const Case cases[] = {
        { 0, u'a', 2 }, // lower case jumps like upper case
        { 2, u'A', 0 }, // wraps round
        { 1, u'b', 1 }, // the only match is the current row itself
        { 0, u'z', -1 }, // no match: the selection stays
        { 4, u'c', 4 }, { 0, u' ', -1 }, // not a jump character
    };
    for (const Case& c : cases)
        EXPECT_EQ(LetterJumpRow(keys.size(), c.current, c.letter, key), c.row)
            << c.current << " " << c.letter.toLatin1();
    // With zero rows and no current row, there is nothing to jump to.
    EXPECT_EQ(LetterJumpRow(0, -1, u'a', key), -1);
}

TEST(SortOrder, Comparisons)
{
    TSnapValues older, newer;
    older.Date = 100;
    newer.Date = 200;
    older.Key = "B";
    newer.Key = "AZ";
    older.Size = 5;
    newer.Size = 50;
    // A negative result means the first argument sorts before the second.
    EXPECT_LT(CompareSnapValues(soDate, newer, older), 0); // newest first
    // Names compare as text, so "B" follows "AZ" although it is shorter.
    EXPECT_GT(CompareSnapValues(soName, older, newer), 0); // A to Z
    EXPECT_LT(CompareSnapValues(soSize, older, newer), 0); // smallest first
    EXPECT_EQ(CompareSnapValues(soSize, older, older), 0);
}

TEST(OrganizerKeys, Table)
{
    using F = TOrganizerFocus;
    using C = TOrganizerCommand;
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    struct Case
    {
        F focus;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool hasRow;
        bool mouseHeld;
        C command;
    };
    // In the editor, F2, F3, F5 and Ctrl+F first cancel the open edit, and Return commits. Other
    // keys give None so they reach the editor. F5 needs no current row. The keypad flag does not
    // stop Ctrl+Enter from activating.
    const Case cases[] = {
        { F::List, Qt::Key_F2, none, true, false, C::EditName },
        { F::List, Qt::Key_F2, none, false, false, C::None }, // no current row
        { F::List, Qt::Key_F2, shift, true, false, C::None }, // a modifier
        { F::List, Qt::Key_F3, none, true, false, C::EditTags },
        { F::List, Qt::Key_F5, none, false, false, C::RefreshIfPending },
        { F::List, Qt::Key_Return, ctrl, true, false, C::Activate },
        { F::List, Qt::Key_Enter, ctrl | Qt::KeypadModifier, true, false, C::Activate },
        { F::List, Qt::Key_Return, none, true, false, C::None },
        { F::List, Qt::Key_Delete, shift, true, false, C::Delete },
        { F::List, Qt::Key_Delete, none, true, false, C::None },
        { F::List, Qt::Key_F, ctrl, true, false, C::FocusFind },
        { F::List, Qt::Key_F2, none, true, true, C::None }, // the mouse button is held
        { F::Editor, Qt::Key_F2, none, true, false, C::CancelAndEditName },
        { F::Editor, Qt::Key_F3, none, true, false, C::CancelAndEditTags },
        { F::Editor, Qt::Key_F5, none, true, false, C::CancelAndRefresh },
        { F::Editor, Qt::Key_Escape, none, true, false, C::CancelEdit },
        { F::Editor, Qt::Key_F, ctrl, true, false, C::CancelAndFocusFind },
        { F::Editor, Qt::Key_Return, none, true, false, C::Commit },
        { F::Editor, Qt::Key_A, none, true, false, C::None },
        { F::FindBox, Qt::Key_F, ctrl, true, false, C::SelectFindText },
        { F::FindBox, Qt::Key_F2, none, true, false, C::EditName },
        { F::FindBox, Qt::Key_F3, none, false, false, C::None },
        { F::FindBox, Qt::Key_F5, none, false, false, C::RefreshIfPending },
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrganizerKeyCommand(c.focus, c.key, c.modifiers, c.hasRow, c.mouseHeld), c.command)
            << int(c.focus) << " key " << std::hex << c.key << " modifiers " << c.modifiers.toInt();
}

} // namespace
