/*
 * Checks PrepareFile, which turns a capture into a JPEG in a folder and returns a TPrepareResult
 * with the stored name, the path, whether the item already exists and any error. The default name
 * is the upper-case MD5 of the written bytes plus the scale suffix. Callbacks in TPrepareOptions
 * supply a prompted name, look the name up and confirm an overwrite. Each case also checks the
 * folder afterwards, since no temporary or refused file may stay behind.
 */
#include "output/PrepareFile.h"

#include "imaging/Image.h"

#include "../imaging/Fixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>

#include "TempHome.h"

#include <gtest/gtest.h>

namespace {

class PrepareFileTest : public ::testing::Test
{
protected:
    // Each test starts from these options: its own temporary folder and JPEG quality 80, with the
    // other fields at their defaults.
    TPrepareOptions Options() const
    {
        TPrepareOptions options;
        options.TempFolder = dir.path();
        options.Quality = 80;
        return options;
    }
    // Hidden files are listed too, so a leftover temporary file would show up.
    QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir;
    QImage capture = PhotoLike(321, 123);
};

TEST_F(PrepareFileTest, DefaultNameIsTheDigestOfTheFileAndRepeats)
{
    TPrepareOptions options = Options();
    options.Scale = { scPercent, 50 };
    options.Tag = QStringLiteral("tagged");
    const TPrepareResult first = PrepareFile(capture, options);
    ASSERT_TRUE(first.ok()) << qPrintable(first.Error);
    const QByteArray bytes = ReadBytes(first.FilePath);
    const QString digest
        = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
    // The suffix comes from the scale rule, so 50 % gives "-50" before ".jpg".
    EXPECT_EQ(first.StoredName, digest + QStringLiteral("-50.jpg"));
    EXPECT_EQ(first.FilePath, dir.filePath(first.StoredName));
    EXPECT_EQ(QImage(first.FilePath).size(), QSize(160, 62)); // 160.5 and 61.5 to even
    // The tag is stored with its terminating zero byte.
    EXPECT_TRUE(bytes.contains(QByteArray("tagged\0", 7)));
    EXPECT_FALSE(first.ExistingItem);

    // The name depends only on the encoded bytes, so a repeat with the same settings lands on the
    // same file.
    const TPrepareResult second = PrepareFile(capture, options);
    EXPECT_EQ(second.StoredName, first.StoredName) << "same capture, same settings, same name";
    EXPECT_EQ(Files(), QStringList { first.StoredName }) << "no ~TM file survives";
}

TEST_F(PrepareFileTest, WatermarkGoesIntoTheFileNotIntoTheBitmap)
{
    TWatermarkInfo mark;
    mark.Enabled = true;
    mark.Bitmap = QImage(20, 20, QImage::Format_ARGB32);
    mark.Bitmap.fill(qRgb(255, 0, 0));
    TPrepareOptions options = Options();
    options.Watermark = &mark;
    const QImage before = capture.copy();
    const TPrepareResult result = PrepareFile(capture, options);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(capture, before);
    const QImage written(result.FilePath);
    EXPECT_GT(qRed(written.pixel(5, 5)), 230);
    EXPECT_LT(qGreen(written.pixel(5, 5)), 25);
    // The 36 characters are 32 hex digits of the digest plus ".jpg".
    EXPECT_EQ(result.StoredName.size(), 32 + 4) << "no suffix without scaling";
}

TEST_F(PrepareFileTest, PromptedNames)
{
    struct Case
    {
        std::optional<QString> answer;
        QString stored; // empty: nothing saved, silently
    };
    const Case cases[] = {
        { QStringLiteral("  holiday  "), QStringLiteral("holiday-800.jpg") },
        { QStringLiteral("caf\u00e9 shot"), QStringLiteral("caf\u00e9 shot-800.jpg") },
        { std::nullopt, {} },
        { QStringLiteral("   "), {} },
        { QStringLiteral("a/b"), {} },
        { QStringLiteral("a\\b"), {} },
        { QStringLiteral(".."), {} },
        { QStringLiteral("."), {} },
        { QStringLiteral("nul") + QChar(0) + QStringLiteral("x"), {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.answer.value_or(QStringLiteral("<cancel>"))));
        TPrepareOptions options = Options();
        // 321 is narrower than 800, so the file keeps the capture's size but the name still takes
        // "-800".
        options.Scale = { scWidth, 800 }; // no scaling on a narrower capture, the suffix stays
        options.Prompt = true;
        QString preset;
        options.AskName = [&](const QString& p) {
            preset = p;
            return c.answer;
        };
        const TPrepareResult result = PrepareFile(capture, options);
        // The prompt is offered the 32-digit digest as its preset.
        EXPECT_EQ(preset.size(), 32);
        // The trimmed answer becomes the name. A cancel, a blank answer, a path separator, a dot
        // name or an embedded NUL gives no name and no error.
        EXPECT_EQ(result.StoredName, c.stored);
        EXPECT_TRUE(result.Error.isEmpty());
        if (!c.stored.isEmpty()) {
            EXPECT_EQ(QImage(result.FilePath).size(), capture.size());
            EXPECT_TRUE(QFile::remove(result.FilePath));
        }
        // Successful files are removed just above, so any file left here was made by the call
        // itself.
        EXPECT_TRUE(Files().isEmpty()) << qPrintable(Files().join(QLatin1Char(' ')));
    }
}

TEST_F(PrepareFileTest, OverwriteQuestion)
{
    struct Case
    {
        bool warn;
        bool yes;
        bool saved;
        bool asked;
    };
    // The fields are, in order: warn, yes, saved, asked. The question comes only when warning is
    // on, and saving then follows the answer.
    const Case cases[]
        = { { true, true, true, true }, { true, false, false, true }, { false, false, true, false } };
    for (const Case& c : cases) {
        TPrepareOptions options = Options();
        options.WarnOverwrite = c.warn;
        QString looked;
        bool asked = false;
        options.FindItem = [&](const QString& name) {
            looked = name;
            return true;
        };
        options.ConfirmOverwrite = [&] {
            asked = true;
            return c.yes;
        };
        // An older file of the same name is replaced.
        const QString stale
            = dir.filePath(DefaultCaptureName(EncodeJpegData(capture, 80)) + QStringLiteral(".jpg"));
        ASSERT_TRUE(WriteBytes(stale, "old"));
        const TPrepareResult result = PrepareFile(capture, options);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(result.ok(), c.saved);
        EXPECT_EQ(result.ExistingItem, c.saved);
        // FindItem receives the stored name, which the stale path ends with.
        EXPECT_TRUE(stale.endsWith(looked));
        // A saved result overwrites "old"; a refused one leaves it.
        EXPECT_EQ(ReadBytes(stale) == "old", !c.saved);
        QFile::remove(stale);
        EXPECT_TRUE(Files().isEmpty());
    }
}

TEST_F(PrepareFileTest, FailuresAreReportedNotThrown)
{
    TPrepareOptions options = Options();
    // A folder that does not exist makes the call fail with a message rather than an exception.
    options.TempFolder = dir.filePath(QStringLiteral("missing/folder"));
    TPrepareResult result = PrepareFile(capture, options);
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(result.Error.isEmpty());

    result = PrepareFile(QImage(), Options());
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(result.Error.isEmpty());
    EXPECT_TRUE(Files().isEmpty());

    options = Options();
    options.Prompt = true; // and nobody to ask
    // Prompt without an AskName callback fails without writing anything.
    EXPECT_FALSE(PrepareFile(capture, options).ok());
    EXPECT_TRUE(Files().isEmpty());
}

// Without a folder of the caller's, the capture is prepared in the user's private folder, never in
// the shared temporary folder where another user could take its predictable name.
TEST_F(PrepareFileTest, TheDefaultFolderIsPrivate)
{
    TempHome home;
    TPrepareOptions options = Options();
    options.TempFolder.clear();
    const TPrepareResult result = PrepareFile(capture, options);
    ASSERT_TRUE(result.ok()) << result.Error.toStdString();
    // TempHome supplies the runtime folder the file must go into, and that folder then holds only
    // the stored file.
    EXPECT_TRUE(result.FilePath.startsWith(home.runtimeDir() + u'/')) << result.FilePath.toStdString();
    EXPECT_EQ(QFileInfo(result.FilePath).fileName(), result.StoredName);
    EXPECT_EQ(QFileInfo(result.FilePath).dir().entryList(QDir::Files | QDir::Hidden), QStringList{result.StoredName});
}

TEST(IsAcceptableName, RefusesPathsAndSpecialNames)
{
    // Only the exact names "." and ".." are refused; other dotted names pass.
    EXPECT_TRUE(IsAcceptableName(QStringLiteral("...")));
    EXPECT_TRUE(IsAcceptableName(QStringLiteral("a.b")));
    for (const QString& bad : { QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("x/y"),
             QStringLiteral("x\\y"), QStringLiteral("/") })
        EXPECT_FALSE(IsAcceptableName(bad)) << qPrintable(bad);
}

} // namespace
