#pragma once

#include "FtpServer.h"
#include "settings/FtpStorage.h"
#include "transfer/FtpAction.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <functional>
#include <utility>
#include <vector>

inline TFtpStorage StorageFor(const FtpServer& server, const QString& directory = {})
{
    TFtpStorage storage;
    storage.Host = QStringLiteral("127.0.0.1");
    storage.Port = server.port();
    storage.User = server.user();
    storage.Password = server.password();
    storage.Directory = directory;
    storage.Web = QStringLiteral("http://example.test/shots");
    return storage;
}

inline QByteArray FileDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

inline bool WriteBytes(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Runs the window thread's event loop until done() or the safety limit (a hung run must fail
// the test, not hang it).
inline bool SpinUntil(const std::function<bool()>& done, int limitMs = 120000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Every stage report and completion an action makes, with a check that they arrive on the
// thread the action was made on.
struct StageLog
{
    std::vector<std::pair<int, bool>> stages;
    int completions = 0;
    bool offThread = false;

    void Attach(TFtpAction& action)
    {
        QThread* window = QThread::currentThread();
        action.OnStatus = [this, window](TFtpAction&, TFtpStatus status, bool ok) {
            offThread |= QThread::currentThread() != window;
            stages.emplace_back(int(status), ok);
        };
        action.OnComplete = [this, window](TFtpAction&) {
            offThread |= QThread::currentThread() != window;
            ++completions;
        };
    }
};
