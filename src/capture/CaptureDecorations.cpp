/*
 * Places and paints the capture tip and logo over each frozen monitor through the two global
 * capture hooks. The constructor always registers a paint hook, which draws the tip on monitor 0
 * whenever TipPlacement is not hidden and the logo on every monitor, together with an area
 * callback giving the region those drawings cover. A selection hook is added only when a tip image
 * is given and the count is still low; it recomputes TipPlacement from each selection and asks for
 * a repaint when it moves. The destructor clears both hooks.
 */
#include "capture/CaptureDecorations.h"

#include "capture/CaptureWindow.h"

#include <QPainter>

namespace {

constexpr int TipGap = 4;
constexpr int TipOpacity = 208;
constexpr int LogoOpacity = 160;

} // namespace

TTipPlacement TipPlacementFor(const QRect& relRect, int monitorHeight, int tipHeight)
{
    // Example with a 30-pixel tip: a selection whose top is at 34 leaves 34 >= 30 + 4, so the tip
    // goes above; with its top at 20 and a height of 1000 on a 1080-high monitor, 20 + 1000 + 30 +
    // 4 = 1054 fits, so below.
    if (relRect.top() >= tipHeight + TipGap)
        return tpAbove;
    if (relRect.top() + relRect.height() + tipHeight + TipGap <= monitorHeight)
        return tpBelow;
    return tpHidden;
}

QPoint TipPosition(TTipPlacement placement, QSize monitor, QSize tip)
{
    // Centred horizontally: a 400-wide tip on a 1920-wide monitor starts at x = 760.
    const int x = (monitor.width() - tip.width()) / 2;
    return QPoint(x, placement == tpAbove ? TipGap : monitor.height() - tip.height() - TipGap);
}

QPoint LogoPosition(QSize monitor, QSize logo)
{
    return QPoint(monitor.width() - logo.width() - 20, monitor.height() - logo.height() - 40);
}

TCaptureDecorations::TCaptureDecorations(
    std::function<int()> captureCount, const QImage& tip, const QImage& logo)
    : m_captureCount(std::move(captureCount))
    , m_logo(logo, true)
{
    // The count is read only here to decide on the hook; if the tip is not taken, m_tip stays null
    // and TipWanted is false for good.
    if (m_captureCount() < TipCaptures && !tip.isNull()) {
        m_tip = TDibImage(tip, true);
        SetSelectionHook([this](const QRect& relRect, int monitorIndex, int, int height,
                             TCaptureWindow& window, const TInvalidate& invalidate) {
            if (monitorIndex != 0 || !TipWanted())
                return;
            const TTipPlacement placement = TipPlacementFor(relRect, height, m_tip.height());
            // Only a change of placement repaints, through the invalidate the caller passes.
            if (placement != TipPlacement) {
                TipPlacement = placement;
                invalidate(window);
            }
        });
    }
    SetPaintHook(
        [this](QPainter& painter, int monitorIndex, int width, int height) {
            const QSize monitor(width, height);
            if (TipShownOn(monitorIndex))
                m_tip.Draw(painter, TipPosition(TipPlacement, monitor, m_tip.image().size()), TipOpacity);
            m_logo.Draw(painter, LogoPosition(monitor, m_logo.image().size()), LogoOpacity);
        },
        [this](int monitorIndex, int width, int height) {
            const QSize monitor(width, height);
            // Callers subtract this region from the flat tinted area, so a fast tinted copy never
            // paints over the decorations.
            QRegion area(QRect(LogoPosition(monitor, m_logo.image().size()), m_logo.image().size()));
            if (TipShownOn(monitorIndex))
                area += QRect(TipPosition(TipPlacement, monitor, m_tip.image().size()), m_tip.image().size());
            return area;
        });
}

TCaptureDecorations::~TCaptureDecorations()
{
    // Both hooks capture this, so they are cleared before the object goes away.
    SetSelectionHook(nullptr);
    SetPaintHook(nullptr, nullptr);
}
