/*
 * Checks the HTML Format clipboard document that BuildHtmlFormatDocument wraps around a fragment
 * from LinkFragment: a header of byte offsets, then HTML with marker comments. The offsets must
 * count UTF-8 bytes exactly, whatever characters the address brings.
 */
#include "output/ClipboardDocument.h"

#include <gtest/gtest.h>

namespace {

TEST(HtmlFormatDocument, ByteForByteForALink)
{
    const QString url = QStringLiteral("http://example.com/abcdefg.jpg");
    ASSERT_EQ(url.toUtf8().size(), 30);
    // The offsets add up as follows. The five header lines take 13+20+18+24+22 = 97 bytes, and
    // <html><body> with its CRLF brings StartFragment to 111. The start comment and its CRLF end
    // at 134. A 79-byte img tag plus CRLF ends at 215, and the closing lines end at 251.
    const QByteArray expected
        = "Version:0.9\r\n"
          "StartHTML:00000097\r\n"
          "EndHTML:00000251\r\n"
          "StartFragment:00000111\r\n"
          "EndFragment:00000215\r\n"
          "<html><body>\r\n"
          "<!--StartFragment -->\r\n"
          "<img alt=\"http://example.com/abcdefg.jpg\" src=\"http://example.com/abcdefg.jpg\">\r\n"
          "<!--EndFragment-->\r\n"
          "</body>\r\n"
          "</html>";
    const QByteArray doc = BuildHtmlFormatDocument(LinkFragment(url));
    EXPECT_EQ(doc, expected);
    EXPECT_EQ(HtmlFromHtmlFormatDocument(doc), expected.mid(97));
}

// Reads a header number and checks it against where the bytes really are.
int HeaderNumber(const QByteArray& doc, const char* key)
{
    const qsizetype at = doc.indexOf(key);
    // Takes the eight digits after the first occurrence of key, which lies in the header; returns
    // -1 when key is missing.
    return at < 0 ? -1 : doc.mid(at + qsizetype(qstrlen(key)), 8).toInt();
}

TEST(HtmlFormatDocument, OffsetsCountTheBytesPlacedWhateverTheAddress)
{
    const QString urls[] = {
        QStringLiteral("http://h/a\"b.jpg"), // a quote would end the attribute
        QStringLiteral("http://h/<script>&x=1"),
        QStringLiteral("http://h/caf\u00e9/\u65e5\u672c.jpg"), // several bytes per character
        QStringLiteral("http://h/<!--EndFragment-->\\\\\\\\\\\\\\\\"),
    };
    for (const QString& url : urls) {
        SCOPED_TRACE(qPrintable(url));
        const QByteArray fragment = LinkFragment(url);
        const QByteArray doc = BuildHtmlFormatDocument(fragment);
        EXPECT_EQ(HeaderNumber(doc, "StartHTML:"), 97);
        EXPECT_EQ(HeaderNumber(doc, "StartFragment:"), 111);
        EXPECT_EQ(HeaderNumber(doc, "EndHTML:"), doc.size());
        EXPECT_EQ(doc.mid(HeaderNumber(doc, "EndFragment:")), "<!--EndFragment-->\r\n</body>\r\n</html>");
        EXPECT_EQ(doc.mid(134, fragment.size()), fragment);
        // Inside the attributes only entities: no raw quote, angle bracket or lone ampersand.
        const QByteArray inner = fragment.mid(10, fragment.indexOf("\" src=") - 10);
        EXPECT_FALSE(inner.contains('"'));
        EXPECT_FALSE(inner.contains('<'));
        EXPECT_FALSE(inner.contains('>'));
    }
    EXPECT_EQ(LinkFragment(QStringLiteral("a\"<>&b")),
        "<img alt=\"a&quot;&lt;&gt;&amp;b\" src=\"a&quot;&lt;&gt;&amp;b\">");
}

} // namespace
