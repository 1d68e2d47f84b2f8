// Whatever a document was loaded from (its encoding, a DOCTYPE, entities), what the program saves
// loads again with the same values, save after save.
#include "xml/XMLObjects.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Builds UTF-16 bytes by hand: a byte order mark, then each code unit as two bytes, high byte
// first when bigEndian. QString iterates over code units, so a character outside the basic plane
// would go out as its surrogate pair.
QByteArray Utf16(const QString& text, bool bigEndian)
{
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
        bytes.append(bigEndian ? high : low).append(bigEndian ? low : high);
    }
    return bytes;
}

using TValues = std::vector<std::pair<QString, QString>>;

// Loads, checks and saves the file three times.
void CheckSavesLoadAgain(const QString& path, const QByteArray& bytes, const TValues& values)
{
    // The file is written only once. Each round loads what the previous round saved, so rounds 1
    // and 2 read the program's own output.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        IDocumentPtr doc = CreateDocument();
        ASSERT_EQ(doc->Load(path), lrLoaded);
        // Keys such as tag/data name a nested element, matching the tag and data elements in the
        // body.
        for (const auto& [key, value] : values)
            EXPECT_EQ(doc->Root()->Filer()->ReadString(key, QString(), false).toStdString(), value.toStdString())
                << qPrintable(key);
        // Saving back to the same path gives the next round the file it loads.
        doc->Save(path);
    }
}

TEST(LoadAgain, EncodingsAndEntitiesKeepTheirValuesOverSaves)
{
    const QString folder = QStringLiteral("Bilder-\u00dcbersicht");
    const QString tag = QStringLiteral("Stra\u00dfe");
    const TValues plain{{QStringLiteral("folder"), folder}, {QStringLiteral("tag/data"), tag}};
    const QString body = QStringLiteral("<settings><folder>%1</folder><tag><data>%2</data></tag></settings>").arg(folder, tag);
    struct TCase
    {
        const char* Name;
        QByteArray Bytes;
        TValues Values;
    };
    // Latin-1 can hold both non-ASCII letters used here. The two UTF-16 cases differ only in byte
    // order.
    const TCase cases[] = {
        {"utf-8 without a declaration", body.toUtf8(), plain},
        {"utf-8 declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body.toUtf8(), plain},
        {"iso-8859-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + body.toLatin1(), plain},
        {"utf-16 declared", Utf16(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") + body, false), plain},
        {"utf-16 big-endian declared", Utf16(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") + body, true),
         plain},
        {"internal entities, nested and holding elements",
         QStringLiteral("<!DOCTYPE settings [<!ENTITY base \"Bilder\"><!ENTITY folder \"&base;-\u00dcbersicht\">"
                        "<!ENTITY tag \"<tag><data>Stra\u00dfe</data></tag>\">]>"
                        "<settings><folder>&folder;</folder>&tag;<ftp><host>ftp.&base;.de</host></ftp></settings>")
             .toUtf8(),
         {{QStringLiteral("folder"), folder}, {QStringLiteral("tag/data"), tag},
          {QStringLiteral("ftp/host"), QStringLiteral("ftp.Bilder.de")}}},
        // External entities are never loaded; nothing may refer to them once the DOCTYPE is gone.
        {"an external entity", "<!DOCTYPE settings [<!ENTITY secret SYSTEM \"/etc/passwd\">]>"
                               "<settings><ftp><host>a&secret;b</host></ftp></settings>",
         {{QStringLiteral("ftp/host"), QStringLiteral("ab")}}},
        {"an entity of an external DTD", "<!DOCTYPE settings SYSTEM \"settings.dtd\">"
                                         "<settings><ftp><host>a&nbsp;b</host></ftp></settings>",
         {{QStringLiteral("ftp/host"), QStringLiteral("ab")}}},
    };
    // All cases share one temporary folder and overwrite the same file in turn.
    QTemporaryDir dir;
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        CheckSavesLoadAgain(dir.filePath(QStringLiteral("settings.config")), test.Bytes, test.Values);
    }
}

TEST(LoadAgain, AnEntityInAnAttributeIsExpandedToo)
{
    IDocumentPtr doc = CreateDocument();
    // b expands to two copies of a, so both the attribute and the element text become xx. The
    // saved XML leaves out the DOCTYPE and keeps the expanded values.
    doc->SetXml(QStringLiteral("<!DOCTYPE r [<!ENTITY a \"x\"><!ENTITY b \"&a;&a;\">]><r v=\"&b;-\"><w>&b;</w></r>"));
    ASSERT_TRUE(doc->Root());
    EXPECT_EQ(doc->Root()->FindAttribute(QStringLiteral("v"))->Text(), QStringLiteral("xx-"));
    EXPECT_EQ(doc->Xml().toStdString(), "<r v=\"xx-\"><w>xx</w></r>\r\n");
}

// Entities that expand beyond all reason (each level ten times the one below) make no document.
TEST(LoadAgain, AnEntityBombIsRefused)
{
    // e0 holds 16 characters, and each of e1 to e7 refers ten times to the level below. So &e7;
    // would expand to 16 * 10^7 = 160,000,000 characters.
    QString text = QStringLiteral("<!DOCTYPE r [<!ENTITY e0 \"xxxxxxxxxxxxxxxx\">");
    for (int level = 1; level <= 7; ++level)
        text += QStringLiteral("<!ENTITY e%1 \"%2\">").arg(level).arg(QStringLiteral("&e%1;").arg(level - 1).repeated(10));
    text += QStringLiteral("]><r><v>&e7;</v></r>");
    IDocumentPtr doc = CreateDocument();
    doc->SetXml(text);
    // A refused document shows as one with no root, not as an exception.
    EXPECT_EQ(doc->Root(), nullptr);
}

} // namespace
