/*
 * A 3 by 3 position picker. Mouse press, move and release events track a pressed and a hovered
 * cell through GridCell, and a press and release on the same cell commits through SetPosition. The
 * arrow keys step the position within the grid, and paintEvent draws from the same three fields.
 * SetPosition is the only place that changes the position: it keeps the accessible description in
 * step, repaints and emits PositionChanged.
 */
#include "shell/AlignmentGrid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// The position's name as read out: "top left" .. "bottom right".
QString PositionName(int position)
{
    static const char* rows[] = { "top", "middle", "bottom" };
    static const char* columns[] = { "left", "centre", "right" };
    // The middle cell is read out as "centre" alone, not "middle centre". Position 5 gives "middle
    // right".
    if (position == 4)
        return QStringLiteral("centre");
    return QString::fromLatin1(rows[std::clamp(position / 3, 0, 2)]) + QLatin1Char(' ')
        + QString::fromLatin1(columns[std::clamp(position % 3, 0, 2)]);
}

} // namespace

int GridCell(QPoint point, QSize size)
{
    // The floor of 1 avoids division by zero on a widget narrower or shorter than 3 pixels.
    const int cellWidth = std::max(1, size.width() / 3);
    const int cellHeight = std::max(1, size.height() / 3);
    // Points in the leftover strip or outside the widget are capped. With width 100 the cells are
    // 33 wide, so x = 99 gives 3, capped to 2, and x = -40 gives -1, capped to 0.
    const int column = std::clamp(point.x() / cellWidth, 0, 2);
    const int row = std::clamp(point.y() / cellHeight, 0, 2);
    return column + 3 * row;
}

TAlignmentGrid::TAlignmentGrid(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AlignmentPanel"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Alignment"));
    // Starts at position 0, read out as "top left".
    setAccessibleDescription(PositionName(m_position));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TAlignmentGrid::SetPosition(int position)
{
    // Out-of-range input is clamped, so -5 selects cell 0 and 12 selects cell 8.
    position = std::clamp(position, 0, 8);
    // An unchanged position neither repaints nor emits.
    if (position == m_position)
        return;
    m_position = position;
    setAccessibleDescription(PositionName(position));
    update();
    emit PositionChanged(position);
}

QSize TAlignmentGrid::sizeHint() const
{
    // Five text lines on each side, so the grid scales with the font.
    const int side = fontMetrics().height() * 5;
    return { side, side };
}

void TAlignmentGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int cell = GridCell(event->position().toPoint(), size());
    if (cell != m_pressed) {
        // The hover cell starts equal to the pressed one, so the fill shows at once.
        m_pressed = m_hover = cell;
        update();
    }
}

void TAlignmentGrid::mouseMoveEvent(QMouseEvent* event)
{
    // Moves only matter between a left press and its release.
    if (m_pressed < 0)
        return;
    const int cell = GridCell(event->position().toPoint(), size());
    if (cell != m_hover) {
        m_hover = cell;
        update();
    }
}

void TAlignmentGrid::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int cell = GridCell(event->position().toPoint(), size());
    const int pressed = m_pressed;
    // The press state is cleared before SetPosition, so the repaint shows no fill. A release
    // without a press has pressed -1, which never equals a cell.
    m_pressed = m_hover = -1;
    update();
    if (cell == pressed)
        SetPosition(cell);
}

void TAlignmentGrid::keyPressEvent(QKeyEvent* event)
{
    const int column = m_position % 3;
    const int row = m_position / 3;
    switch (event->key()) {
    case Qt::Key_Left:
        // Moves stop at the edges without wrapping: Right in cell 2 does nothing.
        if (column > 0)
            SetPosition(m_position - 1);
        break;
    case Qt::Key_Right:
        if (column < 2)
            SetPosition(m_position + 1);
        break;
    case Qt::Key_Up:
        if (row > 0)
            SetPosition(m_position - 3);
        break;
    case Qt::Key_Down:
        if (row < 2)
            SetPosition(m_position + 3);
        break;
    default:
        // All other keys go to QWidget.
        QWidget::keyPressEvent(event);
    }
}

void TAlignmentGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel frame on whole pixels.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(palette().color(QPalette::Mid), 1));
    p.setBrush(palette().color(isEnabled() ? QPalette::Base : QPalette::Window));
    p.drawRoundedRect(area, 3, 3);
    // A disabled grid shows only its frame.
    if (!isEnabled())
        return;
    // Uses integer division as GridCell does, so the drawn cells line up with the hit test.
    const qreal cellWidth = width() / 3;
    const qreal cellHeight = height() / 3;
    const auto cellRect = [&](int cell) {
        return QRectF((cell % 3) * cellWidth, (cell / 3) * cellHeight, cellWidth, cellHeight);
    };
    const QColor highlight = palette().color(QPalette::Highlight);
    // The fill shows only while the mouse is still over the pressed cell.
    if (m_pressed >= 0 && m_hover == m_pressed) {
        QColor fill = highlight;
        fill.setAlpha(60);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRect(cellRect(m_pressed).adjusted(1, 1, -1, -1));
    }
    QPen line(palette().color(QPalette::Midlight).darker(115), 1, Qt::DashLine);
    p.setPen(line);
    for (int i = 1; i < 3; ++i) {
        p.drawLine(QPointF(i * cellWidth, 2), QPointF(i * cellWidth, height() - 2));
        p.drawLine(QPointF(2, i * cellHeight), QPointF(width() - 2, i * cellHeight));
    }
    // The marker: a small picture frame in the current cell.
    const QRectF cell = cellRect(m_position);
    // Example: 33 by 33 cells give a marker 18.15 wide and 14.52 high, centred in the cell, since
    // 0.4 of the side is half its height.
    const qreal side = std::min(cellWidth, cellHeight) * 0.55;
    const QRectF marker(cell.center().x() - side / 2, cell.center().y() - side * 0.4, side, side * 0.8);
    p.setPen(QPen(highlight.darker(130), 1.2));
    p.setBrush(highlight);
    p.drawRoundedRect(marker, 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 200));
    // Draws a white dot near the frame's upper right corner.
    p.drawEllipse(QPointF(marker.right() - side * 0.25, marker.top() + side * 0.25), side * 0.1, side * 0.1);
    // While the widget has focus, a frame surrounds the current cell.
    if (hasFocus()) {
        p.setPen(QPen(highlight, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRect(cell.adjusted(2, 2, -2, -2));
    }
}
