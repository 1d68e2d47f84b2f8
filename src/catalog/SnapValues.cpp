/*
 * Holds the text rules the records share: upper-casing and comparing limited to a to z, the shown
 * name and sort key of a file name, blank trimming, the tag key, the source kind, and the test
 * that a name is a plain file name.
 */
#include "catalog/SnapValues.h"

QString UpperAZ(const QString& text)
{
    QString result = text;
    for (QChar& c : result) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z')
            c = QChar(char16_t(u - 32));
    }
    return result;
}

bool SameName(const QString& a, const QString& b)
{
    // A length mismatch ends the comparison at once; only a to z fold, so "É" and "é" still
    // differ.
    if (a.size() != b.size())
        return false;
    const QChar* pa = a.constData();
    const QChar* pb = b.constData();
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = pa[i].unicode();
        char16_t y = pb[i].unicode();
        if (x >= u'a' && x <= u'z')
            x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z')
            y = char16_t(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

QString KeyOfName(const QString& name)
{
    return UpperAZ(ShownName(name));
}

QString ShownName(const QString& name)
{
    // Drops the last four units, whatever they are; a name of four units or fewer, such as ".jpg",
    // gives a null string.
    return name.size() <= 4 ? QString() : name.left(name.size() - 4);
}

QString TrimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Every unit at or below 32 is trimmed, spaces and control characters alike.
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

QString TagKeyOf(const QString& tags)
{
    QString key;
    key.reserve(tags.size() + 1);
    for (const QStringView piece : QStringView(tags).split(u',')) {
        // Each piece gets a leading comma: " a , b" gives ",A,B", and an empty text gives ",".
        key += u',';
        key += UpperAZ(TrimBlanks(piece.toString()));
    }
    return key;
}

TSourceKind SourceKindOf(const QString& source)
{
    // The comparison is folded, so "FTP" and "Ftp" are the Ftp kind.
    if (SameName(source, QStringLiteral("disk")))
        return TSourceKind::Disk;
    if (SameName(source, QStringLiteral("ftp")))
        return TSourceKind::Ftp;
    return TSourceKind::Other;
}

bool IsSafeRecordName(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (const QChar c : name)
        if (c == u'/' || c == u'\\' || c.unicode() == 0)
            return false;
    return true;
}
