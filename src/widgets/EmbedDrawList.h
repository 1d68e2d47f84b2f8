#pragma once

#include <QAbstractScrollArea>
#include <QPainter>
#include <QPointer>

#include <functional>
#include <vector>

// How a row is to be drawn at the moment.
struct TRowState
{
    bool Selected = false;
    bool Current = false;
    bool Hot = false; // under the mouse
    bool Focused = false; // the list, or its embedded editor, has the keyboard focus
};

// How a region of a row is to be drawn: Pressed only while it is pressed and under the mouse.
enum class TRegionState { Normal, Hot, Pressed };

// An owner-drawn scrolling list of fixed-height rows: hot tracking, multi-select, a current
// row, a top row, clickable regions on every row (the same rectangles on each) and an editor
// laid over a row. It draws nothing itself: the owner paints rows and regions through the
// DrawItem and DrawButton signals and acts on the others. Assistive technology reads the rows
// on screen through RowName and RowDescription.
//
// A region is pressed only on the row that was already current before the press; a first
// click on another row only selects it. Releasing inside the same region clicks it.
class TEmbedDrawList : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit TEmbedDrawList(QWidget* parent = nullptr);
    ~TEmbedDrawList() override;

    int RowHeight() const { return m_rowHeight; }
    void SetRowHeight(int height);
    int RowCount() const { return m_rowCount; }
    // Clears the selection and keeps the current and top rows within the new bounds.
    void SetRowCount(int count);
    // The current row (the item index), -1 for none.
    int CurrentRow() const { return m_current; }
    // Makes the row current, selects only it and scrolls it into view; -1 clears.
    void SetCurrentRow(int row);
    int TopRow() const;
    void SetTopRow(int row);
    // Rows that fit wholly on screen (at least 1).
    int PageRows() const;
    // The first and last row with any part on screen; last < first when there is none.
    int FirstVisibleRow() const { return TopRow(); }
    int LastVisibleRow() const;

    bool MultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool on) { m_multiSelect = on; }
    bool IsSelected(int row) const;
    void SetSelected(int row, bool selected);
    std::vector<int> SelectedRows() const;

    // The clickable regions of every row, relative to the row's top left, in index order.
    void SetRegions(const std::vector<QRect>& regions);
    int HotRow() const { return m_hotRow; }
    int HotRegion() const { return m_hotRegion; }
    int PressedRegion() const { return m_pressedRegion; }
    // The left button is down on the list.
    bool MouseHeld() const { return m_mouseHeld; }

    // The row under a point of the viewport, or -1.
    int RowAt(QPoint point) const;
    // A row's rectangle in viewport coordinates.
    QRect RowRect(int row) const;
    // Scrolls the least that shows the row wholly.
    void ScrollIntoView(int row);

    // Lays the editor (made a child of the viewport) over rectInRow of the row and shows it;
    // every row draws as focused while it is shown.
    void ShowEditor(QWidget* editor, int row, const QRect& rectInRow);
    void HideEditor();
    bool EditorShown() const { return m_editorRow >= 0; }

    // Whether a click on this region first scrolls its row wholly into view.
    std::function<bool(int region)> QueryButtonScroll;
    // What assistive technology reads of a row.
    std::function<QString(int row)> RowName;
    std::function<QString(int row)> RowDescription;

    // Accept files dropped from other programs (local paths only, reported by FilesDropped).
    void SetAcceptFiles(bool accept);

    // Redraws the rows on screen and tells assistive technology that their texts changed.
    void Invalidate();

signals:
    void DrawItem(QPainter* painter, int row, const QRect& rect, const TRowState& state);
    void DrawButton(QPainter* painter, int row, int region, const QRect& rect, TRegionState state);
    void ButtonClick(int row, int region);
    void Scrolled();
    void DblClick(int row);
    // A key before the list acts on it; accepting the event keeps the list from acting.
    void KeyDown(QKeyEvent* event);
    // A printable character the list did not use.
    void KeyPress(QChar character);
    void CurrentRowChanged(int row);
    // SetRowCount ran: the rows now show other items.
    void RowCountChanged(int count);
    void RowWidthChanged(int width);
    // After the drop has ended, so that a question asked here does not hold up the source.
    void FilesDropped(const QStringList& paths);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void UpdateScrollRange();
    int RegionAt(int row, QPoint point) const;
    TRegionState RegionState(int row, int region) const;
    void UpdateRow(int row);
    void SetHot(int row, int region);
    void ClickSelect(int row, Qt::KeyboardModifiers modifiers);
    void MoveCurrent(int row, Qt::KeyboardModifiers modifiers);
    void SetCurrent(int row);
    void SelectRange(int from, int to);
    void PlaceEditor();
    void NotifyFocus();

    int m_rowHeight = 74;
    int m_rowCount = 0;
    int m_current = -1;
    int m_anchor = -1; // where a Shift selection starts
    bool m_multiSelect = true;
    std::vector<bool> m_selected;
    std::vector<QRect> m_regions;
    int m_hotRow = -1;
    int m_hotRegion = -1;
    int m_pressedRow = -1;
    int m_pressedRegion = -1;
    bool m_mouseHeld = false;
    int m_rowWidth = -1;
    QPointer<QWidget> m_editor;
    int m_editorRow = -1;
    QRect m_editorRect;
};
