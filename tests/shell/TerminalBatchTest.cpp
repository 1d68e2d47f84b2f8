// The batch commands from a terminal, through the real program: run by the program itself when
// no copy runs, forwarded to the running copy otherwise.
#include "ProgramProcess.h"

#include "platform/InstanceChannel.h"
#include "settings/AppPaths.h"
#include "settings/SettingsDocument.h"
#include "shell/MainForm.h"
#include "transfer/TerminalService.h"

#include "FtpServer.h"
#include "TempHome.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString Running = QStringLiteral("Running, trigger Print Screen");

bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 60000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

QStringList Lines(const QString& text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Pictures large enough that storing hundreds of them takes a while: a run can be stopped
// half-way. They are PNG, so every one is re-encoded.
QStringList MakeManyPictures(const QString& folder, int count)
{
    QDir().mkpath(folder);
    QImage image(1200, 900, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QLinearGradient(0, 0, 1200, 900));
    for (int i = 0; i < 40; ++i)
        painter.fillRect(i * 30, (i * 97) % 800, 25, 90, QColor::fromHsv(i * 9, 200, 220));
    painter.end();
    const QString first = folder + QStringLiteral("/p000.png");
    EXPECT_TRUE(image.save(first));
    QStringList paths{first};
    for (int i = 1; i < count; ++i) {
        paths << folder + QStringLiteral("/p%1.png").arg(i, 3, 10, QLatin1Char('0'));
        QFile::copy(first, paths.last());
    }
    return paths;
}

// The captures in the disk folder, as the lines of an -add name them.
QStringList StoredFiles()
{
    const QString folder = DefaultFolder() + QLatin1Char('/');
    QStringList paths;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
        paths << folder + name;
    return paths;
}

QString MakePicture(const QString& folder, const QString& name)
{
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = folder + QLatin1Char('/') + name;
    EXPECT_TRUE(image.save(path));
    return path;
}

QByteArray Catalog()
{
    QFile file(CatalogFileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The records of the saved catalog, as the lines of an -add name them.
QStringList CatalogFiles()
{
    QStringList paths;
    const QRegularExpression name(QStringLiteral("<name>([^<]*)</name>"));
    for (auto it = name.globalMatch(QString::fromUtf8(Catalog())); it.hasNext();)
        paths << DefaultFolder() + QLatin1Char('/') + it.next().captured(1);
    paths.sort();
    return paths;
}

// An -add that was stopped half-way: its lines name exactly the files it stored, every one is
// recorded in the saved catalog, and the exit code says that not all were stored.
void ExpectStoppedHalfWay(TProgram& add, int files)
{
    SCOPED_TRACE(qPrintable(add.standardError()));
    QStringList lines = Lines(add.standardOutput());
    lines.sort();
    EXPECT_FALSE(lines.isEmpty());
    EXPECT_LT(lines.size(), files) << "stopped before its next file";
    EXPECT_EQ(lines, StoredFiles());
    EXPECT_EQ(lines, CatalogFiles());
    EXPECT_EQ(add.exitCode(), 1);
    EXPECT_TRUE(add.standardError().contains(QStringLiteral("pixshelf: import canceled")));
    EXPECT_FALSE(add.standardError().contains(QStringLiteral("without answering")));
}

TEST(TerminalBatch, AddWithoutARunningCopyStoresEveryFileAndSavesTheCatalog)
{
    TempHome home;
    const QString png = MakePicture(home.path(), QStringLiteral("first.png"));
    const QString jpg = MakePicture(home.path(), QStringLiteral("second.jpg"));
    TProgram program({QStringLiteral("-add"), png, jpg});
    ASSERT_TRUE(program.finish());
    EXPECT_EQ(program.exitCode(), 0) << qPrintable(program.standardError());

    const QStringList lines = program.standardOutput()
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString folder = DefaultFolder() + QLatin1Char('/');
    EXPECT_EQ(lines, QStringList({folder + QStringLiteral("first.jpg"), folder + QStringLiteral("second.jpg")}));
    for (const QString& line : lines)
        EXPECT_TRUE(QFile::exists(line)) << qPrintable(line);
    const QByteArray catalog = Catalog();
    EXPECT_TRUE(catalog.contains("<name>first.jpg</name>"));
    EXPECT_TRUE(catalog.contains("<name>second.jpg</name>"));
    EXPECT_TRUE(catalog.contains("<tag>import</tag>"));
}

TEST(TerminalBatch, AFileThatIsNoPictureFailsTheCommand)
{
    TempHome home;
    const QString good = MakePicture(home.path(), QStringLiteral("good.png"));
    const QString bad = home.filePath(QStringLiteral("notes.png"));
    QFile text(bad);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    TProgram program({QStringLiteral("-add"), good, bad});
    ASSERT_TRUE(program.finish());
    EXPECT_NE(program.exitCode(), 0);
    EXPECT_TRUE(program.standardError().contains(QStringLiteral("notes.png")));
    EXPECT_TRUE(Catalog().contains("<name>good.jpg</name>"));
    EXPECT_FALSE(Catalog().contains("notes"));
}

TEST(TerminalBatch, AddIsForwardedToTheRunningCopy)
{
    TempHome home;
    TProgram window({QStringLiteral("log")});
    ASSERT_TRUE(WaitForLog(Running));
    MakePicture(home.path(), QStringLiteral("handed over.png"));

    // A relative path is taken against the folder the command was typed in.
    TProgram add({QStringLiteral("-add"), QStringLiteral("handed over.png")},
                 QProcessEnvironment::systemEnvironment(), home.path());
    ASSERT_TRUE(add.finish());
    EXPECT_EQ(add.exitCode(), 0) << qPrintable(add.standardError());
    EXPECT_EQ(add.standardOutput().trimmed(),
              DefaultFolder() + QStringLiteral("/handed over.jpg"));
    EXPECT_TRUE(Catalog().contains("<name>handed over.jpg</name>")) << "the running copy saves after a batch";

    // A catalog the running copy cannot save (a folder stands where the file goes) is no success.
    ASSERT_TRUE(QFile::remove(CatalogFileName()));
    ASSERT_TRUE(QDir().mkpath(CatalogFileName()));
    TProgram unsaved({QStringLiteral("-add"), MakePicture(home.path(), QStringLiteral("unsaved.png"))});
    ASSERT_TRUE(unsaved.finish());
    EXPECT_EQ(unsaved.exitCode(), 1);
    EXPECT_EQ(unsaved.standardOutput().trimmed(), DefaultFolder() + QStringLiteral("/unsaved.jpg"));
    EXPECT_TRUE(unsaved.standardError().startsWith(QStringLiteral("pixshelf: the catalog could not be saved")))
        << qPrintable(unsaved.standardError());
    ASSERT_TRUE(QDir(CatalogFileName()).removeRecursively());

    window.signal(SIGTERM);
    ASSERT_TRUE(window.finish());
    EXPECT_EQ(window.exitCode(), 0);
    EXPECT_TRUE(Catalog().contains("<name>handed over.jpg</name>")) << "and keeps the record at its end";
    EXPECT_TRUE(Catalog().contains("<name>unsaved.jpg</name>"));
}

// The end of the session while a later start's -add runs in the window copy: the run stops
// before its next file, its records are saved, and its sender hears of every stored file
// before the copy ends.
TEST(TerminalBatch, SessionEndStopsAForwardedAddAndAnswersIt)
{
    TempHome home;
    const QStringList files = MakeManyPictures(home.filePath(QStringLiteral("in")), 300);
    TProgram window({QStringLiteral("log")});
    ASSERT_TRUE(WaitForLog(Running));
    TProgram add(QStringList{QStringLiteral("-add")} + files);
    ASSERT_TRUE(WaitUntil([] { return StoredFiles().size() >= 3; }));
    window.signal(SIGTERM);
    ASSERT_TRUE(window.finish(60000));
    EXPECT_EQ(window.exitCode(), 0);
    ASSERT_TRUE(add.finish());
    ExpectStoppedHalfWay(add, files.size());
}

// Exit from the tray menu while a forwarded run goes on: the window only hides, the run stops
// before its next file and is answered; the next Exit ends the program.
TEST(TerminalBatch, ExitWhileAForwardedRunGoesOnCancelsItAndStays)
{
    TempHome home;
    const QStringList files = MakeManyPictures(home.filePath(QStringLiteral("in")), 300);
    TMainForm form;
    int closed = 0;
    QObject::connect(&form, &TMainForm::Closed, [&] { ++closed; });
    QStringList out;
    std::optional<int> code;
    form.Terminal->Serve(TRemoteRequest{QStringLiteral("add"), files, home.path()},
                         std::make_shared<TRemoteReply>([&](TRemoteReply::TKind kind, const QString& text, int exit) {
                             if (kind == TRemoteReply::rkOut)
                                 out << text;
                             else if (kind == TRemoteReply::rkExit)
                                 code = exit;
                         }));
    ASSERT_TRUE(WaitUntil([] { return StoredFiles().size() >= 3; }));
    form.ExitMenuItem->trigger();
    EXPECT_EQ(closed, 0) << "a forwarded run counts as a transfer";
    ASSERT_TRUE(WaitUntil([&] { return code.has_value(); }));
    EXPECT_EQ(*code, 1);
    EXPECT_LT(out.size(), files.size());
    out.sort();
    EXPECT_EQ(out, StoredFiles());
    EXPECT_EQ(out, CatalogFiles()) << "saved before the answer";
    ASSERT_TRUE(WaitUntil([&] { return !form.Terminal->Busy(); }));
    form.ExitMenuItem->trigger();
    EXPECT_EQ(closed, 1);
}

// A windowless run is stopped by Ctrl+C or the end of the session before its next file, and
// still records, saves and reports what it stored.
TEST(TerminalBatch, SignalsStopAWindowlessRunBetweenFiles)
{
    for (int number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(number);
        TempHome home;
        const QStringList files = MakeManyPictures(home.filePath(QStringLiteral("in")), 300);
        TProgram add(QStringList{QStringLiteral("-add")} + files);
        ASSERT_TRUE(WaitUntil([] { return StoredFiles().size() >= 3; }));
        add.signal(number);
        ASSERT_TRUE(add.finish());
        ExpectStoppedHalfWay(add, files.size());
    }
}

// With no window copy, the first -add serves later starts: another -add runs after it (its
// sender told that it waits), and a plain start brings up the window copy once it has ended.
TEST(TerminalBatch, AWindowlessRunServesLaterStarts)
{
    TempHome home;
    const QStringList files = MakeManyPictures(home.filePath(QStringLiteral("in")), 300);
    const QString later = MakePicture(home.path(), QStringLiteral("later.png"));
    TProgram first(QStringList{QStringLiteral("-add")} + files);
    ASSERT_TRUE(WaitUntil([] { return !StoredFiles().isEmpty(); }));
    TProgram second({QStringLiteral("-add"), later});
    TProgram plain({QStringLiteral("log")});

    ASSERT_TRUE(first.finish(120000));
    EXPECT_EQ(first.exitCode(), 0) << qPrintable(first.standardError());
    EXPECT_EQ(Lines(first.standardOutput()).size(), files.size());
    ASSERT_TRUE(second.finish());
    EXPECT_EQ(second.exitCode(), 0) << qPrintable(second.standardError());
    EXPECT_EQ(second.standardOutput().trimmed(), DefaultFolder() + QStringLiteral("/later.jpg"));
    EXPECT_TRUE(second.standardError().contains(QStringLiteral("waiting for a running batch")));
    ASSERT_TRUE(WaitForLog(Running)) << "the plain start brought up the window copy";
    EXPECT_TRUE(plain.isRunning());
    plain.signal(SIGTERM);
    ASSERT_TRUE(plain.finish());
    EXPECT_EQ(CatalogFiles().size(), files.size() + 1);
}

// Starts that race each other, in any order, lose no record: two -add and a plain start begin
// together; both files are stored and recorded, and the window copy runs in the end.
TEST(TerminalBatch, StartsThatRaceLoseNoRecord)
{
    TempHome home;
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        RemoveLog();
        const QString a = MakePicture(home.path(), QStringLiteral("a%1.png").arg(round));
        const QString b = MakePicture(home.path(), QStringLiteral("b%1.png").arg(round));
        TProgram addA({QStringLiteral("-add"), a});
        TProgram plain({QStringLiteral("log")});
        TProgram addB({QStringLiteral("-add"), b});
        for (TProgram* add : {&addA, &addB}) {
            ASSERT_TRUE(add->finish(60000));
            EXPECT_EQ(add->exitCode(), 0) << qPrintable(add->standardError());
            EXPECT_EQ(Lines(add->standardOutput()).size(), 1);
        }
        ASSERT_TRUE(WaitForLog(Running));
        plain.signal(SIGTERM);
        ASSERT_TRUE(plain.finish());
        const QStringList recorded = CatalogFiles();
        EXPECT_EQ(recorded.size(), 2 * (round + 1));
        EXPECT_TRUE(recorded.contains(DefaultFolder() + QStringLiteral("/a%1.jpg").arg(round)));
        EXPECT_TRUE(recorded.contains(DefaultFolder() + QStringLiteral("/b%1.jpg").arg(round)));
    }
}

// Damaged settings met without a window are told on the terminal, and once more by the next
// window start.
TEST(TerminalBatch, DamagedSettingsMetWithoutAWindowAreTold)
{
    TempHome home;
    {
        QFile settings(SettingsFileName());
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("<settings><folder>/mine/"); // cut off
    }
    QString errors;
    EXPECT_EQ(RunProgram({QStringLiteral("-add"), MakePicture(home.path(), QStringLiteral("x.png"))}, &errors), 0);
    EXPECT_TRUE(errors.contains(QStringLiteral("The settings file was damaged"))) << qPrintable(errors);

    auto windowTells = [] {
        RemoveLog();
        TProgram window({QStringLiteral("log")});
        EXPECT_TRUE(WaitForLog(Running));
        window.signal(SIGTERM);
        EXPECT_TRUE(window.finish());
        int told = 0;
        for (const QString& line : LogLines())
            told += line.contains(QStringLiteral("The settings file was damaged")) ? 1 : 0;
        return told;
    };
    EXPECT_EQ(windowTells(), 1);
    EXPECT_EQ(windowTells(), 0) << "only once";
}

// A file whose name is not UTF-8 is refused as such, never reported missing, by a windowless run
// and by the window copy alike.
TEST(TerminalBatch, NamesThatAreNotUtf8AreRefusedAsSuch)
{
    TempHome home;
    const QString folder = home.filePath(QStringLiteral("in"));
    QDir().mkpath(folder);
    const QByteArray raw = QFile::encodeName(folder) + QByteArray("/bad\xff\xfename.jpg");
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString plain = folder + QStringLiteral("/plain.jpg");
        ASSERT_TRUE(image.save(plain));
        ASSERT_EQ(::rename(QFile::encodeName(plain).constData(), raw.constData()), 0);
    }
    auto add = [&] {
        QProcess shell;
        shell.setWorkingDirectory(folder);
        shell.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), QStringLiteral("exec \"$0\" -add \"$(printf 'bad\\377\\376name.jpg')\""),
                     QStringLiteral(PIXSHELF_PROGRAM)});
        EXPECT_TRUE(shell.waitForFinished(60000));
        const QString errors = QString::fromUtf8(shell.readAllStandardError());
        SCOPED_TRACE(qPrintable(errors));
        EXPECT_EQ(shell.exitCode(), 1);
        EXPECT_TRUE(shell.readAllStandardOutput().isEmpty());
        EXPECT_TRUE(errors.contains(QStringLiteral("/in/bad\\xFF\\xFEname.jpg (the name is not UTF-8 text")));
        EXPECT_FALSE(errors.contains(QStringLiteral("no such file")));
    };
    add();
    TProgram window({QStringLiteral("log")});
    ASSERT_TRUE(WaitForLog(Running));
    add();
    window.signal(SIGTERM);
    ASSERT_TRUE(window.finish());
}

// A server that trickles holds a forwarded -sync; the end of the session still ends the window
// copy at once, answered, with both documents saved.
TEST(TerminalBatch, SessionEndInterruptsATransferFromATricklingServer)
{
    TempHome home;
    FtpServer::Options trickle;
    trickle.downloadBytesPerSecond = 1;
    FtpServer server(trickle);
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.errorText());
    QDir(server.root()).mkpath(QStringLiteral("shots"));
    {
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(Qt::blue);
        ASSERT_TRUE(image.save(server.filePath(QStringLiteral("shots/slow.jpg"))));
        TSettingsState settings;
        LoadSettings(settings);
        settings.FtpStorage = TFtpStorage{QStringLiteral("127.0.0.1"), server.port(), server.user(),
                                          server.password(), QStringLiteral("shots"), QString()};
        StoreFtpStorage(settings);
    }
    TProgram window({QStringLiteral("log")});
    ASSERT_TRUE(WaitForLog(Running));
    QFile::remove(SettingsFileName());
    QFile::remove(CatalogFileName());
    TProgram sync({QStringLiteral("-sync")});
    ASSERT_TRUE(WaitUntil([&] { return server.downloadsStarted() == 1; }));
    window.signal(SIGTERM);
    ASSERT_TRUE(window.finish(20000)) << "held by the transfer";
    EXPECT_EQ(window.exitCode(), 0);
    ASSERT_TRUE(sync.finish());
    EXPECT_EQ(sync.exitCode(), 1);
    EXPECT_TRUE(sync.standardError().contains(QStringLiteral("synchronize canceled"))) << qPrintable(sync.standardError());
    EXPECT_TRUE(QFile::exists(SettingsFileName()));
    EXPECT_TRUE(QFile::exists(CatalogFileName()));
    EXPECT_TRUE(QDir(ThumbnailFolder()).isEmpty()) << "no partial file";
}

} // namespace
