#pragma once

#include "xml/DateTime.h"

#include <QString>

// The values of one catalog record as the organizer reads them, cached so that finding and
// sorting a hundred thousand records never goes back to the document.
enum class TSourceKind { Other, Disk, Ftp };

struct TSnapValues
{
    QString Name; // the "name" value, with its extension
    QString Key; // Name without its last four characters, a to z upper-cased
    QString Source; // the "source" value as stored
    TSourceKind SourceKind = TSourceKind::Other;
    qint32 Size = 0;
    qint32 Width = 0;
    qint32 Height = 0;
    TDateTime Date = 0;
    QString Tags; // the tags joined with ", "
    QString TagKey; // ",TAG1,TAG2": a comma before every tag, trimmed and upper-cased
};

// Upper-cases the letters a to z only; every other character stays as it is.
QString UpperAZ(const QString& text);
// Two names compare equal when they are equal after UpperAZ.
bool SameName(const QString& a, const QString& b);
// The record name without its last four characters (the ".jpg"), upper-cased a to z; empty
// for a name of four characters or fewer.
QString KeyOfName(const QString& name);
// The name without its last four characters, case kept (what the rows show and edit).
QString ShownName(const QString& name);
// ",RED,CAR" from "Red, car"; a single comma for no tags.
QString TagKeyOf(const QString& tags);
// "disk" and "ftp" compared ignoring the case of a to z.
TSourceKind SourceKindOf(const QString& source);
// Trims blanks and control characters from both ends (the tag and editor rule).
QString TrimBlanks(const QString& text);

// A record name may be used as a file name below a folder of ours only when it is a plain
// name: not empty, not "." or "..", and without "/", "\" or NUL. Names come from hand-edited
// catalogs, FTP listings and typed text, so they are checked before any file operation.
bool IsSafeRecordName(const QString& name);
