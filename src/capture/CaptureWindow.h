#pragma once

#include "imaging/DibImage.h"

#include <QRect>
#include <QWidget>

#include <functional>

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
void SetSelectionHook(TSelectionHook hook);
void SetPaintHook(TPaintHook hook);
const TSelectionHook& SelectionHook();
const TPaintHook& PaintHook();

// One monitor's frozen picture, shown over the monitor borderless and above everything, with the
// selection frame drawn on it. Everything here is in device pixels.
class TCaptureWindow : public QWidget
{
public:
    // Created hidden over the screen's place; the frame's input goes to grabber.
    TCaptureWindow(int monitorIndex, const QRect& bounds, const QImage& image, TSnapGrabber& grabber);

    const QRect BoundsRect; // the monitor on the virtual desktop
    const int MonitorIndex;
    const TDibImage Image;  // the monitor as it was at the key press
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

private:
    QPoint DesktopPoint(const QPointF& local) const;

    TSnapGrabber& m_grabber;
};
