#pragma once

// Substring search and replace shared by the XML layer and the catalog. Positions are 1-based
// as the callers count them (0 means "not found"). Ignoring case folds only the letters a to z.

#include <QString>
#include <QStringView>

// Boyer-Moore-Horspool with a 256-entry skip table built on every call; no allocation.
int QuickPos(QStringView sub, QStringView text, bool ignoreCase = false);
// The same search from a 1-based start; a start before 1 or beyond the end gives 0.
int QuickPos(QStringView sub, QStringView text, int start, bool ignoreCase);

// Every occurrence of oldText, left to right, replaced by newText; one allocation of the final
// length. Without an occurrence the result is text itself (shared, not copied).
QString QuickReplace(const QString& text, QStringView oldText, QStringView newText,
                     bool ignoreCase = false);

inline bool ContainsText(QStringView sub, QStringView text)
{
    return QuickPos(sub, text, true) > 0;
}

// Fields of a delimited text: "a" has 1, "a/b" 2, "a/" 1, "/a" 2, "" 1.
int FieldCount(QStringView text, QChar delimiter);
// The index-th field counted from 0; empty beyond the last one.
QString FieldValue(QStringView text, QChar delimiter, int index);
