#pragma once

#include <QRect>

#include <optional>

class QWindow;

// Windows of other programs, as the capture's starting frame needs them. Rectangles are in device
// pixels on the virtual desktop and include the window's border. Need the X11 platform of
// QGuiApplication; without it every answer is nullopt.

// The active window's outer rectangle: the window the window manager names active, with the frame
// the window manager draws around it. nullopt when no window is active.
std::optional<QRect> ActiveWindowFrame();

// The outer rectangle of the deepest visible window under the pointer, found by descending from the
// root through the children that contain the pointer. On a window manager's frame outside the
// framed window (its title bar, its border), the whole frame is the answer: the decoration is the
// window's outer part. nullopt when the pointer is over the root window itself.
std::optional<QRect> WindowUnderPointer();

// Keyboard and pointer taken by one of our windows for as long as the object lives: every key and
// button goes to this program, whichever window had the focus, and the window manager's own
// shortcuts wait. The window gets the keyboard focus. It must be shown. Another client's grab is
// waited for up to timeoutMs.
class TInputGrab
{
public:
    explicit TInputGrab(QWindow* window, int timeoutMs = 500);
    ~TInputGrab();
    TInputGrab(const TInputGrab&) = delete;
    TInputGrab& operator=(const TInputGrab&) = delete;

    bool Keyboard() const { return m_keyboard; }
    bool Pointer() const { return m_pointer; }

private:
    bool m_keyboard = false;
    bool m_pointer = false;
};
