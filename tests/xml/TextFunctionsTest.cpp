/*
 * Checks the text helpers QuickPos, QuickReplace, FieldCount, FieldValue and ContainsText against
 * fixed cases and, for QuickPos, against QString::indexOf on random text. QuickPos gives a 1-based
 * position and 0 for no match, so each indexOf result has 1 added before the comparison.
 */
#include "xml/TextFunctions.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

// One search: Sub is looked for in Text, and Expected is the 1-based position of the first match,
// or 0 when there is none.
struct PosCase
{
    const char16_t* Sub;
    const char16_t* Text;
    bool IgnoreCase;
    int Expected;
};

TEST(QuickPos, FindsTheFirstOccurrence)
{
    // Worked case: "ab" in "aaab" is 3, because the starts at 1 and 2 fail on the second unit. An
    // empty Sub and an empty Text both give 0.
    const PosCase cases[] = {
        {u"b", u"abcb", false, 2},
        {u"B", u"abcb", true, 2},
        {u"B", u"abcb", false, 0},
        {u"", u"abc", false, 0},
        {u"a", u"", false, 0},
        {u"abc", u"abc", false, 1},
        {u"abcd", u"abc", false, 0},
        {u"cb", u"abcb", false, 3},
        {u"ab", u"aaab", false, 3},
        {u"IMAGE", u"<images><image>", true, 2},
        // only a to z fold: other letters keep their case
        {u"\u00c4", u"\u00e4\u00c4", true, 2},
        {u"[", u"{[", true, 2},
        // units above 255 share skip slots with their low byte; the search must not skip past
        {u"\u0141x", u"A\u0141x", false, 2},
        {u"x\u0141", u"Ax\u0241x\u0141", false, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.Sub).toStdString() + " in " + QString::fromUtf16(c.Text).toStdString());
        EXPECT_EQ(QuickPos(QString::fromUtf16(c.Sub), QString::fromUtf16(c.Text), c.IgnoreCase), c.Expected);
    }
}

// The start is 1-based as well. From 2 the match at 1 is skipped and the one at 4 is found. Start
// 6 is the last unit and still finds "c". Starts 0 and 7 lie outside 1..6, and both give 0.
TEST(QuickPos, FromAStartPosition)
{
    const QString text = QStringLiteral("abcabc");
    EXPECT_EQ(QuickPos(u"abc", text, 1, false), 1);
    EXPECT_EQ(QuickPos(u"abc", text, 2, false), 4);
    EXPECT_EQ(QuickPos(u"ABC", text, 4, true), 4);
    EXPECT_EQ(QuickPos(u"abc", text, 5, false), 0);
    EXPECT_EQ(QuickPos(u"abc", text, 0, false), 0);
    EXPECT_EQ(QuickPos(u"c", text, 6, false), 6);
    EXPECT_EQ(QuickPos(u"c", text, 7, false), 0);
}

TEST(QuickPos, AgreesWithAPlainSearchOnRandomText)
{
    // A small alphabet gives many partial matches, which is where skip tables go wrong.
    uint32_t seed = 12345;
    // A fixed seed gives the same texts on every run, so a failure can be repeated. The shift by
    // 16 drops the low bits of each state.
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    // Texts long enough for the block scan of short patterns, patterns on both sides of the
    // short/long boundary, and starts anywhere.
    for (int round = 0; round < 4000; ++round) {
        QString text, sub;
        const int n = int(next() % 120), m = 1 + int(next() % 12);
        // Odd rounds use only letters that fold. Even rounds add two units above 255 whose low
        // byte is the same as that of 'A', plus 'z' and '{', which sit just around the folding
        // range.
        const char16_t* letters = round % 2 ? u"abAB" : u"abAB\u0141\u0241z{";
        const uint32_t count = round % 2 ? 4 : 8;
        for (int i = 0; i < n; ++i)
            text += QChar(letters[next() % count]);
        for (int i = 0; i < m; ++i)
            sub += QChar(letters[next() % count]);
        for (bool ignoreCase : {false, true}) {
            const auto sensitivity = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
            // indexOf returns -1 when nothing matches, so adding 1 gives the 0 that QuickPos uses
            // for no match.
            const int expected = int(text.indexOf(sub, 0, sensitivity)) + 1;
            ASSERT_EQ(QuickPos(sub, text, ignoreCase), expected) << qPrintable(sub) << " in " << qPrintable(text);
            if (n > 0) {
                // Start lies in 1..n, so every position of a non-empty text is tried.
                const int start = 1 + int(next() % uint32_t(n));
                ASSERT_EQ(QuickPos(sub, text, start, ignoreCase), int(text.indexOf(sub, start - 1, sensitivity)) + 1)
                    << qPrintable(sub) << " in " << qPrintable(text) << " from " << start;
            }
        }
    }
}

// Each match is replaced once, and the inserted text is not searched again, so "aaa" becomes six
// b's. An empty Old leaves the text unchanged.
TEST(QuickReplace, ReplacesEveryOccurrence)
{
    struct Case
    {
        const char16_t *Text, *Old, *New;
        bool IgnoreCase;
        const char16_t* Expected;
    } cases[] = {
        {u"<a><b>x</b></a>", u"><", u">\r\n<", false, u"<a>\r\n<b>x</b>\r\n</a>"},
        {u"<a>x</a>", u"><", u">\r\n<", false, u"<a>x</a>"},
        {u"a\tb\t", u"\t", u"  ", false, u"a  b  "},
        {u"xAx", u"a", u"", true, u"xx"},
        {u"aaa", u"a", u"bb", false, u"bbbbbb"},
        {u"", u"a", u"b", false, u""},
        {u"abc", u"", u"x", false, u"abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuickReplace(QString::fromUtf16(c.Text), QString::fromUtf16(c.Old), QString::fromUtf16(c.New), c.IgnoreCase),
                  QString::fromUtf16(c.Expected));
}

TEST(QuickReplace, WithoutAnOccurrenceReturnsTheSameText)
{
    const QString text = QStringLiteral("nothing to do");
    const QString result = QuickReplace(text, u"><", u"x");
    // Equal data pointers show that the result shares the input's buffer when nothing matched,
    // rather than being a new string.
    EXPECT_EQ(result.constData(), text.constData());
}

// Fields split at '/' and are counted from 0. A trailing separator adds no field, but a leading
// one adds an empty first field. Empty text counts as one field. An index past the end gives a
// null QString.
TEST(Fields, CountAndValue)
{
    struct Case
    {
        const char* Text;
        int Count;
        const char* Fields[3];
    } cases[] = {
        {"a", 1, {"a", "", ""}},
        {"a/b", 2, {"a", "b", ""}},
        {"a/", 1, {"a", "", ""}},
        {"/a", 2, {"", "a", ""}},
        {"", 1, {"", "", ""}},
        {"ftp/host/x", 3, {"ftp", "host", "x"}},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromLatin1(c.Text);
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(FieldCount(text, u'/'), c.Count);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(FieldValue(text, u'/', i), QString::fromLatin1(c.Fields[i]));
        EXPECT_EQ(FieldValue(text, u'/', 5), QString());
    }
    // The match ignores case, and an empty needle counts as not contained.
    EXPECT_TRUE(ContainsText(u"TAG", u"my tag list"));
    EXPECT_FALSE(ContainsText(u"", u"abc"));
}

} // namespace
