/*
 * Implements the record's writers. Each one writes the element first, then updates the cached
 * value, then bumps a process-wide generation counter, which the find index compares to learn that
 * its copy is stale. ReadTags and WriteTags convert between the tag child elements and the
 * comma-joined text the organizer shows.
 */
#include "catalog/SnapItem.h"

#include "xml/TextFunctions.h"

#include <atomic>

namespace {
// A single counter for all items, so one comparison tells whether any value changed.
std::atomic<quint64> ValuesGeneration { 0 };
}

quint64 TSnapItem::Generation()
{
    return ValuesGeneration.load(std::memory_order_relaxed);
}

void TSnapItem::ValuesChanged()
{
    ValuesGeneration.fetch_add(1, std::memory_order_relaxed);
}

void TSnapItem::SetName(const QString& value)
{
    m_node->Filer()->WriteString(QStringLiteral("name"), value);
    Values.Name = value;
    // The key is the shown name with a to z upper-cased: "shot.jpg" gives "SHOT".
    Values.Key = KeyOfName(value);
    ValuesChanged();
}

void TSnapItem::SetSize(qint32 value)
{
    m_node->Filer()->WriteInteger(QStringLiteral("size"), value);
    Values.Size = value;
    ValuesChanged();
}

void TSnapItem::SetWidth(qint32 value)
{
    m_node->Filer()->WriteInteger(QStringLiteral("width"), value);
    Values.Width = value;
    ValuesChanged();
}

void TSnapItem::SetHeight(qint32 value)
{
    m_node->Filer()->WriteInteger(QStringLiteral("height"), value);
    Values.Height = value;
    ValuesChanged();
}

void TSnapItem::SetDate(TDateTime value)
{
    m_node->Filer()->WriteDateTime(QStringLiteral("date"), value);
    Values.Date = value;
    ValuesChanged();
}

void TSnapItem::SetTags(const QString& text)
{
    WriteTags(m_node, text);
    // The cache is read back from the element rather than taken from text, so it holds the
    // trimmed, joined form: " a, ,b " becomes "a, b".
    Values.Tags = ReadTags(m_node);
    Values.TagKey = TagKeyOf(Values.Tags);
    ValuesChanged();
}

void TSnapItem::SetSourceCache(const QString& source)
{
    // Every command reads the source back; only a real change may make the find index stale.
    if (source == Values.Source)
        return;
    Values.Source = source;
    Values.SourceKind = SourceKindOf(source);
    ValuesChanged();
}

QString ReadTags(const INodePtr& node)
{
    const INodesPtr children = node->ForceNode(QStringLiteral("tags"))->Nodes();
    const int count = children->Count();
    QString result;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            result += QStringLiteral(", ");
        result += children->Item(i)->Text();
    }
    return result;
}

void WriteTags(const INodePtr& node, const QString& text)
{
    const INodesPtr children = node->ForceNode(QStringLiteral("tags"))->Nodes();
    // All old children go first, so a text with no non-blank piece leaves an empty tags element.
    children->Clear();
    const int count = FieldCount(text, u',');
    for (int i = 0; i < count; ++i) {
        const QString piece = TrimBlanks(FieldValue(text, u',', i));
        if (!piece.isEmpty())
            children->Add(QStringLiteral("tag"))->SetText(piece);
    }
}
