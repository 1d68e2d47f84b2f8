/*
 * Checks FormatXML, which rewrites an XML string with one element per line, two spaces of indent
 * for each level, and CRLF line ends. Every output is fed back into FormatXML to show that
 * formatting it a second time changes nothing.
 */
#include "xml/XMLObjects.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatXML, OneElementPerLineTwoBlanksPerLevel)
{
    const QString oneLine = QStringLiteral(
        "<settings><capture>1</capture><ftp><host>h &amp; co</host><pass/><port>21</port></ftp>"
        "<tag><data>a\tb</data></tag><rect left=\"1\"><top>0</top></rect></settings>");
    const QString expected = QStringLiteral(
        "<settings>\r\n"
        "  <capture>1</capture>\r\n"
        "  <ftp>\r\n"
        "    <host>h &amp; co</host>\r\n"
        "    <pass/>\r\n"
        "    <port>21</port>\r\n"
        "  </ftp>\r\n"
        "  <tag>\r\n"
        "    <data>a  b</data>\r\n"
        "  </tag>\r\n"
        "  <rect left=\"1\">\r\n"
        "    <top>0</top>\r\n"
        "  </rect>\r\n"
        "</settings>\r\n");
    // The tab inside data becomes two spaces, and &amp; stays escaped in the output.
    const QString once = FormatXML(oneLine);
    EXPECT_EQ(once, expected);
    EXPECT_EQ(FormatXML(once), once);
}

// Text that is only blanks collapses an element to its short form, and input that does not parse
// gives an empty string. A leading processing instruction keeps a line of its own, and existing
// indentation is replaced rather than kept.
TEST(FormatXML, EdgeCases)
{
    struct Case
    {
        const char* Name;
        QString Text;
        QString Expected;
    } cases[] = {
        {"blank value is dropped", QStringLiteral("<a><b>   </b></a>"), QStringLiteral("<a>\r\n  <b/>\r\n</a>\r\n")},
        {"empty text", QStringLiteral("<a></a>"), QStringLiteral("<a/>\r\n")},
        {"not xml", QStringLiteral("<a>"), QString()},
        {"instruction first", QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a><b>x</b></a>"),
         QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<a>\r\n  <b>x</b>\r\n</a>\r\n")},
        {"already indented", QStringLiteral("<a>\n\t<b>1</b>\n</a>"), QStringLiteral("<a>\r\n  <b>1</b>\r\n</a>\r\n")},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE adds the case name to any failure inside the loop body.
        SCOPED_TRACE(c.Name);
        const QString once = FormatXML(c.Text);
        EXPECT_EQ(once, c.Expected);
        EXPECT_EQ(FormatXML(once), once);
    }
}

} // namespace
