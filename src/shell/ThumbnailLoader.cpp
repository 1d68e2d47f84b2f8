/*
 * Keeps item thumbnails filled in from a worker thread. Picture, on the window thread, returns a
 * stored picture or queues a request tagged with the current epoch. Run takes the newest request,
 * reads the file outside the lock and posts Arrived back to this object's thread. Arrived stores
 * the picture, unless Reset bumped the epoch in the meantime, and emits Loaded. Use keeps a
 * most-recently-drawn list and clears the oldest items' pictures once the list passes the limit.
 * The mutex guards the queue, the stop flag and the epoch; the pending and use tables are touched
 * only on the window thread.
 */
#include "shell/ThumbnailLoader.h"

#include "imaging/Thumbnail.h"

#include <QImageReader>

namespace {
constexpr int Side = 64;

QImage Blank()
{
    QImage picture(Side, Side, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    return picture;
}
} // namespace

// m_thread is declared after the mutex, condition, queue, stop flag and epoch, so all of them
// exist before Run starts.
TThumbnailLoader::TThumbnailLoader(QObject* parent)
    : QObject(parent)
    , m_thread([this] { Run(); })
{
}

TThumbnailLoader::~TThumbnailLoader()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock so the worker's wait sees it; join then waits out any read under way.
        m_stop = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

QImage TThumbnailLoader::Read(const QString& path)
{
    if (path.isEmpty())
        return Blank();
    QImageReader reader(path);
    // A file put there by hand may be a large picture: it is decoded at the size it is shown.
    const QSize size = reader.size();
    // Only a side over 64 triggers scaling, so a 48 by 48 file is read as it is. A size the reader
    // cannot report is read at full size.
    if (size.isValid() && (size.width() > Side || size.height() > Side))
        reader.setScaledSize(FitIntoBox(size, Side));
    QImage picture = reader.read();
    if (picture.isNull())
        return Blank();
    // Uses the same format as Blank, so every thumbnail shares one format.
    return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage TThumbnailLoader::Picture(const ISnapItemPtr& item, const QString& path)
{
    QImage picture = item->Thumbnail();
    if (!picture.isNull()) {
        Use(item);
        return picture;
    }
    if (path.isEmpty()) {
        item->SetThumbnail(Blank());
        Use(item);
        return item->Thumbnail();
    }
    // Keyed by address. The weak pointer check ignores an entry left by a freed item whose address
    // came back, so that item is queued.
    if (const auto it = m_pending.constFind(item.get()); it != m_pending.constEnd() && it->lock() == item)
        return {};
    m_pending.insert(item.get(), item);
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back({ item, path, m_epoch });
    }
    m_wake.notify_one();
    // Stays null until Arrived stores the picture; Loaded tells the caller to draw again.
    return {};
}

void TThumbnailLoader::KeepOnly(const std::vector<ISnapItemPtr>& items)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_queue, [&](const TRequest& request) {
        const ISnapItemPtr item = request.Item.lock();
        if (item && std::find(items.begin(), items.end(), item) != items.end())
            return false;
        // Dropped requests leave the pending table too, so the next Picture call queues them
        // again.
        m_pending.remove(item.get());
        return true;
    });
}

void TThumbnailLoader::Reset()
{
    std::lock_guard lock(m_mutex);
    // Results already read but not yet delivered carry the old epoch, and Arrived drops them.
    ++m_epoch;
    m_queue.clear();
    m_pending.clear();
}

void TThumbnailLoader::Run()
{
    for (;;) {
        TRequest request;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop)
                return;
            // The back holds the newest request, so the rows drawn last are read first.
            request = std::move(m_queue.back());
            m_queue.pop_back();
        }
        const QImage picture = Read(request.Path);
        // Posted to this object's thread. The weak pointer lets an item freed in the meantime be
        // skipped.
        QMetaObject::invokeMethod(
            this, [this, item = request.Item, picture, epoch = request.Epoch] { Arrived(item, picture, epoch); },
            Qt::QueuedConnection);
    }
}

void TThumbnailLoader::Arrived(const std::weak_ptr<ISnapItem>& weak, const QImage& picture, quint64 epoch)
{
    const ISnapItemPtr item = weak.lock();
    {
        std::lock_guard lock(m_mutex);
        if (epoch != m_epoch)
            return;
    }
    if (!item)
        return;
    m_pending.remove(item.get());
    // A picture already stored is not replaced.
    if (item->Thumbnail().isNull())
        item->SetThumbnail(picture);
    Use(item);
    emit Loaded();
}

void TThumbnailLoader::Use(const ISnapItemPtr& item)
{
    const ISnapItem* key = item.get();
    if (const auto it = m_usedAt.constFind(key); it != m_usedAt.constEnd()) {
        if ((*it)->Item.lock() == item) {
            // Moves the node to the front; its iterator in m_usedAt stays valid.
            m_used.splice(m_used.begin(), m_used, *it);
            return;
        }
        m_used.erase(*it); // an item freed since, whose address came back
    }
    m_used.push_front({ key, item });
    m_usedAt.insert(key, m_used.begin());
    // Example with a limit of 2: drawing A, B and C leaves C, B, A, so A loses its picture and is
    // read again when it is next drawn.
    while (int(m_used.size()) > m_limit) {
        const TUse& oldest = m_used.back();
        if (const ISnapItemPtr old = oldest.Item.lock())
            old->SetThumbnail(QImage());
        m_usedAt.remove(oldest.Key);
        m_used.pop_back();
    }
}
