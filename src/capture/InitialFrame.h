#pragma once

#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

struct TLastRect;

// The "What" box's choices: where the frame starts.
enum TCaptureKind { ckDesktop = 0, ckRectangle = 1, ckWindow = 2, ckObject = 3 };

// The monitors in device pixels on the virtual desktop, and the primary monitor's size.
struct TDesktopLayout
{
    std::vector<QRect> Monitors;
    QSize PrimarySize;
};
TDesktopLayout CurrentDesktop();

// The union of the monitors.
QRect VirtualDesktop(const TDesktopLayout& desktop);

// The starting frame for a kind: the virtual desktop (ckDesktop, and any unknown kind); the last
// rectangle within the desktop, or 400 by 300 centred on the primary monitor's size when none of
// it is left (ckRectangle); window, the active window's frame or the window under the pointer
// (ckWindow, ckObject; the desktop when there is none). Never narrower or lower than 25 pixels.
QRect InitialFrameFor(
    int kind, const QRect& last, const TDesktopLayout& desktop, const std::optional<QRect>& window);

// The same for this desktop, asking the platform for the window the kind needs.
QRect InitialFrame(int kind, const QRect& last);

// The stored rectangle (right and bottom exclusive) and back.
QRect RectFromLast(const TLastRect& last);
TLastRect LastFromRect(const QRect& rect);
