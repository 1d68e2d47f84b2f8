/*
 * Tests the configure page's rules as plain functions, then the page itself in a window of its
 * own. The rules cover compression text under different locales, scale text on leaving its box,
 * and choosing and creating the disk folder. The fixture loads settings from a TempHome and shows
 * the page. TypeAndLeave moves focus away so each edit's leave handling runs as it would for a
 * user. The Dialogs members are replaced by lambdas, so the Options, Tag and Watermark buttons run
 * without real dialogs. Results are checked both in the live state and in settings loaded again
 * from disk.
 */
#include "shell/ConfigurePage.h"
#include "shell/ConfigureRules.h"

#include "TempHome.h"
#include "widgets/CaptionBox.h"
#include "settings/AppPaths.h"
#include "settings/SettingsDocument.h"
#include "xml/TextForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// The text is clamped to 0..100, and halves go to the even neighbour: 42.5 gives 42 and 43.5 gives
// 44. Words, empty text and "nan" give no position at all.
TEST(ConfigureRules, CompressionEdit)
{
    const struct
    {
        const char* text;
        std::optional<double> position;
    } cases[] = {
        { "150", 100 }, { "-3", 0 }, { "42", 42 }, { " 7 ", 7 }, { "42.5", 42 }, { "43.5", 44 },
        { "word", std::nullopt }, { "", std::nullopt }, { "nan", std::nullopt },
    };
    // The C locale makes "." the decimal separator for the plain cases. The system locale is
    // restored at the end so later tests read numbers normally.
    SetUserLocale(QLocale::c());
    for (const auto& c : cases)
        EXPECT_EQ(CompressionFromText(QString::fromLatin1(c.text)), c.position) << c.text;
    SetUserLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(CompressionFromText(QStringLiteral("42,5")), 42) << "the user's decimal separator";
    EXPECT_EQ(CompressionFromText(QStringLiteral("43.5")), 44) << "the program's own form still reads";
    SetUserLocale(QLocale::system());

    // Steps stop at the ends: 100 plus one stays 100, and 0 minus one stays 0.
    EXPECT_EQ(CompressionStep(100, 1), 100);
    EXPECT_EQ(CompressionStep(0, -1), 0);
    EXPECT_EQ(CompressionStep(50, 1), 51);
    EXPECT_EQ(CompressionText(80), QStringLiteral("80"));
}

TEST(ConfigureRules, ScaleEdit)
{
    const struct
    {
        const char* text;
        int fallback;
        const char* shown;
    } cases[] = {
        { "-20", 50, "1" }, { "0", 50, "0" }, { "abc", 50, "50" }, { "", 640, "640" }, { "320", 50, "320" },
        { "99999999999", 7, "7" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScaleTextOnExit(QString::fromLatin1(c.text), c.fallback), QString::fromLatin1(c.shown)) << c.text;
    EXPECT_EQ(ScaleFallbackFromText(QStringLiteral("640")), 640);
    // Text that is not a number gives a fallback of 0.
    EXPECT_EQ(ScaleFallbackFromText(QStringLiteral("x")), 0);
}

TEST(ConfigureRules, DiskFolderThatNoLongerExistsFallsBackToTheDefault)
{
    TempHome home;
    TSettingsState state;
    LoadSettings(state);
    const QString gone = home.filePath(QStringLiteral("gone/away/"));
    state.DiskFolder = gone;
    // The default folder is removed, so the check that it exists later proves it was created.
    QDir(DefaultFolder()).removeRecursively();

    const QString start = DiskFolderForDialog(state);
    // The folder offered to the dialog has no trailing slash, while the one stored in state has
    // one.
    EXPECT_EQ(start, home.documents() + QStringLiteral("/Pixshelf"));
    EXPECT_TRUE(QFileInfo(start).isDir()) << "created before the dialog opens";
    EXPECT_EQ(state.DiskFolder, start + u'/');

    const QString chosen = home.filePath(QStringLiteral("shots/new"));
    ASSERT_TRUE(AcceptDiskFolder(state, chosen));
    EXPECT_EQ(state.DiskFolder, chosen + u'/');
    EXPECT_TRUE(QFileInfo(chosen).isDir());
    // Accepting a folder also writes it into the settings document under settings/folder.
    EXPECT_EQ(state.SettingsDocument->ForceRoot(QStringLiteral("settings"))->Filer()->ReadString(
                  QStringLiteral("folder"), QString(), false),
        chosen + u'/');

    // Typed by hand: "~" and relative folders are the user's home's, not the working folder's.
    const struct
    {
        const char* typed;
        QString folder;
    } typedCases[] = {
        { "~/typed/shots", QDir::homePath() + QStringLiteral("/typed/shots/") },
        { "relative/shots", QDir::homePath() + QStringLiteral("/relative/shots/") },
        { "~", QDir::homePath() + u'/' },
    };
    for (const auto& c : typedCases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(AcceptDiskFolder(state, QString::fromUtf8(c.typed)));
        EXPECT_EQ(state.DiskFolder, c.folder);
        EXPECT_TRUE(QFileInfo(c.folder).isDir());
    }
    // A typed "~" must never become a folder of that name in the working directory.
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("~"))));
    // Going back to the chosen folder gives the failing case below a known value that it must
    // keep.
    ASSERT_TRUE(AcceptDiskFolder(state, chosen));

    QFile blocker(home.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    // A plain file named "file" blocks creating "file/sub", so the call fails and the stored
    // folder stays as it was.
    EXPECT_FALSE(AcceptDiskFolder(state, home.filePath(QStringLiteral("file/sub")))) << "cannot be created";
    EXPECT_EQ(state.DiskFolder, chosen + u'/');
}

// The page on its own, in a window of its own, with real focus changes.
class ConfigurePageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The settings are read from the temporary home, which is built before SetUp runs because
        // it is the first member.
        LoadSettings(state);
        page = std::make_unique<TConfigurePage>(state);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    }

    // Types into an edit and leaves it, the way a user tabs on.
    void TypeAndLeave(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        // Focus changes arrive through the event loop, so the helper waits for each change before
        // typing or going on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));
        edit->selectAll();
        QTest::keyClicks(edit, text);
        // Moving focus to the check box is what makes the edit run its leave handling.
        page->PromptCheckBox->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !edit->hasFocus(); }));
    }

    // Members are destroyed in reverse order, so the page goes before the state it refers to and
    // before the temporary home.
    TempHome home;
    TSettingsState state;
    std::unique_ptr<TConfigurePage> page;
};

TEST_F(ConfigurePageTest, CompressionEditAndSlideBar)
{
    TypeAndLeave(page->ComrpessionEdit, QStringLiteral("150"));
    EXPECT_EQ(page->SlideBar->value(), 100);
    EXPECT_EQ(page->ComrpessionEdit->text(), QStringLiteral("100"));
    // Leaving the edit also stores the clamped value in the state at once.
    EXPECT_EQ(state.Compression, 100);

    TypeAndLeave(page->ComrpessionEdit, QStringLiteral("-3"));
    EXPECT_EQ(page->SlideBar->value(), 0);
    EXPECT_EQ(page->ComrpessionEdit->text(), QStringLiteral("0"));

    page->SlideBar->setValue(55);
    // A word leaves both the bar and the text alone. The next move of the bar rewrites the text,
    // here from "word" to 56.
    TypeAndLeave(page->ComrpessionEdit, QStringLiteral("word"));
    EXPECT_EQ(page->SlideBar->value(), 55) << "a word keeps the bar";
    EXPECT_EQ(page->ComrpessionEdit->text(), QStringLiteral("word")) << "until the bar moves";
    page->SlideBar->setValue(56);
    EXPECT_EQ(page->ComrpessionEdit->text(), QStringLiteral("56"));

    page->ComrpessionEdit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->ComrpessionEdit->hasFocus(); }));
    // Up and Down step the bar by one: 56 goes to 57 and then back down to 55.
    QTest::keyClick(page->ComrpessionEdit, Qt::Key_Up);
    EXPECT_EQ(page->SlideBar->value(), 57);
    QTest::keyClick(page->ComrpessionEdit, Qt::Key_Down);
    QTest::keyClick(page->ComrpessionEdit, Qt::Key_Down);
    EXPECT_EQ(page->ComrpessionEdit->text(), QStringLiteral("55"));

    page->ComrpessionEdit->selectAll();
    QTest::keyClicks(page->ComrpessionEdit, QStringLiteral("70"));
    QTest::keyClick(page->ComrpessionEdit, Qt::Key_Return);
    EXPECT_EQ(page->SlideBar->value(), 70) << "Enter applies the number";
    EXPECT_EQ(page->ComrpessionEdit->selectedText(), QStringLiteral("70")) << "and selects it";
}

TEST_F(ConfigurePageTest, ScaleBoxAndEdit)
{
    // "Do not scale" at index 0 disables the edit and empties it.
    EXPECT_FALSE(page->ScaleEdit->isEnabled()) << "Do not scale";
    EXPECT_TRUE(page->ScaleEdit->text().isEmpty());
    page->ScaleBox->setCurrentIndex(1);
    EXPECT_TRUE(page->ScaleEdit->isEnabled());
    EXPECT_EQ(page->ScaleEdit->text(), QStringLiteral("100")) << "the stored default";

    TypeAndLeave(page->ScaleEdit, QStringLiteral("-20"));
    EXPECT_EQ(page->ScaleEdit->text(), QStringLiteral("1"));
    TypeAndLeave(page->ScaleEdit, QStringLiteral("0"));
    EXPECT_EQ(page->ScaleEdit->text(), QStringLiteral("0"));
    TypeAndLeave(page->ScaleEdit, QStringLiteral("640"));
    TypeAndLeave(page->ScaleEdit, QStringLiteral("ab"));
    // "ab" brings back 640, the text there when the edit was entered, and the state keeps 640 too.
    EXPECT_EQ(page->ScaleEdit->text(), QStringLiteral("640")) << "letters restore what was there on entering";
    EXPECT_EQ(state.ScaleText, QStringLiteral("640"));
    EXPECT_EQ(page->ScaleEdit->maxLength(), 4);

    page->ScaleBox->setCurrentIndex(2);
    // Each scale choice keeps its own stored text, so switching to index 2 shows its 100, not the
    // 640 typed under index 1.
    EXPECT_EQ(page->ScaleEdit->text(), QStringLiteral("100")) << "the width's stored value, not the typed percent";
    page->ScaleBox->setCurrentIndex(0);
    EXPECT_FALSE(page->ScaleEdit->isEnabled());
    EXPECT_TRUE(page->ScaleEdit->text().isEmpty());
}

TEST_F(ConfigurePageTest, WhereBoxEnablesOptionsAndChangesClearTheStatus)
{
    // The six expected clears come from four destination changes, one WhatBox change and one
    // WarnCheckBox click.
    QSignalSpy cleared(page.get(), &TConfigurePage::StatusCleared);
    const struct
    {
        int index;
        bool options;
    } cases[] = { { 1, false }, { 0, true }, { 2, true }, { 1, false } };
    for (const auto& c : cases) {
        page->WhereBox->setCurrentIndex(c.index);
        EXPECT_EQ(page->OptionsButton->isEnabled(), c.options) << c.index;
        EXPECT_EQ(state.WhereIndex, c.index) << "the next capture reads it at once";
    }
    page->WhatBox->setCurrentIndex(3);
    EXPECT_EQ(state.WhatIndex, 3);
    page->WarnCheckBox->click();
    EXPECT_TRUE(state.Warn);
    EXPECT_EQ(cleared.count(), 6);
}

TEST_F(ConfigurePageTest, OptionsOpenTheDialogOfTheDestination)
{
    QSignalSpy ftp(page.get(), &TConfigurePage::FtpOptionsRequested);
    QString offered;
    const QString chosen = home.filePath(QStringLiteral("chosen"));
    // The stub records the folder it was offered and answers with the chosen one, as if the user
    // had picked it and pressed OK.
    page->Dialogs.EditFolder = [&](QWidget*, QString& folder) {
        offered = folder;
        folder = chosen;
        return true;
    };
    page->WhereBox->setCurrentIndex(0);
    page->OptionsButton->click();
    // Destination 0 does not open a folder dialog; it asks for the FTP options through a signal.
    EXPECT_EQ(ftp.count(), 1);

    page->WhereBox->setCurrentIndex(2);
    page->OptionsButton->click();
    EXPECT_EQ(offered, home.documents() + QStringLiteral("/Pixshelf"));
    EXPECT_EQ(state.DiskFolder, chosen + u'/');
    TSettingsState saved;
    // Loading a fresh state from disk proves the folder and the other page values were written at
    // once, not only kept in memory.
    LoadSettings(saved);
    EXPECT_EQ(saved.DiskFolder, chosen + u'/') << "saved at once";
    EXPECT_EQ(saved.WhereIndex, 2) << "with the other values of the page";
}

TEST_F(ConfigurePageTest, TaggingAndWatermarkStoreOnOkOnly)
{
    // Returning false acts as Cancel: the changed values are thrown away and no settings file is
    // written.
    page->Dialogs.EditTag = [](QWidget*, bool& enabled, QString& text) {
        enabled = true;
        text = QStringLiteral("holiday");
        return false;
    };
    page->TagButton->click();
    EXPECT_FALSE(state.TagSettings.Enabled) << "Cancel changes nothing";
    EXPECT_FALSE(QFile::exists(SettingsFileName()));

    page->Dialogs.EditTag = [](QWidget*, bool& enabled, QString& text) {
        enabled = true;
        text = QStringLiteral("holiday");
        return true;
    };
    page->Dialogs.EditWatermark = [](QWidget*, TWatermarkInfo& mark) {
        mark.Enabled = true;
        mark.Position = 8;
        return true;
    };
    page->TagButton->click();
    page->WatermarkButton->click();
    TSettingsState saved;
    LoadSettings(saved);
    // With both dialogs returning true, both results are saved and read back from disk.
    EXPECT_EQ(saved.TagSettings, (TTagSettings { true, QStringLiteral("holiday") }));
    EXPECT_TRUE(saved.WatermarkSettings.Enabled);
    EXPECT_EQ(saved.WatermarkSettings.Position, 8);
}

TEST_F(ConfigurePageTest, AFailedSaveIsReportedNotRaised)
{
    // The tag stub answers OK without changing anything, which is still enough to make the page
    // save.
    page->Dialogs.EditTag = [](QWidget*, bool&, QString&) { return true; };
    QSignalSpy failed(page.get(), &TConfigurePage::SaveFailed);
    // A folder where the file should be: the new file cannot replace it.
    ASSERT_TRUE(QDir().mkpath(SettingsFileName() + QStringLiteral("/inside")));
    page->TagButton->click();
    // The failed write is reported once through SaveFailed, and the click returns normally.
    EXPECT_EQ(failed.count(), 1);
}

} // namespace
