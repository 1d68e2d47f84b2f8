// What the real program does with the user's settings and catalog when the disk is full or the
// environment is thin (no USER, no LOGNAME), as a terminal command, cron or a display manager runs it.
#include "ProgramProcess.h"

#include "settings/AppPaths.h"

#include "TempHome.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSysInfo>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const QString Running = QStringLiteral("Running, trigger Print Screen");

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    ASSERT_EQ(file.write(data), data.size());
}

QString SmallPicture(const QString& folder)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = folder + QStringLiteral("/one.jpg");
    EXPECT_TRUE(image.save(path));
    return path;
}

// The program on a disk that takes no more than limit bytes per file: RLIMIT_FSIZE in the child,
// with SIGXFSZ ignored, so that a write fails as it does on a full disk instead of ending it.
class TLimitedProgram
{
public:
    TLimitedProgram(const QStringList& arguments, rlim_t limit)
    {
        m_process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        m_process.setChildProcessModifier([limit] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit files{limit, limit};
            setrlimit(RLIMIT_FSIZE, &files);
        });
        m_process.start(QStringLiteral(PIXSHELF_PROGRAM), arguments);
        m_process.waitForStarted(10000);
    }
    ~TLimitedProgram()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool Finish()
    {
        const QDeadlineTimer deadline(20000);
        while (m_process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            m_process.waitForFinished(20);
            QCoreApplication::processEvents();
        }
        return m_process.state() == QProcess::NotRunning;
    }
    int ExitCode() const { return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1; }
    QString Error() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }
    void Signal(int number) { ::kill(pid_t(m_process.processId()), number); }

private:
    QProcess m_process;
};

// Files whose names say they are a temporary of a save, anywhere under folder.
QStringList Leftovers(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QStringLiteral("pixshelf-tmp")))
            found << path;
    }
    return found;
}

QByteArray CatalogWith(int records)
{
    QByteArray text = "<cache><images>";
    for (int i = 0; i < records; ++i)
        text += QStringLiteral("<image><name>record%1.jpg</name><source>disk</source><date>1.2.2024 10:11:12</date>"
                               "<size>%1</size><width>640</width><height>480</height><tags><tag>kept</tag></tags></image>")
                    .arg(i)
                    .toUtf8();
    return text + "</images></cache>";
}

// A full disk during "pixshelf -add": a small catalog fails only when its buffered bytes reach
// the disk, a large one while it is written. Either way the run says so, ends with 1, and
// the old catalog stays byte for byte.
TEST(FullDisk, AddKeepsTheCatalogAndFails)
{
    struct TCase
    {
        int Records;
        rlim_t Limit;
    };
    for (const TCase& test : {TCase{20, 3000}, TCase{1000, 100000}}) {
        SCOPED_TRACE(test.Records);
        TempHome home;
        const QByteArray before = CatalogWith(test.Records);
        ASSERT_LT(qint64(test.Limit), before.size());
        WriteFile(CatalogFileName(), before);
        TLimitedProgram add({QStringLiteral("-add"), SmallPicture(home.path())}, test.Limit);
        ASSERT_TRUE(add.Finish());
        EXPECT_EQ(add.ExitCode(), 1);
        EXPECT_TRUE(add.Error().contains(QStringLiteral("the catalog could not be saved")));
        EXPECT_EQ(ReadFile(CatalogFileName()), before);
        EXPECT_EQ(Leftovers(home.path()), QStringList());
    }
}

// A full disk when the window copy ends: the settings (with the FTP site and its password)
// stay as they were, and the terminal hears why.
TEST(FullDisk, SettingsAtTheWindowsEndStayAsTheyWere)
{
    struct TCase
    {
        int TagLength;
        rlim_t Limit;
    };
    for (const TCase& test : {TCase{10, 700}, TCase{200000, 100000}}) {
        SCOPED_TRACE(test.TagLength);
        TempHome home;
        const QByteArray before = "<settings><ftp><host>ftp.example.org</host><pass>FQ0h</pass></ftp>"
                                  "<tag><data>" + QByteArray(test.TagLength, 'x') + "</data></tag></settings>";
        WriteFile(SettingsFileName(), before);
        TLimitedProgram window({QStringLiteral("log")}, test.Limit);
        ASSERT_TRUE(WaitForLog(Running));
        window.Signal(SIGTERM);
        ASSERT_TRUE(window.Finish());
        EXPECT_TRUE(window.Error().contains(QStringLiteral("Could not save the settings")));
        EXPECT_EQ(ReadFile(SettingsFileName()), before);
        EXPECT_EQ(Leftovers(home.path()), QStringList());
    }
}

// Importing settings onto a full disk leaves the settings that were there.
TEST(FullDisk, AnImportKeepsTheSettings)
{
    TempHome home;
    const QByteArray before = "<settings><ftp><host>ftp.example.org</host></ftp></settings>";
    WriteFile(SettingsFileName(), before);
    const QString imported = home.filePath(QStringLiteral("shared.config"));
    WriteFile(imported, "<settings><ftp><host>" + QByteArray(2000, 'x') + "</host></ftp></settings>");
    TLimitedProgram import({QStringLiteral("/import:") + imported}, 1000);
    ASSERT_TRUE(import.Finish());
    EXPECT_EQ(ReadFile(SettingsFileName()), before);
    EXPECT_EQ(Leftovers(home.path()), QStringList());
}

QString PasswordDatabaseName()
{
    const passwd* entry = getpwuid(geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

// Settings written by a run with USER and LOGNAME set are this user's in a run without them,
// and the other way round: the disk folder chosen stays the one used.
TEST(Identity, TheSameUserWithOrWithoutTheVariables)
{
    const QString name = PasswordDatabaseName();
    if (name.isEmpty())
        GTEST_SKIP() << "this user has no entry in the password database";
    for (const bool setFirst : {true, false}) {
        SCOPED_TRACE(setFirst ? "set, then unset" : "unset, then set");
        TempHome home;
        // Taken now, so that both point at this home.
        QProcessEnvironment with = QProcessEnvironment::systemEnvironment();
        with.insert(QStringLiteral("USER"), name);
        with.insert(QStringLiteral("LOGNAME"), name);
        QProcessEnvironment without = with;
        without.remove(QStringLiteral("USER"));
        without.remove(QStringLiteral("LOGNAME"));
        {
            TProgram window({QStringLiteral("log")}, setFirst ? with : without);
            ASSERT_TRUE(WaitForLog(Running));
            window.signal(SIGTERM);
            ASSERT_TRUE(window.finish());
        }
        const QString chosen = home.filePath(QStringLiteral("chosen"));
        QString settings = QString::fromUtf8(ReadFile(SettingsFileName()));
        settings.replace(QRegularExpression(QStringLiteral("<folder>[^<]*</folder>")),
                         QStringLiteral("<folder>%1/</folder>").arg(chosen));
        WriteFile(SettingsFileName(), settings.toUtf8());

        TProgram add({QStringLiteral("-add"), SmallPicture(home.path())}, setFirst ? without : with);
        ASSERT_TRUE(add.finish());
        EXPECT_EQ(add.exitCode(), 0) << qPrintable(add.standardError());
        EXPECT_EQ(add.standardOutput().trimmed(), chosen + QStringLiteral("/one.jpg"));
    }
}

} // namespace
