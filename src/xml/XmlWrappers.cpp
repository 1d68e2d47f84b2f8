/*
 * Puts the object model's interface objects over libxml2 nodes. Every wrapper holds the shared
 * TDocState, so the nodes it points at stay allocated after leaving the tree. The Wrap functions
 * make a fresh wrapper on each call and refuse a null node with ENilReferenceError. TNode serves a
 * node both as a tree element and, through TFiler, as a filer over child paths; TAttributes does
 * the same over one element's attributes. TNodes lists a parent's children or a path's matches,
 * caching the list against the counters that the editing functions bump, while TDocument loads,
 * saves, transforms and edits the top-level nodes.
 */
#include "xml/XmlFiler.h"
#include "xml/SafeFile.h"
#include "xml/TextFunctions.h"

#include <libxml/parser.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <QFile>

namespace xmlimpl {

namespace {

// Swallows libxslt's generic error messages; Transform installs it so failures surface only
// through Fail.
void IgnoreMessage(void*, const char*, ...) {}

// Null-safe, so callers can pass the first child of an empty document.
bool IsInstruction(xmlNodePtr node, const char* name)
{
    return node && node->type == XML_PI_NODE && xmlStrEqual(node->name, BAD_CAST name);
}

// Lets the document stand as a parent for LinkBefore, WrapChildren and the child loops, since
// libxml2's document and node structs share their leading fields.
xmlNodePtr DocNode(const TStatePtr& state)
{
    return reinterpret_cast<xmlNodePtr>(state->Doc);
}

class TElement : public virtual IElement
{
public:
    TElement(TStatePtr state, xmlNodePtr node) : m_state(std::move(state)), m_node(node)
    {
        if (!m_node)
            throw ENilReferenceError("Node parameter is nil");
    }
    void* Instance() const override { return m_node; }
    QString Xml() const override { return QString::fromUtf8(SerializeNode(m_node)); }
    // Element wrappers ignore the text; only TDocument replaces its content from XML.
    void SetXml(const QString&) override {}
    IDocumentPtr Document() override { return WrapDocument(m_state); }
    INodePtr Parent() override
    {
        // An attribute's parent pointer is its owner element, but Parent returns null for
        // attributes, and also for top-level nodes whose parent is the document.
        xmlNodePtr parent = m_node->type == XML_ATTRIBUTE_NODE ? nullptr : m_node->parent;
        if (!parent || parent->type == XML_DOCUMENT_NODE)
            return nullptr;
        return WrapNode(m_state, parent);
    }
    QString Name() const override { return FromXml(m_node->name); }
    QString Text() const override { return NodeText(m_node); }
    void SetText(const QString& value) override { SetNodeText(m_state, m_node, value); }

protected:
    TStatePtr m_state;
    xmlNodePtr m_node;
};

class TAttribute final : public TElement, public IAttribute
{
public:
    using TElement::TElement;
};

class TAttributes final : public IAttributes, public TFiler
{
public:
    TAttributes(TStatePtr state, xmlNodePtr owner) : m_state(std::move(state)), m_owner(owner)
    {
        if (!m_owner)
            throw ENilReferenceError("Node parameter is nil");
    }
    void* Instance() const override { return m_owner; }
    int Count() override
    {
        int count = 0;
        // Walks the owner's attribute list on each call; nothing is cached.
        for (xmlAttrPtr a = m_owner->properties; a; a = a->next)
            ++count;
        return count;
    }
    IFilerPtr Filer() override { return MakeAttributeFiler(m_state, m_owner); }
    IAttributePtr Force(const QString& name) override
    {
        return WrapAttribute(m_state, Locate(name, true));
    }
    IAttributePtr Item(int index) override
    {
        xmlAttrPtr a = m_owner->properties;
        for (int i = 0; a && i < index; ++i)
            a = a->next;
        // A negative index or one past the end gives a null node, which WrapAttribute turns into
        // ENilReferenceError.
        return WrapAttribute(m_state, index < 0 ? nullptr : reinterpret_cast<xmlNodePtr>(a));
    }
    IAttributePtr Add(const QString& name) override
    {
        // Removing any same-named attribute first makes Add return a fresh empty attribute instead
        // of the old value.
        RemoveNamed(name.toUtf8());
        return Force(name);
    }
    void Clear() override
    {
        while (m_owner->properties) {
            xmlAttrPtr last = m_owner->properties;
            while (last->next)
                last = last->next;
            // Each pass unlinks the current last attribute by name until the owner has none left.
            RemoveNamed(QByteArray(reinterpret_cast<const char*>(last->name)));
        }
    }
    void Remove(const IAttributePtr& attribute) override
    {
        if (!attribute)
            throw ENilReferenceError("Node parameter is nil");
        // Matching is by name only, so an attribute wrapper from another element removes this
        // element's attribute of the same name.
        RemoveNamed(attribute->Name().toUtf8());
    }

protected:
    xmlNodePtr Locate(const QString& key, bool create) override
    {
        const QByteArray name = key.toUtf8();
        // An existing attribute is returned whatever create says; only creation checks the name.
        xmlAttrPtr a = xmlHasProp(m_owner, ToXml(name));
        if (!a && create) {
            // An empty or invalid name raises XML_ERR_NAME_REQUIRED; a new attribute starts with
            // an empty value.
            if (key.isEmpty() || xmlValidateName(ToXml(name), 0) != 0)
                Fail(XML_ERR_NAME_REQUIRED, QStringLiteral("\"%1\" is not a valid attribute name").arg(key));
            a = xmlNewProp(m_owner, ToXml(name), BAD_CAST "");
        }
        return reinterpret_cast<xmlNodePtr>(a);
    }
    const TStatePtr& State() const override { return m_state; }
    // Binary reads and writes through an attribute filer do nothing.
    bool HoldsBinary() const override { return false; }

private:
    void RemoveNamed(const QByteArray& name)
    {
        xmlAttrPtr a = xmlHasProp(m_owner, ToXml(name));
        // xmlHasProp can also return a default declared by the DTD, which is not in the element's
        // list and is left alone.
        if (!a || a->type != XML_ATTRIBUTE_NODE)
            return;
        xmlUnlinkNode(reinterpret_cast<xmlNodePtr>(a));
        // The attribute is unlinked, not freed; recording it keeps wrappers that still point at it
        // valid until the document goes.
        m_state->Detached.insert(reinterpret_cast<xmlNodePtr>(a));
    }

    TStatePtr m_state;
    xmlNodePtr m_owner;
};

class TNodes final : public INodes
{
public:
    TNodes(TStatePtr state, xmlNodePtr parent, bool search, QString path)
        : m_state(std::move(state)), m_parent(parent), m_search(search), m_path(std::move(path))
    {
        if (!m_parent)
            throw ENilReferenceError("Parent parameter is nil");
    }
    void* Instance() const override { return m_parent; }
    int Count() override { return int(List().size()); }
    // An index out of range gives a null node, so WrapNode raises ENilReferenceError.
    INodePtr Item(int index) override { return WrapNode(m_state, At(index)); }
    void SetItem(int index, const INodePtr& node) override
    {
        xmlNodePtr old = At(index);
        if (!old)
            throw ENilReferenceError("Node parameter is nil");
        ReplaceChild(old, NodeOf(node));
    }
    INodePtr Parent() override { return WrapNode(m_state, m_parent); }
    INodePtr Add(const QString& path) override
    {
        xmlNodePtr current = m_parent;
        // Builds a fresh chain with one new element per '/'-separated field, each appended as the
        // last child of the one before. For "a/b", a new a is added under the parent and b inside
        // it, and b is returned, even when an a already exists.
        const int count = FieldCount(path, QLatin1Char('/'));
        for (int i = 0; i < count; ++i) {
            xmlNodePtr node = NewElement(m_state, FieldValue(path, QLatin1Char('/'), i));
            LinkBefore(m_state, current, node, nullptr);
            current = node;
        }
        return WrapNode(m_state, current);
    }
    // LinkBefore takes the node from where it was, so adding a node already in the tree moves it.
    void AddNode(const INodePtr& node) override { LinkBefore(m_state, m_parent, NodeOf(node), nullptr); }
    void Clear() override
    {
        // Copied first because each removal changes the list. In search mode every match must be a
        // direct child of the parent, or RemoveChild fails.
        const std::vector<xmlNodePtr> nodes = List();
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
            RemoveChild(*it);
    }
    void Delete(int index) override
    {
        xmlNodePtr node = At(index);
        if (!node)
            throw ENilReferenceError("Node parameter is nil");
        RemoveChild(node);
    }
    void Insert(int index, const INodePtr& node) override
    {
        xmlNodePtr child = NodeOf(node);
        // An index past the end appends. A negative index also appends, because At returns null
        // for it and null means the end.
        LinkBefore(m_state, m_parent, child, index < Count() ? At(index) : nullptr);
    }
    void Move(int fromIndex, int toIndex) override
    {
        xmlNodePtr node = At(fromIndex);
        if (!node)
            throw ENilReferenceError("Node parameter is nil");
        // Positions come from the list before the move. With [A,B,C], Move(0,2) puts A before C,
        // giving [B,A,C]; a toIndex out of range moves the node to the end.
        LinkBefore(m_state, m_parent, node, At(toIndex));
    }
    void Remove(const INodePtr& node) override { RemoveChild(NodeOf(node)); }
    void Replace(const INodePtr& oldNode, const INodePtr& newNode) override
    {
        ReplaceChild(NodeOf(oldNode), NodeOf(newNode));
    }

private:
    // The children (or matches) as of now. Children are listed again after a change of the
    // parent's own child list (so filling the records of a long list stays linear); matches
    // after any change of the tree.
    const std::vector<xmlNodePtr>& List()
    {
        // A search can match at any depth, so it follows the document-wide counter; plain children
        // follow only the parent's own counter.
        const quint64 version = m_search ? m_state->Version : ChildListVersion(m_parent);
        // m_valid is needed because an untouched list's counter is 0, the same as m_version's
        // starting value.
        if (!m_valid || m_version != version) {
            m_cache.clear();
            if (m_search)
                m_cache = FindAll(m_parent, m_path);
            else
                for (xmlNodePtr n = m_parent->children; n; n = n->next)
                    m_cache.push_back(n);
            m_version = version;
            m_valid = true;
        }
        return m_cache;
    }
    xmlNodePtr At(int index)
    {
        const auto& list = List();
        return index >= 0 && size_t(index) < list.size() ? list[size_t(index)] : nullptr;
    }
    void RemoveChild(xmlNodePtr node)
    {
        // Only a direct child of this parent may be removed; anything else raises code 2.
        if (!IsChildOf(node, m_parent))
            Fail(2, QStringLiteral("The node is not a child of this node"));
        Unlink(m_state, node);
    }
    void ReplaceChild(xmlNodePtr old, xmlNodePtr node)
    {
        if (!IsChildOf(old, m_parent))
            Fail(2, QStringLiteral("The node to replace is not a child of this node"));
        if (old == node)
            return;
        // When node is old's next sibling, it cannot be linked before itself, so it goes before
        // its own successor. With [A,B,C], replacing A with B links B before C, giving [B,C];
        // replacing B with X gives [A,X,C].
        xmlNodePtr before = old->next == node ? node->next : old->next;
        Unlink(m_state, old);
        LinkBefore(m_state, m_parent, node, before);
    }

    TStatePtr m_state;
    xmlNodePtr m_parent;
    bool m_search;
    QString m_path;
    std::vector<xmlNodePtr> m_cache;
    quint64 m_version = 0;
    bool m_valid = false;
};

class TNode final : public TElement, public INode, public TFiler, public std::enable_shared_from_this<TNode>
{
public:
    using TElement::TElement;
    IAttributesPtr Attributes() override
    {
        // Made once and reused; a node that is not an element gets null.
        if (!m_attributes && m_node->type == XML_ELEMENT_NODE)
            m_attributes = std::make_shared<TAttributes>(m_state, m_node);
        return m_attributes;
    }
    // Returns this object itself, which needs the TNode to be owned by a shared_ptr, as WrapNode's
    // make_shared gives.
    IFilerPtr Filer() override { return std::static_pointer_cast<TFiler>(shared_from_this()); }
    INodesPtr Nodes() override
    {
        // Cached so repeated calls share one TNodes and its list cache.
        if (!m_nodes)
            m_nodes = WrapChildren(m_state, m_node);
        return m_nodes;
    }
    INodePtr Clone(bool deep) override
    {
        // Mode 1 copies the whole subtree, and mode 2 copies the node with its attributes but no
        // children. The copy is outside the tree, so it is recorded in Detached.
        xmlNodePtr copy = xmlDocCopyNode(m_node, m_node->doc, deep ? 1 : 2);
        if (copy)
            m_state->Detached.insert(copy);
        return WrapNode(m_state, copy);
    }
    IAttributePtr FindAttribute(const QString& name) override
    {
        if (m_node->type != XML_ELEMENT_NODE)
            return nullptr;
        xmlAttrPtr a = xmlHasProp(m_node, ToXml(name.toUtf8()));
        // A DTD-declared default returned by xmlHasProp is not reported as an attribute.
        return a && a->type == XML_ATTRIBUTE_NODE ? WrapAttribute(m_state, reinterpret_cast<xmlNodePtr>(a))
                                                  : nullptr;
    }
    INodePtr FindNode(const QString& path) override
    {
        xmlNodePtr found = FindFirst(m_node, path);
        return found ? WrapNode(m_state, found) : nullptr;
    }
    INodesPtr FindNodes(const QString& path) override
    {
        // An empty path yields null rather than an empty list.
        return path.isEmpty() ? nullptr : WrapSearch(m_state, m_node, path);
    }
    INodePtr ForceNode(const QString& path) override { return WrapNode(m_state, ForcePath(m_state, m_node, path)); }

protected:
    xmlNodePtr Locate(const QString& key, bool create) override
    {
        // The key is a path under this node; reads without stored do not create it.
        return create ? ForcePath(m_state, m_node, key) : FindFirst(m_node, key);
    }
    const TStatePtr& State() const override { return m_state; }
    bool HoldsBinary() const override { return true; }

private:
    IAttributesPtr m_attributes;
    INodesPtr m_nodes;
};

class TDocument final : public IDocument
{
public:
    explicit TDocument(TStatePtr state) : m_state(std::move(state))
    {
        if (!m_state || !m_state->Doc)
            throw ENilReferenceError("Document parameter is nil");
    }
    void* Instance() const override { return m_state->Doc; }
    QString Xml() const override { return QString::fromUtf8(SerializeDocument(m_state->Doc, nullptr)); }
    // Text that does not parse leaves a new empty document; the old one is retired, not freed.
    void SetXml(const QString& text) override { m_state->Replace(ParseBytes(text.toUtf8(), true)); }
    // Unlike TNode, a new TNodes is made on each call.
    INodesPtr Nodes() override { return WrapChildren(m_state, DocNode(m_state)); }
    INodePtr Root() override
    {
        xmlNodePtr last = m_state->Doc->last;
        // The root is the last top-level node, and only when it is an element; a comment or
        // instruction after it means no root.
        return last && last->type == XML_ELEMENT_NODE ? WrapNode(m_state, last) : nullptr;
    }
    void SetRoot(const INodePtr& node) override
    {
        xmlNodePtr last = m_state->Doc->last;
        // The old root is unlinked first; a null node just removes it.
        if (last && last->type == XML_ELEMENT_NODE)
            Unlink(m_state, last);
        if (node)
            LinkBefore(m_state, DocNode(m_state), NodeOf(node), nullptr);
    }
    QString StyleSheet() const override
    {
        xmlNodePtr pi = m_state->Doc->children;
        while (pi && !IsInstruction(pi, "xml-stylesheet"))
            pi = pi->next;
        if (!pi)
            return QString();
        const QString data = FromXml(pi->content);
        // The leading space keeps a partial match such as "xhref=" from being found. For data
        // type="text/xsl" href="a.xsl", from skips the seven characters of the marker and the text
        // up to the next quote, "a.xsl", is returned.
        const qsizetype start = data.indexOf(QLatin1String(" href=\""));
        if (start < 0)
            return QString();
        const qsizetype from = start + 7;
        const qsizetype end = data.indexOf(QLatin1Char('"'), from);
        return end < 0 ? QString() : data.mid(from, end - from);
    }
    void SetStyleSheet(const QString& href) override
    {
        const QString data = QStringLiteral("type=\"text/xsl\" href=\"") + href + QLatin1Char('"');
        xmlNodePtr pi = m_state->Doc->children;
        while (pi && !IsInstruction(pi, "xml-stylesheet"))
            pi = pi->next;
        if (pi) {
            SetNodeText(m_state, pi, data);
            return;
        }
        xmlNodePtr node = NewInstruction(m_state, QStringLiteral("xml-stylesheet"), data);
        // A new instruction goes in front of the last top-level node, normally the root; in an
        // empty document it is appended.
        LinkBefore(m_state, DocNode(m_state), node, m_state->Doc->last);
    }
    INodePtr CreateNode(const QString& name) override { return WrapNode(m_state, NewElement(m_state, name)); }
    INodePtr ForceRoot(const QString& name) override
    {
        INodePtr root = Root();
        // A root of another name is replaced, not renamed.
        if (root && root->Name() == name)
            return root;
        INodePtr node = CreateNode(name);
        SetRoot(node);
        return node;
    }
    void Instruction(const QString& name, const QString& value) override
    {
        xmlNodePtr first = m_state->Doc->children;
        // Ensures the document starts with a declaration. Save writes in the encoding this
        // declaration names, so a document made through Instruction is saved as ISO-8859-1.
        if (!IsInstruction(first, "xml")) {
            xmlNodePtr declaration = NewInstruction(m_state, QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"ISO-8859-1\""));
            LinkBefore(m_state, DocNode(m_state), declaration, first);
        }
        const QByteArray utf8 = name.toUtf8();
        // The first instruction of that name is updated in place, so Instruction("xml", ...)
        // rewrites the declaration itself.
        for (xmlNodePtr n = m_state->Doc->children; n; n = n->next)
            if (n->type == XML_PI_NODE && xmlStrEqual(n->name, ToXml(utf8))) {
                SetNodeText(m_state, n, value);
                return;
            }
        xmlNodePtr pi = NewInstruction(m_state, name, value);
        xmlNodePtr last = m_state->Doc->last;
        // A new instruction goes before the root element, or at the end when there is none.
        LinkBefore(m_state, DocNode(m_state), pi, last && last->type == XML_ELEMENT_NODE ? last : nullptr);
    }
    TLoadResult Load(const QString& fileName) override
    {
        QFile file(fileName);
        if (!file.exists()) {
            // Each failure leaves a new empty document, so the previous content never survives a
            // failed Load.
            m_state->Replace(nullptr);
            return lrMissing;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            m_state->Replace(nullptr);
            return lrUnreadable;
        }
        const QByteArray data = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            m_state->Replace(nullptr);
            return lrUnreadable;
        }
        xmlDocPtr doc = ParseBytes(data, false);
        m_state->Replace(doc);
        // Text that does not parse leaves an empty document and reports lrMalformed.
        return doc ? lrLoaded : lrMalformed;
    }
    void Save(const QString& fileName) override
    {
        const QByteArray encoding = DeclaredEncoding(m_state->Doc);
        // Without a declared encoding the document is written as UTF-8.
        WriteFileAtomic(fileName, SerializeDocument(m_state->Doc, encoding.isEmpty() ? nullptr : encoding.constData()));
    }
    QString Transform(const IDocumentPtr& styleSheet) override
    {
        // A null style sheet gives empty text, not an error.
        if (!styleSheet)
            return QString();
        // The style sheet takes ownership of the document it is made from: give it a copy.
        xsltSetGenericErrorFunc(nullptr, IgnoreMessage);
        xmlDocPtr copy = xmlCopyDoc(static_cast<xmlDocPtr>(styleSheet->Instance()), 1);
        xsltStylesheetPtr sheet = copy ? xsltParseStylesheetDoc(copy) : nullptr;
        if (!sheet) {
            xmlFreeDoc(copy);
            // An invalid style sheet raises code 3.
            Fail(3, QStringLiteral("The style sheet is not valid"));
        }
        // Applied to the live document, with no parameters.
        xmlDocPtr result = xsltApplyStylesheet(sheet, m_state->Doc, nullptr);
        QString text;
        if (result) {
            xmlChar* out = nullptr;
            int length = 0;
            // The result is serialized with the style sheet's own output settings.
            xsltSaveResultToString(&out, &length, result, sheet);
            text = QString::fromUtf8(reinterpret_cast<const char*>(out), length);
            xmlFree(out);
            xmlFreeDoc(result);
        }
        // Freed before Fail so a failed transformation does not leak the sheet.
        xsltFreeStylesheet(sheet);
        if (!result)
            Fail(3, QStringLiteral("The transformation failed"));
        return text;
    }

private:
    TStatePtr m_state;
};

} // namespace

IDocumentPtr WrapDocument(const TStatePtr& state)
{
    return std::make_shared<TDocument>(state);
}

INodePtr WrapNode(const TStatePtr& state, xmlNodePtr node)
{
    return std::make_shared<TNode>(state, node);
}

IAttributePtr WrapAttribute(const TStatePtr& state, xmlNodePtr node)
{
    return std::make_shared<TAttribute>(state, node);
}

INodesPtr WrapChildren(const TStatePtr& state, xmlNodePtr parent)
{
    return std::make_shared<TNodes>(state, parent, false, QString());
}

INodesPtr WrapSearch(const TStatePtr& state, xmlNodePtr parent, const QString& path)
{
    return std::make_shared<TNodes>(state, parent, true, path);
}

IFilerPtr MakeAttributeFiler(const TStatePtr& state, xmlNodePtr owner)
{
    auto attributes = std::make_shared<TAttributes>(state, owner);
    // The returned pointer shares ownership of the whole TAttributes object but points at its
    // TFiler part, which keeps the object alive as long as the filer is used.
    return std::shared_ptr<IFiler>(attributes, static_cast<TFiler*>(attributes.get()));
}

} // namespace xmlimpl

// Each call makes a new document state; TDocument's constructor throws if that state holds no
// document.
std::function<IDocumentPtr()> CreateDocument = [] {
    return xmlimpl::WrapDocument(std::make_shared<xmlimpl::TDocState>());
};
