/*
 * Exercises the XML object model behind CreateDocument: parsing and loading, saving in an
 * encoding, roots, node paths and XPath look-ups, live node and attribute lists, text values,
 * instructions, style sheets and XSLT transforms. Documents are built through Parse, which calls
 * SetXml on a fresh document. Compact strips the "\r\n" breaks that Xml puts between markup, so
 * expected texts can be written on one line. Failures surface as EXmlError, or as
 * ENilReferenceError for bad indexes and null arguments, and several tests check that earlier
 * changes survive a failing call.
 */
#include "xml/XMLObjects.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// SetXml does not throw on bad text. The document is left empty instead, as the first test shows.
IDocumentPtr Parse(const QString& text)
{
    IDocumentPtr doc = CreateDocument();
    doc->SetXml(text);
    return doc;
}

QString Compact(const IDocumentPtr& doc)
{
    // Xml breaks lines with "\r\n", and removing them leaves the markup on a single line.
    return doc->Xml().remove(QStringLiteral("\r\n"));
}

TEST(XmlDocument, NewDocumentIsEmptyAndBadTextLeavesItEmpty)
{
    IDocumentPtr doc = CreateDocument();
    EXPECT_EQ(doc->Nodes()->Count(), 0);
    EXPECT_EQ(doc->Root(), nullptr);
    // Each text is refused: empty, unclosed, mismatched, not markup, two roots, an undefined
    // entity, or a control character. Each one leaves no nodes at all.
    for (const char* text : {"", "<a>", "<a></b>", "not xml", "<a/><b/>", "<a>&undefined;</a>", "<a>\x01</a>"}) {
        doc = Parse(QString::fromUtf8(text));
        EXPECT_EQ(doc->Nodes()->Count(), 0) << text;
    }
}

// Load reports its outcome as a code rather than an exception. A failed load also clears what was
// there: the <x/> set before is gone after the missing file.
TEST(XmlDocument, LoadTellsMissingFromDamaged)
{
    QTemporaryDir dir;
    IDocumentPtr doc = CreateDocument();
    doc->SetXml(QStringLiteral("<x/>"));
    EXPECT_EQ(doc->Load(dir.filePath(QStringLiteral("none.xml"))), lrMissing);
    EXPECT_EQ(doc->Root(), nullptr);

    QFile file(dir.filePath(QStringLiteral("bad.xml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<settings><capture>1</capt");
    file.close();
    EXPECT_EQ(doc->Load(file.fileName()), lrMalformed);
    EXPECT_EQ(doc->Root(), nullptr);
    // A folder exists but cannot be read as a file, so it gives lrUnreadable rather than
    // lrMissing.
    EXPECT_EQ(doc->Load(dir.path()), lrUnreadable); // a folder
}

TEST(XmlDocument, WhiteSpaceOnlyTextIsNotContent)
{
    // Only three children remain, because whitespace-only text between elements and inside <a> is
    // dropped. Text with other characters, such as " x ", keeps its spaces.
    IDocumentPtr doc = Parse(QStringLiteral("<r>\r\n  <a>   </a>\r\n\t<b> x </b>\n  <c></c></r>"));
    INodePtr root = doc->Root();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Nodes()->Count(), 3);
    EXPECT_EQ(root->FindNode(QStringLiteral("a"))->Text(), QString());
    EXPECT_EQ(root->FindNode(QStringLiteral("a"))->Nodes()->Count(), 0);
    EXPECT_EQ(root->FindNode(QStringLiteral("b"))->Text(), QStringLiteral(" x "));
    // With no text in "a", the filer falls back to the given default.
    EXPECT_EQ(root->Filer()->ReadString(QStringLiteral("a"), QStringLiteral("def"), false), QStringLiteral("def"));
}

// Each case holds the same text in a different byte form. Load must detect UTF-8 by default, a
// UTF-8 or UTF-16 byte order mark, or an encoding declaration.
TEST(XmlDocument, EncodingsOnLoadAndSave)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    struct Case
    {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {
        {"utf-8 without declaration", QByteArray("<a>gr\xC3\xBC\xC3\x9F</a>")},
        {"utf-8 with bom", QByteArray("\xEF\xBB\xBF<a>gr\xC3\xBC\xC3\x9F</a>")},
        {"latin-1 declared", QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>gr\xFC\xDF</a>")},
        {"utf-16 with bom", []() -> QByteArray {
             const QString text = QStringLiteral("<a>gr\u00fc\u00df</a>");
             return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.Bytes);
        file.close();
        IDocumentPtr doc = CreateDocument();
        ASSERT_EQ(doc->Load(path), lrLoaded);
        EXPECT_EQ(doc->Root()->Text(), QStringLiteral("gr\u00fc\u00df"));
    }
    // Saving: UTF-8 without a declaration by default, the declared encoding otherwise.
    IDocumentPtr doc = Parse(QStringLiteral("<a>gr\u00fc\u00df \u20ac</a>"));
    // With no instruction the file is UTF-8 with no declaration, and it ends in "\r\n".
    doc->Save(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("<a>gr\xC3\xBC\xC3\x9F \xE2\x82\xAC</a>\r\n"));
    file.close();
    // Adding an instruction also brings in an ISO-8859-1 declaration. Characters outside that set
    // are then written as numeric character references, and they still load back as the same text.
    doc->Instruction(QStringLiteral("note"), QStringLiteral("x"));
    doc->Save(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<?note x?>\r\n"
                                         "<a>gr\xFC\xDF &#8364;</a>\r\n"));
    file.close();
    IDocumentPtr again = CreateDocument();
    ASSERT_EQ(again->Load(path), lrLoaded);
    EXPECT_EQ(again->Root()->Text(), QStringLiteral("gr\u00fc\u00df \u20ac"));
}

// SetText on elements and attributes must never store text that would make the saved file
// unloadable. Markup characters are escaped. Control characters at either end are trimmed. A
// control character inside the text, a lone surrogate and U+FFFF throw EXmlError and leave the
// value empty. A valid surrogate pair is kept.
TEST(XmlDocument, TextThatXmlCannotHoldNeverMakesAFileThatFailsToLoad)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    struct Case
    {
        QString Value;
        bool Accepted;
        QString Stored;
    } cases[] = {
        {QStringLiteral("a<b>&\"c'"), true, QStringLiteral("a<b>&\"c'")},
        {QStringLiteral("line\r\nbreak"), true, QStringLiteral("line\r\nbreak")},
        {QStringLiteral("\x01trimmed\x02 "), true, QStringLiteral("trimmed")},
        {QStringLiteral("in\x01side"), false, QString()},
        {QString(QChar(0xD800)), false, QString()},
        {QStringLiteral("\U0001F600"), true, QStringLiteral("\U0001F600")},
        {QString(QChar(0xFFFF)), false, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value.toStdString());
        IDocumentPtr doc = CreateDocument();
        // ForceRoot and ForceNode create the elements, and the attribute is forced on the same
        // root.
        INodePtr value = doc->ForceRoot(QStringLiteral("r"))->ForceNode(QStringLiteral("v"));
        IAttributePtr attribute = doc->Root()->Attributes()->Force(QStringLiteral("at"));
        if (!c.Accepted) {
            EXPECT_THROW(value->SetText(c.Value), EXmlError);
            EXPECT_THROW(attribute->SetText(c.Value), EXmlError);
        } else {
            value->SetText(c.Value);
            attribute->SetText(c.Value);
        }
        doc->Save(path);
        IDocumentPtr again = CreateDocument();
        ASSERT_EQ(again->Load(path), lrLoaded);
        EXPECT_EQ(again->Root()->FindNode(QStringLiteral("v"))->Text(), c.Stored);
        EXPECT_EQ(again->Root()->FindAttribute(QStringLiteral("at"))->Text(), c.Stored);
    }
}

TEST(XmlDocument, RootAndForceRoot)
{
    IDocumentPtr doc = Parse(QStringLiteral("<settings><a>1</a></settings>"));
    // A matching name returns the existing root with its children.
    EXPECT_EQ(doc->ForceRoot(QStringLiteral("settings"))->Nodes()->Count(), 1);
    // A different name replaces the whole root, as the single <cache/> in the output shows.
    INodePtr cache = doc->ForceRoot(QStringLiteral("cache"));
    EXPECT_EQ(Compact(doc), QStringLiteral("<cache/>"));
    EXPECT_EQ(doc->Root()->Name(), QStringLiteral("cache"));
    EXPECT_EQ(doc->ForceRoot(QStringLiteral("Cache"))->Name(), QStringLiteral("Cache")); // case-sensitive
    doc->SetRoot(nullptr);
    EXPECT_EQ(doc->Root(), nullptr);
    EXPECT_EQ(doc->Nodes()->Count(), 0);
    // A second top-level element is refused rather than written as a document that cannot load.
    doc->ForceRoot(QStringLiteral("one"));
    // Adding a second element at document level throws, so the document never holds two roots.
    EXPECT_THROW(doc->Nodes()->AddNode(doc->CreateNode(QStringLiteral("two"))), EXmlError);
}

TEST(XmlDocument, ForceNodeReusesAndAddCreates)
{
    IDocumentPtr doc = CreateDocument();
    INodePtr root = doc->ForceRoot(QStringLiteral("r"));
    // ForceNode builds each missing step of the path.
    INodePtr host = root->ForceNode(QStringLiteral("ftp/host"));
    INodePtr again = root->ForceNode(QStringLiteral("ftp/host"));
    // Each call returns a new wrapper, and Instance exposes the shared underlying element.
    EXPECT_NE(host, again);                          // two wrappers...
    EXPECT_EQ(host->Instance(), again->Instance());  // ...of one element
    // Add always builds the whole path anew, including a fresh "ftp", so there are three separate
    // ftp elements.
    root->Nodes()->Add(QStringLiteral("ftp/host"));
    root->Nodes()->Add(QStringLiteral("ftp/host"));
    EXPECT_EQ(Compact(doc), QStringLiteral("<r><ftp><host/></ftp><ftp><host/></ftp><ftp><host/></ftp></r>"));
    EXPECT_EQ(root->FindNodes(QStringLiteral("ftp/host"))->Count(), 3);
}

TEST(XmlDocument, PathsWalkEveryMatchInDocumentOrder)
{
    // Paths are XPath relative to the node, and matches come in document order.
    IDocumentPtr doc = Parse(QStringLiteral("<r><a/><a><b>1</b><b>2</b></a><a><b>3</b></a><c><b>x</b></c></r>"));
    INodePtr root = doc->Root();
    struct Case
    {
        const char* Path;
        const char* First; // null: none
        int All;           // -1: none
    } cases[] = {
        {"a/b", "1", 3},
        {"c/b", "x", 1},
        {"a/x", nullptr, 0},
        {"", nullptr, -1},
        {"a[2]/b[2]", "2", 1},  // XPath
        {"a/b[. = '3']", "3", 1},
        {"//b", "1", 4},
        {"*/b", "1", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        const QString path = QString::fromLatin1(c.Path);
        INodePtr first = root->FindNode(path);
        if (c.First) {
            ASSERT_TRUE(first);
            EXPECT_EQ(first->Text(), QString::fromLatin1(c.First));
        } else
            EXPECT_EQ(first, nullptr);
        INodesPtr all = root->FindNodes(path);
        if (c.All < 0) {
            EXPECT_EQ(all, nullptr);
        } else {
            ASSERT_TRUE(all);
            EXPECT_EQ(all->Count(), c.All);
        }
    }
    // Malformed XPath throws rather than returning no match.
    EXPECT_THROW(root->FindNode(QStringLiteral("a[")), EXmlError);
}

TEST(XmlDocument, BackendFailuresRaiseAndKeepEarlierChanges)
{
    IDocumentPtr doc = CreateDocument();
    INodePtr root = doc->ForceRoot(QStringLiteral("r"));
    // Each path fails at one step: a space in a name, an empty step, a leading slash, or a name
    // starting with a digit.
    const char* badPaths[] = {"ok/bad name", "ok//x", "/ok", "1st"};
    for (const char* path : badPaths)
        EXPECT_THROW(root->ForceNode(QString::fromLatin1(path)), EXmlError) << path;
    // The steps before the failing one stay created, so "ok" exists after the first bad path.
    EXPECT_NE(root->FindNode(QStringLiteral("ok")), nullptr); // made before the failing step
    // A trailing slash is accepted and resolves to the same element as "ok".
    EXPECT_EQ(root->ForceNode(QStringLiteral("ok/"))->Instance(), root->FindNode(QStringLiteral("ok/"))->Instance());
    EXPECT_THROW(doc->CreateNode(QStringLiteral("a b")), EXmlError);
    // Removing a node that is not in the list throws.
    EXPECT_THROW(root->Nodes()->Remove(doc->CreateNode(QStringLiteral("stranger"))), EXmlError);
    // a node cannot go into itself, nor into another document
    INodePtr ok = root->FindNode(QStringLiteral("ok"));
    // Adding an ancestor into its own descendant, or a node into a different document, throws.
    EXPECT_THROW(ok->Nodes()->AddNode(root), EXmlError);
    IDocumentPtr other = CreateDocument();
    EXPECT_THROW(other->ForceRoot(QStringLiteral("x"))->Nodes()->AddNode(ok), EXmlError);
}

TEST(XmlDocument, NilReferences)
{
    struct Case
    {
        const char* Message;
        std::function<void()> Call;
    };
    IDocumentPtr doc = Parse(QStringLiteral("<r><a/></r>"));
    INodesPtr nodes = doc->Root()->Nodes();
    // An index at Count or below 0, a Delete past the end, an attribute index on an element with
    // none, and a null node all raise the same nil-reference message.
    const Case cases[] = {
        {"Node parameter is nil", [&] { nodes->Item(nodes->Count()); }},
        {"Node parameter is nil", [&] { nodes->Item(-1); }},
        {"Node parameter is nil", [&] { nodes->Delete(5); }},
        {"Node parameter is nil", [&] { doc->Root()->Attributes()->Item(0); }},
        {"Node parameter is nil", [&] { nodes->AddNode(nullptr); }},
    };
    for (const auto& c : cases) {
        try {
            c.Call();
            ADD_FAILURE() << "no error for " << c.Message;
        } catch (const ENilReferenceError& e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
    }
    // The look-ups give none instead.
    EXPECT_EQ(doc->Root()->Parent(), nullptr);
    EXPECT_EQ(doc->Root()->FindAttribute(QStringLiteral("x")), nullptr);
    EXPECT_EQ(doc->Root()->FindNode(QStringLiteral("x")), nullptr);
}

TEST(XmlDocument, ListsAreLiveAndEditTheirParent)
{
    IDocumentPtr doc = Parse(QStringLiteral("<r><a/><b/><c/></r>"));
    INodePtr root = doc->Root();
    INodesPtr list = root->Nodes();
    // Nodes() returns the same list object each time.
    EXPECT_EQ(root->Nodes(), list); // kept once made
    auto names = [&] {
        QString s;
        for (int i = 0; i < list->Count(); ++i)
            s += list->Item(i)->Name();
        return s;
    };
    // Worked trace: Move(2, 0) turns abc into cab. Insert(1) places d before a. Insert(99) appends
    // past the end. Delete(0) drops c. SetItem(0) puts f in d's place.
    list->Move(2, 0);
    EXPECT_EQ(names(), QStringLiteral("cab"));
    list->Insert(1, doc->CreateNode(QStringLiteral("d")));
    EXPECT_EQ(names(), QStringLiteral("cdab"));
    list->Insert(99, doc->CreateNode(QStringLiteral("e")));
    EXPECT_EQ(names(), QStringLiteral("cdabe"));
    list->Delete(0);
    EXPECT_EQ(names(), QStringLiteral("dabe"));
    list->SetItem(0, doc->CreateNode(QStringLiteral("f")));
    EXPECT_EQ(names(), QStringLiteral("fabe"));
    // Replace(old, new) puts new where old was. Because new was already in the list it is taken
    // out of its first place, so fabe becomes abf.
    list->Replace(list->Item(3), list->Item(0)); // a node from the same list moves
    EXPECT_EQ(names(), QStringLiteral("abf"));
    root->ForceNode(QStringLiteral("g"));        // a change made elsewhere shows
    EXPECT_EQ(names(), QStringLiteral("abfg"));
    INodesPtr found = root->FindNodes(QStringLiteral("b"));
    EXPECT_EQ(found->Count(), 1);
    list->AddNode(doc->CreateNode(QStringLiteral("b")));
    // FindNodes results are re-evaluated too, so a b added afterwards is counted.
    EXPECT_EQ(found->Count(), 2); // the matches are current too
    // Clearing the found list removes both b elements from their parent.
    found->Clear();
    EXPECT_EQ(names(), QStringLiteral("afg"));
    list->Clear();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->Parent()->Name(), QStringLiteral("r"));
}

// The wrappers own their nodes. They stay readable after their document goes out of scope and
// after SetXml replaced its content.
TEST(XmlDocument, WrappersKeepTheirNodesAlive)
{
    INodePtr kept;
    INodePtr removed;
    {
        IDocumentPtr doc = Parse(QStringLiteral("<r><a>1</a><b>2</b></r>"));
        kept = doc->Root()->FindNode(QStringLiteral("a"));
        removed = doc->Root()->FindNode(QStringLiteral("b"));
        doc->Root()->Nodes()->Remove(removed);
        doc->SetXml(QStringLiteral("<other/>")); // the old content goes, its wrappers stay usable
    }
    EXPECT_EQ(kept->Text(), QStringLiteral("1"));
    EXPECT_EQ(removed->Text(), QStringLiteral("2"));
    // A kept wrapper still reaches its document and sees the new content.
    EXPECT_EQ(kept->Document()->Root()->Name(), QStringLiteral("other"));
    // A deep clone copies the element with its text and has no parent.
    INodePtr clone = kept->Clone(true);
    EXPECT_EQ(clone->Xml(), QStringLiteral("<a>1</a>"));
    EXPECT_EQ(clone->Parent(), nullptr);
}

TEST(XmlDocument, TextWriteAndRead)
{
    IDocumentPtr doc = Parse(QStringLiteral("<r><e/><t>old<x/>tail</t><p><q>in</q></p></r>"));
    INodePtr e = doc->Root()->FindNode(QStringLiteral("e"));
    // Setting empty text on an element without children still adds one empty text node.
    e->SetText(QString());
    EXPECT_EQ(e->Nodes()->Count(), 1); // an empty text node
    EXPECT_EQ(e->Text(), QString());
    e->SetText(QStringLiteral("v"));
    EXPECT_EQ(e->Xml(), QStringLiteral("<e>v</e>"));
    INodePtr t = doc->Root()->FindNode(QStringLiteral("t"));
    // Only the first child, if it is text, is replaced. Text joins all text below the element, so
    // the result reads "newtail", and "p" reads "in" through its child.
    t->SetText(QStringLiteral("new")); // only the first child changes
    EXPECT_EQ(t->Text(), QStringLiteral("newtail"));
    EXPECT_EQ(doc->Root()->FindNode(QStringLiteral("p"))->Text(), QStringLiteral("in"));
    // An element whose first child is an element cannot take text and throws.
    EXPECT_THROW(doc->Root()->FindNode(QStringLiteral("p"))->SetText(QStringLiteral("x")), EXmlError);
    // SetXml on a node has no effect, so the root keeps its name.
    doc->Root()->SetXml(QStringLiteral("<ignored/>"));
    EXPECT_EQ(doc->Root()->Name(), QStringLiteral("r"));
}

TEST(XmlDocument, Attributes)
{
    IDocumentPtr doc = Parse(QStringLiteral("<r a=\"1\" b=\"2\"/>"));
    INodePtr root = doc->Root();
    IAttributesPtr attributes = root->Attributes();
    // Attributes() returns the same list object each time.
    EXPECT_EQ(root->Attributes(), attributes);
    EXPECT_EQ(attributes->Count(), 2);
    EXPECT_EQ(attributes->Item(1)->Name(), QStringLiteral("b"));
    EXPECT_EQ(attributes->Force(QStringLiteral("c"))->Text(), QString());
    // Add with a name that exists adds no second attribute: the count stays at three. The output
    // below shows "a" placed after "c".
    attributes->Add(QStringLiteral("a"))->SetText(QStringLiteral("x&\"y"));
    EXPECT_EQ(attributes->Count(), 3);
    EXPECT_EQ(root->FindAttribute(QStringLiteral("a"))->Text(), QStringLiteral("x&\"y"));
    // Xml escapes the ampersand and the double quote. Attributes have no parent node.
    EXPECT_EQ(root->FindAttribute(QStringLiteral("a"))->Xml(), QStringLiteral("a=\"x&amp;&quot;y\""));
    EXPECT_EQ(root->FindAttribute(QStringLiteral("a"))->Parent(), nullptr);
    attributes->Remove(root->FindAttribute(QStringLiteral("b")));
    EXPECT_EQ(Compact(doc), QStringLiteral("<r c=\"\" a=\"x&amp;&quot;y\"/>"));
    attributes->Clear();
    EXPECT_EQ(attributes->Count(), 0);
    EXPECT_THROW(attributes->Force(QStringLiteral("bad name")), EXmlError);
    // a text node has no attributes
    doc = Parse(QStringLiteral("<r>t</r>"));
    // A text node has no attribute list and gives nullptr.
    EXPECT_EQ(doc->Root()->Nodes()->Item(0)->Attributes(), nullptr);
}

TEST(XmlDocument, InstructionAndStyleSheet)
{
    IDocumentPtr doc = CreateDocument();
    // The first instruction also adds the ISO-8859-1 declaration. A second instruction with the
    // same target replaces the data rather than adding a line.
    doc->Instruction(QStringLiteral("app"), QStringLiteral("v=1"));
    EXPECT_EQ(doc->Xml(), QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<?app v=1?>\r\n"));
    doc->Instruction(QStringLiteral("app"), QStringLiteral("v=2"));
    EXPECT_EQ(doc->Xml(), QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<?app v=2?>\r\n"));
    doc->ForceRoot(QStringLiteral("r"));
    doc->Instruction(QStringLiteral("more"), QStringLiteral("m"));
    doc->SetStyleSheet(QStringLiteral("view.xsl"));
    // Instructions sit before the root in the order they were added, with the style sheet after
    // the others.
    EXPECT_EQ(Compact(doc), QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><?app v=2?><?more m?>"
                                           "<?xml-stylesheet type=\"text/xsl\" href=\"view.xsl\"?><r/>"));
    EXPECT_EQ(doc->StyleSheet(), QStringLiteral("view.xsl"));
    doc->SetStyleSheet(QStringLiteral("other.xsl"));
    EXPECT_EQ(doc->StyleSheet(), QStringLiteral("other.xsl"));
    // StyleSheet reads the href out of the instruction data. A missing type, a missing href, or an
    // unterminated quote all give an empty result.
    for (const char* data : {"type=\"text/xsl\"", "href=\"x\"", "type=\"t\" href=\"", "type=\"t\" href=\"x"}) {
        IDocumentPtr d = CreateDocument();
        d->Instruction(QStringLiteral("xml-stylesheet"), QString::fromLatin1(data));
        EXPECT_EQ(d->StyleSheet(), QString()) << data;
    }
    EXPECT_EQ(CreateDocument()->StyleSheet(), QString());
}

TEST(XmlDocument, Transform)
{
    IDocumentPtr doc = Parse(QStringLiteral("<r><i>a</i><i>b</i></r>"));
    IDocumentPtr sheet = Parse(QStringLiteral(
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:output method=\"text\"/>"
        "<xsl:template match=\"/\"><xsl:for-each select=\"r/i\"><xsl:value-of select=\".\"/>;</xsl:for-each></xsl:template>"
        "</xsl:stylesheet>"));
    // Transform returns the XSLT result as text. A second run shows that the sheet document stays
    // usable.
    EXPECT_EQ(doc->Transform(sheet), QStringLiteral("a;b;"));
    EXPECT_EQ(doc->Transform(sheet), QStringLiteral("a;b;")); // the sheet document stays usable
    // A null sheet gives empty text, and a document that is not a style sheet throws.
    EXPECT_EQ(doc->Transform(nullptr), QString());
    EXPECT_THROW(doc->Transform(Parse(QStringLiteral("<notasheet/>"))), EXmlError);
}

} // namespace
