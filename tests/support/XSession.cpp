/*
 * Builds a private X session in three steps, each tried only after the one before it succeeded:
 * Xvfb, which reports its display number through a pipe, then openbox, then trayer. Helpers are
 * checked for readiness by polling the display with xprop or xwininfo through run, which gives
 * every child its own DISPLAY. The first failure stores its text in m_error and stops the chain.
 * isRunning depends on m_display alone, so it can be true while m_error names a later step that
 * failed.
 */
#include "XSession.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

XSession::XSession()
    : XSession(Options())
{
}

XSession::XSession(const Options& options)
{
    // The && chain short-circuits: openbox needs a server and the option, and trayer needs openbox
    // as well as its option.
    if (startServer(options) && options.windowManager && startWindowManager(options) && options.notificationArea)
        startNotificationArea();
}

XSession::~XSession()
{
    // Clients stop before the server they draw on; components never started are null pointers and
    // are skipped.
    for (auto* process : {m_notificationArea.get(), m_windowManager.get(), m_server.get()}) {
        if (process && process->state() != QProcess::NotRunning) {
            process->terminate();
            // Each process gets three seconds to quit on SIGTERM before it is killed, and then
            // three more to be reaped.
            if (!process->waitForFinished(3000)) {
                process->kill();
                process->waitForFinished(3000);
            }
        }
    }
}

bool XSession::startServer(const Options& options)
{
    // Xvfb writes the display number it chose to -displayfd once it accepts connections.
    int fds[2];
    // O_CLOEXEC keeps both ends out of every other child; only the write end is made inheritable
    // below, for Xvfb alone.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        m_error = QStringLiteral("pipe failed");
        return false;
    }
    ::fcntl(fds[1], F_SETFD, 0); // the write end must survive into Xvfb
    m_server = std::make_unique<QProcess>();
    m_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server->setStandardOutputFile(QProcess::nullDevice());
    // For the default options the screen is 1280x1024x24; -noreset keeps the server alive when its
    // last client disconnects, and no TCP socket is opened.
    m_server->start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-screen"),
                     QStringLiteral("0"),
                     QStringLiteral("%1x%2x24").arg(options.width).arg(options.height),
                     QStringLiteral("-noreset"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                     QStringLiteral("+extension"), QStringLiteral("RANDR")});
    ::close(fds[1]);
    // The parent already closed its copy of the write end, so if Xvfb dies before reporting, the
    // read below ends at end of file instead of blocking.
    if (!m_server->waitForStarted(5000)) {
        ::close(fds[0]);
        m_error = QStringLiteral("Xvfb did not start");
        return false;
    }
    QByteArray number;
    char c;
    // Reads one byte at a time up to the newline or end of file; a report of "99\n" gives the
    // display ":99".
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    // Nothing read means Xvfb closed the pipe without naming a display.
    if (number.isEmpty()) {
        m_error = QStringLiteral("Xvfb did not report a display");
        return false;
    }
    m_display = QStringLiteral(":") + QString::fromLatin1(number);
    return true;
}

bool XSession::startWindowManager(const Options& options)
{
    QStringList arguments;
    // Without the stock file openbox runs with no arguments, so with whatever configuration it
    // finds itself.
    if (!options.keepPrintBindings) {
        QFile stock(QStringLiteral("/etc/xdg/openbox/rc.xml"));
        if (stock.open(QIODevice::ReadOnly)) {
            QString config = QString::fromUtf8(stock.readAll());
            // The non-greedy match with dot-matches-everything removes each whole keybind element
            // for Print or A-Print, even across lines, and nothing beyond its closing tag.
            config.remove(QRegularExpression(
                QStringLiteral("<keybind key=\"(A-)?Print\">.*?</keybind>"),
                QRegularExpression::DotMatchesEverythingOption));
            // The copy lives in m_dir, which exists as long as this object, so openbox can read it
            // for the whole session.
            const QString path = m_dir.filePath(QStringLiteral("rc.xml"));
            QFile out(path);
            if (out.open(QIODevice::WriteOnly))
                out.write(config.toUtf8());
            arguments << QStringLiteral("--config-file") << path;
        }
    }
    m_windowManager = std::make_unique<QProcess>();
    // DISPLAY goes into the child's environment only, so this works before exportDisplay has been
    // called.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    m_windowManager->setProcessEnvironment(env);
    m_windowManager->setStandardOutputFile(QProcess::nullDevice());
    m_windowManager->setStandardErrorFile(QProcess::nullDevice());
    m_windowManager->start(QStringLiteral("openbox"), arguments);
    if (!m_windowManager->waitForStarted(5000)) {
        m_error = QStringLiteral("openbox did not start");
        return false;
    }
    // Openbox owns the WM_S0 selection once it manages the screen.
    for (int i = 0; i < 100; ++i) {
        int code = -1;
        // Up to 100 tries 50 ms apart, about five seconds plus the time of each xprop run; success
        // needs a normal exit code 0 and a window id in the answer.
        const QByteArray owner = run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}, &code);
        if (code == 0 && owner.contains("window id"))
            return true;
        QThread::msleep(50);
    }
    m_error = QStringLiteral("openbox did not take the screen");
    return false;
}

bool XSession::startNotificationArea()
{
    m_notificationArea = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    m_notificationArea->setProcessEnvironment(env);
    m_notificationArea->setStandardOutputFile(QProcess::nullDevice());
    m_notificationArea->setStandardErrorFile(QProcess::nullDevice());
    // A 28-pixel panel docked at the bottom right, sized to its icons, reserving its strip with a
    // partial strut.
    m_notificationArea->start(QStringLiteral("trayer"),
                              {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
                               QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                               QStringLiteral("--height"), QStringLiteral("28"), QStringLiteral("--SetDockType"),
                               QStringLiteral("true"), QStringLiteral("--SetPartialStrut"), QStringLiteral("true"),
                               QStringLiteral("--transparent"), QStringLiteral("false"), QStringLiteral("--tint"),
                               QStringLiteral("0x404040")});
    if (!m_notificationArea->waitForStarted(5000)) {
        m_error = QStringLiteral("trayer did not start");
        return false;
    }
    // The notification area is there once its manager selection has an owner.
    for (int i = 0; i < 200; ++i) {
        // Up to 200 tries 50 ms apart, about ten seconds; the panel counts as there once a window
        // named "panel" of class trayer appears in the root window tree.
        const QByteArray tree = run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
        if (tree.contains("\"panel\": (\"panel\" \"trayer\")"))
            return true;
        QThread::msleep(50);
    }
    m_error = QStringLiteral("trayer did not start its panel");
    return false;
}

// Changes this process's environment, so it has to run before the QApplication is made, as the
// test main does.
void XSession::exportDisplay() const
{
    ::setenv("DISPLAY", m_display.toLocal8Bit().constData(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
}

QByteArray XSession::run(const QString& program, const QStringList& arguments, int* exitCode,
                         int timeoutMs) const
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    // A program that never starts is not waited on; timeoutMs covers only the run itself, 10000 ms
    // by default.
    const bool finished = process.waitForStarted(5000) && process.waitForFinished(timeoutMs);
    // A hung or unstarted program is killed and reaped before its output is read.
    if (!finished)
        process.kill(), process.waitForFinished(1000);
    // -1 stands for not started, timed out or crashed; the output is returned in each case,
    // possibly partial or empty.
    if (exitCode)
        *exitCode = finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}
