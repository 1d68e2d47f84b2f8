#include "xml/TextFunctions.h"

#include <array>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

inline char16_t Fold(char16_t c, bool ignoreCase)
{
    return (ignoreCase && c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

// Horspool over UTF-16 units; the skip table is indexed by the low byte, keeping for each slot
// the smallest shift of any pattern unit that maps there, so shifts are never too long. The
// slot of the last unit holds 0 so the skip loop runs without a compare until a candidate
// shows up; the real shift for that slot is kept aside.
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
    const int lastShift = skip[last & 0xFF];
    skip[last & 0xFF] = 0;
    const char16_t* const window = text + m - 1; // window[pos] is the last unit of the window at pos
    int pos = from;
    const int end = n - m;
    for (;;) {
        int k;
        while ((k = skip[Fold(window[pos], IgnoreCase) & 0xFF]) != 0) {
            pos += k;
            if (pos > end)
                return 0;
        }
        if (Fold(window[pos], IgnoreCase) == last) {
            int j = m - 2;
            while (j >= 0 && Fold(text[pos + j], IgnoreCase) == Fold(sub[j], IgnoreCase))
                --j;
            if (j < 0)
                return pos + 1;
        }
        pos += lastShift;
        if (pos > end)
            return 0;
    }
}

// Short patterns shift by a few units only, so Horspool's chain of dependent loads is slower
// than a straight scan: look for the first unit sixteen units at a time (a loop the compiler
// turns into vector compares), then check the candidates.
constexpr int ShortPattern = 8;

template <bool IgnoreCase>
int ScanShort(const char16_t* sub, int m, const char16_t* text, int n, int from)
{
    if (m == 0 || n - from < m)
        return 0;
    constexpr int Block = 16;
    const char16_t first = Fold(sub[0], IgnoreCase);
    const int end = n - m; // last start position
    auto matchesAt = [&](int pos) {
        for (int j = 1; j < m; ++j)
            if (Fold(text[pos + j], IgnoreCase) != Fold(sub[j], IgnoreCase))
                return false;
        return true;
    };
    int pos = from;
#ifdef __SSE2__
    // Candidates must match the first and the last unit of the pattern; each 16-bit lane
    // gives two mask bits.
    const char16_t final = Fold(sub[m - 1], IgnoreCase);
    const __m128i belowA = _mm_set1_epi16(short(u'a' - 1));
    const __m128i aboveZ = _mm_set1_epi16(short(u'z' + 1));
    const __m128i caseBit = _mm_set1_epi16(32);
    auto equal = [&](int at, char16_t unit) {
        __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        if constexpr (IgnoreCase) {
            const __m128i lower = _mm_and_si128(_mm_cmpgt_epi16(units, belowA), _mm_cmplt_epi16(units, aboveZ));
            units = _mm_sub_epi16(units, _mm_and_si128(lower, caseBit));
        }
        return _mm_cmpeq_epi16(units, _mm_set1_epi16(short(unit)));
    };
    while (pos + Block - 1 <= end) {
        const __m128i low = _mm_and_si128(equal(pos, first), equal(pos + m - 1, final));
        const __m128i high = _mm_and_si128(equal(pos + 8, first), equal(pos + 8 + m - 1, final));
        unsigned mask = unsigned(_mm_movemask_epi8(low)) | (unsigned(_mm_movemask_epi8(high)) << 16);
        while (mask) {
            const int k = __builtin_ctz(mask) / 2;
            if (matchesAt(pos + k))
                return pos + k + 1;
            mask &= ~(3u << (2 * k));
        }
        pos += Block;
    }
#else
    while (pos + Block - 1 <= end) {
        int hits = 0;
        for (int k = 0; k < Block; ++k)
            hits |= int(Fold(text[pos + k], IgnoreCase) == first);
        if (hits)
            for (int k = 0; k < Block; ++k)
                if (Fold(text[pos + k], IgnoreCase) == first && matchesAt(pos + k))
                    return pos + k + 1;
        pos += Block;
    }
#endif
    for (; pos <= end; ++pos)
        if (Fold(text[pos], IgnoreCase) == first && matchesAt(pos))
            return pos + 1;
    return 0;
}

int Find(QStringView sub, QStringView text, int from, bool ignoreCase)
{
    const auto* s = reinterpret_cast<const char16_t*>(sub.utf16());
    const auto* t = reinterpret_cast<const char16_t*>(text.utf16());
    const int m = int(sub.size());
    const int n = int(text.size());
    if (m < ShortPattern)
        return ignoreCase ? ScanShort<true>(s, m, t, n, from) : ScanShort<false>(s, m, t, n, from);
    return ignoreCase ? Search<true>(s, m, t, n, from) : Search<false>(s, m, t, n, from);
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
