/*
 * Tests the filers, which read and write typed values as text under node paths or as attributes,
 * and the text forms in TextForms.h that turn numbers and dates into locale text. LocaleScope
 * switches the user locale for one test, and the round trip is repeated for the C, en_US and de_DE
 * locales. Reads take a default and a flag that decides whether the value read, or the default, is
 * written back. Binary values are stored as hexadecimal text.
 */
#include "xml/TextForms.h"
#include "xml/XMLObjects.h"

#include <QBuffer>
#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sets the locale the text forms use for one test, and puts the old one back.
class LocaleScope
{
public:
    // Keeps the current locale and restores it on destruction, so one test's locale never leaks
    // into the next.
    explicit LocaleScope(const QLocale& locale) : m_old(UserLocale()) { SetUserLocale(locale); }
    ~LocaleScope() { SetUserLocale(m_old); }

private:
    QLocale m_old;
};

INodePtr NewRoot()
{
    return CreateDocument()->ForceRoot(QStringLiteral("r"));
}

// Unlike the document's text, the node texts compared here carry no line breaks, so nothing is
// stripped.
QString Compact(const INodePtr& node)
{
    return node->Xml();
}

class FilerRoundTrip : public ::testing::TestWithParam<const char*>
{
};

TEST_P(FilerRoundTrip, EveryTextFormReadsBackWhatItWrote)
{
    LocaleScope scope{QLocale(QString::fromLatin1(GetParam()))};
    INodePtr root = NewRoot();
    // Each value is written and read through both the element filer and the attribute filer.
    for (IFilerPtr filer : {root->Filer(), root->Attributes()->Filer()}) {
        // Values such as 0.1 and 123456789.125 need the full precision of the text to come back
        // exactly equal.
        const double floats[] = {0, 80, -1.5, 42.25, 1e20, 1.5e-7, 123456789.125, 0.1};
        for (double f : floats) {
            filer->WriteFloat(QStringLiteral("f"), f);
            EXPECT_EQ(filer->ReadFloat(QStringLiteral("f"), -99, false), f) << f;
        }
        for (int i : {0, 1, -1, 2147483647, -2147483647 - 1}) {
            filer->WriteInteger(QStringLiteral("i"), i);
            EXPECT_EQ(filer->ReadInteger(QStringLiteral("i"), 7, false), i);
        }
        for (bool b : {true, false}) {
            filer->WriteBool(QStringLiteral("b"), b);
            EXPECT_EQ(filer->ReadBool(QStringLiteral("b"), !b, false), b);
        }
        for (const QString& s : {QStringLiteral("x"), QStringLiteral("\u00e4 <&> \U0001F600"), QStringLiteral(" padded ")}) {
            filer->WriteString(QStringLiteral("s"), s);
            EXPECT_EQ(filer->ReadString(QStringLiteral("s"), QStringLiteral("d"), false), s);
        }
        // Dates and times to the second, in both halves of the year and the day, before and
        // after 2000 (two-digit years would come back in the wrong century).
        const QDateTime moments[] = {
            QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)),   QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)),
            QDateTime(QDate(2031, 7, 15), QTime(12, 0, 0)), QDateTime(QDate(2026, 3, 4), QTime(0, 0, 0)),
            QDateTime(QDate(1950, 6, 30), QTime(13, 30, 1)),
        };
        for (const QDateTime& moment : moments) {
            SCOPED_TRACE(moment.toString(Qt::ISODate).toStdString());
            // TDateTime counts days with the time as a fraction. A date read gives the floor, and
            // a time read gives only the fraction, which is compared to within rounding.
            const TDateTime value = ToDateTime(moment);
            filer->WriteDateTime(QStringLiteral("dt"), value);
            EXPECT_DOUBLE_EQ(filer->ReadDateTime(QStringLiteral("dt"), 0, false), value);
            filer->WriteDate(QStringLiteral("d"), value);
            EXPECT_DOUBLE_EQ(filer->ReadDate(QStringLiteral("d"), 0, false), std::floor(value));
            filer->WriteTime(QStringLiteral("t"), value);
            EXPECT_NEAR(filer->ReadTime(QStringLiteral("t"), 0, false), value - std::floor(value), 1e-9);
        }
        // Variants are stored as text and read back as QString. A null variant reads back as an
        // empty string.
        filer->WriteVariant(QStringLiteral("v"), QVariant(12));
        EXPECT_EQ(filer->ReadVariant(QStringLiteral("v")), QVariant(QStringLiteral("12")));
        filer->WriteVariant(QStringLiteral("v"), QVariant());
        EXPECT_EQ(filer->ReadVariant(QStringLiteral("v")), QVariant(QString()));
    }
    // The text forms of this locale: no group separator, midnight without a time.
    EXPECT_EQ(FloatToText(1234567.5).contains(UserLocale().groupSeparator()), false);
    EXPECT_EQ(DateTimeToText(ToDateTime(QDateTime(QDate(2026, 3, 4), QTime(0, 0)))),
              DateToText(ToDateTime(QDateTime(QDate(2026, 3, 4), QTime(0, 0)))));
}

INSTANTIATE_TEST_SUITE_P(Locales, FilerRoundTrip, ::testing::Values("C", "en_US", "de_DE"));

TEST(TextForms, DatesAreWrittenAsTheLocaleWritesThemAndReadBack)
{
    // The catalog's dates take a compiled fast path; it must agree with the locale's own
    // formatting, and whatever it writes must read back.
    for (const char* name : {"C", "en_US", "de_DE", "en_GB", "fr_FR", "ja_JP", "ru_RU", "ar_EG", "ko_KR"}) {
        SCOPED_TRACE(name);
        const QLocale locale{QString::fromLatin1(name)};
        LocaleScope scope{locale};
        // Two-digit years are widened to four, so that the comparison uses the same century-safe
        // format the text forms are expected to write.
        QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
        if (!dateFormat.contains(QStringLiteral("yyyy")))
            dateFormat.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
        // The time-zone letter is removed from the long time format and the spaces around it are
        // trimmed.
        const QString timeFormat = locale.timeFormat(QLocale::LongFormat).remove(QLatin1Char('t')).trimmed();
        for (const QDateTime& moment : {QDateTime(QDate(2026, 11, 22), QTime(23, 5, 9)), QDateTime(QDate(2001, 2, 3), QTime(0, 0, 1)),
                                        QDateTime(QDate(1987, 5, 6), QTime(12, 30, 0)), QDateTime(QDate(2026, 1, 1), QTime(0, 0, 0))}) {
            SCOPED_TRACE(moment.toString(Qt::ISODate).toStdString());
            const TDateTime value = ToDateTime(moment);
            EXPECT_EQ(DateToText(value), locale.toString(moment.date(), dateFormat));
            EXPECT_EQ(TimeToText(value), locale.toString(moment.time(), timeFormat));
            EXPECT_EQ(TextToDateTime(DateTimeToText(value)), value);
            EXPECT_EQ(TextToDate(DateToText(value)), std::floor(value));
            // the locale's own text, also when written in a looser form, reads as the same moment
            EXPECT_EQ(TextToDateTime(locale.toString(moment, dateFormat + QLatin1Char(' ') + timeFormat)),
                      std::optional<TDateTime>(value));
        }
        // Text that does not read gives nullopt rather than 0.
        EXPECT_EQ(TextToDate(QStringLiteral("not a date")), std::nullopt);
        EXPECT_EQ(TextToDateTime(QString()), std::nullopt);
    }
}

TEST(Filer, ReadsGiveTheDefaultForTextThatDoesNotRead)
{
    LocaleScope scope{QLocale(QStringLiteral("de_DE"))};
    struct Case
    {
        const char* Stored;
        const char* Type;
        const char* Expected;    // the value read, as text
        const char* WrittenBack; // the text after a read with Stored true
    } cases[] = {
        {"0", "bool", "default", "true"},   // "0" is not false
        {"no", "bool", "false", "false"},
        {"Yes", "bool", "true", "true"},
        {"1", "bool", "true", "true"},
        {"", "bool", "default", "true"},
        {"12x", "int", "7", "7"},
        {" 12", "int", "12", "12"},
        {"4.5", "int", "7", "7"},
        {"4,5", "float", "4.5", "4,5"},
        {"80,0", "float", "80", "80"},
        {"abc", "float", "7", "7"},
        {"", "string", "default", "default"},
        {"text", "string", "text", "text"},
        // Dates of another locale read in the C locale's or the ISO forms; a date that reads in
        // none is left as it stands.
        {"3 Mar 2024 14:05:06", "datetime", "03.03.2024 14:05:06", "03.03.2024 14:05:06"},
        {"2024-03-03T14:05:06", "datetime", "03.03.2024 14:05:06", "03.03.2024 14:05:06"},
        {"2024-03-03 14:05:06", "datetime", "03.03.2024 14:05:06", "03.03.2024 14:05:06"},
        {"2024-03-03", "datetime", "03.03.2024", "03.03.2024"},
        {"3/3/24 2:05:06 PM", "datetime", "default", "3/3/24 2:05:06 PM"},
        {"", "datetime", "default", "30.12.1899"},
        {"3 Mar 2024", "date", "03.03.2024", "03.03.2024"},
        {"2024-03-03", "date", "03.03.2024", "03.03.2024"},
        {"kein Datum", "date", "default", "kein Datum"},
        {"2:05:06 PM", "time", "default", "2:05:06 PM"},
        {"14:05:06", "time", "14:05:06", "14:05:06"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Type) + " '" + c.Stored + "'");
        for (bool stored : {false, true}) {
            INodePtr root = NewRoot();
            root->ForceNode(QStringLiteral("k"))->SetText(QString::fromUtf8(c.Stored));
            IFilerPtr filer = root->Filer();
            QString got;
            const QString type = QString::fromLatin1(c.Type);
            if (type == u"bool")
                got = filer->ReadBool(QStringLiteral("k"), true, stored) ? QStringLiteral("true") : QStringLiteral("false");
            else if (type == u"int")
                got = QString::number(filer->ReadInteger(QStringLiteral("k"), 7, stored));
            else if (type == u"float")
                got = QString::number(filer->ReadFloat(QStringLiteral("k"), 7, stored));
            else if (type == u"datetime")
                got = DateTimeToText(filer->ReadDateTime(QStringLiteral("k"), 0, stored));
            else if (type == u"date")
                got = DateToText(filer->ReadDate(QStringLiteral("k"), 0, stored));
            else if (type == u"time")
                got = TimeToText(filer->ReadTime(QStringLiteral("k"), 0, stored));
            else
                got = filer->ReadString(QStringLiteral("k"), QStringLiteral("default"), stored);
            QString expected = QString::fromLatin1(c.Expected);
            // The defaults passed to the reads are true for bool and 0 for dates and times, so
            // "default" is turned into the same text forms here.
            if (expected == u"default" && type == u"bool")
                expected = QStringLiteral("true");
            if (expected == u"default" && type == u"datetime")
                expected = DateTimeToText(0);
            if (expected == u"default" && type == u"date")
                expected = DateToText(0);
            if (expected == u"default" && type == u"time")
                expected = TimeToText(0);
            EXPECT_EQ(got, expected);
            // Without the flag the stored text is never changed.
            EXPECT_EQ(root->FindNode(QStringLiteral("k"))->Text(),
                      stored ? QString::fromLatin1(c.WrittenBack) : QString::fromUtf8(c.Stored));
        }
    }
}

TEST(Filer, WhereValuesLive)
{
    INodePtr root = NewRoot();
    IFilerPtr filer = root->Filer();
    // Reads without the flag create nothing.
    EXPECT_EQ(filer->ReadInteger(QStringLiteral("size"), 0, false), 0);
    EXPECT_EQ(Compact(root), QStringLiteral("<r/>")); // nothing created
    // With the flag, the missing path is built and the default stored in it.
    EXPECT_EQ(filer->ReadString(QStringLiteral("ftp/host"), QStringLiteral("x"), true), QStringLiteral("x"));
    EXPECT_EQ(Compact(root), QStringLiteral("<r><ftp><host>x</host></ftp></r>"));
    filer->WriteInteger(QStringLiteral("ftp/port"), 21);
    // Write and WriteInteger address the same element, so the later 22 replaces 21.
    filer->Write(QStringLiteral("ftp/port"), 22);
    // The default object is kept in its own "DefaultObject" element, and the stored 3 wins over
    // the passed 9.
    filer->SetDefaultObject(3);
    EXPECT_EQ(filer->DefaultObject(), 3);
    EXPECT_EQ(filer->ReadDefaultObject(9, false), 3);
    EXPECT_EQ(Compact(root), QStringLiteral("<r><ftp><host>x</host><port>22</port></ftp><DefaultObject>3</DefaultObject></r>"));
    EXPECT_EQ(filer->ReadVariant(QStringLiteral("v")), QVariant(QString()));
    // Unlike the typed reads, ReadVariant creates the element without any flag.
    EXPECT_NE(root->FindNode(QStringLiteral("v")), nullptr); // a variant read always creates

    IFilerPtr attributes = root->Attributes()->Filer();
    // The attribute filer follows the same rule: no attribute until a read with the flag or a
    // write.
    EXPECT_EQ(attributes->ReadInteger(QStringLiteral("n"), 5, false), 5);
    EXPECT_EQ(root->Attributes()->Count(), 0);
    EXPECT_EQ(attributes->ReadInteger(QStringLiteral("n"), 5, true), 5);
    attributes->WriteBool(QStringLiteral("b"), true);
    EXPECT_EQ(root->FindAttribute(QStringLiteral("n"))->Text(), QStringLiteral("5"));
    EXPECT_EQ(root->FindAttribute(QStringLiteral("b"))->Text(), QStringLiteral("true"));
}

TEST(Filer, Binary)
{
    INodePtr root = NewRoot();
    IFilerPtr filer = root->Filer();
    QByteArray data;
    // 600 bytes fill more than two 256-byte blocks, so the write crosses two block boundaries. The
    // stored form is upper-case hexadecimal.
    for (int i = 0; i < 600; ++i) // more than two blocks of 256
        data.append(char(i * 7));
    QBuffer in(&data);
    in.open(QIODevice::ReadOnly);
    filer->WriteBinary(QStringLiteral("bin"), in);
    EXPECT_EQ(root->FindNode(QStringLiteral("bin"))->Text(), QString::fromLatin1(data.toHex().toUpper()));
    QByteArray back;
    QBuffer out(&back);
    out.open(QIODevice::WriteOnly);
    filer->ReadBinary(QStringLiteral("bin"), out);
    EXPECT_EQ(back, data);

    struct Case
    {
        const char* Text;
        QByteArray Bytes;
    } cases[] = {{"0aFf", QByteArray("\x0a\xff", 2)}, {"A", QByteArray()}, {"ABC", QByteArray()},
                 {"41zz42", QByteArray("A")}, {"", QByteArray()}};
    for (const auto& c : cases) {
        root->ForceNode(QStringLiteral("h"))->SetText(QString::fromLatin1(c.Text));
        QByteArray got;
        QBuffer sink(&got);
        sink.open(QIODevice::WriteOnly);
        filer->ReadBinary(QStringLiteral("h"), sink);
        EXPECT_EQ(got, c.Bytes) << c.Text;
    }
    // attributes hold no binary values
    QBuffer again(&data);
    again.open(QIODevice::ReadOnly);
    // The attribute filer writes no binary value, so no attribute appears.
    root->Attributes()->Filer()->WriteBinary(QStringLiteral("a"), again);
    EXPECT_EQ(root->Attributes()->Count(), 0);
}

} // namespace
