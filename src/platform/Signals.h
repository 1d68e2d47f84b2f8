#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// Turns SIGTERM and SIGHUP (log-off, shut-down, kill) and SIGINT (Ctrl+C) into a call on the thread that made this
// object, from its event loop: the handler only writes the signal number to a pipe. One
// instance at a time; the previous dispositions come back at destruction.
class TTerminationSignals : public QObject
{
public:
    explicit TTerminationSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    ~TTerminationSignals() override;
    bool IsInstalled() const { return m_installed; }

private:
    void Drain();

    std::function<void(int)> m_onSignal;
    QSocketNotifier* m_notifier = nullptr;
    bool m_installed = false;
};
