/*
 * Reads and searches the process's arguments. ProcessArguments prefers the application object's
 * list and otherwise decodes /proc/self/cmdline through DecodeArgument. HasUndecodedBytes detects
 * the code points that DecodeArgument uses to keep non-UTF-8 bytes, and ShowUndecodedBytes spells
 * them out for messages. Both search functions skip index 0, the program name.
 */
#include "settings/CommandLine.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>

QStringList ProcessArguments()
{
    if (QCoreApplication::instance())
        return QCoreApplication::arguments();
    // Before the application object exists (start-up, the trace log) read the kernel's copy.
    QFile file(QStringLiteral("/proc/self/cmdline"));
    QStringList result;
    // An unreadable file gives an empty list, without even a program name.
    if (!file.open(QIODevice::ReadOnly))
        return result;
    QList<QByteArray> parts = file.readAll().split('\0');
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast(); // every argument ends with a zero byte, the last one too
    for (const QByteArray& part : parts)
        result << DecodeArgument(part);
    return result;
}

bool FindCmdLineValue(const QStringList& arguments, const QString& prefix, QString& value)
{
    value.clear();
    const QString upperPrefix = prefix.toUpper();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!argument.toUpper().startsWith(upperPrefix))
            continue;
        // An argument equal to the prefix itself still returns true, with value left empty.
        if (argument.size() > prefix.size()) {
            QString rest = argument.mid(prefix.size());
            // Example: /import:"my pics" leaves the rest "my pics" with both quotes turned into
            // blanks, and trimming then gives my pics.
            if (rest.startsWith(QLatin1Char('"')))
                rest[0] = QLatin1Char(' ');
            if (rest.endsWith(QLatin1Char('"')))
                rest[rest.size() - 1] = QLatin1Char(' ');
            value = rest.trimmed();
        }
        return true;
    }
    return false;
}

bool FindCmdLineValue(const QString& prefix, QString& value)
{
    return FindCmdLineValue(ProcessArguments(), prefix, value);
}

bool FindCmdLineSwitch(const QStringList& arguments, const QString& word)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // The size test comes first, so front() is never called on an empty argument. "-hotkey"
        // matches "hotkey", while "--hotkey" and "-hotkeys" do not.
        if (argument.size() == word.size() + 1
            && (argument.front() == QLatin1Char('-') || argument.front() == QLatin1Char('/'))
            && argument.mid(1).compare(word, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool FindCmdLineSwitch(const QString& word)
{
    return FindCmdLineSwitch(ProcessArguments(), word);
}

QString DecodeArgument(const QByteArray& bytes)
{
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString whole = strict.decode(bytes);
    // Text that is valid UTF-8 throughout is returned as decoded in one pass.
    if (!strict.hasError())
        return whole;
    QString result;
    qsizetype i = 0;
    while (i < bytes.size()) {
        // The longest piece from here that is valid UTF-8 on its own, up to four bytes.
        qsizetype taken = 0;
        // Lengths are tried from 1 upward and the first one that decodes to text without error is
        // taken. A valid sequence is therefore consumed as one character, and a broken one falls
        // through to the byte below.
        for (qsizetype length = 1; length <= 4 && i + length <= bytes.size() && taken == 0; ++length) {
            QStringDecoder piece(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString text = piece.decode(bytes.mid(i, length));
            if (!piece.hasError() && !text.isEmpty()) {
                result += text;
                taken = length;
            }
        }
        if (taken == 0) {
            // ASCII bytes always decode, so only bytes 0x80 and up reach this line, giving U+DC80
            // to U+DCFF. For example, byte 0xE9 becomes U+DCE9.
            result += QChar(char16_t(0xDC00 + quint8(bytes[i])));
            taken = 1;
        }
        i += taken;
    }
    return result;
}

namespace {
// A kept byte, not the second half of a character beyond U+FFFF.
bool IsUndecodedByte(const QString& text, qsizetype i)
{
    const char16_t c = text[i].unicode();
    // A low surrogate right after a high surrogate belongs to a real character beyond U+FFFF, so
    // it is not counted.
    return c >= 0xDC80 && c <= 0xDCFF && !(i > 0 && text[i - 1].isHighSurrogate());
}
} // namespace

bool HasUndecodedBytes(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (IsUndecodedByte(text, i))
            return true;
    return false;
}

QString ShowUndecodedBytes(const QString& text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (IsUndecodedByte(text, i))
            shown += QStringLiteral("\\x")
                + QString::number(text[i].unicode() - 0xDC00, 16).toUpper().rightJustified(2, u'0');
        else
            shown += text[i];
    }
    return shown;
}
