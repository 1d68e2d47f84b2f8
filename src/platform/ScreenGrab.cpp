#include "platform/ScreenGrab.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

template <typename T> struct FreeDeleter
{
    void operator()(T* p) const { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter<T>>;

// The screen's pixels must be 32 bits in little-endian BGRX order to be wrapped as RGB32.
bool PixelsAreRgb32(xcb_connection_t* connection, uint8_t depth)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || (depth != 24 && depth != 32))
        return false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == depth)
            return it.data->bits_per_pixel == 32;
    return false;
}

// A shared-memory segment attached to the X server and mapped here. The grabber keeps a few for
// later grabs: the first grab into a fresh segment spends most of its time on the server's page
// faults (about 30 ms for 3840x2160 where a reused segment takes about 6 ms). Images that wrap
// it share its ownership, so the mapping lives as long as the last of them.
struct Segment
{
    int id = -1;
    void* address = nullptr;
    size_t size = 0;
    xcb_shm_seg_t xid = 0;
    std::atomic<bool> inUse { false };
    ~Segment()
    {
        if (address)
            shmdt(address);
    }
};

void ReleaseSegment(void* info)
{
    auto* segment = static_cast<std::shared_ptr<Segment>*>(info);
    (*segment)->inUse = false;
    delete segment;
}

// Segments kept attached between grabs: enough for one per monitor.
constexpr size_t KeptSegments = 4;

} // namespace

struct TScreenGrabber::Impl
{
    xcb_connection_t* connection = nullptr;
    bool ownsConnection = false;
    QPointer<QGuiApplication> application; // whose connection this is, when not our own
    xcb_window_t root = 0;
    QRect rootRect;
    uint8_t depth = 0;
    bool sharedMemory = false;
    std::vector<std::shared_ptr<Segment>> kept;

    ~Impl()
    {
        // The server lets go of the kept segments (our mappings stay with images still in use).
        // An application's connection may already be closed at exit; the server then has
        // released everything with it.
        if (ownsConnection || application) {
            for (const auto& segment : kept)
                xcb_shm_detach(connection, segment->xid);
            xcb_flush(connection);
        }
        if (ownsConnection && connection)
            xcb_disconnect(connection);
    }

    bool init(int screenNumber)
    {
        if (!connection || xcb_connection_has_error(connection))
            return false;
        auto it = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        if (!it.rem)
            return false;
        root = it.data->root;
        depth = it.data->root_depth;
        rootRect = QRect(0, 0, it.data->width_in_pixels, it.data->height_in_pixels);
        if (!PixelsAreRgb32(connection, depth))
            return false;
        const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
        sharedMemory = shm && shm->present;
        return true;
    }

    // A new segment of at least size bytes, attached to the server; null on failure.
    std::shared_ptr<Segment> attach(size_t size)
    {
        auto segment = std::make_shared<Segment>();
        segment->id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (segment->id < 0)
            return nullptr;
        void* address = shmat(segment->id, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            shmctl(segment->id, IPC_RMID, nullptr);
            return nullptr;
        }
        segment->address = address;
        segment->size = size;
        segment->xid = xcb_generate_id(connection);
        xcb_generic_error_t* error = xcb_request_check(
            connection, xcb_shm_attach_checked(connection, segment->xid, uint32_t(segment->id), 0));
        // Once the server holds it (or has refused it), the segment is marked for removal: it goes
        // with the last mapping, and a crash of ours cannot leave it behind.
        shmctl(segment->id, IPC_RMID, nullptr);
        if (error) {
            std::free(error);
            return nullptr;
        }
        return segment;
    }

    // A kept segment that is free and large enough, or a new one (kept when there is room).
    std::shared_ptr<Segment> segmentFor(size_t size, bool& keep)
    {
        for (const auto& segment : kept) {
            bool expected = false;
            if (segment->size >= size && segment->inUse.compare_exchange_strong(expected, true)) {
                keep = true;
                return segment;
            }
        }
        // Free segments too small for this screen make room.
        for (auto it = kept.begin(); it != kept.end();) {
            if (!(*it)->inUse && (*it)->size < size) {
                xcb_shm_detach(connection, (*it)->xid);
                it = kept.erase(it);
            } else {
                ++it;
            }
        }
        auto segment = attach(size);
        if (!segment)
            return nullptr;
        segment->inUse = true;
        keep = kept.size() < KeptSegments;
        if (keep)
            kept.push_back(segment);
        return segment;
    }

    QImage grabShared(const QRect& area)
    {
        const size_t bytes = size_t(area.width()) * size_t(area.height()) * 4;
        bool keep = false;
        std::shared_ptr<Segment> segment = segmentFor(bytes, keep);
        if (!segment) {
            // A server that cannot share memory with us (a remote display) is asked the plain way.
            sharedMemory = false;
            return {};
        }
        xcb_generic_error_t* error = nullptr;
        XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(connection,
            xcb_shm_get_image(connection, root, int16_t(area.x()), int16_t(area.y()), uint16_t(area.width()),
                uint16_t(area.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment->xid, 0),
            &error));
        if (!keep) {
            xcb_shm_detach(connection, segment->xid);
            xcb_flush(connection);
        }
        if (error || !reply) {
            std::free(error);
            segment->inUse = false;
            return {};
        }
        return QImage(static_cast<uchar*>(segment->address), area.width(), area.height(), area.width() * 4,
            QImage::Format_RGB32, ReleaseSegment, new std::shared_ptr<Segment>(segment));
    }

    QImage grabPlain(const QRect& area)
    {
        xcb_generic_error_t* error = nullptr;
        XcbReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(area.x()), int16_t(area.y()),
                uint16_t(area.width()), uint16_t(area.height()), ~0u),
            &error));
        std::free(error);
        if (!reply)
            return {};
        const int length = xcb_get_image_data_length(reply.get());
        if (length < area.width() * area.height() * 4)
            return {};
        QImage image(area.size(), QImage::Format_RGB32);
        if (image.isNull())
            return {};
        const uint8_t* data = xcb_get_image_data(reply.get());
        for (int y = 0; y < area.height(); ++y)
            std::memcpy(
                image.scanLine(y), data + size_t(y) * size_t(area.width()) * 4, size_t(area.width()) * 4);
        return image;
    }
};

TScreenGrabber::TScreenGrabber(std::unique_ptr<Impl> impl)
    : d(std::move(impl))
{
}

TScreenGrabber::~TScreenGrabber() = default;

std::unique_ptr<TScreenGrabber> TScreenGrabber::FromApplication()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->connection = x11->connection();
    impl->application = qGuiApp;
    if (!impl->init(0))
        return nullptr;
    return std::unique_ptr<TScreenGrabber>(new TScreenGrabber(std::move(impl)));
}

std::unique_ptr<TScreenGrabber> TScreenGrabber::Connect(const QString& displayName)
{
    auto impl = std::make_unique<Impl>();
    int screen = 0;
    const QByteArray name = displayName.toLocal8Bit();
    impl->connection = xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screen);
    impl->ownsConnection = true;
    if (!impl->init(screen))
        return nullptr;
    return std::unique_ptr<TScreenGrabber>(new TScreenGrabber(std::move(impl)));
}

QRect TScreenGrabber::rootGeometry() const
{
    return d->rootRect;
}

bool TScreenGrabber::usesSharedMemory() const
{
    return d->sharedMemory;
}

QImage TScreenGrabber::grab(const QRect& area) const
{
    const QRect clipped = area.intersected(d->rootRect);
    if (clipped.isEmpty())
        return {};
    if (d->sharedMemory) {
        QImage image = d->grabShared(clipped);
        if (!image.isNull())
            return image;
    }
    return d->grabPlain(clipped);
}

TScreenGrabber* ApplicationScreenGrabber()
{
    // One grabber for the application's lifetime, so its segments serve every capture. Made
    // again for a new application object; the old one then makes no X calls.
    static std::unique_ptr<TScreenGrabber> grabber;
    static QPointer<QGuiApplication> owner;
    if (!qGuiApp)
        return nullptr;
    if (!grabber || owner != qGuiApp) {
        grabber = TScreenGrabber::FromApplication();
        owner = qGuiApp;
    }
    return grabber.get();
}

std::vector<TScreenImage> GrabScreens()
{
    std::vector<TScreenImage> result;
    TScreenGrabber* grabber = ApplicationScreenGrabber();
    for (QScreen* screen : QGuiApplication::screens()) {
        // On X11 a screen's position is in device pixels already; only its size is scaled.
        const QRect logical = screen->geometry();
        const QRect device(logical.topLeft(), logical.size() * screen->devicePixelRatio());
        QImage image = grabber ? grabber->grab(device) : QImage();
        if (image.isNull())
            image = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        result.push_back({ device, image });
    }
    return result;
}
