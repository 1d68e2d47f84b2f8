#pragma once

// File handling that never loses a stored document.

#include <QByteArray>
#include <QString>

// Writes data to a new temporary file beside path, syncs it to disk and renames it over path.
// Every write, the sync and the close are checked: a failure (folder missing, not writable, disk
// full) raises EXmlError with the system's text, removes the temporary file and leaves the old
// file byte for byte. After a good save, temporaries that a killed save left beside path (older
// than a minute, and only of the program's own name form) are removed. mode: the permissions of
// the new file (-1 keeps those of the file it replaces, or the default for a new one).
void WriteFileAtomic(const QString& path, const QByteArray& data, int mode = -1);

// Renames a damaged file to "<name>.damaged-YYYYMMDD-HHMMSS" (with a counter when that exists)
// in the same folder, so a fresh file can take its place without destroying it. Returns the new
// path, or an empty string when the file could not be moved (it is then left alone).
QString SetAsideDamagedFile(const QString& path);
