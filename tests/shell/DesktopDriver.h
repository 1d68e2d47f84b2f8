#pragma once

// The real program on the test's private X server with openbox and a notification area,
// driven as a user drives it: xdotool for the pointer and the keys, xwininfo to find windows.
#include "ProgramProcess.h"
#include "TempHome.h"
#include "XSession.h"

#include <QDeadlineTimer>
#include <QList>
#include <QRect>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

extern XSession* TestXSession;

inline QString Run(const QStringList& command, int* exitCode = nullptr)
{
    return QString::fromUtf8(TestXSession->run(command.first(), command.mid(1), exitCode));
}

inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

// The program's icon inside trayer's panel, in screen coordinates.
inline std::optional<QRect> TrayIcon()
{
    const QStringList lines = Run({ QStringLiteral("xwininfo"), QStringLiteral("-root"), QStringLiteral("-tree") })
                                  .split(u'\n');
    static const QRegularExpression geometry(QStringLiteral("\\(\"pixshelf\" \"Pixshelf\"\\)\\s+(\\d+)x(\\d+)\\+-?\\d+\\+-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)"));
    bool inPanel = false;
    for (const QString& line : lines) {
        if (line.contains(QStringLiteral("(\"panel\" \"trayer\")")))
            inPanel = true;
        else if (inPanel) {
            const QRegularExpressionMatch match = geometry.match(line);
            if (match.hasMatch())
                return QRect(match.captured(3).toInt(), match.captured(4).toInt(), match.captured(1).toInt(),
                    match.captured(2).toInt());
        }
    }
    return std::nullopt;
}

struct TShownWindow
{
    QRect Rect; // client area, screen coordinates
    QString Title;
    // Windows without a caption of their own (the main window, the tray menu) carry the program's
    // name; dialogs have their own.
    bool Uncaptioned() const { return Title.endsWith(QStringLiteral("\"Pixshelf\"")); }
};

// The program's windows that are shown, the tray icon among them.
inline QList<TShownWindow> ShownWindows()
{
    QList<TShownWindow> windows;
    const QStringList ids = Run({ QStringLiteral("xdotool"), QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--classname"), QStringLiteral("pixshelf") })
                                .split(u'\n', Qt::SkipEmptyParts);
    for (const QString& id : ids) {
        // xwininfo, as xdotool counts a reparenting window manager's frame twice.
        const QString info = Run({ QStringLiteral("xwininfo"), QStringLiteral("-id"), id });
        const auto value = [&](const char* label) {
            const qsizetype at = info.indexOf(QLatin1String(label));
            return at < 0 ? 0 : info.mid(at + qsizetype(qstrlen(label))).section(u'\n', 0, 0).trimmed().toInt();
        };
        windows.append({ QRect(value("Absolute upper-left X:"), value("Absolute upper-left Y:"), value("Width:"),
                             value("Height:")),
            info.section(u'\n', 1, 1) });
    }
    return windows;
}

// The main window's client area while it is shown.
inline std::optional<QRect> MainWindow()
{
    for (const TShownWindow& window : ShownWindows())
        if (window.Uncaptioned() && window.Rect.width() > 200 && window.Rect.height() > 200)
            return window.Rect;
    return std::nullopt;
}

// The title of the window that has the keyboard.
inline QString ActiveWindowName()
{
    return Run({ QStringLiteral("xdotool"), QStringLiteral("getactivewindow"), QStringLiteral("getwindowname") })
        .trimmed();
}

inline void Click(const QPoint& at, int button = 1)
{
    Run({ QStringLiteral("xdotool"), QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
        QStringLiteral("click"), QString::number(button) });
}

inline void Keys(const QStringList& keys)
{
    Run(QStringList { QStringLiteral("xdotool"), QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50") }
        + keys);
}

// Starts the program and waits for its tray icon.
class ProgramOnDesktop : public ::testing::Test
{
protected:
    void Start(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        program = std::make_unique<TProgram>(QStringList { QStringLiteral("log") }, environment);
        ASSERT_TRUE(WaitFor([&] { return TrayIcon().has_value(); })) << "no tray icon";
        icon = *TrayIcon();
    }

    // Clicks the icon until the window shows, as a user clicks again when a click is lost: under
    // load the panel may still be placing a new icon, and the click meets the panel instead.
    void ShowFromTray()
    {
        for (int attempt = 0; attempt < 5 && !MainWindow(); ++attempt) {
            if (const std::optional<QRect> current = TrayIcon())
                icon = *current;
            Click(icon.center());
            WaitFor([] { return MainWindow().has_value(); }, 4000);
        }
        ASSERT_TRUE(MainWindow().has_value()) << "clicks on the icon did not show the window";
    }

    // The tray menu's last item, "Exit", clicked once the menu is there (under load it comes late,
    // and keys sent before it holds the keyboard are lost).
    void ExitFromTrayMenu()
    {
        std::optional<QRect> menu;
        const auto findMenu = [&] {
            for (const TShownWindow& window : ShownWindows())
                if (window.Uncaptioned() && window.Rect != icon && window.Rect.height() >= 30
                    && window.Rect.height() < 200)
                    menu = window.Rect;
            return menu.has_value();
        };
        Click(icon.center(), 3);
        ASSERT_TRUE(WaitFor(findMenu)) << "no tray menu";
        QThread::msleep(200); // its items are laid out and it takes the pointer
        Click(QPoint(menu->center().x(), menu->bottom() - 8));
    }

    TempHome home;
    std::unique_ptr<TProgram> program;
    QRect icon;
};

