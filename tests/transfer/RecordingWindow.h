/*
 * Helpers shared by the transfer tests. A window double records every call from the transfer
 * handlers into public lists and answers queries from public fields the test sets beforehand.
 * Generated pictures have enough detail that re-encoding changes their bytes, and a temporary home
 * holds an empty catalog with its folders. PrintTo overloads let gtest print QString and
 * TTransferProgress values in failure messages.
 */
#pragma once

#include "TempHome.h"
#include "TransferTestSupport.h"
#include "catalog/Catalog.h"
#include "transfer/TransferWindow.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <functional>
#include <ostream>
#include <tuple>
#include <vector>

// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
// Indexes the names by the enum's integer value, so the array order must follow TTransferProgress.
inline void PrintTo(TTransferProgress status, std::ostream* out)
{
    const char* names[] = { "None", "Ready", "Busy", "Error" };
    *out << names[int(status)];
}

// A window stand-in that records what the transfer handlers showed and asked.
struct RecordingWindow : TTransferWindow
{
    bool Visible = true;
    TFtpStorage Storage;
    QString Disk;
    bool ClipboardWorks = true;
    // Answers EditFtpSettings; by default it declines the edit.
    std::function<bool(bool showSynchronize)> Edit = [](bool) { return false; };

    std::vector<std::pair<TTransferProgress, QString>> Progress;
    QStringList ProgressTexts, Statuses, Links, Balloons;
    std::vector<bool> EditCalls;
    bool Running = false;
    bool CancelEnabled = true;

    bool WindowVisible() override { return Visible; }
    void SetProgress(TTransferProgress status, const QString& text) override
    {
        Progress.emplace_back(status, text);
    }
    void SetProgressText(const QString& text) override { ProgressTexts << text; }
    void ShowBalloon(const QString& title, const QString& text, int kind) override
    {
        Balloons << QStringLiteral("%1|%2|%3").arg(title, text).arg(kind);
    }
    void ShowStatus(const QString& text) override { Statuses << text; }
    bool CopyLink(const QString& link) override
    {
        Links << link;
        return ClipboardWorks;
    }
    // Returns whatever Storage the test set.
    TFtpStorage FtpStorage() override { return Storage; }
    bool EditFtpSettings(bool showSynchronize) override
    {
        EditCalls.push_back(showSynchronize);
        return Edit(showSynchronize);
    }
    QString DiskFolder() override { return Disk; }
    void SetTransferRunning(bool running) override
    {
        Running = running;
        // Ending a transfer re-enables Cancel, so a disable made during one run does not carry
        // into the next.
        if (!running)
            CancelEnabled = true;
    }
    void SetCancelEnabled(bool enabled) override { CancelEnabled = enabled; }
};

// A picture with detail, so that re-encoding and scaling change its bytes.
inline QImage TestPicture(int width, int height, int seed = 0)
{
    QImage image(width, height, QImage::Format_RGB32);
    // Each channel mixes x, y and seed, masked to 0 to 255, so different seeds give different
    // pictures.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(
                x, y, qRgb((x * 7 + seed * 40) & 255, (y * 5 + seed * 13) & 255, ((x ^ y) + seed) & 255));
    return image;
}

inline bool SaveTestPicture(const QString& path, int width, int height, int seed = 0)
{
    // No format is given, so Qt picks one from the path's suffix; 90 is the save quality.
    return TestPicture(width, height, seed).save(path, nullptr, 90);
}

// A temporary home with its catalog (empty), its thumbnail folder and a disk folder.
struct CatalogHome
{
    TempHome Home;
    // Declared after Home because members are initialized in declaration order and these paths are
    // taken from Home.
    TCatalog Catalog { nullptr, Home.filePath("data/Pixshelf/cache.db"),
        Home.filePath("data/Pixshelf/Cache/") };
    QString DiskFolder = Home.filePath("Documents/Pixshelf/");
    QString Inbox = Home.filePath("inbox/");

    CatalogHome()
    {
        // The thumbnail folder and the inbox exist before LoadCatalog runs.
        QDir().mkpath(Catalog.Thumbnails());
        QDir().mkpath(Inbox);
        Catalog.LoadCatalog();
    }

    QString Source(const QString& name)
    {
        const ISnapItemPtr item = Catalog.FindItem(name);
        // An unknown name gives an empty string.
        return item ? Catalog.ReadSource(item) : QString();
    }
};
