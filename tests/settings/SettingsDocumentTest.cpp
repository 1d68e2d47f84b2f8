/*
 * Tests the settings document: an XML file whose keys fill a TSettingsState on LoadSettings and
 * are written back by SaveSettings. The tests cover the defaults and range rules applied on load,
 * the exact layout written on save, and what saving also does: the file mode, the default folder
 * and the autostart entry. Each fixture test runs in a temporary home under the C locale. It
 * writes a file with WriteSettings and usually OwnSettings, loads it, and checks both the state
 * and the document text through StoredText. The file records the identity of the user who wrote
 * it, and a file from another identity resets the folder, quick start and counter. Further tests
 * cover setting aside a damaged file, Exec quoting for autostart, password scrambling, and reading
 * files in several encodings.
 */
#include "settings/SettingsDocument.h"

#include "TempHome.h"
#include "platform/Autostart.h"
#include "settings/AppPaths.h"
#include "xml/TextForms.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteSettings(const QString& text)
{
    QFile file(SettingsFileName());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// The settings of this user with the given keys, as a one-line document.
QString OwnSettings(const QString& keys)
{
    // Builds a one-line document signed with the current identity, with start false and tip 55.
    // The same-user test reads these back as ShowQuickStart false and CaptureCount 55.
    return QStringLiteral("<settings>") + keys + QStringLiteral("<system><user>") + CurrentIdentity() +
           QStringLiteral("</user><start>false</start><tip>55</tip></system></settings>");
}

QString StoredText(const TSettingsState& state, const char* key)
{
    INodePtr node = state.SettingsDocument->Root()->FindNode(QString::fromLatin1(key));
    // "(none)" tells a missing key apart from a key with empty text.
    return node ? node->Text() : QStringLiteral("(none)");
}

class SettingsTest : public ::testing::Test
{
protected:
    // Every fixture test runs under the C locale, and the system locale is set back afterwards.
    void SetUp() override { SetUserLocale(QLocale::c()); }
    void TearDown() override { SetUserLocale(QLocale::system()); }
    TempHome home;
};

TEST_F(SettingsTest, AFreshStartSavesEveryKeyInOrder)
{
    TSettingsState state;
    LoadSettings(state);
    // With no file, quick start is shown, the folder defaults to the documents folder plus the app
    // folder with a trailing slash, and there is no set-aside notice.
    EXPECT_TRUE(state.ShowQuickStart);
    EXPECT_EQ(state.DiskFolder, home.documents() + QStringLiteral("/Pixshelf/"));
    EXPECT_EQ(TakeSetAsideNotice(), QString());
    SaveSettings(state);

    // The saved layout indents two spaces per level, ends lines with CR LF and writes empty keys
    // as self-closing elements. On a fresh start, system/start is true and tip is 0.
    const QString expected = QStringLiteral(
        "<settings>\r\n"
        "  <capture>1</capture>\r\n"
        "  <storage>0</storage>\r\n"
        "  <prompt>false</prompt>\r\n"
        "  <autorun>true</autorun>\r\n"
        "  <warn>false</warn>\r\n"
        "  <folder>%1/Pixshelf/</folder>\r\n"
        "  <ftp>\r\n"
        "    <host>your ftp host (eg. ftp.example.com)</host>\r\n"
        "    <port>21</port>\r\n"
        "    <user>your ftp username</user>\r\n"
        "    <pass/>\r\n"
        "    <dir>your ftp dir (eg. /rootdir/pixshelfs/)</dir>\r\n"
        "    <web>your website (eg. http://www.example.com/pixshelfs/)</web>\r\n"
        "  </ftp>\r\n"
        "  <rect>\r\n"
        "    <left>0</left>\r\n"
        "    <top>0</top>\r\n"
        "    <right>0</right>\r\n"
        "    <bottom>0</bottom>\r\n"
        "  </rect>\r\n"
        "  <compression>80</compression>\r\n"
        "  <scale>\r\n"
        "    <type>0</type>\r\n"
        "    <percent>100</percent>\r\n"
        "    <width>100</width>\r\n"
        "    <height>100</height>\r\n"
        "  </scale>\r\n"
        "  <watermark>\r\n"
        "    <enabled>false</enabled>\r\n"
        "    <file/>\r\n"
        "    <grayscale>false</grayscale>\r\n"
        "    <opacity>100</opacity>\r\n"
        "    <position>0</position>\r\n"
        "    <x>0</x>\r\n"
        "    <y>0</y>\r\n"
        "  </watermark>\r\n"
        "  <tag>\r\n"
        "    <enabled>false</enabled>\r\n"
        "    <data/>\r\n"
        "  </tag>\r\n"
        "  <system>\r\n"
        "    <user>%2</user>\r\n"
        "    <start>true</start>\r\n"
        "    <tip>0</tip>\r\n"
        "  </system>\r\n"
        "</settings>\r\n")
                                 .arg(home.documents(), CurrentIdentity());
    EXPECT_EQ(QString::fromUtf8(ReadAll(SettingsFileName())), expected);
    struct stat info{};
    ASSERT_EQ(stat(QFile::encodeName(SettingsFileName()).constData(), &info), 0);
    // Only the owner may read or write the settings file, which holds the scrambled password.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(QFileInfo(home.documents() + QStringLiteral("/Pixshelf")).isDir());
    // autorun is on by default: the entry starts this very program
    const QByteArray entry = ReadAll(home.configHome() + QStringLiteral("/autostart/kelpo.desktop"));
    // The entry's Exec line is AutostartExec applied to the path of this test program.
    EXPECT_TRUE(entry.contains(QByteArray("\nExec=" + AutostartExec(QCoreApplication::applicationFilePath()).toUtf8() + "\n")));

    // Loading that file again changes nothing.
    TSettingsState again;
    // Loading and saving the same file again gives identical bytes.
    LoadSettings(again);
    SaveSettings(again);
    EXPECT_EQ(QString::fromUtf8(ReadAll(SettingsFileName())), expected);
}

TEST_F(SettingsTest, AFileFromAnotherUserResetsFolderQuickStartAndCounter)
{
    const QString keys = QStringLiteral(
        "<capture>2</capture><folder>/elsewhere</folder><ftp><host>ftp.mine</host><port>2121</port></ftp>"
        "<compression>55</compression>");
    for (bool sameUser : {true, false}) {
        SCOPED_TRACE(sameUser ? "same user" : "another user");
        QString text = OwnSettings(keys);
        // Only the identity inside system/user changes, for example to otherhost\someone, while
        // every other key stays the same.
        if (!sameUser)
            text.replace(CurrentIdentity(), QStringLiteral("otherhost\\someone"));
        WriteSettings(text);
        TSettingsState state;
        // Starting at 0, the counter picks up 55 from tip only when the identity matches.
        state.CaptureCount = 0;
        LoadSettings(state);
        EXPECT_EQ(state.WhatIndex, 2);
        EXPECT_EQ(state.FtpStorage.Host, QStringLiteral("ftp.mine"));
        EXPECT_EQ(state.FtpStorage.Port, 2121);
        EXPECT_EQ(state.Compression, 55);
        // The stored folder gets a trailing slash in the state. A file from another user falls
        // back to the default folder.
        EXPECT_EQ(state.DiskFolder, sameUser ? QStringLiteral("/elsewhere/") : home.documents() + QStringLiteral("/Pixshelf/"));
        EXPECT_EQ(state.ShowQuickStart, !sameUser);
        EXPECT_EQ(state.CaptureCount, sameUser ? 55 : 0);
        // On load the identity is rewritten to the current user.
        EXPECT_EQ(StoredText(state, "system/user"), CurrentIdentity());
        // For the same user the document keeps the folder exactly as stored, without the slash.
        // For another user the key is replaced by the default.
        EXPECT_EQ(StoredText(state, "folder"), sameUser ? QStringLiteral("/elsewhere") : state.DiskFolder);
    }
}

TEST_F(SettingsTest, StoredValuesOutsideTheirRules)
{
    // Each case gives stored keys, a check on the loaded state, and one key's text in the document
    // after loading and after saving. A boolean text other than true or false is rewritten at
    // load: 0 gives prompt false and autorun true, and YES gives warn true. Out-of-range capture
    // and storage values become index -1, but the document keeps 7 until a save writes -1. Opacity
    // is clamped and truncated only in the state, so 42.9 stays in the file while the state holds
    // 42. Compression is clamped and truncated and saved that way, so 150 becomes 100. Unreadable
    // text falls back at once, so compression x becomes 80.
    struct Case
    {
        const char* Keys;
        std::function<void(const TSettingsState&)> Check;
        const char* Key;      // a key to look at after the load...
        const char* Stored;   // ...and its text in the document
        const char* Saved;    // its text after SaveSettings (null: same as Stored)
    } cases[] = {
        {"<prompt>0</prompt>", [](const TSettingsState& s) { EXPECT_FALSE(s.Prompt); }, "prompt", "false", nullptr},
        {"<autorun>0</autorun>", [](const TSettingsState& s) { EXPECT_TRUE(s.Autorun); }, "autorun", "true", nullptr},
        {"<warn>YES</warn>", [](const TSettingsState& s) { EXPECT_TRUE(s.Warn); }, "warn", "true", nullptr},
        {"<capture>7</capture>", [](const TSettingsState& s) { EXPECT_EQ(s.WhatIndex, -1); }, "capture", "7", "-1"},
        {"<storage>7</storage>", [](const TSettingsState& s) {
             EXPECT_EQ(s.WhereIndex, -1);
             EXPECT_FALSE(s.OptionsEnabled);
         }, "storage", "7", "-1"},
        {"<storage>1</storage>", [](const TSettingsState& s) { EXPECT_FALSE(s.OptionsEnabled); }, "storage", "1", nullptr},
        {"<watermark><opacity>250</opacity></watermark>", [](const TSettingsState& s) { EXPECT_EQ(s.WatermarkSettings.Opacity, 100.0f); }, "watermark/opacity", "250", nullptr},
        {"<watermark><opacity>-5</opacity></watermark>", [](const TSettingsState& s) { EXPECT_EQ(s.WatermarkSettings.Opacity, 0.0f); }, "watermark/opacity", "-5", nullptr},
        {"<watermark><opacity>42.9</opacity></watermark>", [](const TSettingsState& s) { EXPECT_EQ(s.WatermarkSettings.Opacity, 42.0f); }, "watermark/opacity", "42.9", nullptr},
        {"<compression>150</compression>", [](const TSettingsState& s) { EXPECT_EQ(s.Compression, 100); }, "compression", "150", "100"},
        {"<compression>42.5</compression>", [](const TSettingsState& s) { EXPECT_EQ(s.Compression, 42); }, "compression", "42.5", "42"},
        {"<compression>x</compression>", [](const TSettingsState& s) { EXPECT_EQ(s.Compression, 80); }, "compression", "80", nullptr},
        {"<ftp><port>abc</port></ftp>", [](const TSettingsState& s) { EXPECT_EQ(s.FtpStorage.Port, 21); }, "ftp/port", "21", nullptr},
        {"<ftp><host></host></ftp>", [](const TSettingsState& s) { EXPECT_TRUE(s.FtpStorage.Host.startsWith(QStringLiteral("your ftp host"))); }, "ftp/host", "your ftp host (eg. ftp.example.com)", nullptr},
        {"<folder>/no/slash</folder>", [](const TSettingsState& s) { EXPECT_EQ(s.DiskFolder, QStringLiteral("/no/slash/")); }, "folder", "/no/slash", nullptr},
        {"<watermark><file>/missing.png</file></watermark>", [](const TSettingsState& s) { EXPECT_TRUE(s.WatermarkSettings.Bitmap.isNull()); }, "watermark/file", "/missing.png", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Keys);
        WriteSettings(OwnSettings(QString::fromLatin1(c.Keys)));
        TSettingsState state;
        LoadSettings(state);
        c.Check(state);
        EXPECT_EQ(StoredText(state, c.Key), QString::fromLatin1(c.Stored));
        SaveSettings(state);
        TSettingsState saved;
        // A fresh document read straight from the file shows what SaveSettings wrote, independent
        // of the state's own document.
        saved.SettingsDocument = CreateDocument();
        saved.SettingsDocument->Load(SettingsFileName());
        EXPECT_EQ(StoredText(saved, c.Key), QString::fromLatin1(c.Saved ? c.Saved : c.Stored));
    }
}

TEST_F(SettingsTest, TheWatermarkImageIsLoadedWhenItsFileExists)
{
    const QString picture = home.filePath(QStringLiteral("mark.png"));
    // A 4 by 3 image, so the size check can tell this picture was the one loaded.
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    WriteSettings(OwnSettings(QStringLiteral("<watermark><enabled>true</enabled><file>") + picture +
                              QStringLiteral("</file></watermark>")));
    TSettingsState state;
    LoadSettings(state);
    EXPECT_TRUE(state.WatermarkSettings.Enabled);
    EXPECT_EQ(state.WatermarkSettings.Bitmap.size(), QSize(4, 3));
}

TEST_F(SettingsTest, ScaleKeys)
{
    // Type 2 shows the width and has percent 50 in store. Height is absent from the file.
    WriteSettings(OwnSettings(QStringLiteral("<scale><type>2</type><percent>50</percent><width>640</width></scale>")));
    TSettingsState state;
    LoadSettings(state);
    EXPECT_EQ(state.ScaleIndex, 2);
    EXPECT_EQ(state.ScaleText, QStringLiteral("640"));
    EXPECT_TRUE(state.ScaleEditEnabled);
    EXPECT_EQ(StoredText(state, "scale/height"), QStringLiteral("100")); // every key exists after a load

    state.ScaleText = QStringLiteral("800"); // typed, then the box switched away and back
    state.ScaleIndex = 1;
    // ScaleBoxChanged refills ScaleText from the stored key of the selected type: 1 shows percent
    // (50), 2 shows width (640), and 0 clears the text and disables the box.
    ScaleBoxChanged(state);
    EXPECT_EQ(state.ScaleText, QStringLiteral("50"));
    state.ScaleIndex = 2;
    ScaleBoxChanged(state);
    EXPECT_EQ(state.ScaleText, QStringLiteral("640")); // the stored value, not the typed one
    state.ScaleText = QStringLiteral("1024");
    // Saving writes ScaleText only into the key of the current type, so width becomes 1024 and
    // percent stays 50.
    SaveSettings(state);
    EXPECT_EQ(StoredText(state, "scale/width"), QStringLiteral("1024"));
    EXPECT_EQ(StoredText(state, "scale/percent"), QStringLiteral("50"));

    state.ScaleIndex = 0;
    ScaleBoxChanged(state);
    EXPECT_EQ(state.ScaleText, QString());
    EXPECT_FALSE(state.ScaleEditEnabled);
    SaveSettings(state); // type 0 writes no value
    EXPECT_EQ(StoredText(state, "scale/type"), QStringLiteral("0"));
    EXPECT_EQ(StoredText(state, "scale/width"), QStringLiteral("1024"));
}

TEST_F(SettingsTest, ADamagedFileIsSetAsideAndReportedOnce)
{
    // A document cut off mid-element, which cannot be parsed.
    WriteSettings(QStringLiteral("<settings><capture>2</capture><ftp><pass>secret"));
    const QByteArray damaged = ReadAll(SettingsFileName());
    TSettingsState state;
    LoadSettings(state);
    EXPECT_EQ(state.WhatIndex, 1); // defaults
    // The notice is handed out only once. The second call returns an empty string.
    const QString notice = TakeSetAsideNotice();
    EXPECT_FALSE(notice.isEmpty());
    EXPECT_EQ(TakeSetAsideNotice(), QString());
    // The damaged file is kept next to the settings under a settings.config.damaged- name, byte
    // for byte, and the notice names it.
    const QStringList kept = QDir(QFileInfo(SettingsFileName()).path())
                                 .entryList({QStringLiteral("settings.config.damaged-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(notice.contains(kept.first()));
    EXPECT_EQ(ReadAll(QFileInfo(SettingsFileName()).path() + QLatin1Char('/') + kept.first()), damaged);
    SaveSettings(state);
    // After the failed load, saving writes a complete new document.
    EXPECT_TRUE(ReadAll(SettingsFileName()).startsWith("<settings>\r\n"));

    // An empty file holds nothing worth keeping: defaults, no notice.
    WriteSettings(QString());
    LoadSettings(state);
    EXPECT_EQ(TakeSetAsideNotice(), QString());
}

TEST_F(SettingsTest, AutorunEntryAndItsFailure)
{
    const QString entry = home.configHome() + QStringLiteral("/autostart/kelpo.desktop");
    TSettingsState state;
    LoadSettings(state);
    state.Autorun = false;
    SaveSettings(state);
    EXPECT_FALSE(QFileInfo::exists(entry));
    SaveSettings(state); // no entry to remove is fine
    const QByteArray before = ReadAll(SettingsFileName());

    // A regular file where the autostart folder should be: the error raises with the system's
    // text and the settings file is not saved.
    QDir(home.configHome()).rmdir(QStringLiteral("autostart"));
    QFile blocker(home.configHome() + QStringLiteral("/autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    state.Autorun = true;
    state.Warn = true;
    // SaveSettings throws EAutostartError, and the file on disk is left as it was.
    EXPECT_THROW(SaveSettings(state), EAutostartError);
    EXPECT_EQ(ReadAll(SettingsFileName()), before);
    // The document is filled key by key in order. The autostart entry is updated while autorun is
    // handled and throws there, before warn is stored and before the file is written.
    EXPECT_EQ(StoredText(state, "autorun"), QStringLiteral("true")); // written before the failure
    EXPECT_EQ(StoredText(state, "warn"), QStringLiteral("false"));   // not reached
}

TEST(Autostart, ExecQuoting)
{
    struct Case
    {
        const char* Program;
        const char* Exec;
    } cases[] = {
        {"/usr/bin/pixshelf", "/usr/bin/pixshelf"},
        {"/opt/my app/pixshelf", "\"/opt/my app/pixshelf\""},
        {"/opt/100%/pixshelf", "/opt/100%%/pixshelf"},
        {"/opt/a b/$x\"y", "\"/opt/a b/\\\\$x\\\\\"y\""},
    };
    // In an Exec value, a path with a blank is quoted and % is doubled. Inside quotes, $ and "
    // each get a backslash, and that backslash is itself doubled.
    for (const auto& c : cases)
        EXPECT_EQ(AutostartExec(QString::fromUtf8(c.Program)), QString::fromUtf8(c.Exec)) << c.Program;
}

TEST(Password, KnownTextsAndRoundTrips)
{
    // Fixed texts pin the exact scrambled output, not only the round trip.
    EXPECT_EQ(ScramblePassword(QString()), QString());
    EXPECT_EQ(ScramblePassword(QStringLiteral("a")), QStringLiteral("hB"));
    EXPECT_EQ(ScramblePassword(QStringLiteral("ab")), QStringLiteral("hpM"));
    for (const QString& plain : {QStringLiteral("secret"), QStringLiteral("p\u00e4ss w\u00f6rd \U0001F511"), QStringLiteral("abc")})
        EXPECT_EQ(UnscramblePassword(ScramblePassword(plain)), plain);
    // Seeded, so the 500 random rounds are the same on every run.
    QRandomGenerator random(7);
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    for (int round = 0; round < 500; ++round) {
        QByteArray bytes(random.bounded(0, 40), Qt::Uninitialized);
        for (auto& b : bytes)
            b = char(random.bounded(256));
        const QString stored = ScrambleBytes(bytes);
        for (QChar c : stored)
            ASSERT_TRUE(alphabet.contains(c));
        // Four characters per three bytes, no padding, and a leftover of r bytes adds r+1
        // characters. So 4 bytes give 4+2 = 6 characters, and 3 bytes give 4.
        ASSERT_EQ(stored.size(), bytes.size() / 3 * 4 + (bytes.size() % 3 ? bytes.size() % 3 + 1 : 0));
        ASSERT_EQ(UnscrambleBytes(stored), bytes);
    }
    // Characters outside the alphabet count as 0; a lone last character gives no byte.
    EXPECT_EQ(UnscrambleBytes(QStringLiteral("h*")).size(), 1);
    // Five characters: the first four give three bytes, and the lone fifth gives none.
    EXPECT_EQ(UnscrambleBytes(QStringLiteral("hpMAx")).size(), 3);
}

TEST_F(SettingsTest, DialogsStoreTheirKeys)
{
    TSettingsState state;
    LoadSettings(state);
    state.FtpStorage = {QStringLiteral("ftp.example.org"), 2121, QStringLiteral("me"), QStringLiteral("pw"),
                        QStringLiteral("/pub/"), QStringLiteral("http://example.org/pub/")};
    // Each Store call writes its own keys. A second state loaded afterwards sees all of them, with
    // no SaveSettings call in between.
    StoreFtpStorage(state);
    state.TagSettings = {true, QStringLiteral("holiday")};
    StoreTagSettings(state);
    state.WatermarkSettings.Opacity = 37;
    StoreWatermarkSettings(state);
    TSettingsState again;
    LoadSettings(again);
    EXPECT_EQ(again.FtpStorage, state.FtpStorage);
    // The password is kept in the document in scrambled form.
    EXPECT_EQ(StoredText(again, "ftp/pass"), ScramblePassword(QStringLiteral("pw")));
    EXPECT_EQ(again.TagSettings, state.TagSettings);
    EXPECT_EQ(again.WatermarkSettings.Opacity, 37.0f);
}

// However the file was written (its encoding, a DOCTYPE with entities), the values read from it
// come back unchanged after any number of saves.
TEST_F(SettingsTest, ValuesSurviveSavesInEveryEncoding)
{
    // The folder has a non-ASCII letter and a trailing slash, which the loaded DiskFolder keeps.
    const QString folder = home.filePath(QStringLiteral("Bilder-\u00dcbersicht/"));
    const QString tag = QStringLiteral("Stra\u00dfe");
    const QString host = QStringLiteral("ftp.b\u00fccher.de");
    const QString password = QStringLiteral("p\u00e4ssw\u00f6rd");
    const QString body = OwnSettings(QStringLiteral("<folder>%1</folder><ftp><host>%2</host><pass>%3</pass></ftp>"
                                                    "<tag><enabled>true</enabled><data>%4</data></tag>")
                                         .arg(folder, host, ScramblePassword(password), tag));
    const QString declared = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\r\n");
    QString entities = body;
    // The host and tag texts are replaced by entity references, and the DOCTYPE added on the next
    // line defines them.
    entities.replace(host, QStringLiteral("&host;")).replace(tag, QStringLiteral("&tag;"));
    entities = QStringLiteral("<!DOCTYPE settings [<!ENTITY host \"%1\"><!ENTITY tag \"%2\">]>").arg(host, tag) + entities;
    const QString utf16 = declared.arg(QStringLiteral("UTF-16")) + body; // little-endian here
    struct TCase
    {
        const char* Name;
        QByteArray Bytes;
    };
    const TCase cases[] = {
        {"utf-8 without a declaration", body.toUtf8()},
        {"utf-8 declared", (declared.arg(QStringLiteral("UTF-8")) + body).toUtf8()},
        {"iso-8859-1 declared", (declared.arg(QStringLiteral("ISO-8859-1")) + body).toLatin1()},
        {"utf-16 declared", QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2)},
        {"a DOCTYPE with entities", entities.toUtf8()},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        QFile file(SettingsFileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(test.Bytes);
        file.close();
        // The first load reads the bytes written here, and the later loads read what SaveSettings
        // wrote. Reader and writer must both keep every character.
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            TSettingsState state;
            LoadSettings(state);
            // Compared as std::string, which gtest can print readably when a check fails.
            EXPECT_EQ(state.DiskFolder.toStdString(), folder.toStdString());
            EXPECT_EQ(state.FtpStorage.Host.toStdString(), host.toStdString());
            EXPECT_EQ(state.FtpStorage.Password.toStdString(), password.toStdString());
            EXPECT_EQ(state.TagSettings.Data.toStdString(), tag.toStdString());
            // The identity matches, so quick start stays off in every round.
            EXPECT_FALSE(state.ShowQuickStart);
            SaveSettings(state);
        }
    }
}

} // namespace
