#include "capture/CaptureWindow.h"

#include "capture/SnapGrabber.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

TSelectionHook& SelectionHookSlot()
{
    static TSelectionHook hook;
    return hook;
}

TPaintHook& PaintHookSlot()
{
    static TPaintHook hook;
    return hook;
}

TPaintArea& PaintAreaSlot()
{
    static TPaintArea area;
    return area;
}

// The screen whose place on the virtual desktop starts at the monitor's.
QScreen* ScreenAt(const QRect& bounds)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().topLeft() == bounds.topLeft())
            return screen;
    return QGuiApplication::primaryScreen();
}

} // namespace

void SetSelectionHook(TSelectionHook hook)
{
    SelectionHookSlot() = std::move(hook);
}

void SetPaintHook(TPaintHook hook, TPaintArea area)
{
    PaintHookSlot() = std::move(hook);
    PaintAreaSlot() = std::move(area);
}

const TSelectionHook& SelectionHook()
{
    return SelectionHookSlot();
}

const TPaintHook& PaintHook()
{
    return PaintHookSlot();
}

int FrameKey(const QKeyEvent& event)
{
    // X keycodes of the main row's 1 to 9, the same under the evdev and the older keyboard drivers.
    constexpr quint32 FirstDigitCode = 10;
    const int key = event.key();
    const quint32 code = event.nativeScanCode();
    if ((key < Qt::Key_0 || key > Qt::Key_9) && code >= FirstDigitCode && code < FirstDigitCode + 9)
        return Qt::Key_1 + int(code - FirstDigitCode);
    return key;
}

TCaptureWindow::TCaptureWindow(
    int monitorIndex, const QRect& bounds, const QImage& image, TSnapGrabber& grabber)
    : QWidget(nullptr,
        Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint)
    , BoundsRect(bounds)
    , MonitorIndex(monitorIndex)
    , Image(image, false)
    , m_grabber(&grabber)
{
    setObjectName(QStringLiteral("CaptureWindow%1").arg(monitorIndex));
    setAccessibleName(QStringLiteral("Frozen screen %1").arg(monitorIndex + 1));
    // Every pixel is painted here, and nothing is cleared first: the screen shows no flash
    // between the window's appearance and its first paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::StrongFocus);
    // On X11 a screen's position is in device pixels, only its size is scaled.
    QScreen* screen = ScreenAt(bounds);
    setScreen(screen);
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    setGeometry(QRect(bounds.topLeft(), (QSizeF(bounds.size()) / ratio).toSize()));
    m_stale = rect();
}

void TCaptureWindow::Reuse(int monitorIndex, const QImage& image, TSnapGrabber& grabber)
{
    MonitorIndex = monitorIndex;
    setObjectName(QStringLiteral("CaptureWindow%1").arg(monitorIndex));
    Image = TDibImage(image, false);
    m_grabber = &grabber;
    OnClick = nullptr;
    setCursor(Qt::ArrowCursor);
    m_stale = rect();
    update();
}

std::unique_ptr<TCaptureWindow> TCaptureWindowPool::Take(const QRect& bounds)
{
    const auto kept = std::find_if(m_windows.begin(), m_windows.end(),
        [&bounds](const auto& window) { return window->BoundsRect == bounds; });
    if (kept == m_windows.end())
        return nullptr;
    std::unique_ptr<TCaptureWindow> window = std::move(*kept);
    m_windows.erase(kept);
    return window;
}

void TCaptureWindowPool::Keep(std::unique_ptr<TCaptureWindow> window)
{
    window->hide();
    window->Image = TDibImage(); // the frozen picture's memory serves the next grab
    window->OnClick = nullptr;
    m_windows.push_back(std::move(window));
}

QPoint TCaptureWindow::DesktopPoint(const QPointF& local) const
{
    const qreal ratio = devicePixelRatioF();
    return BoundsRect.topLeft()
        + QPoint(int(std::floor(local.x() * ratio)), int(std::floor(local.y() * ratio)));
}

void TCaptureWindow::InvalidateDesktop(const QRegion& region)
{
    const QRegion mine = region.intersected(BoundsRect).translated(-BoundsRect.topLeft());
    if (mine.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    QRegion logical = mine;
    if (ratio != 1.0) {
        logical = QRegion();
        for (const QRect& rect : mine)
            logical += QRectF(rect.x() / ratio, rect.y() / ratio, rect.width() / ratio, rect.height() / ratio)
                           .toAlignedRect();
    }
    m_stale += logical;
    update(logical);
}

void TCaptureWindow::paintEvent(QPaintEvent* event)
{
    // The window's first exposure asks again for what the first paint already put in the backing
    // store, which the window keeps: only what changed since is painted.
    const QRegion wanted = event->region().intersected(m_stale);
    m_stale -= event->region();
    if (wanted.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    const QImage& picture = Image.image();
    QRegion device;
    for (const QRect& rect : wanted)
        device += QRectF(rect.x() * ratio, rect.y() * ratio, rect.width() * ratio, rect.height() * ratio)
                      .toAlignedRect()
                      .intersected(picture.rect());

    // The frozen picture, the tip and logo and the frame's flat tint, on a painter in device pixels.
    const auto paintBase = [this, &picture](QPainter& painter, const QRegion& region) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& rect : region)
            painter.drawImage(rect.topLeft(), picture, rect);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (const TPaintHook& hook = PaintHook())
            hook(painter, MonitorIndex, BoundsRect.width(), BoundsRect.height());
        m_grabber->PaintInside(painter, BoundsRect.topLeft());
    };
    // The first paint of a large screen is mostly moving memory: the top half is painted on a
    // second core, straight into the backing store's pixels, while this thread paints the rest.
    // Where the frame's flat inside lies over nothing but the picture, the copy and the tint are one
    // pass.
    const QImage* store = backingStore() ? dynamic_cast<QImage*>(backingStore()->paintDevice()) : nullptr;
    const QRect bounds = device.boundingRect();
    const bool split
        = store && store->size() == picture.size() && qint64(bounds.width()) * bounds.height() >= 1 << 20;
    if (split) {
        QRegion tinted = device.intersected(m_grabber->FlatArea(BoundsRect.topLeft()));
        if (PaintHook() && !tinted.isEmpty())
            tinted -= PaintAreaSlot()(MonitorIndex, BoundsRect.width(), BoundsRect.height());
        const QRgb tint = qPremultiply(m_grabber->Tint().rgba());
        const auto paintPart = [&](const QRect& part) {
            QImage pixels(const_cast<uchar*>(store->constBits()), store->width(), store->height(),
                store->bytesPerLine(), store->format());
            for (const QRect& rect : tinted.intersected(part))
                CopyTinted(picture, pixels, rect, tint);
            const QRegion rest = device.intersected(part) - tinted;
            if (rest.isEmpty())
                return;
            QPainter painter(&pixels);
            painter.setClipRegion(rest);
            paintBase(painter, rest);
        };
        const int half = bounds.height() / 2;
        std::thread second([&] { paintPart(QRect(bounds.topLeft(), QSize(bounds.width(), half))); });
        paintPart(QRect(bounds.left(), bounds.top() + half, bounds.width(), bounds.height() - half));
        second.join();
    }

    QPainter painter(this);
    painter.setClipRegion(wanted);
    if (ratio != 1.0)
        painter.scale(1 / ratio, 1 / ratio); // device pixels from here on
    if (!split)
        paintBase(painter, device);
    m_grabber->PaintEdges(painter, BoundsRect.topLeft());
}

bool TCaptureWindow::event(QEvent* event)
{
    // A new size or screen may come with a new backing store: nothing of it is known to be shown.
    if (event->type() == QEvent::Resize || event->type() == QEvent::ScreenChangeInternal)
        m_stale = rect();
    return QWidget::event(event);
}

void TCaptureWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (!m_grabber->MousePress(DesktopPoint(event->position())) && OnClick)
        OnClick(*this);
}

void TCaptureWindow::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = DesktopPoint(event->position());
    m_grabber->MouseMove(at);
    const Qt::CursorShape shape = m_grabber->CursorAt(at);
    if (cursor().shape() != shape)
        setCursor(shape);
}

void TCaptureWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_grabber->MouseRelease(DesktopPoint(event->position()));
}

void TCaptureWindow::keyPressEvent(QKeyEvent* event)
{
    if (!m_grabber->KeyPress(FrameKey(*event), event->modifiers()))
        QWidget::keyPressEvent(event);
}
