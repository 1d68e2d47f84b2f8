#pragma once

// The libxml2 side of the object model, shared by the wrapper classes. Not for callers outside
// src/xml.

#include "xml/XMLObjects.h"

#include <libxml/tree.h>

#include <memory>
#include <unordered_set>
#include <vector>

namespace xmlimpl {

// One document and everything created in it. Nodes taken out of the tree stay allocated until
// the document goes, because a wrapper may still point at them; a document replaced by Load or
// SetXml is kept for the same reason.
struct TDocState
{
    xmlDocPtr Doc = nullptr;
    std::vector<xmlDocPtr> Retired;
    std::unordered_set<xmlNodePtr> Detached;
    quint64 Version = 0; // bumped by every change of any child list

    TDocState();
    ~TDocState();
    TDocState(const TDocState&) = delete;
    TDocState& operator=(const TDocState&) = delete;

    // Puts doc in place of the current document (null: a new empty one).
    void Replace(xmlDocPtr doc);
};
using TStatePtr = std::shared_ptr<TDocState>;

[[noreturn]] void Fail(int code, const QString& message);

QString FromXml(const xmlChar* text);
inline const xmlChar* ToXml(const QByteArray& utf8)
{
    return reinterpret_cast<const xmlChar*>(utf8.constData());
}

// Parsing: the white-space-only text between elements is dropped, a leading XML declaration
// is kept as the processing instruction "xml". Null when the text does not parse.
xmlDocPtr ParseBytes(const QByteArray& data, bool forceUtf8);
// Serializing: every top-level node followed by CR LF; encoding null writes UTF-8.
QByteArray SerializeDocument(xmlDocPtr doc, const char* encoding);
QByteArray SerializeNode(xmlNodePtr node);
// The encoding named by the document's "xml" instruction, empty when there is none.
QByteArray DeclaredEncoding(xmlDocPtr doc);
// UTF-8 text in encoding (null: UTF-8), with a byte-order mark where the encoding has one;
// characters the encoding lacks become character references.
QByteArray EncodeText(const QByteArray& utf8, const char* encoding);

// Paths.
xmlNodePtr FindFirst(xmlNodePtr from, const QString& path);
std::vector<xmlNodePtr> FindAll(xmlNodePtr from, const QString& path);
xmlNodePtr ForcePath(const TStatePtr& state, xmlNodePtr from, const QString& path);

// A count of the changes of node's own child list, kept in the node's application field; a
// list of children is current while it is unchanged.
inline quintptr ChildListVersion(xmlNodePtr node)
{
    return reinterpret_cast<quintptr>(node->_private);
}
inline void TouchChildList(xmlNodePtr node)
{
    node->_private = reinterpret_cast<void*>(ChildListVersion(node) + 1);
}

// Node making and tree editing; each keeps Detached and the versions up to date.
xmlNodePtr NewElement(const TStatePtr& state, const QString& name);
xmlNodePtr NewInstruction(const TStatePtr& state, const QString& name, const QString& data);
void Unlink(const TStatePtr& state, xmlNodePtr node);
// Links node into parent in front of before (null: at the end), taking it from where it was.
void LinkBefore(const TStatePtr& state, xmlNodePtr parent, xmlNodePtr node, xmlNodePtr before);
bool IsChildOf(xmlNodePtr node, xmlNodePtr parent);

QString NodeText(xmlNodePtr node);
void SetNodeText(const TStatePtr& state, xmlNodePtr node, const QString& value);

// Wrapping; a null node raises ENilReferenceError.
IDocumentPtr WrapDocument(const TStatePtr& state);
INodePtr WrapNode(const TStatePtr& state, xmlNodePtr node);
IAttributePtr WrapAttribute(const TStatePtr& state, xmlNodePtr node);
INodesPtr WrapChildren(const TStatePtr& state, xmlNodePtr parent);
INodesPtr WrapSearch(const TStatePtr& state, xmlNodePtr parent, const QString& path);
IFilerPtr MakeAttributeFiler(const TStatePtr& state, xmlNodePtr owner);

// The backend node of a wrapper handed in by a caller; refuses none.
xmlNodePtr NodeOf(const std::shared_ptr<IDocumentInterface>& wrapper);

} // namespace xmlimpl
