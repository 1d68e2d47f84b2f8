#pragma once

#include "catalog/SnapValues.h"

#include <QString>

#include <vector>

// The organizer's find language. The text is upper-cased (letters a to z, like every name
// comparison of the program) and split at commas into terms:
//   "DISK:" / "FTP:" at the start   only records of that source
//   "!" alone                       only records without tags
//   "WORD"                          a tag starts with WORD, or the name contains it
//   "A+B"                           a tag starts with A and the tag key also contains B
//   "!WORD"                         hides what WORD matches; alone, shows everything else

// The filter key kept by the window: upper-cased, split at ",", every piece trimmed, empty
// pieces dropped, the rest joined with ",".
QString NormalizeFindText(const QString& text);

struct TFindTerm
{
    QString Text; // the term, "+" joined without blanks
    QString CommaText; // the same with a leading ","
    bool Negated = false;
    QStringList Parts; // CommaText split at "+" when Text holds one (less a trailing empty part)
    quint64 TextMask = 0, CommaTextMask = 0;
    std::vector<quint64> PartMasks;
};

// A 64-bit summary of which characters a text holds (bit c mod 64 for character c). A text
// cannot contain a needle whose summary has a bit its own lacks, which rules most records
// out before any search.
quint64 CharMask(QStringView text);

struct TFindFilter
{
    TSourceKind Restriction = TSourceKind::Other; // Other: no restriction
    bool UntaggedOnly = false;
    std::vector<TFindTerm> Terms;

    static TFindFilter Parse(const QString& findText);
    bool IsEmpty() const { return Terms.empty() && !UntaggedOnly && Restriction == TSourceKind::Other; }
    // Whether the record is shown: the term predicate when there are terms, else the untagged
    // predicate, else the source predicate, else every record.
    bool Passes(const TSnapValues& item) const
    {
        return Passes(item.SourceKind, item.Tags.isEmpty(), item.Key, item.TagKey);
    }
    // keyMask and tagMask: CharMask of key and tagKey, when known.
    bool Passes(TSourceKind source, bool untagged, QStringView key, QStringView tagKey,
        quint64 keyMask = ~quint64(0), quint64 tagMask = ~quint64(0)) const;

private:
    bool SourcePasses(TSourceKind source) const
    {
        return Restriction == TSourceKind::Other || source == Restriction;
    }
    bool TermsPass(QStringView key, QStringView tagKey, quint64 keyMask, quint64 tagMask) const;
};

// Whether needle occurs in text, comparing exactly (both sides are upper-cased already).
bool ContainsExact(QStringView text, QStringView needle);

// The sort orders of the organizer's sort box.
enum TSortOrder { soDate = 0, soName = 1, soSize = 2 };
// Three-way comparisons: newest first, Key A to Z character by character, smallest first.
int CompareSnapValues(TSortOrder order, const TSnapValues& a, const TSnapValues& b);

// "Found 1 pixshelf" / "Found %d pixshelfs".
QString FoundText(int count);
