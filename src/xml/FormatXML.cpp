#include "xml/TextFunctions.h"
#include "xml/XmlImpl.h"

namespace {

using namespace xmlimpl;

bool HoldsElements(xmlNodePtr node)
{
    for (xmlNodePtr child = node->children; child; child = child->next)
        if (child->type != XML_TEXT_NODE && child->type != XML_CDATA_SECTION_NODE &&
            child->type != XML_ENTITY_REF_NODE)
            return true;
    return false;
}

// The start tag of an element with its attributes, written by the backend from a copy
// without children ("<a x="1"/>" made into "<a x="1">").
QByteArray StartTag(xmlNodePtr element)
{
    xmlNodePtr shallow = xmlDocCopyNode(element, element->doc, 2);
    QByteArray tag = SerializeNode(shallow);
    xmlFreeNode(shallow);
    if (tag.endsWith("/>"))
        tag.chop(2);
    else if (tag.endsWith(">"))
        tag.chop(1);
    return tag + '>';
}

void Emit(xmlNodePtr node, int level, QByteArray& out)
{
    const QByteArray indent(level, '\t');
    if (node->type == XML_ELEMENT_NODE && HoldsElements(node)) {
        out += indent + StartTag(node) + "\r\n";
        for (xmlNodePtr child = node->children; child; child = child->next)
            Emit(child, level + 1, out);
        out += indent + "</" + reinterpret_cast<const char*>(node->name) + ">\r\n";
        return;
    }
    out += indent + SerializeNode(node) + "\r\n";
}

} // namespace

QString FormatXML(const QString& text)
{
    // Line breaks between adjacent tags become white-space-only text, which parsing drops; the
    // structure is then written one element per line.
    IDocumentPtr document = CreateDocument();
    document->SetXml(QuickReplace(text, u"><", u">\r\n<"));
    xmlDocPtr doc = static_cast<xmlDocPtr>(document->Instance());
    QByteArray out;
    for (xmlNodePtr node = doc->children; node; node = node->next)
        if (node->type != XML_DTD_NODE)
            Emit(node, 0, out);
    return QuickReplace(QString::fromUtf8(out), u"\t", u"  ");
}
