#pragma once

#include <QString>
#include <QStringList>

// The program's command-line words: "/import:" + path, "-hotkey" or "/hotkey", and "log".

// The first argument (after the program name) whose upper-cased text begins with the
// upper-cased prefix decides: true, and value holds the rest of it with one leading and one
// trailing double quote turned into blanks and the whole trimmed. There is no separator rule,
// so "log" also matches "logfile" or "login".
bool FindCmdLineValue(const QString& prefix, QString& value);
bool FindCmdLineValue(const QStringList& arguments, const QString& prefix, QString& value);

// A switch: "-" or "/" followed by word, ignoring case, nothing after it.
bool FindCmdLineSwitch(const QString& word);
bool FindCmdLineSwitch(const QStringList& arguments, const QString& word);

// The process's arguments, including the program name at index 0; works before and
// without a QCoreApplication.
QStringList ProcessArguments();

// An argument as the kernel gives it. Bytes that are not UTF-8 (a file name from another
// encoding) are kept as the code points U+DC80 to U+DCFF, so such a name is never taken for
// another one; no file can be opened under it.
QString DecodeArgument(const QByteArray& bytes);
bool HasUndecodedBytes(const QString& text);
// The text with every kept byte written as "\xNN", for messages.
QString ShowUndecodedBytes(const QString& text);
