/*
 * Maps typed reads and writes onto one text per key. Read finds or forces the node through the
 * subclass's Locate, parses its text, and when stored is set writes the value's canonical text
 * back. Each Write formats the value and sets the node's text. Binary data passes as text through
 * HexToBinary and BinaryToHex, and only for filers whose HoldsBinary is true.
 */
#include "xml/XmlFiler.h"

#include "xml/TextForms.h"

#include <QIODevice>

namespace xmlimpl {

template <typename T, typename Parse, typename Format>
T TFiler::Read(const QString& key, T defaultValue, bool stored, Parse parse, Format format, bool keepUnreadable)
{
    // With stored false the node is only looked up, so a missing key returns defaultValue and
    // leaves the document unchanged; with stored true a missing node is created.
    xmlNodePtr node = Locate(key, stored);
    if (!node)
        return defaultValue;
    const QString text = NodeText(node);
    const auto parsed = parse(text);
    const T value = parsed ? T(*parsed) : defaultValue;
    // Text that parse rejects is replaced by the default's text unless keepUnreadable is set, but
    // empty text is filled in even then. So a date read over text that does not parse returns
    // defaultValue and leaves the text alone.
    if (stored && (parsed || !keepUnreadable || text.isEmpty())) {
        // Writing back only what differs keeps a load of a large, well-formed document cheap;
        // the document ends the same either way.
        const QString canonical = format(value);
        // An element with no children gets its text set even when the canonical text is empty.
        if (canonical != text || (canonical.isEmpty() && node->type == XML_ELEMENT_NODE && !node->children))
            SetNodeText(State(), node, canonical);
    }
    return value;
}

void TFiler::Write(const QString& key, const QString& text)
{
    SetNodeText(State(), Locate(key, true), text);
}

void TFiler::ReadBinary(const QString& key, QIODevice& stream)
{
    if (!HoldsBinary())
        return;
    // Reading forces the node, so a missing key leaves an empty node behind. Text under two
    // characters is taken as holding no data.
    const QString text = NodeText(Locate(key, true));
    if (text.size() < 2)
        return;
    const QByteArray data = HexToBinary(text);
    if (!data.isEmpty())
        stream.write(data);
}

void TFiler::WriteBinary(const QString& key, QIODevice& stream)
{
    if (!HoldsBinary())
        return;
    QString text;
    char block[256];
    for (;;) {
        // Blocks of 256 bytes are read until one comes back short. 600 bytes give reads of 256,
        // 256 and 88; exactly 512 bytes need a third read of 0; a failed read (-1) also ends the
        // loop.
        const qint64 got = stream.read(block, sizeof block);
        if (got > 0)
            text += BinaryToHex(QByteArray(block, int(got)));
        if (got < qint64(sizeof block))
            break;
    }
    Write(key, text);
}

bool TFiler::ReadBool(const QString& key, bool defaultValue, bool stored)
{
    return Read<bool>(key, defaultValue, stored, TextToBool, BoolToText);
}

void TFiler::WriteBool(const QString& key, bool value)
{
    Write(key, BoolToText(value));
}

TDateTime TFiler::ReadDate(const QString& key, TDateTime defaultValue, bool stored)
{
    return Read<TDateTime>(key, defaultValue, stored, TextToDate, DateToText, true);
}

void TFiler::WriteDate(const QString& key, TDateTime value)
{
    Write(key, DateToText(value));
}

TDateTime TFiler::ReadDateTime(const QString& key, TDateTime defaultValue, bool stored)
{
    return Read<TDateTime>(key, defaultValue, stored, TextToDateTime, DateTimeToText, true);
}

void TFiler::WriteDateTime(const QString& key, TDateTime value)
{
    Write(key, DateTimeToText(value));
}

TDateTime TFiler::ReadTime(const QString& key, TDateTime defaultValue, bool stored)
{
    return Read<TDateTime>(key, defaultValue, stored, TextToTime, TimeToText, true);
}

void TFiler::WriteTime(const QString& key, TDateTime value)
{
    Write(key, TimeToText(value));
}

double TFiler::ReadFloat(const QString& key, double defaultValue, bool stored)
{
    return Read<double>(key, defaultValue, stored, TextToFloat, FloatToText);
}

void TFiler::WriteFloat(const QString& key, double value)
{
    Write(key, FloatToText(value));
}

int TFiler::ReadInteger(const QString& key, int defaultValue, bool stored)
{
    return Read<int>(key, defaultValue, stored, TextToInteger, IntegerToText);
}

void TFiler::WriteInteger(const QString& key, int value)
{
    Write(key, IntegerToText(value));
}

QString TFiler::ReadString(const QString& key, const QString& defaultValue, bool stored)
{
    auto parse = [](const QString& text) {
        // Empty text counts as unreadable, so an empty stored string is overwritten by a non-empty
        // default.
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    };
    auto format = [](const QString& text) { return text; };
    return Read<QString>(key, defaultValue, stored, parse, format);
}

void TFiler::WriteString(const QString& key, const QString& value)
{
    Write(key, value);
}

QVariant TFiler::ReadVariant(const QString& key)
{
    // The node is forced, and its text comes back as a string variant whatever was written.
    return QVariant(NodeText(Locate(key, true)));
}

void TFiler::WriteVariant(const QString& key, const QVariant& value)
{
    // An invalid variant is written as empty text.
    Write(key, value.isValid() ? value.toString() : QString());
}

} // namespace xmlimpl
