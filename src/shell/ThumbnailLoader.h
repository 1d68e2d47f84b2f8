#pragma once

#include "catalog/SnapItem.h"

#include <QHash>
#include <QObject>

#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

// The organizer's thumbnails: read on a thread of their own, so that drawing and scrolling
// never wait for a disk, and kept in the items once read. The most recent request is read
// first (the rows just drawn); at most Limit pictures stay in memory, and the ones drawn
// longest ago are dropped first (read again when they come back on screen).
class TThumbnailLoader : public QObject
{
    Q_OBJECT
public:
    explicit TThumbnailLoader(QObject* parent = nullptr);
    ~TThumbnailLoader() override;

    // The item's picture, or a null image while it is being read from path. A missing or
    // unreadable file gives a blank 64 by 64 picture; so does an empty path.
    QImage Picture(const ISnapItemPtr& item, const QString& path);
    // Forgets the requests not yet started, except those of these items (the rows on screen).
    void KeepOnly(const std::vector<ISnapItemPtr>& items);
    // The thumbnail files changed: drops every request and result under way.
    void Reset();
    void SetLimit(int pictures) { m_limit = std::max(1, pictures); }
    int CachedCount() const { return int(m_used.size()); }
    // Reads a thumbnail file as the loader does: fitted into 64 by 64, blank when unreadable.
    static QImage Read(const QString& path);

signals:
    // Pictures arrived: the rows showing them need drawing.
    void Loaded();

private:
    struct TRequest
    {
        std::weak_ptr<ISnapItem> Item;
        QString Path;
        quint64 Epoch;
    };
    void Run();
    void Arrived(const std::weak_ptr<ISnapItem>& item, const QImage& picture, quint64 epoch);
    void Use(const ISnapItemPtr& item);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<TRequest> m_queue; // newest at the back
    bool m_stop = false;
    quint64 m_epoch = 0;
    std::thread m_thread;

    // Window thread only.
    QHash<const ISnapItem*, std::weak_ptr<ISnapItem>> m_pending;
    struct TUse
    {
        const ISnapItem* Key;
        std::weak_ptr<ISnapItem> Item;
    };
    std::list<TUse> m_used; // the most recently drawn first
    QHash<const ISnapItem*, std::list<TUse>::iterator> m_usedAt;
    int m_limit = 4096;
};
