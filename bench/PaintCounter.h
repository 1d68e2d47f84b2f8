#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

// Counts the paints of a widget, so a step is timed until the screen shows its result.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget* widget)
        : Widget(widget)
    {
        widget->installEventFilter(this);
    }
    QWidget* Widget;
    int Count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++Count;
        return false;
    }
};
