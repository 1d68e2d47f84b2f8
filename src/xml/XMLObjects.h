#pragma once

// The program's XML documents: a small family of reference-counted interfaces over a DOM
// backend (libxml2). Every operation that returns a document, list, element or attribute
// makes a new wrapper around the backend object; two wrappers of the same element act on the
// same DOM element. A wrapper keeps its whole document alive. "None" is a null pointer.
//
// Paths are element names joined by "/" ("ftp/host"), evaluated relative to an element, each
// step selecting child elements of that name. Anything else (a path with "[", "@", "//", ...)
// goes to the backend's XPath.
//
// A document and its wrappers are used from one thread at a time.

#include "xml/DateTime.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>

class QIODevice;

class IDocument;
class INodes;
class IElement;
class INode;
class IAttributes;
class IAttribute;
class IFiler;

using IDocumentPtr = std::shared_ptr<IDocument>;
using INodesPtr = std::shared_ptr<INodes>;
using IElementPtr = std::shared_ptr<IElement>;
using INodePtr = std::shared_ptr<INode>;
using IAttributesPtr = std::shared_ptr<IAttributes>;
using IAttributePtr = std::shared_ptr<IAttribute>;
using IFilerPtr = std::shared_ptr<IFiler>;

// A wrapper was asked to wrap nothing: "Document parameter is nil", "Parent parameter is nil",
// "Nodes parameter is nil", "Node parameter is nil". Item(Count) raises the last one.
class ENilReferenceError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The backend refused an operation (invalid element name, empty path field, a path it cannot
// evaluate, a node that is not a child of the list's parent, a file that cannot be written).
// The DOM keeps the changes made before the failing step.
class EXmlError : public std::runtime_error
{
public:
    EXmlError(int code, const QString& message)
        : std::runtime_error(message.toStdString()), m_code(code), m_message(message)
    {
    }
    int Code() const { return m_code; }
    QString Message() const { return m_message; }

private:
    int m_code;
    QString m_message;
};

// What Load found. Callers that only want the content may ignore it: every outcome leaves a
// usable document (empty unless lrLoaded).
enum TLoadResult { lrLoaded, lrMissing, lrUnreadable, lrMalformed };

class IDocumentInterface
{
public:
    virtual ~IDocumentInterface() = default;
    // The backend object behind the wrapper (xmlDocPtr, xmlNodePtr, ...).
    virtual void* Instance() const = 0;
};

class ITextInterface : public virtual IDocumentInterface
{
public:
    // The XML text of the document or element.
    virtual QString Xml() const = 0;
    // On a document: replaces the content by parsing Text (bad text leaves it empty, silently).
    // On an element or attribute: does nothing.
    virtual void SetXml(const QString& text) = 0;
};

class IDocument : public virtual ITextInterface
{
public:
    virtual INodesPtr Nodes() = 0;
    virtual INodePtr Root() = 0; // the last child when it is an element; none otherwise
    virtual void SetRoot(const INodePtr& node) = 0;
    virtual QString StyleSheet() const = 0;
    virtual void SetStyleSheet(const QString& href) = 0;
    virtual INodePtr CreateNode(const QString& name) = 0; // detached, owned by this document
    virtual INodePtr ForceRoot(const QString& name) = 0;
    virtual void Instruction(const QString& name, const QString& value) = 0;
    // A missing, unreadable or malformed file leaves the document empty; nothing is thrown.
    virtual TLoadResult Load(const QString& fileName) = 0;
    // Writes a temporary file beside the target, flushes it and renames it over the target,
    // so a failed or interrupted save leaves the old file whole. Failure raises EXmlError.
    virtual void Save(const QString& fileName) = 0;
    virtual QString Transform(const IDocumentPtr& styleSheet) = 0; // empty for none
};

// A live view of a parent's children (or of the current matches of a search).
class INodes : public virtual IDocumentInterface
{
public:
    virtual int Count() = 0;
    virtual INodePtr Item(int index) = 0;
    virtual void SetItem(int index, const INodePtr& node) = 0;
    virtual INodePtr Parent() = 0;
    virtual INodePtr Add(const QString& path) = 0; // always a new chain of elements
    virtual void AddNode(const INodePtr& node) = 0;
    virtual void Clear() = 0;
    virtual void Delete(int index) = 0;
    virtual void Insert(int index, const INodePtr& node) = 0;
    virtual void Move(int fromIndex, int toIndex) = 0;
    virtual void Remove(const INodePtr& node) = 0;
    virtual void Replace(const INodePtr& oldNode, const INodePtr& newNode) = 0;
};

// Elements and attributes alike.
class IElement : public virtual ITextInterface
{
public:
    virtual IDocumentPtr Document() = 0;
    virtual INodePtr Parent() = 0; // none for the root element and for attributes
    virtual QString Name() const = 0;
    virtual QString Text() const = 0;
    virtual void SetText(const QString& value) = 0;
};

class INode : public virtual IElement
{
public:
    virtual IAttributesPtr Attributes() = 0; // none for a node without attributes (text, ...)
    virtual IFilerPtr Filer() = 0;           // values in child elements, keys are paths
    virtual INodesPtr Nodes() = 0;
    virtual INodePtr Clone(bool deep) = 0;
    virtual IAttributePtr FindAttribute(const QString& name) = 0;
    virtual INodePtr FindNode(const QString& path) = 0;   // none for an empty path or no match
    virtual INodesPtr FindNodes(const QString& path) = 0; // none for an empty path
    virtual INodePtr ForceNode(const QString& path) = 0;  // creates what is missing
};

class IAttribute : public virtual IElement
{
};

class IAttributes : public virtual IDocumentInterface
{
public:
    virtual int Count() = 0;
    virtual IFilerPtr Filer() = 0; // one value per attribute, keys are attribute names
    virtual IAttributePtr Force(const QString& name) = 0;
    virtual IAttributePtr Item(int index) = 0;
    virtual IAttributePtr Add(const QString& name) = 0;
    virtual void Clear() = 0;
    virtual void Remove(const IAttributePtr& attribute) = 0;
};

// Typed values with a default. A read with stored = true creates the element when missing and
// writes the value read (or the default) back in its canonical text form; the DOM is touched
// only when that text differs from what is there. A date, time or date-time text that reads in
// none of the program's forms is left as it stands (the default is still returned). Text forms:
// xml/TextForms.h.
class IFiler
{
public:
    virtual ~IFiler() = default;
    virtual void ReadBinary(const QString& key, QIODevice& stream) = 0;
    virtual void WriteBinary(const QString& key, QIODevice& stream) = 0;
    virtual bool ReadBool(const QString& key, bool defaultValue, bool stored) = 0;
    virtual void WriteBool(const QString& key, bool value) = 0;
    virtual TDateTime ReadDate(const QString& key, TDateTime defaultValue, bool stored) = 0;
    virtual void WriteDate(const QString& key, TDateTime value) = 0;
    virtual TDateTime ReadDateTime(const QString& key, TDateTime defaultValue, bool stored) = 0;
    virtual void WriteDateTime(const QString& key, TDateTime value) = 0;
    virtual TDateTime ReadTime(const QString& key, TDateTime defaultValue, bool stored) = 0;
    virtual void WriteTime(const QString& key, TDateTime value) = 0;
    virtual double ReadFloat(const QString& key, double defaultValue, bool stored) = 0;
    virtual void WriteFloat(const QString& key, double value) = 0;
    virtual int ReadInteger(const QString& key, int defaultValue, bool stored) = 0;
    virtual void WriteInteger(const QString& key, int value) = 0;
    virtual QString ReadString(const QString& key, const QString& defaultValue, bool stored) = 0;
    virtual void WriteString(const QString& key, const QString& value) = 0;
    int DefaultObject() { return ReadInteger(QStringLiteral("DefaultObject"), 0, false); }
    int ReadDefaultObject(int defaultValue, bool stored)
    {
        return ReadInteger(QStringLiteral("DefaultObject"), defaultValue, stored);
    }
    void SetDefaultObject(int value) { WriteInteger(QStringLiteral("DefaultObject"), value); }
    void Write(const QString& key, int value) { WriteInteger(key, value); }
    virtual QVariant ReadVariant(const QString& key) = 0; // a string variant; creates the element
    virtual void WriteVariant(const QString& key, const QVariant& value) = 0;
};

// The factory every document of the program is made with; set to the libxml2 backend.
extern std::function<IDocumentPtr()> CreateDocument;

// The pretty-printer of the settings file: one element per line, two blanks per level, CR LF
// after every line, a tab anywhere becomes two blanks. FormatXML(FormatXML(x)) == FormatXML(x).
QString FormatXML(const QString& text);

// The bytes of a document's XML text as its file holds them: in the encoding its declaration
// names (so that the file reads back as it was written), UTF-8 without one.
QByteArray XmlFileBytes(const QString& text);
