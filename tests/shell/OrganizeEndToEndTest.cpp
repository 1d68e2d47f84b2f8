// The Organize page in the real program, on a private X server with openbox, a notification
// area and an accessibility bus: captures found through the find box by a screen reader, files
// dragged from another program and imported, and an import of 200 files cancelled.
#include "AccessibilityBus.h"
#include "DesktopDriver.h"
#include "Screenshot.h"
#include "catalog/Catalog.h"
#include "settings/AppPaths.h"
#include "settings/SettingsDocument.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

namespace {

// A picture with something to see in its thumbnail.
QImage Picture(int seed, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 41) % 360, 90, 240));
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, size.width(), size.height() / 7), QColor::fromHsv((seed * 41) % 360, 160, 140));
    painter.setPen(QPen(Qt::darkGray, size.height() / 40));
    for (int line = 2; line < 6; ++line)
        painter.drawLine(size.width() / 8, size.height() * line / 7, size.width() * (4 + seed % 3) / 8,
            size.height() * line / 7);
    return image;
}

class OrganizeEndToEnd : public ProgramOnDesktop
{
protected:
    OrganizeEndToEnd()
        : bus(TestXSession->display())
    {
        QDir().mkpath(Inbox());
    }
    ~OrganizeEndToEnd() override
    {
        if (source) {
            source->kill();
            source->waitForFinished(5000);
        }
    }

    QString Inbox() const { return home.filePath(QStringLiteral("inbox/")); }

    // Pictures named prefix + number, made once and copied, so that many are quick to make.
    QStringList Pictures(const QString& prefix, int count, QSize size = QSize(640, 400))
    {
        QStringList paths;
        for (int i = 1; i <= count; ++i) {
            paths << Inbox() + prefix + QString::number(i) + QStringLiteral(".png");
            if (i <= 6)
                EXPECT_TRUE(Picture(i + int(qHash(prefix) % 7), size).save(paths.back()));
            else
                EXPECT_TRUE(QFile::copy(paths.at((i - 1) % 6), paths.back()));
        }
        return paths;
    }

    // Captures already kept: imported by the program itself, run from the terminal.
    void Keep(const QStringList& files)
    {
        QString error;
        ASSERT_EQ(RunProgram(QStringList { QStringLiteral("-add") } + files, &error), 0) << error.toStdString();
    }

    // Dropped files go to the disk folder.
    static void ImportDrops()
    {
        TSettingsState settings;
        LoadSettings(settings);
        settings.WhereIndex = 2;
        SaveSettings(settings);
    }

    void StartShown()
    {
        ASSERT_TRUE(bus.isRunning()) << bus.errorText().toStdString();
        Start(bus.environment());
        ShowFromTray();
        window = *MainWindow();
    }

    QString Dump()
    {
        const TAccessibilityBus::Result tree = bus.query({ QStringLiteral("dump"), QStringLiteral("pixshelf") });
        EXPECT_EQ(tree.exitCode, 0) << tree.error.toStdString();
        return tree.output;
    }
    bool Act(const QString& role, const QString& name, const QString& action)
    {
        const TAccessibilityBus::Result result
            = bus.query({ QStringLiteral("act"), QStringLiteral("pixshelf"), role, name, action });
        EXPECT_EQ(result.exitCode, 0) << result.error.toStdString();
        return result.exitCode == 0;
    }

    // Drags the files from another program (a real drag between two X clients) onto the list.
    void DragOntoTheList(const QStringList& files)
    {
        source = std::make_unique<QProcess>();
        source->start(QStringLiteral(PIXSHELF_DRAG_SOURCE), files);
        ASSERT_TRUE(WaitFor([&] {
            source->waitForReadyRead(50);
            return source->canReadLine();
        })) << "the drag source did not start";
        const QStringList ready = QString::fromUtf8(source->readLine()).split(u' ');
        ASSERT_EQ(ready.size(), 5);
        const QPoint from = QRect(ready[1].toInt(), ready[2].toInt(), ready[3].toInt(), ready[4].toInt()).center();
        const QPoint to(window.center().x(), window.top() + window.height() * 3 / 5); // on the list
        ::Run({ QStringLiteral("xdotool"), QStringLiteral("mousemove"), QString::number(from.x()),
            QString::number(from.y()) });
        QThread::msleep(200);
        ::Run({ QStringLiteral("xdotool"), QStringLiteral("mousedown"), QStringLiteral("1") });
        for (int step = 1; step <= 12; ++step) {
            QThread::msleep(80);
            const QPoint at = from + (to - from) * step / 12;
            ::Run({ QStringLiteral("xdotool"), QStringLiteral("mousemove"), QString::number(at.x()),
                QString::number(at.y()) });
        }
        QThread::msleep(300);
        ::Run({ QStringLiteral("xdotool"), QStringLiteral("mouseup"), QStringLiteral("1") });
    }

    // The main window as the screen shows it, kept as a test artefact.
    void Shot(const QString& name)
    {
        const QString whole = home.filePath(QStringLiteral("screen.png"));
        ::Run({ QStringLiteral("import"), QStringLiteral("-window"), QStringLiteral("root"), whole });
        const QImage screen(whole);
        ASSERT_FALSE(screen.isNull());
        EXPECT_TRUE(SaveShot(screen.copy(*MainWindow()), QStringLiteral("organize_window"), name));
    }

    static QStringList StoredCaptures()
    {
        return QDir(DefaultFolder()).entryList({ QStringLiteral("*.jpg") }, QDir::Files, QDir::Name);
    }

    // The records of the saved catalog (read after the program ended).
    static QStringList RecordNames()
    {
        TCatalog catalog;
        catalog.LoadCatalog();
        QStringList names;
        for (const ISnapItemPtr& item : catalog.AllItems.Items())
            names << item->Self()->Values.Name;
        names.sort();
        return names;
    }

    // Whether thumbnails show: the left part of the list, below the find box, holds coloured
    // pixels (nothing else there has colour).
    bool ThumbnailsShown()
    {
        const QString whole = home.filePath(QStringLiteral("screen.png"));
        ::Run({ QStringLiteral("import"), QStringLiteral("-window"), QStringLiteral("root"), whole });
        const QImage screen = QImage(whole).copy(*MainWindow());
        int coloured = 0;
        for (int y = screen.height() * 2 / 5; y < screen.height() * 4 / 5; ++y)
            for (int x = 0; x < screen.width() / 5; ++x)
                coloured += QColor(screen.pixel(x, y)).hsvSaturation() > 60 ? 1 : 0;
        return coloured > 2500; // a thumbnail has about 2500 of them, the frames around the pictures a tenth
    }

    void ExitAndWait()
    {
        ExitFromTrayMenu();
        ASSERT_TRUE(program->finish(30000)) << "Exit did not end the program";
    }

    TAccessibilityBus bus;
    QRect window;
    std::unique_ptr<QProcess> source;
};

TEST_F(OrganizeEndToEnd, AScreenReaderFindsCapturesThroughTheFindBox)
{
    Keep(Pictures(QStringLiteral("shot"), 24) + Pictures(QStringLiteral("holiday-"), 3));
    StartShown();
    EXPECT_TRUE(WaitFor([&] { return ThumbnailsShown(); })) << "the thumbnails come in from their thread";
    Shot(QStringLiteral("catalog"));

    ASSERT_EQ(bus.query({ QStringLiteral("focus"), QStringLiteral("pixshelf"), QStringLiteral("text"),
                  QStringLiteral("Find:") })
                  .exitCode,
        0);
    ::Run({ QStringLiteral("xdotool"), QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"),
        QStringLiteral("holi") });
    QString tree;
    ASSERT_TRUE(WaitFor([&] {
        tree = Dump();
        return tree.contains(QStringLiteral("Found 3 pixshelfs"));
    })) << tree.toStdString();
    const QString list = tree.section(QStringLiteral("list \"Pixshelfs\""), 1);
    for (const char* name : { "holiday-1", "holiday-2", "holiday-3" })
        EXPECT_TRUE(list.contains(QStringLiteral("list item \"%1\"").arg(QLatin1String(name)))) << tree.toStdString();
    EXPECT_FALSE(list.contains(QStringLiteral("list item \"shot"))) << tree.toStdString();
    EXPECT_TRUE(list.contains(QStringLiteral("(Tags: import; 640 x 400  "))) << tree.toStdString();
    EXPECT_TRUE(list.contains(QStringLiteral(" KB; Today "))) << tree.toStdString();
    Shot(QStringLiteral("filter"));

    // Picking a capture selects it.
    ASSERT_TRUE(Act(QStringLiteral("list item"), QStringLiteral("holiday-3"), QStringLiteral("Press")));
    ASSERT_TRUE(WaitFor([&] {
        tree = Dump();
        return QRegularExpression(QStringLiteral("list item \"holiday-3\"[^\\n]*\\[[^\\]]*selected")).match(tree).hasMatch();
    })) << tree.toStdString();
}

TEST_F(OrganizeEndToEnd, FilesDraggedFromAnotherProgramAreImported)
{
    Keep(Pictures(QStringLiteral("kept"), 4));
    ImportDrops();
    StartShown();
    DragOntoTheList(Pictures(QStringLiteral("dragged"), 3) + QStringList { Inbox() + "notes.txt" });
    QString tree;
    ASSERT_TRUE(WaitFor([&] {
        tree = Dump();
        return tree.contains(QStringLiteral("Do you want to import these 3 files?"));
    })) << "the question did not come\n" << tree.toStdString();
    EXPECT_TRUE(WaitFor([&] { return source->canReadLine() || source->waitForReadyRead(50); }));
    EXPECT_EQ(QString::fromUtf8(source->readLine()).trimmed(), QStringLiteral("dropped"))
        << "the drop ends before the question is answered";
    ASSERT_TRUE(Act(QStringLiteral("push button"), QStringLiteral("Yes"), QStringLiteral("Press")));
    ASSERT_TRUE(WaitFor([] { return StoredCaptures().size() == 7; })) << StoredCaptures().join(u' ').toStdString();
    ASSERT_TRUE(WaitFor([&] { return Dump().contains(QStringLiteral("Pixshelf import finished")); }));
    Shot(QStringLiteral("dropped"));
    ExitAndWait();
    EXPECT_EQ(RecordNames(), StoredCaptures());
    for (const QString& name : StoredCaptures())
        EXPECT_TRUE(QFile::exists(ThumbnailFolder() + name)) << name.toStdString();
}

TEST_F(OrganizeEndToEnd, CancelDuringAnImportOf200FilesKeepsWhatWasStored)
{
    ImportDrops();
    StartShown();
    // Large pictures, re-encoded one by one: each takes longer than the press of an accessible
    // button, which the toolkit animates for 100 ms before it clicks.
    DragOntoTheList(Pictures(QStringLiteral("batch"), 200, QSize(4000, 3000)));
    ASSERT_TRUE(WaitFor([&] { return Dump().contains(QStringLiteral("Do you want to import these 200 files?")); }));
    ASSERT_TRUE(Act(QStringLiteral("push button"), QStringLiteral("Yes"), QStringLiteral("Press")));
    ASSERT_TRUE(WaitFor([] { return StoredCaptures().size() >= 3; }));
    Shot(QStringLiteral("batch"));
    ASSERT_TRUE(Act(QStringLiteral("push button"), QStringLiteral("Cancel"), QStringLiteral("Press")));
    const qsizetype atCancel = StoredCaptures().size();
    // The run ends when OK is enabled again.
    ASSERT_TRUE(WaitFor([&] {
        return QRegularExpression(QStringLiteral("push button \"OK\" \\[enabled")).match(Dump()).hasMatch();
    }, 60000));
    const QStringList stored = StoredCaptures();
    EXPECT_LT(stored.size(), 200);
    // The file being stored when Cancel came is finished; the next one is not started. One more
    // may have been stored while the press was animated.
    EXPECT_LE(stored.size(), atCancel + 2) << "the run stops before the next file";
    ExitAndWait();
    EXPECT_EQ(RecordNames(), stored) << "every stored file is recorded";
    for (const QString& name : stored)
        EXPECT_TRUE(QFile::exists(ThumbnailFolder() + name)) << name.toStdString();
}

} // namespace
