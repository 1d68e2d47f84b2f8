/*
 * Builds the tray icon and its menu, parented to owner so that they go with it, and shows balloons
 * at the icon.
 */
#include "shell/Tray.h"

#include "widgets/Pictures.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

TTray CreateTray(QWidget* owner)
{
    // Returned by value; it holds only the pointers.
    TTray tray;
    tray.Icon = new QSystemTrayIcon(PixshelfIcon(), owner);
    tray.Icon->setObjectName(QStringLiteral("TrayIcon"));
    tray.Icon->setToolTip(QStringLiteral("Pixshelf"));
    tray.PopupMenu = new QMenu(owner);
    tray.PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    tray.ManageMenuItem = tray.PopupMenu->addAction(QStringLiteral("Manage Snapshots"));
    tray.ManageMenuItem->setObjectName(QStringLiteral("ManageMenuItem"));
    tray.PopupMenu->setDefaultAction(tray.ManageMenuItem); // drawn bold
    tray.PopupMenu->addSeparator();
    tray.ExitMenuItem = tray.PopupMenu->addAction(QStringLiteral("Exit"));
    tray.ExitMenuItem->setObjectName(QStringLiteral("ExitMenuItem"));
    tray.Icon->setContextMenu(tray.PopupMenu);
    return tray;
}

void ShowTrayBalloon(QSystemTrayIcon& icon, int kind, const QString& title, const QString& text)
{
    // Indexed by kind, so this order follows the kinds 0 to 3.
    static const QSystemTrayIcon::MessageIcon icons[] = { QSystemTrayIcon::Information, QSystemTrayIcon::Warning,
        QSystemTrayIcon::Critical, QSystemTrayIcon::NoIcon };
    // A kind outside 0 to 3, such as 5 or -1, shows no icon.
    icon.showMessage(title.left(63), text.left(255), kind >= 0 && kind <= 3 ? icons[kind] : QSystemTrayIcon::NoIcon, 3000);
}
