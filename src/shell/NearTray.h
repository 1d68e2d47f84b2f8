#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

// Where the main window goes when the tray icon shows it: beside the panel that holds the
// notification area, 8 units away from it, at the icon's end of the panel.

enum class TPanelEdge { Bottom, Top, Right, Left };

struct TPanel
{
    TPanelEdge Edge = TPanelEdge::Bottom;
    QRect Rect; // across the panel: its strip; along it: up to the icon's end
};

// The panel from the tray icon's geometry and the screen's full and available geometry. The
// edge is the one whose reserved strip holds the icon; with nothing reserved, the screen edge
// nearest the icon. None when the icon's geometry is unknown.
std::optional<TPanel> PanelFromTrayIcon(const QRect& icon, const QRect& screen, const QRect& available);

// The window's top-left corner for a window of frame size next to the panel, kept inside the
// available area so the window is never placed off the screen.
QPoint NearTrayPosition(const TPanel& panel, const QSize& size, const QRect& available);

// Moves the window (its frame as far as the window manager has told) next to the panel of the
// tray icon at icon; keeps its position when the icon's place is unknown.
void PlaceNearTray(QWidget& window, const QRect& icon);
