#include "xml/TextFunctions.h"

#include <array>
#include <vector>

namespace {

inline char16_t Fold(char16_t c, bool ignoreCase)
{
    return (ignoreCase && c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

// Horspool over UTF-16 units; the skip table is indexed by the low byte, keeping for each slot
// the smallest shift of any pattern unit that maps there, so shifts are never too long.
template <bool IgnoreCase>
int Search(const char16_t* sub, int m, const char16_t* text, int n, int from)
{
    if (m == 0 || n - from < m)
        return 0;
    std::array<int, 256> skip;
    skip.fill(m);
    for (int i = 0; i < m - 1; ++i)
        skip[Fold(sub[i], IgnoreCase) & 0xFF] = m - 1 - i;
    const char16_t last = Fold(sub[m - 1], IgnoreCase);
    int pos = from;
    const int end = n - m;
    while (pos <= end) {
        const char16_t c = Fold(text[pos + m - 1], IgnoreCase);
        if (c == last) {
            int j = m - 2;
            while (j >= 0 && Fold(text[pos + j], IgnoreCase) == Fold(sub[j], IgnoreCase))
                --j;
            if (j < 0)
                return pos + 1;
        }
        pos += skip[c & 0xFF];
    }
    return 0;
}

int Find(QStringView sub, QStringView text, int from, bool ignoreCase)
{
    const auto* s = reinterpret_cast<const char16_t*>(sub.utf16());
    const auto* t = reinterpret_cast<const char16_t*>(text.utf16());
    return ignoreCase ? Search<true>(s, int(sub.size()), t, int(text.size()), from)
                      : Search<false>(s, int(sub.size()), t, int(text.size()), from);
}

} // namespace

int QuickPos(QStringView sub, QStringView text, bool ignoreCase)
{
    return Find(sub, text, 0, ignoreCase);
}

int QuickPos(QStringView sub, QStringView text, int start, bool ignoreCase)
{
    if (start < 1 || start > text.size())
        return 0;
    return Find(sub, text, start - 1, ignoreCase);
}

QString QuickReplace(const QString& text, QStringView oldText, QStringView newText,
                     bool ignoreCase)
{
    std::vector<int> hits; // 0-based positions
    int pos = Find(oldText, text, 0, ignoreCase);
    while (pos > 0) {
        hits.push_back(pos - 1);
        pos = Find(oldText, text, pos - 1 + int(oldText.size()), ignoreCase);
    }
    if (hits.empty())
        return text;
    const qsizetype length = text.size() + qsizetype(hits.size()) * (newText.size() - oldText.size());
    QString result(length, Qt::Uninitialized);
    QChar* out = result.data();
    qsizetype from = 0;
    for (int hit : hits) {
        out = std::copy(text.constData() + from, text.constData() + hit, out);
        out = std::copy(newText.begin(), newText.end(), out);
        from = hit + oldText.size();
    }
    std::copy(text.constData() + from, text.constData() + text.size(), out);
    return result;
}

int FieldCount(QStringView text, QChar delimiter)
{
    if (text.isEmpty())
        return 1;
    int count = int(text.count(delimiter)) + 1;
    if (text.endsWith(delimiter))
        --count;
    return count;
}

QString FieldValue(QStringView text, QChar delimiter, int index)
{
    qsizetype start = 0;
    for (int i = 0; i < index; ++i) {
        const qsizetype next = text.indexOf(delimiter, start);
        if (next < 0)
            return QString();
        start = next + 1;
    }
    const qsizetype end = text.indexOf(delimiter, start);
    return (end < 0 ? text.mid(start) : text.mid(start, end - start)).toString();
}
