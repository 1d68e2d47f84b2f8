#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A private X server for one test program: Xvfb on a free display number, optionally with
// openbox as window manager. Openbox's stock configuration binds Print (and Alt+Print) to a
// screenshot tool; unless keepPrintBindings is set, it runs with a copy of that configuration
// without those two bindings, so the program under test can grab the key. With
// notificationArea, trayer gives the session a notification area for tray icons.
class XSession
{
public:
    struct Options
    {
        int width = 1280;
        int height = 1024;
        bool windowManager = true;
        bool keepPrintBindings = false;
        // A notification area (trayer) docked at the bottom right, reserving its strip.
        bool notificationArea = false;
    };

    XSession();
    explicit XSession(const Options& options);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool isRunning() const { return !m_display.isEmpty(); }
    QString display() const { return m_display; } // ":N"
    QString errorText() const { return m_error; }

    // Sets DISPLAY (and unsets WAYLAND_DISPLAY) in this process's environment.
    void exportDisplay() const;

    // Runs a program on this display and waits for it; returns its standard output.
    QByteArray run(const QString& program, const QStringList& arguments, int* exitCode = nullptr,
                   int timeoutMs = 10000) const;

private:
    bool startServer(const Options& options);
    bool startWindowManager(const Options& options);
    bool startNotificationArea();

    QString m_display;
    QString m_error;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
    std::unique_ptr<QProcess> m_notificationArea;
};
