#pragma once

// Answers the next modal dialog the way a user would: once a modal window of type T is up and
// exposed, act runs on it (clicks a button, types, presses a key). For dialogs started with exec()
// by the code under test.

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>

#include <gtest/gtest.h>

template <typename T> void WhenModal(std::function<void(T&)> act)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        // Exposed: mapped and laid out, so clicks land where its items are drawn.
        if (!dialog || !dialog->isVisible() || !dialog->windowHandle()
            || !dialog->windowHandle()->isExposed())
            return;
        poll->stop();
        poll->deleteLater();
        act(*dialog);
        // An answer that did not close the dialog fails the test instead of leaving it waiting.
        QTimer::singleShot(20000, dialog, [dialog] {
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog is still open after its answer";
                dialog->reject();
            }
        });
    });
    poll->start(10);
}
