#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A private session bus with its accessibility bus, the way a screen reader meets a program:
// dbus-daemon for the session, at-spi-bus-launcher for the accessibility bus (which starts
// at-spi2-registryd when the first program registers). Programs started with environment()
// expose their widgets there; query() runs tests/support/atspi.py to read and drive them.
// Both daemons end with the object.
class TAccessibilityBus
{
public:
    explicit TAccessibilityBus(const QString& display);
    ~TAccessibilityBus();
    TAccessibilityBus(const TAccessibilityBus&) = delete;
    TAccessibilityBus& operator=(const TAccessibilityBus&) = delete;

    bool isRunning() const { return !m_address.isEmpty(); }
    QString errorText() const { return m_error; }

    // The bus, the display and Qt's switch that makes a program accessible without a desktop
    // asking for it, added to base.
    QProcessEnvironment environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;

    struct Result
    {
        int exitCode = -1;
        QString output;
        QString error;
    };
    // atspi.py with these arguments, for example {"dump", "pixshelf"} or
    // {"act", "pixshelf", "check box", "Warn on overwrite or delete", "Toggle"}.
    Result query(const QStringList& arguments, int timeoutMs = 30000) const;

private:
    QString m_display;
    QString m_address;
    QString m_error;
    std::unique_ptr<QProcess> m_sessionBus;
    std::unique_ptr<QProcess> m_launcher;
};
