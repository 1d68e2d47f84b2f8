#pragma once

#include <QString>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

// The notification-area icon, tooltip "Pixshelf", with its menu: "Manage Snapshots" (the
// default item, drawn bold), a separator, "Exit". Owned by owner.
struct TTray
{
    QSystemTrayIcon* Icon = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* ManageMenuItem = nullptr;
    QAction* ExitMenuItem = nullptr;
};
TTray CreateTray(QWidget* owner);

// A balloon at the icon for 3000 ms. Kind: 0 information, 1 warning, 2 error, 3 none; the title
// is cut to 63 characters and the text to 255.
void ShowTrayBalloon(QSystemTrayIcon& icon, int kind, const QString& title, const QString& text);
