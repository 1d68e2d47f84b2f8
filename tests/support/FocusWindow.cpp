/*
 * Shows a small window, has xdotool activate it on the session's display and waits until Qt sees
 * it active; keyPressEvent then records each non-modifier key with only its Shift, Ctrl and Alt
 * bits.
 */
#include "FocusWindow.h"

#include "XSession.h"

#include <QKeyEvent>
#include <QtTest/QTest>

#include <gtest/gtest.h>

FocusWindow::FocusWindow(const XSession& session)
{
    setWindowTitle(QStringLiteral("focus"));
    resize(200, 100);
    show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(this));
    session.run(QStringLiteral("xdotool"),
                {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(winId())});
    EXPECT_TRUE(QTest::qWaitForWindowActive(this));
}

void FocusWindow::keyPressEvent(QKeyEvent* event)
{
    static const QList<int> ignored{Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_NumLock, Qt::Key_CapsLock};
    if (!ignored.contains(event->key()))
        keys.append({event->key(), event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)});
}
