#pragma once

#include <QList>
#include <QPair>
#include <QWidget>

class XSession;

// Another X client, shown and given the keyboard focus on the session's display: remembers every
// key that reaches it, with Shift, Ctrl and Alt. Keys that are only modifiers are left out.
class FocusWindow : public QWidget
{
public:
    explicit FocusWindow(const XSession& session);

    QList<QPair<int, Qt::KeyboardModifiers>> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
