/*
 * Tests the listing parser on fixed text, with no server involved. ParseListing turns MLSD or LIST
 * output into TRemoteFindData entries, filtered by a mask and dated against a fixed today.
 * IsSafeRemoteName and MatchesMask are tested on their own. A parameterized suite traces single
 * lines of each format to a name, size, time and attributes, and the other tests feed in lines
 * that must be dropped.
 */
#include "transfer/FtpListing.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

// Times are built in UTC and then converted to local time before becoming a TDateTime, matching
// how parsed times are compared.
TDateTime Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return ToDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toLocalTime());
}

std::vector<TRemoteFindData> Parse(const char* text, bool machine, const QString& mask = {})
{
    // Today is fixed so that the year inferred for LIST dates without a year does not depend on
    // when the test runs.
    return ParseListing(QByteArray(text), machine, mask, QDate(2024, 6, 15));
}

struct LineCase
{
    const char* line;
    bool machine;
    const char* name;
    std::int32_t size;
    TDateTime modified;
    std::uint32_t attributes;
};

class ListingLines : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(ListingLines, FillsTheEntry)
{
    const LineCase& c = GetParam();
    const auto entries = Parse(c.line, c.machine);
    ASSERT_EQ(entries.size(), 1u) << c.line;
    EXPECT_EQ(entries[0].Name, QString::fromUtf8(c.name));
    EXPECT_EQ(entries[0].Size, c.size);
    // 1e-7 days is under ten milliseconds, so a fraction of a second in the input must be dropped
    // rather than kept.
    EXPECT_NEAR(entries[0].Modified, c.modified, 1e-7);
    EXPECT_EQ(entries[0].Attributes, c.attributes);
}

// 5368709120 is 5 × 2^30, and keeping only the low 32 bits leaves 2^30 = 1073741824. Mar 03 falls
// before the fixed today and keeps that year, while Dec 24 falls after it and moves to the year
// before. MLSD fact names ignore case and the .250 fraction is dropped. In the numeric-owner line
// the name starts after one space past the year, so it keeps the second space. A link's name stops
// before " -> ", 11:59PM reads as 23:59, and DOS <DIR> gives size 0.
INSTANTIATE_TEST_SUITE_P(Formats, ListingLines,
    ::testing::Values(LineCase { "type=file;size=1234;modify=20240131235959;perm=r; shot one.jpg\r\n", true,
                          "shot one.jpg", 1234, Utc(2024, 1, 31, 23, 59, 59), faNormal },
        LineCase {
            "Type=dir;Modify=20240101000000.250; pics\r\n", true, "pics", 0, Utc(2024, 1, 1), faDirectory },
        // 5 GiB: only the low 32 bits are kept
        LineCase { "type=file;size=5368709120; big.jpg\r\n", true, "big.jpg", 1073741824, UnknownModified,
            faNormal },
        LineCase {
            "type=file;size=3;modify=garbage; x.jpg\r\n", true, "x.jpg", 3, UnknownModified, faNormal },
        LineCase { "-rw-r--r--   1 owner    group        4096 Mar 03 10:20 a b.jpg\r\n", false, "a b.jpg",
            4096, Utc(2024, 3, 3, 10, 20), faNormal },
        // a month/day later than today belongs to last year
        LineCase { "-rw-r--r--   1 owner    group          10 Dec 24 18:00 xmas.jpg", false, "xmas.jpg", 10,
            Utc(2023, 12, 24, 18, 0), faNormal },
        LineCase { "-rw-r--r--   1 1000         77 Jan 01  2020  lead.jpg\r\n", false, " lead.jpg", 77,
            Utc(2020, 1, 1), faNormal },
        LineCase { "drwxr-xr-x   2 owner    group        4096 Jan 01  2020 folder\r\n", false, "folder", 4096,
            Utc(2020, 1, 1), faDirectory },
        LineCase { "lrwxrwxrwx   1 owner    group           9 Jan 01  2020 link.jpg -> real.jpg\r\n", false,
            "link.jpg", 9, Utc(2020, 1, 1), faNormal },
        LineCase { "01-31-24  11:59PM               1234 dos name.jpg\r\n", false, "dos name.jpg", 1234,
            Utc(2024, 1, 31, 23, 59), faNormal },
        LineCase { "12-01-1999  12:05AM       <DIR>          old\r\n", false, "old", 0,
            Utc(1999, 12, 1, 0, 5), faDirectory }));

TEST(Listing, HostileAndUnreadableLinesAreLeftOut)
{
    // Dot entries, names with a slash, backslash or tab, a line with no facts and the line whose
    // name holds raw bytes are all dropped; only "line" and good.jpg survive.
    const char* machine = "type=cdir; .\r\n"
                          "type=pdir; ..\r\n"
                          "type=file;size=5; ../evil.jpg\r\n"
                          "type=file;size=5; a/b.jpg\r\n"
                          "type=file;size=5; a\\b.jpg\r\n"
                          "type=file;size=5; tab\there.jpg\r\n"
                          "type=file;size=5; line\r\n"
                          "type=file;size=5; ../injected.jpg\r\n"
                          "no facts and no space\r\n"
                          "type=file;size=5; \xff\xfe.jpg\r\n"
                          "type=file;size=5; good.jpg\r\n";
    auto entries = Parse(machine, true);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Name, QStringLiteral("line"));
    EXPECT_EQ(entries[1].Name, QStringLiteral("good.jpg"));

    // The total line, both dot entries, the traversal name and the empty name are skipped.
    const char* unix = "total 12\r\n"
                       "drwxr-xr-x   2 o g 4096 Jan 01  2020 .\r\n"
                       "drwxr-xr-x   2 o g 4096 Jan 01  2020 ..\r\n"
                       "-rw-r--r--   1 o g    5 Jan 01  2020 ../evil.jpg\r\n"
                       "-rw-r--r--   1 o g    5 Jan 01  2020 \r\n"
                       "-rw-r--r--   1 o g    5 Jan 01  2020 ok.jpg\r\n";
    entries = Parse(unix, false);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Name, QStringLiteral("ok.jpg"));
}

TEST(Listing, SafeNames)
{
    // Rejected are empty names, dot entries, any slash or backslash, line breaks and DEL; 256
    // characters is too long.
    for (const char* bad : { "", ".", "..", "/", "a/b", "..\\x", "x\ny", "del\x7f" })
        EXPECT_FALSE(IsSafeRemoteName(QString::fromLatin1(bad))) << bad;
    EXPECT_FALSE(IsSafeRemoteName(QString(256, u'a')));
    // Dots are refused only as a whole name, so "..." and "..a" pass, as do spaces and multi-byte
    // UTF-8 names.
    for (const char* good : { "a.jpg", "...", "..a", "with space.jpg", "\xc3\xa9t\xc3\xa9.jpg" })
        EXPECT_TRUE(IsSafeRemoteName(QString::fromUtf8(good))) << good;
}

TEST(Listing, MaskMatching)
{
    struct Case
    {
        const char* name;
        const char* mask;
        bool match;
    };
    // An empty mask matches everything. "*" may match nothing, so ".jpg" matches "*.jpg". The mask
    // must reach the end of the name, so a.jpg.png fails. "?" needs exactly one character, so
    // b.jpg fails "?b.*".
    const Case cases[] = {
        { "a.jpg", "", true }, { "a.jpg", "*.jpg", true }, { "A.JPG", "*.jpg", true },
        { "a.jpeg", "*.jpg", false }, { "a.jpg.png", "*.jpg", false }, { "x.jpg.jpg", "*.jpg", true },
        { ".jpg", "*.jpg", true }, { "ab.jpg", "?b.*", true }, { "b.jpg", "?b.*", false },
        { "\xc3\x89.jpg", "\xc3\xa9.jpg", false }, // only a to z ignore case
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesMask(QString::fromUtf8(c.name), QString::fromUtf8(c.mask)), c.match)
            << c.name << " " << c.mask;
    // With a mask, ParseListing drops b.png and keeps the matches in listing order.
    const auto entries = Parse(
        "type=file; a.jpg\r\ntype=file; b.png\r\ntype=file; C.JPG\r\n", true, QStringLiteral("*.jpg"));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].Name, QStringLiteral("C.JPG"));
}

} // namespace
