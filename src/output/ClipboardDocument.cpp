/*
 * Builds the clipboard "HTML Format" text around an HTML fragment and reads the plain HTML back
 * out of it. BuildHtmlFormatDocument writes a header holding eight-byte placeholders, wraps the
 * fragment in html, body and marker comments, then measures the finished text and overwrites each
 * placeholder with an eight-digit offset. LinkFragment supplies an escaped img fragment to wrap.
 */
#include "output/ClipboardDocument.h"

#include <cstdio>

QByteArray EscapeHtmlAttribute(const QByteArray& value)
{
    QByteArray out;
    out.reserve(value.size());
    for (const char c : value) {
        switch (c) {
        case '&':
            out.append("&amp;");
            break;
        case '"':
            out.append("&quot;");
            break;
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        default:
            out.append(c);
            break;
        }
    }
    return out;
}

QByteArray LinkFragment(const QString& url)
{
    const QByteArray escaped = EscapeHtmlAttribute(url.toUtf8());
    return "<img alt=\"" + escaped + "\" src=\"" + escaped + "\">";
}

namespace {

constexpr char Placeholder[] = "\\\\\\\\\\\\\\\\";

void FillPlaceholder(QByteArray& doc, qsizetype value)
{
    char digits[16];
    // Eight digits, zero-padded ("%08.8d"; the precision alone pads the same way).
    std::snprintf(digits, sizeof digits, "%.8d", int(value));
    const qsizetype at = doc.indexOf(Placeholder);
    if (at >= 0)
        doc.replace(at, 8, QByteArray(digits, 8));
}

} // namespace

QByteArray BuildHtmlFormatDocument(const QByteArray& fragment)
{
    QByteArray doc;
    doc.append("Version:0.9\r\n");
    doc.append(QByteArray("StartHTML:") + Placeholder + "\r\n");
    doc.append(QByteArray("EndHTML:") + Placeholder + "\r\n");
    doc.append(QByteArray("StartFragment:") + Placeholder + "\r\n");
    doc.append(QByteArray("EndFragment:") + Placeholder + "\r\n");
    doc.append("<html><body>\r\n");
    doc.append("<!--StartFragment -->\r\n");
    doc.append(fragment);
    doc.append("\r\n<!--EndFragment-->\r\n</body>\r\n</html>");

    // The numbers are fixed-width, so filling them in moves nothing.
    const qsizetype startHtml = doc.indexOf("<html>");
    const qsizetype endHtml = doc.size();
    const qsizetype startFragment = doc.indexOf("<!--StartFrag");
    // lastIndexOf, so a fragment that itself contains the end-marker text still yields the offset
    // of the closing marker.
    const qsizetype endFragment = doc.lastIndexOf("<!--EndFrag");
    // Each call fills the first placeholder still left, so the calls must follow header order; the
    // header is 13 bytes of version line plus lines of 20, 18, 24 and 22 bytes, so StartHTML is
    // always 97 and StartFragment 111, just after the 14-byte "<html><body>\r\n".
    FillPlaceholder(doc, startHtml);
    FillPlaceholder(doc, endHtml);
    FillPlaceholder(doc, startFragment);
    FillPlaceholder(doc, endFragment);
    return doc;
}

QByteArray HtmlFromHtmlFormatDocument(const QByteArray& document)
{
    const qsizetype at = document.indexOf("<html>");
    return at < 0 ? QByteArray() : document.mid(at);
}
