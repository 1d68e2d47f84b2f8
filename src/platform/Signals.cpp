/*
 * Routes SIGTERM, SIGHUP and SIGINT into the Qt event loop through a pipe. The handler writes one
 * byte per signal, a socket notifier on the read end wakes the object's thread, and Drain hands
 * each byte to the callback as the signal number. The pipe and the saved dispositions are
 * file-level state, so only the instance that opened the pipe installs the handlers and later
 * restores them.
 */
#include "platform/Signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int SignalPipe[2] = {-1, -1};
struct sigaction PreviousTerm;
struct sigaction PreviousHup;
struct sigaction PreviousInt;

void OnSignal(int signal)
{
    // write may change errno, so the value seen by the interrupted code is put back.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(SignalPipe[1], &number, 1);
    errno = saved;
}

} // namespace

TTerminationSignals::TTerminationSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent)
    , m_onSignal(std::move(onSignal))
{
    // An open pipe means another instance holds the handlers; this one then stays uninstalled, and
    // its destructor does nothing.
    if (SignalPipe[0] >= 0 || ::pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TTerminationSignals::Drain);
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &PreviousTerm);
    ::sigaction(SIGHUP, &action, &PreviousHup);
    ::sigaction(SIGINT, &action, &PreviousInt);
    m_installed = true;
}

TTerminationSignals::~TTerminationSignals()
{
    if (!m_installed)
        return;
    ::sigaction(SIGTERM, &PreviousTerm, nullptr);
    ::sigaction(SIGHUP, &PreviousHup, nullptr);
    ::sigaction(SIGINT, &PreviousInt, nullptr);
    delete m_notifier;
    ::close(SignalPipe[0]);
    ::close(SignalPipe[1]);
    SignalPipe[0] = SignalPipe[1] = -1;
}

void TTerminationSignals::Drain()
{
    unsigned char number = 0;
    // The read end is non-blocking, so the loop ends when read returns -1 with the pipe empty, and
    // every signal queued since the last wake-up reaches the callback.
    while (::read(SignalPipe[0], &number, 1) == 1)
        m_onSignal(number);
}
