/*
 * Tests how documents are saved through the atomic file writer. A failed save must raise EXmlError
 * and leave the old file as it was. A save cut short by a full disk or by SIGKILL must leave
 * either the complete old file or the complete new one. The next good save removes aged temporary
 * leftovers but keeps every other file beside the target. Further tests check that WriteFileAtomic
 * keeps a file's mode and writes through a symbolic link, and that SetAsideDamagedFile moves a
 * file to a new damaged- name on each call.
 */
#include "xml/SafeFile.h"
#include "xml/XMLObjects.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // Returns empty bytes when the file cannot be opened, so a missing file never matches expected
    // content that is not empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteRaw(const QString& path, const QByteArray& data)
{
    QFile file(path);
    // ASSERT_TRUE in a void helper ends only the helper, not the calling test.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

// A document large enough that writing it takes a while: every record carries the marker.
IDocumentPtr BigDocument(const QString& marker, int records)
{
    IDocumentPtr doc = CreateDocument();
    // ForceRoot and ForceNode create the cache root and its images child, and each record becomes
    // one image element.
    INodesPtr images = doc->ForceRoot(QStringLiteral("cache"))->ForceNode(QStringLiteral("images"))->Nodes();
    for (int i = 0; i < records; ++i) {
        IFilerPtr filer = images->Add(QStringLiteral("image"))->Filer();
        filer->WriteString(QStringLiteral("name"), marker + QString::number(i) + QStringLiteral(".jpg"));
        filer->WriteInteger(QStringLiteral("size"), i);
    }
    // The marker attribute on the root tells a later load which document it found.
    doc->Root()->Attributes()->Force(QStringLiteral("marker"))->SetText(marker);
    return doc;
}

TEST(SafeSave, AFailedSaveRaisesAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("plain-file"));
    WriteRaw(blocker, "x");
    IDocumentPtr doc = BigDocument(QStringLiteral("new"), 10);
    // A folder that is a regular file stops even root.
    EXPECT_THROW(doc->Save(blocker + QStringLiteral("/doc.xml")), EXmlError);
    // A parent folder that does not exist raises in the same way.
    EXPECT_THROW(doc->Save(dir.filePath(QStringLiteral("missing/doc.xml"))), EXmlError);
    // The blocking file still holds its single byte.
    EXPECT_EQ(ReadAll(blocker), QByteArray("x"));
    try {
        // Saving once more gives access to the exception, whose message must name the target file.
        doc->Save(blocker + QStringLiteral("/doc.xml"));
    } catch (const EXmlError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("doc.xml"))) << qPrintable(e.Message());
    }
}

// A disk that fills up during the save: the child may write no more than limit bytes per file.
// A small document fails only when the buffered data reaches the disk, a large one while it is
// written; either way the save raises and the old file stays byte for byte.
TEST(SafeSave, AFullDiskKeepsTheOldFile)
{
    struct TCase
    {
        int Records;
        rlim_t Limit;
    };
    // The first case has 2 records and a 100-byte limit, the second 2000 records and a 4096-byte
    // limit.
    for (const TCase& test : {TCase{2, 100}, TCase{2000, 4096}}) {
        SCOPED_TRACE(test.Records);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cache.db"));
        WriteRaw(path, "<cache marker=\"old\"/>\r\n");
        // The limit is set in a forked child so it does not bind the test process. The exit code
        // carries the result back, and it is 0 only when Save raised.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending
            // the process, so Save sees the failure.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{test.Limit, test.Limit};
            setrlimit(RLIMIT_FSIZE, &limit);
            int code = 1;
            try {
                BigDocument(QStringLiteral("new"), test.Records)->Save(path);
            } catch (const EXmlError&) {
                code = 0;
            }
            // _exit leaves without running the atexit handlers and static destructors inherited
            // from the parent.
            _exit(code);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the save did not raise";
        EXPECT_EQ(ReadAll(path), QByteArray("<cache marker=\"old\"/>\r\n"));
        // Only cache.db remains, with hidden entries counted, so no temporary file was left
        // behind.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("cache.db")});
    }
}

TEST(SafeSave, ASaveKilledHalfWayLeavesTheOldOrTheNewFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cache.db"));
    QElapsedTimer timer;
    timer.start();
    BigDocument(QStringLiteral("old"), 10000)->Save(path);
    // Dividing nsecsElapsed by 1000 gives microseconds, the unit usleep takes.
    const qint64 saveMicroseconds = timer.nsecsElapsed() / 1000;
    int sawNew = 0;
    for (int round = 0; round < 20; ++round) {
        int ready[2];
        // The pipe lets the parent wait until the child has built its document, so the delay below
        // covers saving only.
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Odd rounds write old and even rounds new, so a file marked new was put there by a
            // child.
            IDocumentPtr doc = BigDocument(round % 2 ? QStringLiteral("old") : QStringLiteral("new"), 10000);
            const char go = 1;
            if (write(ready[1], &go, 1) != 1)
                _exit(1);
            // The child saves in a loop until it is killed and never returns into the test.
            for (;;)
                doc->Save(path);
        }
        char go = 0;
        ASSERT_EQ(read(ready[0], &go, 1), 1);
        close(ready[0]);
        close(ready[1]);
        // Spread the kills over the first three saves: some land inside a write, some between.
        usleep(useconds_t(saveMicroseconds * 3 * (round * 37 % 25) / 25));
        kill(child, SIGKILL);
        // Reaping the child before loading makes sure nothing is still writing.
        waitpid(child, nullptr, 0);
        IDocumentPtr doc = CreateDocument();
        ASSERT_EQ(doc->Load(path), lrLoaded) << "round " << round;
        const QString marker = doc->Root()->FindAttribute(QStringLiteral("marker"))->Text();
        ASSERT_TRUE(marker == u"old" || marker == u"new");
        // All 10000 records must be there. A half-written file would fail here or at Load.
        EXPECT_EQ(doc->Root()->FindNode(QStringLiteral("images"))->Nodes()->Count(), 10000);
        sawNew += marker == u"new";
    }
    EXPECT_GT(sawNew, 0); // the children did get to replace the file

    // What the killed saves left behind goes with the next good save once it is old enough; the
    // user's own files beside the catalog stay, however old and whatever their names.
    QDir folder(dir.path());
    const QStringList own{QStringLiteral("cache.db.backup"), QStringLiteral("cache.db.orig01"),
                          QStringLiteral("cache.db.Zz9Yy8"), QStringLiteral("cache.db.damaged-1")};
    for (const QString& name : own)
        WriteRaw(dir.filePath(name), "mine");
    // A temporary name of the kind a running save would use. It keeps its current time, so it is
    // young enough to stay.
    const QString fresh = dir.filePath(QStringLiteral(".cache.db.pixshelf-tmp-Zz9Yy8"));
    WriteRaw(fresh, "a save going on right now");
    for (const QFileInfo& left : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile file(left.filePath());
        // The file is opened ReadWrite so that setFileTime has an open handle to work on.
        file.open(QIODevice::ReadWrite);
        if (left.filePath() != fresh)
            file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    }
    // This save must clear the aged leftovers of the killed saves, but none of the user's files
    // and not the fresh temporary file.
    BigDocument(QStringLiteral("new"), 10)->Save(path);
    QStringList expected = own + QStringList{QStringLiteral("cache.db"), QFileInfo(fresh).fileName()};
    expected.sort();
    QStringList files = folder.entryList(QDir::Files | QDir::Hidden);
    files.sort();
    EXPECT_EQ(files, expected);
}

TEST(SafeSave, ModeAndSetAside)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.config"));
    // 0600 lets only the owner read and write.
    WriteFileAtomic(path, "<settings/>", 0600);
    struct stat info{};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    WriteFileAtomic(path, "<settings>1</settings>"); // keeps the mode of the file it replaces
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The file is renamed away and its new path returned, so the original path is free afterwards.
    const QString first = SetAsideDamagedFile(path);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith(QStringLiteral("settings.config.damaged-")));
    EXPECT_EQ(ReadAll(first), QByteArray("<settings>1</settings>"));
    WriteRaw(path, "second");
    const QString second = SetAsideDamagedFile(path);
    ASSERT_FALSE(second.isEmpty());
    // A second call picks a different name even though the first set-aside file still exists.
    EXPECT_NE(first, second);
    EXPECT_EQ(ReadAll(second), QByteArray("second"));
    EXPECT_EQ(SetAsideDamagedFile(path), QString()); // nothing there
}

TEST(SafeSave, ALinkedFileIsWrittenWhereItPoints)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("dotfiles"));
    const QString real = dir.filePath(QStringLiteral("dotfiles/settings.config"));
    const QString link = dir.filePath(QStringLiteral("settings.config"));
    WriteRaw(real, "<settings/>");
    // QFile::link creates a symbolic link on this platform.
    ASSERT_TRUE(QFile::link(real, link));
    WriteFileAtomic(link, "<settings>1</settings>");
    // The path is still a link and its target holds the new content, so the write went through the
    // link instead of replacing it.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadAll(real), QByteArray("<settings>1</settings>"));
}

} // namespace
