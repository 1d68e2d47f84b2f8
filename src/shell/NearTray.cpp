/*
 * Finds the panel that holds the tray icon and places a window beside it. PanelFromTrayIcon
 * compares the icon's centre with the available area to choose the reserved strip the icon sits
 * in, NearTrayPosition turns that panel into a top-left corner 8 units off it and clamped into the
 * available area, and PlaceNearTray picks the screen under the icon, chains the two, logs the
 * result and moves the window.
 */
#include "shell/NearTray.h"

#include "settings/AppPaths.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

std::optional<TPanel> PanelFromTrayIcon(const QRect& icon, const QRect& screen, const QRect& available)
{
    if (!icon.isValid() || !screen.isValid())
        return std::nullopt;
    // An invalid available geometry falls back to the full screen; the icon then lies inside the
    // area and the nearest-edge branch decides.
    const QRect area = available.isValid() ? available : screen;
    TPanel panel;
    panel.Rect = icon;
    const QPoint centre = icon.center();
    // Example: available bottom 1039 and icon centre y 1060 give Bottom, and the rect's top moves
    // to 1040, the first row of the reserved strip.
    if (centre.y() > area.bottom()) {
        panel.Edge = TPanelEdge::Bottom;
        panel.Rect.setTop(area.bottom() + 1);
    } else if (centre.y() < area.top()) {
        panel.Edge = TPanelEdge::Top;
        panel.Rect.setBottom(area.top() - 1);
    } else if (centre.x() > area.right()) {
        panel.Edge = TPanelEdge::Right;
        panel.Rect.setLeft(area.right() + 1);
    } else if (centre.x() < area.left()) {
        panel.Edge = TPanelEdge::Left;
        panel.Rect.setRight(area.left() - 1);
    } else {
        // A panel that reserves no space: the nearest screen edge.
        const int distances[] = { screen.bottom() - icon.bottom(), icon.top() - screen.top(),
            screen.right() - icon.right(), icon.left() - screen.left() };
        const int nearest = int(std::min_element(std::begin(distances), std::end(distances)) - distances);
        panel.Edge = static_cast<TPanelEdge>(nearest);
    }
    return panel;
}

QPoint NearTrayPosition(const TPanel& panel, const QSize& size, const QRect& available)
{
    // QRect's right() and bottom() are the last pixel inside; the panel's ends are one further.
    const int right = panel.Rect.left() + panel.Rect.width();
    const int bottom = panel.Rect.top() + panel.Rect.height();
    QPoint corner;
    switch (panel.Edge) {
    case TPanelEdge::Bottom:
        // Example: rect left 1800, width 24 and top 1040 with a 300x200 window give right 1824 and
        // a corner of (1516, 832).
        corner = { right - size.width() - 8, panel.Rect.top() - size.height() - 8 };
        break;
    case TPanelEdge::Top:
        corner = { right - size.width() - 8, bottom + 8 };
        break;
    case TPanelEdge::Right:
        corner = { panel.Rect.left() - size.width() - 8, bottom - size.height() - 8 };
        break;
    case TPanelEdge::Left:
        corner = { right + 8, bottom - size.height() - 8 };
        break;
    }
    if (available.isValid()) {
        // std::max keeps the upper bound at or above the lower one, so a window larger than the
        // area is pinned to its left or top instead of breaking the clamp.
        corner.setX(std::clamp(corner.x(), available.left(), std::max(available.left(), available.left() + available.width() - size.width())));
        corner.setY(std::clamp(corner.y(), available.top(), std::max(available.top(), available.top() + available.height() - size.height())));
    }
    return corner;
}

void PlaceNearTray(QWidget& window, const QRect& icon)
{
    QScreen* screen = window.screen();
    // screenAt returns null when no screen holds the icon's centre; the window's own screen is
    // kept then.
    if (QScreen* iconScreen = QGuiApplication::screenAt(icon.center()))
        screen = iconScreen;
    const QRect area = screen->availableGeometry();
    const std::optional<TPanel> panel = PanelFromTrayIcon(icon, screen->geometry(), area);
    if (!panel)
        return;
    // frameGeometry includes the frame only once the window manager has reported it, so an early
    // call places by the bare widget size.
    const QPoint corner = NearTrayPosition(*panel, window.frameGeometry().size(), area);
    WriteLog(QStringLiteral("Near the tray: icon %1,%2 %3x%4, work area %5,%6 %7x%8, window at %9,%10")
                 .arg(icon.x()).arg(icon.y()).arg(icon.width()).arg(icon.height())
                 .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height())
                 .arg(corner.x()).arg(corner.y()));
    window.move(corner);
}
