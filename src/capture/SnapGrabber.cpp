/*
 * Implements the selection frame as an object with no window of its own. The capture windows feed
 * it input in virtual-desktop device pixels and call Paint; it answers through the OnInvalidate
 * regions, OnChange, OnAccept and OnClose. Its state is the window rectangle, visibility, the
 * chosen destination, the button flags and an optional drag. Every change takes the decoration
 * rectangle before and after, so only the parts that moved are repainted. The destination list is
 * process-wide, and SetDestination clamps against whatever it holds at the time of the call.
 */
#include "capture/SnapGrabber.h"

#include "imaging/DibImage.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QScreen>

#include <cmath>

namespace {

TCaptureDestinations& DestinationList()
{
    // Function-local static, built on first use and shared by every grabber.
    static TCaptureDestinations list;
    return list;
}

// The frame's colours come from the desktop's palette: its window (base) and highlight colours.
struct TFrameColours
{
    QColor Window;
    QColor Highlight;
};

TFrameColours SystemColours()
{
    // Read on each call, so a palette change shows at the next paint.
    const QPalette palette = QGuiApplication::palette();
    return { palette.color(QPalette::Base), palette.color(QPalette::Highlight) };
}

QColor FrameTint(const TFrameColours& colours)
{
    // Half window colour and half highlight, at alpha 128.
    return MixColours(colours.Window, colours.Highlight, 50, 128);
}

// The inside is one flat tint, filled as a rectangle (fast on a 4K frame); the anti-aliased
// octagon is drawn only in the band along the edges, where it differs from that.
QRect FlatInside(QSize size)
{
    // A 212x162 window gives 20,20 with size 172x122. At 40 or less across, the result is invalid
    // and PaintEdges draws the whole octagon.
    return QRect(QPoint(0, 0), size).adjusted(ZoneSize, ZoneSize, -ZoneSize, -ZoneSize);
}

} // namespace

void SetDestinations(TCaptureDestinations destinations)
{
    // Kept in the form that is blended without a conversion.
    for (TCaptureDestination& destination : destinations)
        destination.Icon = TDibImage(destination.Icon, true).image();
    DestinationList() = std::move(destinations);
}

const TCaptureDestinations& Destinations()
{
    return DestinationList();
}

TSnapGrabber::TSnapGrabber()
    : m_font(QGuiApplication::font())
{
    // The label is measured and drawn in device pixels, at the size the desktop's font has on screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal scale = screen ? screen->devicePixelRatio() : 1.0;
    // Example: 12 pixels at ratio 1.5 gives 18. The max keeps a tiny font from reaching zero.
    m_font.setPixelSize(std::max(1, int(std::lround(QFontInfo(m_font).pixelSize() * scale))));
    // With an empty list, the clamp yields -1, which equals the initial value, so nothing happens.
    SetDestination(0);
}

void TSnapGrabber::SetSelection(const QRect& rect)
{
    Requested = rect;
    const QRect old = m_window;
    // Taken before m_window changes, because the decoration depends on the window's size and on
    // the label's numbers.
    const QRect oldDecoration = Decoration();
    m_window = FrameWindowFor(rect);
    const bool wasVisible = m_visible;
    m_visible = true;
    if (OnInvalidate)
        OnInvalidate(
            wasVisible ? FrameChangeRegion(old, oldDecoration, m_window, Decoration()) : QRegion(m_window));
}

void TSnapGrabber::SetDestination(int index)
{
    const int last = int(Destinations().size()) - 1;
    // For a list of three, 7 becomes 2 and -5 becomes -1. An unchanged index skips the redraw.
    index = std::min(index, last);
    if (index < 0)
        index = -1;
    if (index == m_destination)
        return;
    const QRect oldDecoration = Decoration();
    m_destination = index;
    Redraw(oldDecoration);
}

QString TSnapGrabber::LabelText() const
{
    const QString prefix = m_destination >= 0 ? Destinations()[size_t(m_destination)].Caption : QString();
    return ::LabelText(LabelFormat, GetSelection().size(), prefix);
}

std::optional<QRect> TSnapGrabber::CurrentLabelBox() const
{
    const QString text = LabelText();
    // With an empty format and no destination prefix, there is no label and no box.
    if (text.isEmpty())
        return std::nullopt;
    return LabelBox(m_window.size(), QFontMetricsF(m_font).size(0, text));
}

QRect TSnapGrabber::Decoration() const
{
    QRect area = CentreButton(m_window.size());
    if (m_destination >= 0)
        area |= CentredRect(m_window.size(), Destinations()[size_t(m_destination)].Icon.size());
    if (const std::optional<QRect> box = CurrentLabelBox())
        area |= *box;
    // The result depends on the window's size, the destination and the label's text, so callers
    // take it before changing any of them.
    return area.adjusted(-2, -2, 2, 2); // the anti-aliased edges
}

void TSnapGrabber::Close()
{
    // OnClose fires even when the frame was already hidden. The button flags in State are left as
    // they are.
    if (m_visible) {
        m_visible = false;
        if (OnInvalidate)
            OnInvalidate(QRegion(m_window));
    }
    m_drag.reset();
    Captured = false;
    if (OnClose)
        OnClose();
}

void TSnapGrabber::MoveWindow(const QRect& window)
{
    if (window == m_window)
        return;
    const QRect old = m_window;
    const QRect oldDecoration = Decoration();
    m_window = window;
    if (OnInvalidate)
        OnInvalidate(FrameChangeRegion(old, oldDecoration, m_window, Decoration()));
    // OnInvalidate runs whether or not the frame is shown; OnChange runs only while it is shown.
    if (m_visible && OnChange)
        OnChange();
}

void TSnapGrabber::Redraw(const QRect& oldDecoration)
{
    if (OnInvalidate && m_visible)
        OnInvalidate(QRegion(oldDecoration.translated(m_window.topLeft()))
            + Decoration().translated(m_window.topLeft()));
}

void TSnapGrabber::PostAccept()
{
    // Posted, so the input that asked for it is handled first; dropped if the frame is gone by then.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (OnAccept)
                OnAccept();
            // Close follows OnAccept, so the frame is hidden and OnClose fires after every accept.
            Close();
        },
        Qt::QueuedConnection);
}

bool TSnapGrabber::MousePress(QPoint at)
{
    if (!m_visible)
        return false;
    const QPoint local = Local(at);
    const THitZone zone = HitTest(m_window.size(), local);
    // A press on the button captures the pointer and starts no drag; the accept waits for the
    // release.
    if (zone == THitZone::Button) {
        const QRect oldDecoration = Decoration();
        Captured = true;
        State |= Pressed | Hot;
        Redraw(oldDecoration);
        return true;
    }
    if (!FrameCovers(m_window.size(), local))
        return false;
    // The start point and starting window are kept, so each move is computed from the start and
    // errors do not accumulate.
    m_drag = TDrag { zone, at, m_window };
    return true;
}

void TSnapGrabber::MouseMove(QPoint at)
{
    // A drag is followed even while the frame is hidden, and takes priority over hot tracking.
    if (m_drag) {
        MoveWindow(DragWindow(m_drag->Window, m_drag->Zone, at - m_drag->Start));
        return;
    }
    if (!m_visible)
        return;
    const bool over = CentreButton(m_window.size()).contains(Local(at));
    if (over == bool(State & Hot)) {
        // While the button is pressed, Captured stays true after the pointer leaves, so the
        // release is still seen.
        if (over && !(State & Pressed))
            Captured = true; // so that leaving is seen
        return;
    }
    const QRect oldDecoration = Decoration();
    if (over) {
        State |= Hot;
        Captured = true;
    } else {
        State &= ~Hot;
        if (!(State & Pressed))
            Captured = false;
    }
    Redraw(oldDecoration);
}

void TSnapGrabber::MouseRelease(QPoint at)
{
    if (m_drag) {
        // Ending a drag never accepts.
        m_drag.reset();
        return;
    }
    Captured = false;
    if (!(State & Pressed))
        return;
    if (m_visible && CentreButton(m_window.size()).contains(Local(at)))
        PostAccept();
    const QRect oldDecoration = Decoration();
    State &= ~Pressed;
    Redraw(oldDecoration);
}

bool TSnapGrabber::KeyPress(int key, Qt::KeyboardModifiers modifiers)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Arrow keys are consumed even while the frame is hidden.
        MoveWindow(KeyStep(m_window, key, modifiers & Qt::ShiftModifier));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        PostAccept();
        return true;
    case Qt::Key_Escape:
        Close();
        return true;
    default:
        break;
    }
    // Digits are checked last, after every named key.
    const int destination = DestinationKey(key);
    if (destination < 0)
        return false;
    SetDestination(destination);
    return true;
}

Qt::CursorShape TSnapGrabber::CursorAt(QPoint at) const
{
    const QPoint local = Local(at);
    // The cover test comes first, so the transparent margin and cut corners show the arrow cursor.
    if (!m_visible || !FrameCovers(m_window.size(), local))
        return Qt::ArrowCursor;
    switch (HitTest(m_window.size(), local)) {
    case THitZone::Left:
    case THitZone::Right:
        return Qt::SizeHorCursor;
    case THitZone::Top:
    case THitZone::Bottom:
        return Qt::SizeVerCursor;
    case THitZone::TopLeft:
    case THitZone::BottomRight:
        return Qt::SizeFDiagCursor;
    case THitZone::TopRight:
    case THitZone::BottomLeft:
        return Qt::SizeBDiagCursor;
    case THitZone::Button:
    case THitZone::Caption:
        break;
    }
    return Qt::ArrowCursor;
}

void TSnapGrabber::Paint(QPainter& painter, QPoint origin) const
{
    PaintInside(painter, origin);
    PaintEdges(painter, origin);
}

void TSnapGrabber::PaintInside(QPainter& painter, QPoint origin) const
{
    const QRect inside = FlatArea(origin);
    // This fills only the flat middle; PaintEdges clips it out, so the half-transparent tint is
    // never laid twice, which would darken it.
    if (!inside.isEmpty())
        painter.fillRect(inside, Tint());
}

QRect TSnapGrabber::FlatArea(QPoint origin) const
{
    const QRect inside = FlatInside(m_window.size());
    return m_visible && inside.isValid() ? inside.translated(m_window.topLeft() - origin) : QRect();
}

QColor TSnapGrabber::Tint() const
{
    return FrameTint(SystemColours());
}

void TSnapGrabber::PaintEdges(QPainter& painter, QPoint origin) const
{
    if (!m_visible)
        return;
    const QSize size = m_window.size();
    const TFrameColours colours = SystemColours();
    const QColor mix = MixColours(colours.Window, colours.Highlight, 50);
    const QPen outline(colours.Highlight, FramePenWidth);

    painter.save();
    painter.translate(m_window.topLeft() - origin);
    painter.setClipRect(QRect(QPoint(0, 0), size), Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRect inside = FlatInside(size);
    painter.setPen(outline);
    painter.setBrush(FrameTint(colours));
    if (inside.isValid()) {
        painter.save();
        // The octagon's fill uses the same tint, so it is clipped to the band outside the flat
        // inside.
        painter.setClipRegion(QRegion(QRect(QPoint(0, 0), size)) - inside, Qt::IntersectClip);
        painter.drawPolygon(FrameOctagon(size));
        painter.restore();
    } else {
        painter.drawPolygon(FrameOctagon(size));
    }

    painter.setBrush(mix);
    for (const TGripPlacement& grip : GripPlacements(size)) {
        painter.save();
        painter.translate(grip.At);
        painter.rotate(grip.Angle);
        painter.drawPolygon(GripMark());
        painter.restore();
    }

    const QRectF button = CentreButton(size);
    // Three looks: not hot gives 66 percent highlight with no outline; hot gives the full
    // highlight; pressed gives the outline over the half mix.
    if (!(State & Hot)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(MixColours(colours.Highlight, colours.Window, 66));
    } else if (!(State & Pressed)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours.Highlight);
    } else {
        painter.setPen(outline);
        painter.setBrush(mix);
    }
    painter.drawRoundedRect(button, 5, 5);

    const QString text = LabelText();
    if (const std::optional<QRect> box = CurrentLabelBox()) {
        painter.setPen(QPen(MixColours(colours.Highlight, colours.Window, 60), 1));
        painter.setBrush(MixColours(colours.Highlight, colours.Window, 40));
        painter.drawRoundedRect(*box, 3, 3);
        painter.setPen(Qt::black);
        painter.setFont(m_font);
        const QFontMetricsF metrics(m_font);
        // The box was sized to this text in the same font; eliding to its width bounds any
        // rounding left over.
        painter.drawText(
            *box, Qt::AlignCenter | Qt::TextWordWrap, metrics.elidedText(text, Qt::ElideRight, box->width()));
    }

    if (m_destination >= 0) {
        const TDibImage icon(Destinations()[size_t(m_destination)].Icon, true);
        // Drawn last, centred in the window over the button.
        icon.Draw(painter, CentredRect(size, icon.image().size()).topLeft());
    }
    painter.restore();
}
