/*
 * Keeps the row state of an owner-drawn list and turns input into signals. The vertical scroll
 * bar's value is the index of the top row, so scrolling moves by whole rows, each m_rowHeight
 * pixels tall. m_selected holds one flag per row and is rebuilt by SetRowCount; the current,
 * anchor, hot and pressed indices all count the same rows. paintEvent asks the owner to draw each
 * row and region in the dirty area through DrawItem and DrawButton, while the mouse and key
 * handlers change the current row and selection through ClickSelect, MoveCurrent and SetCurrentRow
 * and report region clicks as ButtonClick. Scrolling and resizing move any embedded editor with
 * its row.
 */
#include "widgets/EmbedDrawList.h"

#include "widgets/EmbedDrawListAccessible.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>

#include <algorithm>

TEmbedDrawList::TEmbedDrawList(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    InstallEmbedDrawListAccessibility();
    setObjectName(QStringLiteral("EmbedDrawList"));
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Mouse tracking lets mouseMoveEvent follow the hot row without a button held.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // paintEvent covers every dirty pixel, rows through the owner and the space below them with
    // the base colour, so the viewport can be opaque.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setObjectName(QStringLiteral("EmbedDrawListViewport"));
    verticalScrollBar()->setObjectName(QStringLiteral("EmbedDrawListScrollBar"));
    horizontalScrollBar()->setObjectName(QStringLiteral("EmbedDrawListHorizontalScrollBar"));
    UpdateScrollRange();
}

TEmbedDrawList::~TEmbedDrawList() = default;

void TEmbedDrawList::SetRowHeight(int height)
{
    // At least 1, so PageRows, RowAt, LastVisibleRow and paintEvent never divide by zero.
    m_rowHeight = std::max(1, height);
    UpdateScrollRange();
    viewport()->update();
}

void TEmbedDrawList::SetRowCount(int count)
{
    count = std::max(0, count);
    // The old top row is read before the range shrinks, so SetTopRow can restore it, clamped to
    // the new maximum.
    const int top = TopRow();
    m_rowCount = count;
    m_selected.assign(size_t(count), false);
    // Hot and pressed indices may name rows that now show other items, so they are dropped.
    m_hotRow = m_hotRegion = -1;
    m_pressedRow = m_pressedRegion = -1;
    if (m_anchor >= count)
        m_anchor = -1;
    UpdateScrollRange();
    SetTopRow(top);
    // The current row is kept but clamped: current 9 with 5 rows becomes 4 and is selected; with
    // no rows, or none current, it is -1.
    const int current = count == 0 ? -1 : std::min(m_current, count - 1);
    if (current >= 0)
        m_selected[size_t(current)] = true;
    SetCurrent(current);
    NotifyEmbedDrawListRows(this);
    viewport()->update();
    emit RowCountChanged(count);
}

void TEmbedDrawList::SetCurrentRow(int row)
{
    if (m_rowCount == 0 || row < 0) {
        std::fill(m_selected.begin(), m_selected.end(), false);
        SetCurrent(-1);
        viewport()->update();
        return;
    }
    row = std::min(row, m_rowCount - 1);
    std::fill(m_selected.begin(), m_selected.end(), false);
    m_selected[size_t(row)] = true;
    // A plain selection also becomes the anchor for a later Shift selection.
    m_anchor = row;
    ScrollIntoView(row);
    SetCurrent(row);
    viewport()->update();
}

void TEmbedDrawList::SetCurrent(int row)
{
    // CurrentRowChanged fires only on a real change, and focus is reported only while some row is
    // current.
    if (row == m_current)
        return;
    m_current = row;
    emit CurrentRowChanged(row);
    NotifyFocus();
}

void TEmbedDrawList::NotifyFocus()
{
    if (m_current >= 0)
        NotifyEmbedDrawListCurrent(this, m_current, hasFocus());
}

int TEmbedDrawList::TopRow() const
{
    // The scroll bar counts rows, not pixels.
    return verticalScrollBar()->value();
}

void TEmbedDrawList::SetTopRow(int row)
{
    verticalScrollBar()->setValue(std::clamp(row, 0, verticalScrollBar()->maximum()));
}

int TEmbedDrawList::PageRows() const
{
    // Whole rows only: a 200-pixel viewport with 74-pixel rows holds 2.
    return std::max(1, viewport()->height() / m_rowHeight);
}

int TEmbedDrawList::LastVisibleRow() const
{
    // Rounds up to count a partly shown row: 200 by 74 gives 3, so with top 5 and 6 rows the last
    // is 5; with no rows it is -1.
    const int onScreen = (viewport()->height() + m_rowHeight - 1) / m_rowHeight;
    return std::min(m_rowCount, TopRow() + onScreen) - 1;
}

bool TEmbedDrawList::IsSelected(int row) const
{
    return row >= 0 && row < m_rowCount && m_selected[size_t(row)];
}

void TEmbedDrawList::SetSelected(int row, bool selected)
{
    if (row < 0 || row >= m_rowCount || m_selected[size_t(row)] == selected)
        return;
    // Without multi-select, selecting a row first clears all the others.
    if (selected && !m_multiSelect)
        std::fill(m_selected.begin(), m_selected.end(), false);
    m_selected[size_t(row)] = selected;
    viewport()->update();
}

std::vector<int> TEmbedDrawList::SelectedRows() const
{
    std::vector<int> rows;
    for (int i = 0; i < m_rowCount; ++i)
        if (m_selected[size_t(i)])
            rows.push_back(i);
    return rows;
}

void TEmbedDrawList::SetRegions(const std::vector<QRect>& regions)
{
    m_regions = regions;
    viewport()->update();
}

int TEmbedDrawList::RowAt(QPoint point) const
{
    if (point.y() < 0 || !viewport()->rect().contains(point))
        return -1;
    const int row = TopRow() + point.y() / m_rowHeight;
    // Points below the last row lie on no row.
    return row < m_rowCount ? row : -1;
}

QRect TEmbedDrawList::RowRect(int row) const
{
    // Rows above the top row get a negative y; the rect is not clipped to the viewport.
    return QRect(0, (row - TopRow()) * m_rowHeight, viewport()->width(), m_rowHeight);
}

int TEmbedDrawList::RegionAt(int row, QPoint point) const
{
    if (row < 0)
        return -1;
    // Regions are stored relative to the row, so the point is moved into row coordinates; where
    // regions overlap the lowest index wins. A row of -1 gives -1, which lets mouseMoveEvent pass
    // RowAt's result straight in.
    const QPoint inRow = point - RowRect(row).topLeft();
    for (size_t i = 0; i < m_regions.size(); ++i)
        if (m_regions[i].contains(inRow))
            return int(i);
    return -1;
}

TRegionState TEmbedDrawList::RegionState(int row, int region) const
{
    const bool hot = row == m_hotRow && region == m_hotRegion;
    if (!hot)
        return TRegionState::Normal;
    // Pressed also needs the region to be hot, so dragging off a pressed region draws it Normal
    // until the mouse returns.
    return row == m_pressedRow && region == m_pressedRegion ? TRegionState::Pressed : TRegionState::Hot;
}

void TEmbedDrawList::ScrollIntoView(int row)
{
    if (row < 0 || row >= m_rowCount)
        return;
    const int top = TopRow();
    // Scrolls the least: with top 10 and 3 page rows, row 14 makes 12 the top.
    if (row < top)
        SetTopRow(row);
    else if (row >= top + PageRows())
        SetTopRow(row - PageRows() + 1);
}

void TEmbedDrawList::UpdateScrollRange()
{
    QScrollBar* bar = verticalScrollBar();
    const int page = PageRows();
    // The last top row leaves a full page: 10 rows and 2 page rows give a maximum of 8.
    bar->setRange(0, std::max(0, m_rowCount - page));
    bar->setPageStep(page);
    bar->setSingleStep(1);
}

void TEmbedDrawList::UpdateRow(int row)
{
    if (row >= 0)
        viewport()->update(RowRect(row));
}

void TEmbedDrawList::SetHot(int row, int region)
{
    if (row == m_hotRow && region == m_hotRegion)
        return;
    // Both the old and the new hot row are repainted; UpdateRow skips -1.
    UpdateRow(m_hotRow);
    m_hotRow = row;
    m_hotRegion = region;
    UpdateRow(row);
}

void TEmbedDrawList::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    const int top = TopRow();
    // Only rows that meet the dirty rectangle are drawn.
    const int first = top + std::max(0, area.top()) / m_rowHeight;
    const int last = std::min(m_rowCount - 1, top + area.bottom() / m_rowHeight);
    // While an editor is shown, rows draw as focused even though the editor, not the list, holds
    // the focus.
    const bool focused = hasFocus() || EditorShown();
    for (int row = first; row <= last; ++row) {
        const QRect rect = RowRect(row);
        TRowState state;
        state.Selected = m_selected[size_t(row)];
        state.Current = row == m_current;
        state.Hot = row == m_hotRow;
        state.Focused = focused;
        // Saving around each signal keeps a receiver's pen, brush or transform from reaching the
        // next row or region; regions are drawn after the item so they sit over it.
        painter.save();
        emit DrawItem(&painter, row, rect, state);
        painter.restore();
        for (size_t region = 0; region < m_regions.size(); ++region) {
            painter.save();
            emit DrawButton(&painter, row, int(region), m_regions[region].translated(rect.topLeft()),
                RegionState(row, int(region)));
            painter.restore();
        }
    }
    // below is the y just past the last drawn row; the rest of the dirty area is filled with the
    // base colour because the viewport is not auto-filled.
    const int below = (last - top + 1) * m_rowHeight;
    if (below <= area.bottom())
        painter.fillRect(QRect(area.left(), below, area.width(), area.bottom() - below + 1), palette().base());
}

void TEmbedDrawList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRange();
    const int width = viewport()->width();
    // RowWidthChanged fires only when the viewport width really changes.
    if (width != m_rowWidth) {
        m_rowWidth = width;
        emit RowWidthChanged(width);
    }
    PlaceEditor();
}

void TEmbedDrawList::scrollContentsBy(int, int)
{
    // The dx and dy shifts are ignored: the whole viewport is repainted, the editor follows its
    // row, and the hot state is cleared because other items now lie under the mouse.
    viewport()->update();
    PlaceEditor();
    SetHot(-1, -1);
    NotifyEmbedDrawListRows(this);
    emit Scrolled();
}

void TEmbedDrawList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // Held is set even for a press below the last row; only a left release clears it.
    m_mouseHeld = true;
    const QPoint point = event->position().toPoint();
    const int row = RowAt(point);
    if (row < 0)
        return;
    // Only a row that was current before this press takes presses on its regions.
    const int region = row == m_current && event->modifiers() == Qt::NoModifier ? RegionAt(row, point) : -1;
    // Any modifier makes the press a selection click instead. A region press only records and
    // shows itself; the click is decided on release.
    if (region >= 0) {
        m_pressedRow = row;
        m_pressedRegion = region;
        SetHot(row, region);
        UpdateRow(row);
        return;
    }
    ClickSelect(row, event->modifiers());
}

void TEmbedDrawList::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const int row = RowAt(point);
    // Off every row RowAt gives -1, so RegionAt gives -1 too and the hot state clears.
    SetHot(row, RegionAt(row, point));
}

void TEmbedDrawList::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    m_mouseHeld = false;
    const int row = m_pressedRow;
    const int region = m_pressedRegion;
    // The press is cleared before any check, so a cancelled press leaves nothing behind.
    m_pressedRow = m_pressedRegion = -1;
    if (region < 0)
        return;
    UpdateRow(row);
    const QPoint point = event->position().toPoint();
    if (RowAt(point) != row || RegionAt(row, point) != region)
        return; // released elsewhere: cancelled
    // QueryButtonScroll may be empty, and then the row is not scrolled; the scroll comes before
    // ButtonClick so receivers see the row wholly shown.
    if (QueryButtonScroll && QueryButtonScroll(region))
        ScrollIntoView(row);
    emit ButtonClick(row, region);
}

void TEmbedDrawList::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const int row = RowAt(point);
    if (event->button() != Qt::LeftButton || row < 0) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    // The second click on a region of the current row presses it like any other click.
    if (row == m_current && RegionAt(row, point) >= 0) {
        mousePressEvent(event);
        return;
    }
    // Qt delivers the double click in place of the second press, so held is set here as a press
    // would.
    m_mouseHeld = true;
    // The first press already made the row current; selecting again would, with Ctrl, toggle it
    // back off.
    if (row != m_current)
        ClickSelect(row, event->modifiers());
    emit DblClick(row);
}

void TEmbedDrawList::ClickSelect(int row, Qt::KeyboardModifiers modifiers)
{
    if (m_multiSelect && (modifiers & Qt::ControlModifier)) {
        // Ctrl toggles the row and makes it the new anchor.
        m_selected[size_t(row)] = !m_selected[size_t(row)];
        m_anchor = row;
        ScrollIntoView(row);
        SetCurrent(row);
        viewport()->update();
    } else if (m_multiSelect && (modifiers & Qt::ShiftModifier) && m_anchor >= 0) {
        // Shift selects from the anchor to the row and leaves the anchor, so further Shift clicks
        // pivot on the same row.
        SelectRange(m_anchor, row);
        ScrollIntoView(row);
        SetCurrent(row);
    } else {
        SetCurrentRow(row);
    }
}

void TEmbedDrawList::SelectRange(int from, int to)
{
    std::fill(m_selected.begin(), m_selected.end(), false);
    // Both ends are inclusive and may come in either order: from 7 to 4 selects 4, 5, 6 and 7.
    for (int i = std::min(from, to); i <= std::max(from, to); ++i)
        m_selected[size_t(i)] = true;
    viewport()->update();
}

void TEmbedDrawList::MoveCurrent(int row, Qt::KeyboardModifiers modifiers)
{
    if (m_rowCount == 0)
        return;
    // Clamping keeps Up on row 0 at 0 and sends Down with no current row (-1 + 1) to 0.
    row = std::clamp(row, 0, m_rowCount - 1);
    if (m_multiSelect && (modifiers & Qt::ShiftModifier)) {
        // A Shift move without an anchor starts from the current row, or row 0 when none is
        // current.
        if (m_anchor < 0)
            m_anchor = std::max(0, m_current);
        SelectRange(m_anchor, row);
        ScrollIntoView(row);
        SetCurrent(row);
    } else if (m_multiSelect && (modifiers & Qt::ControlModifier)) {
        ScrollIntoView(row);
        SetCurrent(row); // moves the current row and leaves the selection as it is
        viewport()->update();
    } else {
        SetCurrentRow(row);
    }
}

void TEmbedDrawList::keyPressEvent(QKeyEvent* event)
{
    // KeyDown sees the event first, marked unaccepted, so a receiver that accepts it overrides the
    // list.
    event->setAccepted(false);
    emit KeyDown(event);
    if (event->isAccepted())
        return;
    // The keypad flag is stripped so keypad arrows and Ctrl+Space compare like the main keys.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int current = m_current;
    switch (event->key()) {
    case Qt::Key_Up:
        MoveCurrent(current - 1, modifiers);
        break;
    case Qt::Key_Down:
        MoveCurrent(current + 1, modifiers);
        break;
    case Qt::Key_PageUp:
        // Pages move by PageRows from the current row: current 3 with 4 page rows goes to 7.
        MoveCurrent(current - PageRows(), modifiers);
        break;
    case Qt::Key_PageDown:
        MoveCurrent(current + PageRows(), modifiers);
        break;
    case Qt::Key_Home:
        MoveCurrent(0, modifiers);
        break;
    case Qt::Key_End:
        MoveCurrent(m_rowCount - 1, modifiers);
        break;
    case Qt::Key_Space:
        if (modifiers == Qt::ControlModifier && current >= 0) {
            SetSelected(current, !IsSelected(current));
            break;
        }
        // Space without exactly Ctrl falls through, where it can be reported as a printable
        // KeyPress.
        [[fallthrough]];
    default:
        if (event->matches(QKeySequence::SelectAll) && m_multiSelect) {
            std::fill(m_selected.begin(), m_selected.end(), true);
            viewport()->update();
            break;
        }
        // A single printable character without Ctrl or Alt goes to KeyPress; anything else goes to
        // the base class, which decides acceptance, so the accept below is skipped.
        if (const QString text = event->text(); text.size() == 1 && text.at(0).isPrint()
            && !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
            emit KeyPress(text.at(0));
            break;
        }
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TEmbedDrawList::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Rows draw their Focused state, so a focus change repaints them.
    viewport()->update();
    NotifyFocus();
}

void TEmbedDrawList::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

bool TEmbedDrawList::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave)
        SetHot(-1, -1);
    return QAbstractScrollArea::viewportEvent(event);
}

void TEmbedDrawList::ShowEditor(QWidget* editor, int row, const QRect& rectInRow)
{
    // m_editor is a QPointer, so once the editor is destroyed HideEditor and PlaceEditor see null.
    m_editor = editor;
    // As a child of the viewport the editor is placed in viewport coordinates and clipped to it.
    if (editor->parentWidget() != viewport())
        editor->setParent(viewport());
    m_editorRow = row;
    m_editorRect = rectInRow;
    PlaceEditor();
    editor->show();
    editor->raise();
    viewport()->update();
}

void TEmbedDrawList::HideEditor()
{
    // Clearing the row ends EditorShown, and the repaint redraws rows whose Focused state may
    // change.
    m_editorRow = -1;
    if (m_editor)
        m_editor->hide();
    viewport()->update();
}

void TEmbedDrawList::PlaceEditor()
{
    if (m_editor && m_editorRow >= 0)
        m_editor->setGeometry(m_editorRect.translated(RowRect(m_editorRow).topLeft()));
}

void TEmbedDrawList::Invalidate()
{
    viewport()->update();
    NotifyEmbedDrawListRows(this);
}

void TEmbedDrawList::SetAcceptFiles(bool accept)
{
    setAcceptDrops(accept);
    // Drops land on the viewport, so it accepts them as well as the widget.
    viewport()->setAcceptDrops(accept);
}

namespace {
QStringList LocalPaths(const QMimeData* data)
{
    QStringList paths;
    if (data)
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
    return paths;
}
} // namespace

void TEmbedDrawList::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag is accepted only while it carries at least one local path.
    if (!LocalPaths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TEmbedDrawList::dragMoveEvent(QDragMoveEvent* event)
{
    if (!LocalPaths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TEmbedDrawList::dropEvent(QDropEvent* event)
{
    const QStringList paths = LocalPaths(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    // Queued, so FilesDropped is handled after the drop event returns; the lambda holds its own
    // copy of the paths.
    QMetaObject::invokeMethod(
        this, [this, paths] { emit FilesDropped(paths); }, Qt::QueuedConnection);
}
