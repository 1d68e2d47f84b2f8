#pragma once

#include <QWidget>

// The cell (column + 3 * row) under point in a 3 by 3 grid over size: column = x div (width
// div 3), row = y div (height div 3), each capped at 2.
int GridCell(QPoint point, QSize size);

// The watermark's 3 by 3 alignment grid: a click (press and release on the same cell) or the
// arrow keys choose the position; the pressed cell is filled while the mouse is over it, and a
// marker shows the current cell.
class TAlignmentGrid : public QWidget
{
    Q_OBJECT
public:
    explicit TAlignmentGrid(QWidget* parent = nullptr);

    int Position() const { return m_position; }
    void SetPosition(int position);

    QSize sizeHint() const override;

signals:
    void PositionChanged(int position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_position = 0;
    int m_pressed = -1;
    int m_hover = -1;
};
