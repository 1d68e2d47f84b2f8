/*
 * Turns the find box text into a TFindFilter and decides for each record whether the organizer
 * shows it. Parse upper-cases the text, strips a leading source restriction, splits the rest into
 * terms and works out each term's character masks once. Passes then checks the source and, when
 * there are terms, calls TermsPass, which uses those masks to skip most records before
 * ContainsExact searches the key or tag key. CompareSnapValues and FoundText give the three sort
 * orders and the count sentence.
 */
#include "catalog/FindFilter.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

QString NormalizeFindText(const QString& text)
{
    QStringList kept;
    // Example: " a, ,b " becomes "A,B". A text of only commas and blanks gives the empty key, so
    // SetFindText sees no change from an empty box and does not refresh.
    for (const QString& piece : UpperAZ(text).split(u',')) {
        const QString trimmed = TrimBlanks(piece);
        if (!trimmed.isEmpty())
            kept << trimmed;
    }
    return kept.join(u',');
}

TFindFilter TFindFilter::Parse(const QString& findText)
{
    TFindFilter filter;
    QString text = UpperAZ(TrimBlanks(findText));
    // The prefix is matched after upper-casing and trimming, so " disk: cat" is restricted too;
    // the blank left after the colon is trimmed from each term below.
    if (text.startsWith(u"DISK:")) {
        filter.Restriction = TSourceKind::Disk;
        text.remove(0, 5);
    } else if (text.startsWith(u"FTP:")) {
        filter.Restriction = TSourceKind::Ftp;
        text.remove(0, 4);
    }
    for (const QString& piece : text.split(u',')) {
        QString term = TrimBlanks(piece);
        if (term.isEmpty())
            continue;
        // A lone "!" adds no term. Passes honours UntaggedOnly only when no other term is left.
        if (term == u"!") {
            filter.UntaggedOnly = true;
            continue;
        }
        TFindTerm entry;
        if (term.startsWith(u'!')) {
            entry.Negated = true;
            term = TrimBlanks(term.mid(1));
        }
        // One pass can leave blanks, so it repeats: "A  +  B" becomes "A +  B", then "A + B", and
        // then "A+B" on the second round.
        while (term.contains(u" +") || term.contains(u"+ ")) {
            term.replace(QStringLiteral(" +"), QStringLiteral("+"));
            term.replace(QStringLiteral("+ "), QStringLiteral("+"));
        }
        entry.Text = term;
        entry.CommaText = u',' + term;
        if (term.contains(u'+')) {
            // ",A+B" splits into ",A" and "B". Only the first part carries the comma, so only A is
            // tied to the start of a tag, and B may lie anywhere in the tag key.
            entry.Parts = entry.CommaText.split(u'+');
            // A trailing "+" adds nothing to look for; an empty part between two "+" is looked
            // for like any other, and the empty text is found nowhere.
            if (entry.Parts.size() > 1 && entry.Parts.last().isEmpty())
                entry.Parts.removeLast();
        }
        // The masks are worked out here, once per parse, so each record only has to AND them
        // against its own masks.
        entry.TextMask = CharMask(entry.Text);
        entry.CommaTextMask = CharMask(entry.CommaText);
        for (const QString& part : entry.Parts)
            entry.PartMasks.push_back(CharMask(part));
        filter.Terms.push_back(std::move(entry));
    }
    return filter;
}

// Finds candidates by the needle's first and last character, eight positions at a time where
// the processor offers it, and checks the rest only there.
bool ContainsExact(QStringView text, QStringView needle)
{
    const qsizetype n = needle.size();
    // The empty needle is found everywhere, and a needle longer than the text is found nowhere.
    if (n == 0)
        return true;
    if (n > text.size())
        return false;
    const char16_t* const h = text.utf16();
    const char16_t* const p = needle.utf16();
    const qsizetype positions = text.size() - n + 1;
    const char16_t first = p[0];
    const char16_t last = p[n - 1];
    // For n of 1 or 2, the first and last characters already cover the whole needle, so there is
    // no middle to compare.
    const size_t middleBytes = n > 2 ? size_t(n - 2) * sizeof(char16_t) : 0;
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i firsts = _mm_set1_epi16(static_cast<short>(first));
    const __m128i lasts = _mm_set1_epi16(static_cast<short>(last));
    auto blockHas = [&](qsizetype at) {
        const __m128i atFirst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + at));
        const __m128i atLast = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + at + n - 1));
        // Each 16-bit lane that matches both first and last sets two adjacent mask bits, so bit /
        // 2 is the lane, that is, the offset from at.
        unsigned mask = unsigned(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi16(atFirst, firsts), _mm_cmpeq_epi16(atLast, lasts))));
        while (mask != 0) {
            const int bit = __builtin_ctz(mask);
            if (middleBytes == 0 || std::memcmp(h + at + bit / 2 + 1, p + 1, middleBytes) == 0)
                return true;
            // Both bits of the lane are cleared, so that the next lowest bit starts the next
            // candidate.
            mask &= ~(3u << bit);
        }
        return false;
    };
    // Example: a text of 20 and a needle of 3 give 18 positions. Blocks at 0 and 8 cover 0 to 15,
    // then a block at 10 covers 16 and 17. No load reads past the last character.
    if (positions >= 8) {
        for (; i + 8 <= positions; i += 8)
            if (blockHas(i))
                return true;
        // The rest as one block overlapping the last one.
        return i < positions && blockHas(positions - 8);
    }
#endif
    // This loop is reached only with fewer than eight positions, or without SSE2.
    for (; i < positions; ++i)
        if (h[i] == first && h[i + n - 1] == last
            && (middleBytes == 0 || std::memcmp(h + i + 1, p + 1, middleBytes) == 0))
            return true;
    return false;
}

// Keys and terms are both upper-cased a to z already, so an exact search is the same as
// one that ignores the case of those letters, and much faster.
bool TFindFilter::TermsPass(QStringView key, QStringView tagKey, quint64 keyMask, quint64 tagMask) const
{
    auto contains = [](QStringView text, quint64 textMask, const QString& needle, quint64 needleMask) {
        // A needle bit missing from the text's mask rules the text out without any search.
        return (needleMask & ~textMask) == 0 && ContainsExact(text, needle);
    };
    bool matched = false;
    bool negatedMatched = false;
    for (const TFindTerm& term : Terms) {
        bool hit;
        if (!term.Parts.isEmpty()) {
            hit = true;
            for (qsizetype i = 0; i < term.Parts.size(); ++i)
                if (term.Parts[i].isEmpty()
                    || !contains(tagKey, tagMask, term.Parts[i], term.PartMasks[size_t(i)])) {
                    hit = false;
                    break;
                }
        } else {
            hit = contains(tagKey, tagMask, term.CommaText, term.CommaTextMask)
                || contains(key, keyMask, term.Text, term.TextMask);
        }
        if (hit) {
            matched = true;
            if (term.Negated) {
                negatedMatched = true;
                break; // the answer can no longer change
            }
        }
    }
    // A hit on a negated term hides the record. Otherwise the record shows when some term hit, or
    // when the only term is negated and missed it.
    bool pass = matched;
    if (negatedMatched)
        pass = !pass;
    else if (Terms.size() == 1 && Terms.front().Negated)
        pass = true;
    return pass;
}

quint64 CharMask(QStringView text)
{
    quint64 mask = 0;
    // Characters 64 apart share a bit ('A' 65 and 129 both set bit 1), so the mask can only rule
    // texts out, never prove a match.
    for (const QChar c : text)
        mask |= quint64(1) << (c.unicode() & 63);
    return mask;
}

bool TFindFilter::Passes(TSourceKind source, bool untagged, QStringView key, QStringView tagKey,
    quint64 keyMask, quint64 tagMask) const
{
    // When there are terms, UntaggedOnly plays no part.
    if (!Terms.empty())
        return SourcePasses(source) && TermsPass(key, tagKey, keyMask, tagMask);
    if (UntaggedOnly)
        return untagged && SourcePasses(source);
    return SourcePasses(source);
}

int CompareSnapValues(TSortOrder order, const TSnapValues& a, const TSnapValues& b)
{
    switch (order) {
    case soName:
        return QString::compare(a.Key, b.Key, Qt::CaseSensitive);
    case soSize:
        return a.Size < b.Size ? -1 : a.Size > b.Size ? 1 : 0;
    case soDate:
    default:
        // Any value other than soName or soSize sorts like soDate, newest first.
        return a.Date > b.Date ? -1 : a.Date < b.Date ? 1 : 0;
    }
}

QString FoundText(int count)
{
    // Zero takes the plural: "Found 0 pixshelfs".
    return count == 1 ? QStringLiteral("Found 1 pixshelf") : QStringLiteral("Found %1 pixshelfs").arg(count);
}
