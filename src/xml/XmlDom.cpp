/*
 * Implements the libxml2 side of the XML wrappers. It parses bytes into a document whose DOCTYPE
 * is expanded away and whose blank text is dropped, and it serializes documents and nodes in a
 * chosen encoding. It resolves paths either by walking plain element names or through XPath, and
 * it creates, links and unlinks nodes. TDocState holds the current xmlDoc, the documents it
 * replaced (kept until the state ends), the nodes outside the tree (Detached), and a Version
 * counter raised on every structural change. LinkBefore links nodes by hand and Unlink moves nodes
 * into Detached; the destructor frees only detached nodes that have no parent.
 */
#include "xml/XmlImpl.h"

#include <libxml/parser.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>

#include <QRegularExpression>

namespace xmlimpl {

namespace {

// The code of errors in the shape of the tree (a node in the wrong place).
constexpr int TreeError = 1;

// Installed as the XPath context's error handler, so evaluation errors print nothing; a failed
// evaluation shows up only as a null result.
void IgnoreError(void*, xmlErrorPtr) {}

// A null text counts as blank. Only space, tab, LF and CR are blank, so a text of other white
// space such as a non-breaking space is kept.
bool IsBlank(const xmlChar* text)
{
    if (!text)
        return true;
    for (; *text; ++text)
        if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r')
            return false;
    return true;
}

// The backend drops only the blanks it judges ignorable; the documents want every text that is
// white space only gone, so that an element holding blanks reads back as empty.
void DropBlankText(xmlNodePtr node)
{
    while (node) {
        // The successor is taken before the node may be freed, because the freed node's link can
        // no longer be read.
        xmlNodePtr next = node->next;
        if (node->type == XML_TEXT_NODE && IsBlank(node->content)) {
            xmlUnlinkNode(node);
            xmlFreeNode(node);
        } else if (node->type == XML_ELEMENT_NODE && node->children) {
            // Recursion goes only into element children; the text inside attributes is never
            // touched.
            DropBlankText(node->children);
        }
        node = next;
    }
}

// The data of a leading XML declaration, or a null string when the text has none.
QString DeclarationData(const QByteArray& data, bool forceUtf8)
{
    QString head;
    // forceUtf8 skips byte-order-mark detection because the caller already holds UTF-8. At most
    // 200 UTF-16 units after a little-endian mark are read.
    if (!forceUtf8 && data.startsWith("\xFF\xFE"))
        head = QString::fromUtf16(reinterpret_cast<const char16_t*>(data.constData() + 2),
                                  std::min<qsizetype>(200, (data.size() - 2) / 2));
    else if (!forceUtf8 && data.startsWith("\xFE\xFF")) {
        // The 400 bytes after a big-endian mark are swapped pair by pair so that they read as the
        // same UTF-16 text.
        QByteArray swapped = data.mid(2, 400);
        for (qsizetype i = 0; i + 1 < swapped.size(); i += 2)
            std::swap(swapped[i], swapped[i + 1]);
        head = QString::fromUtf16(reinterpret_cast<const char16_t*>(swapped.constData()),
                                  swapped.size() / 2);
    } else {
        // A UTF-8 byte-order mark is skipped before the head is read.
        const qsizetype skip = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        head = QString::fromUtf8(data.mid(skip, 400));
    }
    // The sixth character must be white space: "<?xml version=..." passes, while "<?xml-stylesheet
    // ...?>" has '-' there and gives a null string.
    if (!head.startsWith(QLatin1String("<?xml")) || head.size() < 6 || !head[5].isSpace())
        return QString();
    const qsizetype end = head.indexOf(QLatin1String("?>"));
    if (end < 0)
        return QString();
    // For '<?xml version="1.0" encoding="UTF-8"?>' this gives 'version="1.0" encoding="UTF-8"'.
    return head.mid(6, end - 6).trimmed();
}

// Rejects the empty name, "." and "..", any space or control character, and the XPath operator
// characters. "a.b" is simple, while "a:b" or "a[1]" goes to XPath.
bool IsSimpleName(const char* name, size_t length)
{
    if (length == 0)
        return false;
    if (length <= 2 && name[0] == '.' && (length == 1 || name[1] == '.'))
        return false;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c <= ' ' || std::strchr("[]@*()=|$'\"!<>,+:", c))
            return false;
    }
    return true;
}

struct TField
{
    const char* Name;
    size_t Length;
};

// The fields of a path made of plain element names, or false when it needs XPath.
bool SplitSimple(const QByteArray& path, std::vector<TField>& fields)
{
    const char* text = path.constData();
    size_t start = 0;
    size_t size = size_t(path.size());
    // "a/b/" is read as "a/b". A lone "/" keeps its size, gives an empty field and so goes to
    // XPath; so do "a//b" and "/a".
    if (size > 1 && text[size - 1] == '/') // a trailing delimiter ends the last field
        --size;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || text[i] == '/') {
            if (!IsSimpleName(text + start, i - start))
                return false;
            // Each field points into path's buffer, so that byte array must outlive fields; every
            // caller keeps it as a local.
            fields.push_back({text + start, i - start});
            start = i + 1;
        }
    }
    return !fields.empty();
}

// An exact match: strncmp over Length plus a terminator check, so field "ab" does not match
// element "abc".
bool NameIs(xmlNodePtr node, const TField& field)
{
    const char* name = reinterpret_cast<const char*>(node->name);
    return node->type == XML_ELEMENT_NODE && std::strncmp(name, field.Name, field.Length) == 0 &&
           name[field.Length] == 0;
}

// Depth-first over the matches of fields[index...], in document order.
template <typename Visit>
bool Walk(xmlNodePtr from, const std::vector<TField>& fields, size_t index, Visit& visit)
{
    // visit returns true to stop the whole walk. For "ftp/host" every ftp child is entered in turn
    // and each of its host children is visited, giving document order.
    for (xmlNodePtr child = from->children; child; child = child->next) {
        if (!NameIs(child, fields[index]))
            continue;
        if (index + 1 == fields.size()) {
            if (visit(child))
                return true;
        } else if (Walk(child, fields, index + 1, visit)) {
            return true;
        }
    }
    return false;
}

std::vector<xmlNodePtr> EvaluateXPath(xmlNodePtr from, const QString& path)
{
    // The context's node is set to from, so a relative expression such as "a/b[2]" is evaluated
    // from that element.
    std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(
        xmlXPathNewContext(from->doc), xmlXPathFreeContext);
    if (!context)
        Fail(XML_ERR_NO_MEMORY, QStringLiteral("Out of memory"));
    context->node = from;
    context->error = IgnoreError;
    const QByteArray expression = path.toUtf8();
    std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> result(
        xmlXPathEvalExpression(ToXml(expression), context.get()), xmlXPathFreeObject);
    if (!result)
        Fail(XML_XPATH_EXPR_ERROR, QStringLiteral("The path \"%1\" cannot be evaluated").arg(path));
    std::vector<xmlNodePtr> nodes;
    // Only a node-set gives nodes; a number or string result such as "count(a)" gives an empty
    // list. Namespace declaration nodes are skipped because they are not tree nodes.
    if (result->type == XPATH_NODESET && result->nodesetval) {
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            xmlNodePtr node = result->nodesetval->nodeTab[i];
            if (node->type != XML_NAMESPACE_DECL)
                nodes.push_back(node);
        }
    }
    return nodes;
}

// The character range of XML 1.0: tab, LF and CR are the only characters below 0x20 allowed, and
// surrogates and U+FFFE/U+FFFF are excluded.
bool IsXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Most text takes the fast branch. A surrogate passes only as a high surrogate followed by a low
// one; U+0001 or a lone surrogate makes the text unstorable.
bool IsXmlText(const QString& text)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c < 0xD800)
            continue;
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        if (!IsXmlChar(c) || QChar::isSurrogate(c))
            return false;
    }
    return true;
}

// What entity references may add to a document: far beyond any real settings or catalog, far
// below what would exhaust memory.
constexpr qint64 ExpansionBudget = 16 << 20;

// A size estimate: one per node plus its content length in bytes, recursing into element children
// and attribute values. A text "abc" weighs 4.
qint64 Weight(xmlNodePtr list)
{
    qint64 weight = 0;
    for (xmlNodePtr node = list; node; node = node->next) {
        weight += 1 + (node->content ? qint64(xmlStrlen(node->content)) : 0);
        if (node->type == XML_ELEMENT_NODE) {
            weight += Weight(node->children) + Weight(reinterpret_cast<xmlNodePtr>(node->properties));
        } else if (node->type == XML_ATTRIBUTE_NODE) {
            weight += Weight(node->children);
        }
    }
    return weight;
}

// Puts a copy of every internal entity's content in place of its references, in element content
// and in attribute values, and drops the references to entities that were not loaded (external
// ones, never read, and those of a DTD that is not read), so that the document needs no DOCTYPE
// any more. False when the expansion would grow beyond the budget.
bool ExpandEntities(xmlDocPtr doc, xmlNodePtr parent, qint64& budget)
{
    xmlNodePtr node = parent->children;
    while (node) {
        xmlNodePtr next = node->next;
        if (node->type == XML_ENTITY_REF_NODE) {
            // An unknown name gives no entity, and the reference is then only removed.
            const xmlEntityPtr entity = xmlGetDocEntity(doc, node->name);
            // Only internal general entities with parsed content are expanded; every other
            // reference is removed without a replacement.
            if (entity && entity->etype == XML_INTERNAL_GENERAL_ENTITY && entity->children) {
                xmlNodePtr copy = xmlDocCopyNodeList(doc, entity->children);
                // Each copy is charged when it is made, and copies are walked again below. Nested
                // references therefore pay at every level, and a deeply multiplied entity runs out
                // of budget instead of memory.
                budget -= Weight(copy);
                if (budget < 0) {
                    xmlFreeNodeList(copy);
                    return false;
                }
                // Linked by hand, unmerged: the copies are looked at next, for the references
                // they hold themselves.
                next = copy;
                // Every copy goes in just before the reference node, so the copies keep their
                // order and the reference ends up after the last one.
                while (copy) {
                    xmlNodePtr following = copy->next;
                    copy->parent = parent;
                    copy->prev = node->prev;
                    copy->next = node;
                    if (node->prev)
                        node->prev->next = copy;
                    else
                        parent->children = copy;
                    node->prev = copy;
                    copy = following;
                }
            }
            // The reference goes only after its copies are linked, because its prev link is where
            // they attach.
            xmlUnlinkNode(node);
            xmlFreeNode(node);
        } else if (node->type == XML_ELEMENT_NODE) {
            if (!ExpandEntities(doc, node, budget))
                return false;
            for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next)
                if (!ExpandEntities(doc, reinterpret_cast<xmlNodePtr>(attribute), budget))
                    return false;
        }
        node = next;
    }
    // Text that references split into pieces is one text again, as a value is written in one.
    for (xmlNodePtr child = parent->children; child; child = child->next)
        while (child->type == XML_TEXT_NODE && child->next && child->next->type == XML_TEXT_NODE
               && child->name == child->next->name)
            xmlTextMerge(child, child->next);
    return true;
}

// The document without its DOCTYPE, every entity expanded or dropped; false when that cannot be.
bool DropDoctype(xmlDocPtr doc)
{
    // Without a DTD no entity but the predefined ones can be named, and those are text already.
    if (!doc->intSubset && !doc->extSubset)
        return true;
    // The budget is shared by the whole document, element content and attribute values alike.
    qint64 budget = ExpansionBudget;
    // The document node itself is walked as a parent, so references at the top level are handled
    // too.
    if (!ExpandEntities(doc, reinterpret_cast<xmlNodePtr>(doc), budget))
        return false;
    // The DTDs are unlinked and freed only after every reference is resolved, because the entity
    // lookup reads them.
    for (xmlDtdPtr dtd : {doc->intSubset, doc->extSubset}) {
        if (!dtd)
            continue;
        xmlUnlinkNode(reinterpret_cast<xmlNodePtr>(dtd));
        xmlFreeDtd(dtd);
    }
    // Both pointers are cleared so that nothing afterwards reaches the freed DTDs.
    doc->intSubset = doc->extSubset = nullptr;
    return true;
}

} // namespace

// A state always starts with an empty version-1.0 document, so Doc is never null.
TDocState::TDocState() : Doc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"))) {}

TDocState::~TDocState()
{
    // The nodes are collected before any is freed. Freeing a node frees its subtree, and reading
    // the parent of a later entry that lay inside an already-freed subtree would touch freed
    // memory.
    std::vector<xmlNodePtr> loose;
    for (xmlNodePtr node : Detached)
        if (!node->parent)
            loose.push_back(node);
    for (xmlNodePtr node : loose)
        xmlFreeNode(node);
    // Replaced documents live as long as the state, so nodes taken from them stay readable until
    // then.
    for (xmlDocPtr doc : Retired)
        xmlFreeDoc(doc);
    xmlFreeDoc(Doc);
}

void TDocState::Replace(xmlDocPtr doc)
{
    Retired.push_back(Doc);
    // A null document is replaced by a fresh empty one, keeping Doc non-null.
    Doc = doc ? doc : xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    // Raised so that code holding the older document can tell that it changed.
    ++Version;
}

void Fail(int code, const QString& message)
{
    throw EXmlError(code, message);
}

QString FromXml(const xmlChar* text)
{
    // A null backend string gives a null QString rather than an empty one.
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}

xmlDocPtr ParseBytes(const QByteArray& data, bool forceUtf8)
{
    // Empty data gives null, the same as unparsable data; the caller decides what that means.
    if (data.isEmpty())
        return nullptr;
    // No network, no external entities, no error output; blanks the parser can tell are
    // ignorable go at once, the rest in DropBlankText.
    const int options = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR |
                        XML_PARSE_NOWARNING;
    // With forceUtf8 the encoding is fixed as UTF-8 whatever the declaration names, because the
    // text was already converted.
    xmlDocPtr doc = xmlReadMemory(data.constData(), int(data.size()), nullptr,
                                  forceUtf8 ? "UTF-8" : nullptr, options);
    if (!doc)
        return nullptr;
    // A DOCTYPE whose expansion exceeds the budget makes the whole parse fail.
    if (!DropDoctype(doc)) {
        xmlFreeDoc(doc);
        return nullptr;
    }
    DropBlankText(doc->children);
    // The parser consumes the XML declaration. It is added back as a processing instruction named
    // "xml" in first place, so DeclaredEncoding and serialization, which writes no declaration of
    // its own, keep it.
    const QString declaration = DeclarationData(data, forceUtf8);
    if (!declaration.isNull()) {
        const QByteArray utf8 = declaration.toUtf8();
        xmlNodePtr pi = xmlNewDocPI(doc, reinterpret_cast<const xmlChar*>("xml"), ToXml(utf8));
        if (doc->children)
            xmlAddPrevSibling(doc->children, pi);
        else
            xmlAddChild(reinterpret_cast<xmlNodePtr>(doc), pi);
    }
    return doc;
}

namespace {

// The encoding named in the data of an XML declaration.
QByteArray EncodingOf(const QString& declaration)
{
    // 'version="1.0" encoding="ISO-8859-1"' gives "ISO-8859-1"; Latin-1 is enough for encoding
    // names.
    static const QRegularExpression pattern(QStringLiteral("encoding\\s*=\\s*[\"']([^\"']*)[\"']"));
    const auto match = pattern.match(declaration);
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

} // namespace

QByteArray DeclaredEncoding(xmlDocPtr doc)
{
    xmlNodePtr first = doc->children;
    // Only a first child that is the "xml" instruction added by ParseBytes counts as a
    // declaration.
    if (!first || first->type != XML_PI_NODE || !xmlStrEqual(first->name, BAD_CAST "xml"))
        return QByteArray();
    return EncodingOf(FromXml(first->content));
}

QByteArray SerializeDocument(xmlDocPtr doc, const char* encoding)
{
    xmlBufferPtr buffer = xmlBufferCreateSize(1 << 16);
    // XML_SAVE_NO_DECL keeps the backend from writing its own declaration; the stored "xml"
    // instruction is written as an ordinary top-level node instead.
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
    for (xmlNodePtr node = doc->children; node; node = node->next) {
        if (node->type == XML_DTD_NODE)
            continue;
        xmlSaveTree(save, node);
        // Flushed before the line end is appended, so the CR LF lands after the node's bytes in
        // the shared buffer.
        xmlSaveFlush(save);
        xmlBufferCCat(buffer, "\r\n");
    }
    xmlSaveClose(save);
    QByteArray result(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    // Without an encoding the result stays UTF-8.
    return encoding ? EncodeText(result, encoding) : result;
}

QByteArray EncodeText(const QByteArray& utf8, const char* encoding)
{
    // "utf-8" in any case also returns the input unchanged.
    if (!encoding || xmlStrcasecmp(BAD_CAST encoding, BAD_CAST "UTF-8") == 0)
        return utf8;
    xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding);
    if (!handler)
        Fail(XML_SAVE_UNKNOWN_ENCODING,
             QStringLiteral("The encoding \"%1\" is not supported").arg(QString::fromLatin1(encoding)));
    // The whole text goes through the encoder, line ends and byte-order mark included; a character
    // the encoding lacks becomes a character reference.
    xmlBufferPtr in = xmlBufferCreateStatic(const_cast<char*>(utf8.constData()), size_t(utf8.size()));
    xmlBufferPtr out = xmlBufferCreateSize(size_t(utf8.size()) * 2 + 16);
    // A first call with no input initializes the encoder, which may write a leading byte-order
    // mark.
    xmlCharEncOutFunc(handler, out, nullptr);
    int converted = 0;
    while (converted >= 0 && xmlBufferLength(in) > 0) {
        const int left = xmlBufferLength(in);
        converted = xmlCharEncOutFunc(handler, out, in);
        // A call that consumes nothing is treated as a failure, which ends the loop instead of
        // repeating forever.
        if (xmlBufferLength(in) == left)
            converted = -1;
    }
    QByteArray result(reinterpret_cast<const char*>(xmlBufferContent(out)), xmlBufferLength(out));
    xmlBufferFree(out);
    xmlBufferFree(in);
    xmlCharEncCloseFunc(handler);
    // The buffers and handler are released before the failure is raised.
    if (converted < 0)
        Fail(XML_SAVE_CHAR_INVALID,
             QStringLiteral("The text cannot be written as \"%1\"").arg(QString::fromLatin1(encoding)));
    return result;
}

QByteArray SerializeNode(xmlNodePtr node)
{
    // An attribute is rendered as name="value" with special characters escaped, so a value a"b
    // comes out as name="a&quot;b".
    if (node->type == XML_ATTRIBUTE_NODE) {
        xmlChar* value = xmlNodeGetContent(node);
        xmlChar* escaped = xmlEncodeSpecialChars(node->doc, value);
        const QByteArray result = QByteArray(reinterpret_cast<const char*>(node->name)) + "=\"" +
                                  reinterpret_cast<const char*>(escaped) + "\"";
        xmlFree(escaped);
        xmlFree(value);
        return result;
    }
    xmlBufferPtr buffer = xmlBufferCreate();
    // Other nodes are saved as UTF-8 without a declaration and without the CR LF that
    // SerializeDocument adds.
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
    xmlSaveTree(save, node);
    xmlSaveClose(save);
    QByteArray result(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return result;
}

xmlNodePtr FindFirst(xmlNodePtr from, const QString& path)
{
    // An empty path finds nothing and never reaches XPath.
    if (path.isEmpty())
        return nullptr;
    const QByteArray utf8 = path.toUtf8();
    std::vector<TField> fields;
    if (!SplitSimple(utf8, fields)) {
        const auto nodes = EvaluateXPath(from, path);
        // The first match in document order, since a node-set result is sorted that way.
        return nodes.empty() ? nullptr : nodes.front();
    }
    xmlNodePtr found = nullptr;
    auto take = [&](xmlNodePtr node) {
        found = node;
        return true;
    };
    Walk(from, fields, 0, take);
    return found;
}

// Same dispatch as FindFirst, but the visitor returns false so the walk reaches every match.
std::vector<xmlNodePtr> FindAll(xmlNodePtr from, const QString& path)
{
    std::vector<xmlNodePtr> nodes;
    if (path.isEmpty())
        return nodes;
    const QByteArray utf8 = path.toUtf8();
    std::vector<TField> fields;
    if (!SplitSimple(utf8, fields))
        return EvaluateXPath(from, path);
    auto collect = [&](xmlNodePtr node) {
        nodes.push_back(node);
        return false;
    };
    Walk(from, fields, 0, collect);
    return nodes;
}

// For a simple path the first child of each name is reused; a missing one is created and appended
// as the last child. "ftp/host" under an element without ftp creates both ftp and host.
xmlNodePtr ForcePath(const TStatePtr& state, xmlNodePtr from, const QString& path)
{
    const QByteArray utf8 = path.toUtf8();
    std::vector<TField> fields;
    xmlNodePtr current = from;
    if (SplitSimple(utf8, fields)) {
        for (const TField& field : fields) {
            xmlNodePtr child = current->children;
            while (child && !NameIs(child, field))
                child = child->next;
            if (!child) {
                child = NewElement(state, QString::fromUtf8(field.Name, qsizetype(field.Length)));
                LinkBefore(state, current, child, nullptr);
            }
            current = child;
        }
        return current;
    }
    // Unusual names go field by field through the backend's selection, which reports what
    // it cannot evaluate; an empty field is not a name.
    const qsizetype count = path.endsWith(QLatin1Char('/')) ? path.count(QLatin1Char('/'))
                                                              : path.count(QLatin1Char('/')) + 1;
    const QStringList parts = path.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < std::max<qsizetype>(count, 1); ++i) {
        const QString name = parts.value(i);
        if (name.isEmpty())
            Fail(XML_ERR_NAME_REQUIRED, QStringLiteral("The path \"%1\" has an empty element name").arg(path));
        // Each field is evaluated as an XPath expression from the current element, and the first
        // element among its results is taken. A missing field is created by name, so "a[1]" with
        // no match fails in NewElement. Elements created before the failure stay in the tree.
        const auto found = EvaluateXPath(current, name);
        xmlNodePtr child = nullptr;
        for (xmlNodePtr node : found)
            if (node->type == XML_ELEMENT_NODE) {
                child = node;
                break;
            }
        if (!child) {
            child = NewElement(state, name);
            LinkBefore(state, current, child, nullptr);
        }
        current = child;
    }
    return current;
}

xmlNodePtr NewElement(const TStatePtr& state, const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    // xmlValidateName with space 0 refuses surrounding blanks, so " a" is not a valid name.
    if (name.isEmpty() || xmlValidateName(ToXml(utf8), 0) != 0)
        Fail(XML_ERR_NAME_REQUIRED, QStringLiteral("\"%1\" is not a valid element name").arg(name));
    xmlNodePtr node = xmlNewDocNode(state->Doc, nullptr, ToXml(utf8), nullptr);
    // Tracked in Detached until LinkBefore places it, so the state frees it if it is never linked.
    state->Detached.insert(node);
    return node;
}

xmlNodePtr NewInstruction(const TStatePtr& state, const QString& name, const QString& data)
{
    const QByteArray utf8 = name.toUtf8();
    if (name.isEmpty() || xmlValidateName(ToXml(utf8), 0) != 0)
        Fail(XML_ERR_NAME_REQUIRED, QStringLiteral("\"%1\" is not a valid instruction name").arg(name));
    // "?>" inside the data would end the instruction early, so it is refused along with characters
    // XML cannot hold.
    if (!IsXmlText(data) || data.contains(QLatin1String("?>")))
        Fail(XML_ERR_INVALID_CHAR, QStringLiteral("The instruction data cannot be stored in XML"));
    xmlNodePtr node = xmlNewDocPI(state->Doc, ToXml(utf8), ToXml(data.toUtf8()));
    state->Detached.insert(node);
    return node;
}

void Unlink(const TStatePtr& state, xmlNodePtr node)
{
    // A node without a parent is already detached; Version is not raised.
    if (!node->parent)
        return;
    // Called with the parent while the node is still in its list.
    TouchChildList(node->parent);
    xmlUnlinkNode(node);
    state->Detached.insert(node);
    ++state->Version;
}

bool IsChildOf(xmlNodePtr node, xmlNodePtr parent)
{
    // An attribute has its element as parent but is not in that element's child list.
    return node && node->parent == parent && node->type != XML_ATTRIBUTE_NODE;
}

void LinkBefore(const TStatePtr& state, xmlNodePtr parent, xmlNodePtr node, xmlNodePtr before)
{
    // Every check runs before anything moves, so a refused insertion leaves the tree as it was.
    if (node->type == XML_ATTRIBUTE_NODE || node->type == XML_DOCUMENT_NODE)
        Fail(TreeError, QStringLiteral("This kind of node cannot be inserted here"));
    const xmlDocPtr target =
        parent->type == XML_DOCUMENT_NODE ? reinterpret_cast<xmlDocPtr>(parent) : parent->doc;
    if (node->doc != target)
        Fail(TreeError, QStringLiteral("The node belongs to another document"));
    // Walks up from the new parent; meeting the node itself means it would become its own
    // descendant.
    for (xmlNodePtr up = parent; up; up = up->parent)
        if (up == node)
            Fail(TreeError, QStringLiteral("A node cannot be inserted into itself"));
    if (before && before->parent != parent)
        Fail(TreeError, QStringLiteral("The reference node is not a child of this node"));
    // Inserting a node before itself leaves it where it is.
    if (before == node)
        return;
    if (parent->type == XML_DOCUMENT_NODE) {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE)
            Fail(TreeError, QStringLiteral("Text cannot be placed at the top level"));
        // Moving the existing root element within the top level is allowed, because the root
        // itself is skipped.
        if (node->type == XML_ELEMENT_NODE)
            for (xmlNodePtr child = parent->children; child; child = child->next)
                if (child->type == XML_ELEMENT_NODE && child != node)
                    Fail(TreeError,
                         QStringLiteral("Only one top level element is allowed in an XML document"));
    }
    // The node leaves its old place first, which may be the same parent.
    Unlink(state, node);
    // Linked by hand: the backend's own insertion merges adjacent text nodes and frees one,
    // which a wrapper may hold.
    node->parent = parent;
    node->next = before;
    // With no reference node the node goes after the current last child.
    node->prev = before ? before->prev : parent->last;
    if (node->prev)
        node->prev->next = node;
    else
        parent->children = node;
    if (before)
        before->prev = node;
    else
        parent->last = node;
    // Now owned by its parent, so the destructor must not free it separately.
    state->Detached.erase(node);
    TouchChildList(parent);
    ++state->Version;
}

QString NodeText(xmlNodePtr node)
{
    // An element with no children gives a null string, and one with a single text child gives that
    // text directly. Other elements and attributes fall through to the backend, which joins all
    // descendant text.
    switch (node->type) {
    case XML_ELEMENT_NODE:
        if (!node->children)
            return QString();
        if (node->children == node->last && node->children->type == XML_TEXT_NODE)
            return FromXml(node->children->content);
        break;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_PI_NODE:
    case XML_COMMENT_NODE:
        return FromXml(node->content);
    default:
        break;
    }
    xmlChar* content = xmlNodeGetContent(node);
    const QString text = FromXml(content);
    xmlFree(content);
    return text;
}

void SetNodeText(const TStatePtr& state, xmlNodePtr node, const QString& value)
{
    QString text = value;
    // "  abc\x01" fails at first but passes as "abc" once trimmed, while "a\x01b" is refused.
    if (!IsXmlText(text)) {
        // A second try without leading and trailing blanks and control characters; what is
        // left inside cannot be stored, and a document that would not load again is refused.
        qsizetype first = 0, last = text.size();
        while (first < last && text[first].unicode() <= ' ')
            ++first;
        while (last > first && text[last - 1].unicode() <= ' ')
            --last;
        text = text.mid(first, last - first);
        if (!IsXmlText(text))
            Fail(XML_ERR_INVALID_CHAR,
                 QStringLiteral("The text contains characters that cannot be stored in XML"));
    }
    const QByteArray utf8 = text.toUtf8();
    if (node->type == XML_ATTRIBUTE_NODE) {
        // The value is set through the owning element; an attribute without a parent is left as it
        // is, with no error.
        if (node->parent)
            xmlSetNsProp(node->parent, node->ns, node->name, ToXml(utf8));
        return;
    }
    if (node->type == XML_ELEMENT_NODE) {
        // An empty element gets a new text child, linked through LinkBefore like any other node.
        if (!node->children) {
            xmlNodePtr textNode = xmlNewDocText(node->doc, ToXml(utf8));
            state->Detached.insert(textNode);
            textNode->doc = node->doc;
            LinkBefore(state, node, textNode, nullptr);
            return;
        }
        // Otherwise only the first child takes the value. In "<a>x<b/></a>" the text x changes and
        // <b/> stays; "<a><b/></a>" is refused below.
        node = node->children;
    }
    if (node->type == XML_ELEMENT_NODE || node->type == XML_ENTITY_REF_NODE)
        Fail(TreeError, QStringLiteral("The value of this node cannot be set"));
    if (node->type == XML_COMMENT_NODE && text.contains(QLatin1String("--")))
        Fail(XML_ERR_INVALID_CHAR, QStringLiteral("A comment cannot contain \"--\""));
    xmlNodeSetContent(node, ToXml(utf8));
}

xmlNodePtr NodeOf(const std::shared_ptr<IDocumentInterface>& wrapper)
{
    // A null wrapper raises the "Node parameter is nil" error before anything is dereferenced.
    if (!wrapper)
        throw ENilReferenceError("Node parameter is nil");
    return static_cast<xmlNodePtr>(wrapper->Instance());
}

} // namespace xmlimpl

QByteArray XmlFileBytes(const QString& text)
{
    // The text is already UTF-8 here, so the declaration is read with forceUtf8. A declaration
    // naming "ISO-8859-1" gives Latin-1 bytes; no declaration or no encoding leaves the UTF-8
    // unchanged.
    const QByteArray utf8 = text.toUtf8();
    const QByteArray encoding = xmlimpl::EncodingOf(xmlimpl::DeclarationData(utf8, true));
    return xmlimpl::EncodeText(utf8, encoding.isEmpty() ? nullptr : encoding.constData());
}
