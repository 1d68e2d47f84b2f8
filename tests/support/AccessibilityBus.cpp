/*
 * Starts a private dbus-daemon and reads its address, then starts at-spi-bus-launcher on that bus
 * and polls it with dbus-send until it reports an accessibility bus address. Only then is
 * m_address set, so isRunning() is true only after both steps; each failure leaves a text in
 * m_error instead. environment() passes the session address and display on, and query() runs
 * atspi.py with them and collects exit code, output and error text.
 */
#include "AccessibilityBus.h"

#include <QDeadlineTimer>
#include <QThread>

namespace {

// Asks the process to end and kills it after three seconds; a null or stopped process is skipped,
// which covers the constructor's early returns.
void Stop(QProcess* process)
{
    if (!process || process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (!process->waitForFinished(3000)) {
        process->kill();
        process->waitForFinished(3000);
    }
}

} // namespace

TAccessibilityBus::TAccessibilityBus(const QString& display)
    : m_display(display)
{
    m_sessionBus = std::make_unique<QProcess>();
    m_sessionBus->setStandardErrorFile(QProcess::nullDevice());
    m_sessionBus->start(QStringLiteral("dbus-daemon"),
        { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
            QStringLiteral("--print-address=1") });
    // One ten-second deadline covers both the address wait and the polling below.
    QDeadlineTimer deadline(10000);
    while (!m_sessionBus->canReadLine() && !deadline.hasExpired() && m_sessionBus->state() != QProcess::NotRunning)
        m_sessionBus->waitForReadyRead(100);
    const QString address = QString::fromUtf8(m_sessionBus->readLine()).trimmed();
    // Empty when the deadline passed or the daemon exited without printing a line.
    if (address.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon did not start");
        return;
    }

    m_launcher = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    env.insert(QStringLiteral("DISPLAY"), display);
    m_launcher->setProcessEnvironment(env);
    m_launcher->setStandardOutputFile(QProcess::nullDevice());
    m_launcher->setStandardErrorFile(QProcess::nullDevice());
    m_launcher->start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"), { QStringLiteral("--launch-immediately") });
    if (!m_launcher->waitForStarted(5000)) {
        m_error = QStringLiteral("at-spi-bus-launcher did not start");
        return;
    }
    // The accessibility bus is there once the launcher answers for it on the session bus.
    while (!deadline.hasExpired()) {
        QProcess ask;
        ask.setProcessEnvironment(env);
        ask.start(QStringLiteral("dbus-send"),
            { QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.a11y.Bus"),
                QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus.GetAddress") });
        // Success needs a zero exit and a reply holding a unix: address; a failed try waits 100 ms
        // and asks again.
        if (ask.waitForFinished(5000) && ask.exitCode() == 0 && ask.readAllStandardOutput().contains("unix:")) {
            m_address = address;
            return;
        }
        QThread::msleep(100);
    }
    m_error = QStringLiteral("the accessibility bus did not come up");
}

TAccessibilityBus::~TAccessibilityBus()
{
    // The launcher goes first, before the session daemon it runs on.
    Stop(m_launcher.get());
    Stop(m_sessionBus.get());
}

QProcessEnvironment TAccessibilityBus::environment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    base.insert(QStringLiteral("DISPLAY"), m_display);
    base.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    // Removed so an inherited value cannot send programs to another accessibility bus; they find
    // it through the session bus instead.
    base.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    return base;
}

TAccessibilityBus::Result TAccessibilityBus::query(const QStringList& arguments, int timeoutMs) const
{
    QProcess script;
    script.setProcessEnvironment(environment());
    script.start(QStringLiteral("/usr/bin/python3"),
        QStringList { QStringLiteral(PIXSHELF_SUPPORT_DIR "/atspi.py") } + arguments);
    Result result;
    // On timeout the script is killed and reaped, exitCode stays -1 and output stays empty.
    if (!script.waitForFinished(timeoutMs)) {
        script.kill();
        script.waitForFinished(1000);
        result.error = QStringLiteral("atspi.py timed out");
        return result;
    }
    // A crash also reports -1, like a timeout; only the error text tells them apart.
    result.exitCode = script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1;
    result.output = QString::fromUtf8(script.readAllStandardOutput());
    result.error = QString::fromUtf8(script.readAllStandardError());
    return result;
}
