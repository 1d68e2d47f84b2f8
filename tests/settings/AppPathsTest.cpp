/*
 * Tests where the settings file, the catalog, the thumbnail folder, the default picture folder and
 * the log are placed inside a temporary home. Each folder is created when it is first asked for.
 * Every path is worked out again at each call from the current environment, so a new TempHome
 * moves all of them. The log tests drive the log writer with ResetLogForTesting, which starts a
 * fresh run, and AppendLogLine.
 */
#include "settings/AppPaths.h"

#include "TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

TEST(AppPaths, FoldersUnderXdgAndCreatedOnDemand)
{
    TempHome home;
    const QString app = home.dataHome() + QStringLiteral("/Pixshelf");
    ASSERT_FALSE(QFileInfo::exists(app));

    // Asking for the settings file name creates its folder, but not the file itself.
    EXPECT_EQ(SettingsFileName(), app + QStringLiteral("/settings.config"));
    EXPECT_TRUE(QFileInfo(app).isDir()) << "asking for the settings file makes its folder";
    EXPECT_EQ(CatalogFileName(), app + QStringLiteral("/cache.db"));

    // The thumbnail folder comes back with a trailing slash.
    EXPECT_EQ(ThumbnailFolder(), app + QStringLiteral("/Cache/"));
    EXPECT_TRUE(QFileInfo(app + QStringLiteral("/Cache")).isDir());

    EXPECT_EQ(DefaultFolder(), home.documents() + QStringLiteral("/Pixshelf"));
    EXPECT_TRUE(QFileInfo(DefaultFolder()).isDir());
}

TEST(AppPaths, ComputedAtEveryCall)
{
    TempHome first;
    const QString before = SettingsFileName();
    // The second home is made while the first still exists, and the next call follows the second.
    TempHome second;
    EXPECT_NE(SettingsFileName(), before);
    EXPECT_TRUE(SettingsFileName().startsWith(second.dataHome()));
}

TEST(AppPaths, SpecialFolderPathAddsOneSeparator)
{
    TempHome home;
    ::setenv("XDG_DATA_HOME", (home.dataHome() + QStringLiteral("/")).toLocal8Bit().constData(), 1);
    EXPECT_EQ(SpecialFolderPath(TSpecialFolder::AppData, QStringLiteral("x"), false),
              home.dataHome() + QStringLiteral("/x"));
    EXPECT_FALSE(QFileInfo::exists(home.dataHome() + QStringLiteral("/x")));
}

QString ReadLog()
{
    QFile file(LogFileName());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(WriteLog, OnlyWithTheLogArgument)
{
    // This test program was not started with "log", so nothing may appear.
    TempHome home;
    // Reset first, so state left by earlier tests does not count.
    ResetLogForTesting();
    WriteLog(QStringLiteral("hidden"));
    EXPECT_FALSE(QFileInfo::exists(LogFileName()));
}

TEST(WriteLog, CreatesThenAppendsOneLinePerMessage)
{
    TempHome home;
    ResetLogForTesting();
    AppendLogLine(QStringLiteral("first"));
    AppendLogLine(QStringLiteral("second"));
    // Each message becomes one line ending in CR LF.
    EXPECT_EQ(ReadLog(), QStringLiteral("first\r\nsecond\r\n"));
}

TEST(WriteLog, FirstLineOfARunNeedsANewFile)
{
    TempHome home;
    ResetLogForTesting();
    AppendLogLine(QStringLiteral("old run"));
    // After the reset, the first append of the new run finds an old file and its line is not
    // written. The next append is written after the old content, which gives "old run" followed by
    // "kept".
    ResetLogForTesting(); // a new run finds the old log
    AppendLogLine(QStringLiteral("lost"));
    AppendLogLine(QStringLiteral("kept"));
    EXPECT_EQ(ReadLog(), QStringLiteral("old run\r\nkept\r\n"));
}

} // namespace
