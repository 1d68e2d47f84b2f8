#pragma once

// The Organize page on its own, under the test's X server: a catalog in a temporary home, a
// real batch controller, and stand-ins for the window that record what the page asked of it.
#include "../catalog/RecordingHost.h"
#include "../transfer/RecordingWindow.h"
#include "shell/OrganizePage.h"
#include "shell/OrganizerBridge.h"
#include "transfer/BatchController.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Runs the event loop until done() holds; false after the time limit.
inline bool WaitFor(const std::function<bool()>& done, int limitMs = 20000)
{
    return QTest::qWaitFor(done, limitMs);
}

// The catalog's window: the list control goes to the page's list; the rest is recorded.
using TPageCatalogHost = TRecordingHostOf<TListControlHost>;

struct TPageHost : TOrganizePageHost
{
    TSettingsState State;
    int Answer = mrYes;
    QStringList Questions; // caption|text|kind
    int BroughtToFront = 0;

    const TSettingsState& Settings() override { return State; }
    int Ask(const QString& caption, const QString& text, int kind) override
    {
        Questions << QStringLiteral("%1|%2|%3").arg(caption, text).arg(kind);
        return Answer;
    }
    void BringToFront() override { ++BroughtToFront; }
};

// A thumbnail with something to see: a colour field, a band and the record's number.
inline QImage SampleThumbnail(int number, QSize size = QSize(64, 48))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((number * 47) % 360, 120, 230));
    QPainter painter(&image);
    painter.fillRect(QRect(0, size.height() * 2 / 3, size.width(), size.height() / 3),
        QColor::fromHsv((number * 47 + 180) % 360, 160, 150));
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(number));
    return image;
}

class PageFixture : public ::testing::Test
{
protected:
    PageFixture()
    {
        for (const QString& folder : { Thumbs(), Disk(), Inbox() })
            QDir().mkpath(folder);
        host.Folder = Disk();
        host.Storage.Web = QStringLiteral("http://example.test/shots");
        pageHost.State.DiskFolder = Disk();
        pageHost.State.WhereIndex = 2;
        window.Disk = Disk();
        catalog.LoadCatalog();
    }
    ~PageFixture() override
    {
        // The runs end before the page and the catalog go.
        batches.DiskImport.WaitWhileBusy();
        batches.FtpImport.WaitWhileBusy();
    }

    QString Thumbs() const { return home.filePath("data/Pixshelf/Cache/"); }
    QString Disk() const { return home.filePath("Documents/Pixshelf/"); }
    QString Inbox() const { return home.filePath("inbox/"); }

    // A record as a capture leaves it: its thumbnail (unless thumbnail is false) and, for disk,
    // its file.
    ISnapItemPtr Add(const QString& name, const QString& source, const QString& tags, TDateTime date = 46000,
        bool thumbnail = true)
    {
        const int number = catalog.AllItems.Count() + 1;
        TRecordValues values { name, source, date, 1000 * number + 512, 640 + number, 480, };
        const ISnapItemPtr item = catalog.RecordTransferredFile(values, tags);
        if (thumbnail) {
            EXPECT_TRUE(SampleThumbnail(number).save(Thumbs() + name, "JPEG"));
        }
        if (source == u"disk") {
            EXPECT_TRUE(WriteBytes(Disk() + name, "capture"));
        }
        return item;
    }

    // Makes the page (after the records are in), shows it in a window and waits for it.
    void ShowPage(QSize size = QSize(380, 330))
    {
        catalog.Refresh();
        page = std::make_unique<TOrganizePage>(catalog, batches, window, pageHost, &frame);
        host.SetList(page->List);
        auto* layout = new QVBoxLayout(&frame);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->addWidget(page.get());
        frame.setObjectName(QStringLiteral("TestWindow"));
        frame.resize(size);
        frame.show();
        frame.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
        page->List->setFocus();
    }

    QStringList RowNames() const
    {
        QStringList names;
        for (int row = 0; row < page->List->RowCount(); ++row)
            names << page->List->RowName(row);
        return names;
    }
    QPoint RegionCenter(int row, int region) const
    {
        return page->List->RowRect(row).topLeft() + page->RowLayout().Regions[region].center();
    }
    void ClickRegion(int row, int region)
    {
        QTest::mouseClick(page->List->viewport(), Qt::LeftButton, {}, RegionCenter(row, region));
    }
    void Key(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(target, key, modifiers);
    }

    TempHome home;
    TPageCatalogHost host;
    TCatalog catalog { &host, home.filePath("data/Pixshelf/cache.db"), home.filePath("data/Pixshelf/Cache/") };
    RecordingWindow window;
    TBatchController batches { window, catalog };
    TPageHost pageHost;
    QWidget frame;
    std::unique_ptr<TOrganizePage> page;
};
