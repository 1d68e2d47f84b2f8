#include "catalog/FindFilter.h"

QString NormalizeFindText(const QString& text)
{
    QStringList kept;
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
        if (term == u"!") {
            filter.UntaggedOnly = true;
            continue;
        }
        TFindTerm entry;
        if (term.startsWith(u'!')) {
            entry.Negated = true;
            term = TrimBlanks(term.mid(1));
        }
        while (term.contains(u" +") || term.contains(u"+ ")) {
            term.replace(QStringLiteral(" +"), QStringLiteral("+"));
            term.replace(QStringLiteral("+ "), QStringLiteral("+"));
        }
        entry.Text = term;
        entry.CommaText = u',' + term;
        filter.Terms.push_back(std::move(entry));
    }
    return filter;
}

bool TFindFilter::SourcePasses(const TSnapValues& item) const
{
    return Restriction == TSourceKind::Other || item.SourceKind == Restriction;
}

// Keys and terms are both upper-cased a to z already, so an exact search is the same as
// one that ignores the case of those letters, and much faster.
bool TFindFilter::TermsPass(const TSnapValues& item) const
{
    bool matched = false;
    bool negatedMatched = false;
    for (const TFindTerm& term : Terms) {
        bool hit;
        if (term.Text.contains(u'+')) {
            hit = true;
            for (const QStringView part : QStringView(term.CommaText).split(u'+'))
                if (!item.TagKey.contains(part)) {
                    hit = false;
                    break;
                }
        } else {
            hit = item.TagKey.contains(term.CommaText) || item.Key.contains(term.Text);
        }
        if (hit) {
            matched = true;
            if (term.Negated) {
                negatedMatched = true;
                break; // the answer can no longer change
            }
        }
    }
    bool pass = matched;
    if (negatedMatched)
        pass = !pass;
    else if (Terms.size() == 1 && Terms.front().Negated)
        pass = true;
    return pass && SourcePasses(item);
}

bool TFindFilter::Passes(const TSnapValues& item) const
{
    if (!Terms.empty())
        return TermsPass(item);
    if (UntaggedOnly)
        return item.Tags.isEmpty() && SourcePasses(item);
    return SourcePasses(item);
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
        return a.Date > b.Date ? -1 : a.Date < b.Date ? 1 : 0;
    }
}

QString FoundText(int count)
{
    return count == 1 ? QStringLiteral("Found 1 pixshelf") : QStringLiteral("Found %1 pixshelfs").arg(count);
}
