#pragma once

#include "imaging/DibImage.h"

#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QKeyEvent;
class QPainter;
class TSnapGrabber;
class TCaptureWindow;

// The two process-wide hooks through which the main window draws on the frozen screens (the tip and
// the logo). relRect is the selection in that monitor's own coordinates; width and height are the
// monitor's size; invalidate repaints a capture window whole.
using TInvalidate = std::function<void(TCaptureWindow& window)>;
using TSelectionHook = std::function<void(const QRect& relRect, int monitorIndex, int width, int height,
    TCaptureWindow& window, const TInvalidate& invalidate)>;
using TPaintHook = std::function<void(QPainter& painter, int monitorIndex, int width, int height)>;
// Where the paint hook draws on a monitor; set together with it.
using TPaintArea = std::function<QRegion(int monitorIndex, int width, int height)>;
void SetSelectionHook(TSelectionHook hook);
void SetPaintHook(TPaintHook hook, TPaintArea area);
const TSelectionHook& SelectionHook();
const TPaintHook& PaintHook();

// The key the frame acts on. Layouts such as AZERTY have the digits on the shifted level of the main
// row; that row's keys choose destinations by their place all the same.
int FrameKey(const QKeyEvent& event);

// One monitor's frozen picture, shown over the monitor borderless and above everything, with the
// selection frame drawn on it. Everything here is in device pixels.
class TCaptureWindow : public QWidget
{
public:
    // Created hidden over the screen's place; the frame's input goes to grabber.
    TCaptureWindow(int monitorIndex, const QRect& bounds, const QImage& image, TSnapGrabber& grabber);
    // A kept window taken for another capture over the same place.
    void Reuse(int monitorIndex, const QImage& image, TSnapGrabber& grabber);

    const QRect BoundsRect; // the monitor on the virtual desktop
    int MonitorIndex;
    TDibImage Image; // the monitor as it was at the key press
    // A press of the left button that is not on the frame (the capture is cancelled).
    std::function<void(TCaptureWindow& window)> OnClick;

    // Repaints what of region (virtual desktop) lies on this monitor.
    void InvalidateDesktop(const QRegion& region);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    QPoint DesktopPoint(const QPointF& local) const;

    TSnapGrabber* m_grabber;
    QRegion m_stale; // what the backing store does not show yet (logical pixels)
};

// Capture windows kept hidden between captures: a new window's first paint spends most of its time
// filling a fresh backing store (about 30 ms at 3840x2160), a kept one's costs a copy.
class TCaptureWindowPool
{
public:
    TCaptureWindowPool() = default;
    TCaptureWindowPool(const TCaptureWindowPool&) = delete;
    TCaptureWindowPool& operator=(const TCaptureWindowPool&) = delete;

    // A kept window over exactly these bounds, or null.
    std::unique_ptr<TCaptureWindow> Take(const QRect& bounds);
    // Hides the window and keeps it, without its picture.
    void Keep(std::unique_ptr<TCaptureWindow> window);
    // Lets go of the windows not taken (their monitors are gone).
    void Clear() { m_windows.clear(); }

private:
    std::vector<std::unique_ptr<TCaptureWindow>> m_windows;
};
