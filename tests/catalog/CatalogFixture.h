#pragma once

#include "catalog/Catalog.h"
#include "catalog/ItemCommands.h"

#include "RecordingHost.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

using TRecordingHost = TRecordingHostOf<TOrganizerHost>;

// A catalog in a temporary home: the application folder, its thumbnail folder and a disk
// folder for captures.
class CatalogFixture : public ::testing::Test
{
protected:
    CatalogFixture()
    {
        QDir().mkpath(AppDir());
        QDir().mkpath(Thumbs());
        QDir().mkpath(Disk());
        host.Folder = Disk();
        host.Storage.Host = QStringLiteral("ftp.example");
        catalog = std::make_unique<TCatalog>(&host, CatalogPath(), Thumbs());
        catalog->LoadCatalog();
    }

    QString AppDir() const { return home.path() + QStringLiteral("/app"); }
    QString CatalogPath() const { return AppDir() + QStringLiteral("/cache.db"); }
    QString Thumbs() const { return AppDir() + QStringLiteral("/Cache/"); }
    QString Disk() const { return home.path() + QStringLiteral("/disk/"); }

    static void WriteJpeg(const QString& path, int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(path, "JPEG"));
    }
    static void WriteFile(const QString& path, const QByteArray& data)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A record as a transfer adds it, with its thumbnail and (for disk) its capture file.
    ISnapItemPtr AddRecord(const QString& name, const QString& source, const QString& tags,
        TDateTime date = 46000, qint32 size = 1000)
    {
        TRecordValues values { name, source, date, size, 10, 10 };
        ISnapItemPtr item = catalog->RecordTransferredFile(values, tags);
        if (IsSafeRecordName(name)) {
            WriteFile(Thumbs() + name, "thumb");
            if (source == u"disk")
                WriteFile(Disk() + name, "capture");
        }
        return item;
    }

    // The record's element as text, for checks on what the file will hold.
    static QString RecordXml(const ISnapItemPtr& item) { return item->Node()->Xml(); }

    QStringList VisibleNames() const
    {
        QStringList names;
        for (const ISnapItemPtr& item : catalog->VisibleItems.Items())
            names << item->Self()->Values.Name;
        names.sort();
        return names;
    }

    TempHome home;
    TRecordingHost host;
    std::unique_ptr<TCatalog> catalog;
};
