/*
 * Works out where the selection frame starts for each capture kind, using the monitors Qt reports
 * converted to device pixels. It also converts between QRect and the stored rectangle, whose right
 * and bottom are exclusive. InitialFrame gathers the desktop, asks the platform lookup for a
 * window when the kind needs one, and hands everything to InitialFrameFor, which itself touches no
 * platform state.
 */
#include "capture/InitialFrame.h"

#include "platform/WindowLookup.h"
#include "settings/SettingsDocument.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// Applied last, to every kind; only width and height grow, from the top-left.
constexpr int MinimumSide = 25;

// On X11 a screen's position is in device pixels, only its size is scaled.
QRect DeviceGeometry(const QScreen* screen)
{
    const QRect logical = screen->geometry();
    // Example: a screen at logical 1920,0 with size 1920x1080 at ratio 2 gives 1920,0 with size
    // 3840x2160.
    return QRect(logical.topLeft(), logical.size() * screen->devicePixelRatio());
}

} // namespace

TDesktopLayout CurrentDesktop()
{
    TDesktopLayout desktop;
    for (const QScreen* screen : QGuiApplication::screens())
        desktop.Monitors.push_back(DeviceGeometry(screen));
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        desktop.PrimarySize = DeviceGeometry(primary).size();
    return desktop;
}

QRect VirtualDesktop(const TDesktopLayout& desktop)
{
    QRect all;
    // A null QRect joined with a monitor yields the monitor. The union is the bounding rectangle,
    // so gaps between monitors lie inside it.
    for (const QRect& monitor : desktop.Monitors)
        all |= monitor;
    return all;
}

QRect InitialFrameFor(
    int kind, const QRect& last, const TDesktopLayout& desktop, const std::optional<QRect>& window)
{
    QRect frame = VirtualDesktop(desktop);
    switch (kind) {
    case ckRectangle: {
        const QRect within = frame.intersected(last);
        if (!within.isEmpty()) {
            // An empty or disjoint last rectangle falls back. For a 1920x1080 primary, the
            // fallback is 760,390 with size 400x300.
            frame = within;
        } else {
            // The primary monitor's size alone, as a desktop whose primary sits at 0,0 would have it.
            frame = QRect(
                (desktop.PrimarySize.width() - 400) / 2, (desktop.PrimarySize.height() - 300) / 2, 400, 300);
        }
        break;
    }
    case ckWindow:
    case ckObject:
        // Without a window, the frame stays on the virtual desktop.
        if (window)
            frame = *window;
        break;
    default:
        break;
    }
    if (frame.width() < MinimumSide)
        frame.setWidth(MinimumSide);
    if (frame.height() < MinimumSide)
        frame.setHeight(MinimumSide);
    return frame;
}

QRect InitialFrame(int kind, const QRect& last)
{
    std::optional<QRect> window;
    if (kind == ckWindow)
        window = ActiveWindowFrame();
    else if (kind == ckObject)
        window = WindowUnderPointer();
    return InitialFrameFor(kind, last, CurrentDesktop(), window);
}

QRect RectFromLast(const TLastRect& last)
{
    // Left 10 and Right 110 give width 100; LastFromRect reverses this.
    return QRect(last.Left, last.Top, last.Right - last.Left, last.Bottom - last.Top);
}

TLastRect LastFromRect(const QRect& rect)
{
    return TLastRect { rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height() };
}
