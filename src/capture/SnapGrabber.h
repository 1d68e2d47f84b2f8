#pragma once

#include "capture/FrameGeometry.h"
#include "output/CaptureDestination.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

// The destination list, process-wide, in StorageKind order; the main window sets it once.
void SetDestinations(TCaptureDestinations destinations);
const TCaptureDestinations& Destinations();

// The movable, resizable selection frame over the frozen screens. X11 shows no per-pixel window
// alpha without a compositor, so the frame is no window of its own: the frozen-screen windows draw
// it over their pictures (Paint) and hand it their input. Its "window" is the selection with a
// transparent margin of 6 pixels, in device pixels on the virtual desktop.
class TSnapGrabber : public QObject
{
public:
    enum TStateFlag { Pressed = 1, Hot = 2 };

    TSnapGrabber();

    // Places the frame on rect and shows it.
    void SetSelection(const QRect& rect);
    QRect GetSelection() const { return SelectionOf(m_window); }
    QRect WindowRect() const { return m_window; }
    bool Visible() const { return m_visible; }
    QRect Requested; // the selection last given to SetSelection

    // Clamped to the destination list: at most its last index, -1 when it is empty.
    void SetDestination(int index);
    int Destination() const { return m_destination; }
    QString LabelFormat; // the size label's format, with "%w" and "%h"
    QString LabelText() const;
    int State = 0; // TStateFlag bits
    bool Captured = false; // the pointer belongs to the button until it leaves or is let go

    // Hides the frame, then OnClose.
    void Close();

    // Input, in device pixels on the virtual desktop. A press that is not on the frame's picture
    // returns false: it belongs to the frozen screen under it.
    bool MousePress(QPoint at);
    void MouseMove(QPoint at);
    void MouseRelease(QPoint at);
    // True when the key meant something to the frame.
    bool KeyPress(int key, Qt::KeyboardModifiers modifiers);
    // The pointer's shape over this point: sizing arrows over the zones.
    Qt::CursorShape CursorAt(QPoint at) const;

    // Draws the frame on a painter whose 0,0 is the virtual desktop point origin, in device pixels:
    // the flat tint of its inside (most of its pixels on a large frame, and free to be painted on
    // another thread), then the edges, grips, button and label over it.
    void Paint(QPainter& painter, QPoint origin) const;
    void PaintInside(QPainter& painter, QPoint origin) const;
    void PaintEdges(QPainter& painter, QPoint origin) const;
    // The flat inside on a picture whose 0,0 is the virtual desktop point origin (empty while the
    // frame is hidden), and the colour PaintInside lays over it.
    QRect FlatArea(QPoint origin) const;
    QColor Tint() const;

    std::function<void()> OnClose;
    std::function<void()> OnAccept;
    std::function<void()> OnChange; // moved or resized while shown
    std::function<void(const QRegion&)> OnInvalidate; // this area (virtual desktop) must be repainted

private:
    void MoveWindow(const QRect& window);
    void Redraw(const QRect& oldDecoration);
    void PostAccept();
    // The button, the icon and the label, window-relative.
    QRect Decoration() const;
    std::optional<QRect> CurrentLabelBox() const;
    QPoint Local(QPoint at) const { return at - m_window.topLeft(); }

    QRect m_window;
    bool m_visible = false;
    int m_destination = -1;
    QFont m_font;
    struct TDrag
    {
        THitZone Zone;
        QPoint Start;
        QRect Window;
    };
    std::optional<TDrag> m_drag;
};
