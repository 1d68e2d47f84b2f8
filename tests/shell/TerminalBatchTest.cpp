// The batch commands from a terminal, through the real program: run by the program itself when
// no copy runs, forwarded to the running copy otherwise.
#include "ProgramProcess.h"

#include "settings/AppPaths.h"

#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <csignal>

namespace {

const QString Running = QStringLiteral("Running, trigger Print Screen");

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

    window.signal(SIGTERM);
    ASSERT_TRUE(window.finish());
    EXPECT_EQ(window.exitCode(), 0);
    EXPECT_TRUE(Catalog().contains("<name>handed over.jpg</name>")) << "and keeps the record at its end";
}

} // namespace
