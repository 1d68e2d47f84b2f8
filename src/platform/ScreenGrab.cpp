#include "platform/ScreenGrab.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>

namespace {

template <typename T>
struct FreeDeleter
{
    void operator()(T* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter<T>>;

// Releases our mapping of a segment once the last QImage that wraps it is gone.
void DetachSegment(void* address)
{
    shmdt(address);
}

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

} // namespace

struct TScreenGrabber::Impl
{
    xcb_connection_t* connection = nullptr;
    bool ownsConnection = false;
    xcb_window_t root = 0;
    QRect rootRect;
    uint8_t depth = 0;
    bool sharedMemory = false;

    ~Impl()
    {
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

    QImage grabShared(const QRect& area)
    {
        const size_t bytes = size_t(area.width()) * size_t(area.height()) * 4;
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0)
            return {};
        void* address = shmat(id, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return {};
        }
        const xcb_shm_seg_t segment = xcb_generate_id(connection);
        xcb_generic_error_t* error = xcb_request_check(
            connection, xcb_shm_attach_checked(connection, segment, uint32_t(id), 0));
        // Once the server holds it, the segment is marked for removal: it goes with the last
        // mapping (the image's), and a crash of ours cannot leave it behind.
        shmctl(id, IPC_RMID, nullptr);
        XcbReply<xcb_shm_get_image_reply_t> reply;
        if (!error) {
            reply.reset(xcb_shm_get_image_reply(
                connection,
                xcb_shm_get_image(connection, root, int16_t(area.x()), int16_t(area.y()), uint16_t(area.width()),
                                  uint16_t(area.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment, 0),
                &error));
            xcb_shm_detach(connection, segment);
            xcb_flush(connection);
        }
        if (error || !reply) {
            std::free(error);
            shmdt(address);
            // A server that cannot share memory with us (a remote display) is asked the plain way.
            sharedMemory = false;
            return {};
        }
        return QImage(static_cast<uchar*>(address), area.width(), area.height(), area.width() * 4,
                      QImage::Format_RGB32, DetachSegment, address);
    }

    QImage grabPlain(const QRect& area)
    {
        xcb_generic_error_t* error = nullptr;
        XcbReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
            connection,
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
            std::memcpy(image.scanLine(y), data + size_t(y) * size_t(area.width()) * 4, size_t(area.width()) * 4);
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

std::vector<TScreenImage> GrabScreens()
{
    std::vector<TScreenImage> result;
    const auto grabber = TScreenGrabber::FromApplication();
    for (QScreen* screen : QGuiApplication::screens()) {
        // On X11 a screen's position is in device pixels already; only its size is scaled.
        const QRect logical = screen->geometry();
        const QRect device(logical.topLeft(), logical.size() * screen->devicePixelRatio());
        QImage image = grabber ? grabber->grab(device) : QImage();
        if (image.isNull())
            image = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        result.push_back({device, image});
    }
    return result;
}
