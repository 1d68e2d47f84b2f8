/*
 * Presents a TEmbedDrawList to Qt accessibility as a list whose children are only the rows now on
 * screen. Once installed, Factory builds a TListAccessible for each list. That interface creates a
 * TRowAccessible for a visible row when first asked and keeps its registered id in m_rows under
 * the row number, so later queries for that row get the same object. A child index is always the
 * row number minus FirstVisibleRow. The list's owner calls NotifyEmbedDrawListRows after rows
 * scroll or change, which prunes rows gone off screen before announcing a reset, and
 * NotifyEmbedDrawListCurrent after the current row moves.
 */
#include "widgets/EmbedDrawListAccessible.h"

#include "widgets/EmbedDrawList.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

#include <map>

namespace {

class TListAccessible;

// One row on screen. It reads the list live, so it stays right while the list scrolls; rows
// that leave the screen are dropped by the list's interface.
class TRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    // row is an absolute row number in the list, not a child index; the parent converts between
    // the two.
    TRowAccessible(TEmbedDrawList* list, int row)
        : m_list(list)
        , m_row(row)
    {
    }

    int Row() const { return m_row; }
    TEmbedDrawList* List() const { return m_list; }

    // The QPointer turns null once the list is deleted, so every query on a row of a destroyed
    // list, or past the list's last row, reports empty or invalid.
    bool isValid() const override { return m_list && m_row < m_list->RowCount(); }
    // A row has no QObject of its own; Qt knows it only through the id registered by
    // TListAccessible::Row.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        return m_list ? m_list->window()->windowHandle() : nullptr;
    }
    // Asking through queryAccessibleInterface gives back the list's TListAccessible, built by
    // Factory.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_list); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        if (kind == QAccessible::Name && m_list->RowName)
            return m_list->RowName(m_row);
        if (kind == QAccessible::Description && m_list->RowDescription)
            return m_list->RowDescription(m_row);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override { }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // Clipped to the viewport, so a row half scrolled out reports only its visible part, then
        // moved to global screen coordinates.
        const QRect row = m_list->RowRect(m_row).intersected(m_list->viewport()->rect());
        return QRect(m_list->viewport()->mapToGlobal(row.topLeft()), row.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.selected = m_list->IsSelected(m_row);
        state.focusable = true;
        // Focused needs both the current row and the list's keyboard focus; active marks the
        // current row even while the list lacks focus.
        state.focused = m_row == m_list->CurrentRow() && m_list->hasFocus();
        state.active = m_row == m_list->CurrentRow();
        state.multiSelectable = m_list->MultiSelect();
        return state;
    }

    // Only the action interface is offered; any other type gives nullptr.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        return { pressAction(), setFocusAction(), toggleAction() };
    }
    // Pressing or focusing a row makes it the current row, as a click does; toggling adds it
    // to the selection or takes it out.
    void doAction(const QString& name) override
    {
        if (!isValid())
            return;
        if (name == toggleAction()) {
            m_list->SetSelected(m_row, !m_list->IsSelected(m_row));
        } else if (name == pressAction() || name == setFocusAction()) {
            // The list takes keyboard focus before the current row moves, so both happen together,
            // as on a click.
            m_list->setFocus(Qt::OtherFocusReason);
            m_list->SetCurrentRow(m_row);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Guarded pointer: nulled when the list dies, which isValid and window check before use.
    QPointer<TEmbedDrawList> m_list;
    int m_row;
};

// The list's own interface; its children are built lazily and cached by row number in m_rows.
class TListAccessible : public QAccessibleWidget
{
public:
    explicit TListAccessible(TEmbedDrawList* list)
        : QAccessibleWidget(list, QAccessible::List)
    {
    }
    // Every row interface still registered is deleted with the list's interface.
    ~TListAccessible() override
    {
        for (const auto& [row, id] : m_rows)
            QAccessible::deleteAccessibleInterface(id);
    }

    TEmbedDrawList* List() const { return static_cast<TEmbedDrawList*>(widget()); }

    int childCount() const override
    {
        // Example: first visible 10, last 14 gives 5 children; when the list reports last below
        // first, max keeps the count at 0.
        return std::max(0, List()->LastVisibleRow() - List()->FirstVisibleRow() + 1);
    }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        return Row(List()->FirstVisibleRow() + index);
    }
    // Searches the cached rows for the one whose registered id yields this interface; a cached row
    // that has scrolled off still answers -1.
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child || child->role() != QAccessible::ListItem)
            return -1;
        for (const auto& [row, id] : m_rows)
            if (QAccessible::accessibleInterface(id) == child) {
                const int index = row - List()->FirstVisibleRow();
                return index >= 0 && index < childCount() ? index : -1;
            }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The global point is mapped into viewport coordinates; a negative RowAt means no row
        // there.
        const int row = List()->RowAt(List()->viewport()->mapFromGlobal(QPoint(x, y)));
        return row >= 0 ? Row(row) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        const int current = List()->CurrentRow();
        // No focus child while the list lacks focus or the current row is off screen.
        if (!List()->hasFocus() || current < List()->FirstVisibleRow() || current > List()->LastVisibleRow())
            return nullptr;
        return Row(current);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.multiSelectable = List()->MultiSelect();
        return state;
    }

    // Forgets the rows that are off screen or gone.
    void Prune()
    {
        // The visible range is read once, before the loop erases entries.
        const int first = List()->FirstVisibleRow();
        const int last = List()->LastVisibleRow();
        for (auto it = m_rows.begin(); it != m_rows.end();) {
            if (it->first < first || it->first > last) {
                QAccessible::deleteAccessibleInterface(it->second);
                // erase returns the next iterator, so the loop does not step past it again.
                it = m_rows.erase(it);
            } else {
                ++it;
            }
        }
    }

    // The index among the children of a row on screen, -1 otherwise.
    int ChildIndex(int row) const
    {
        const int index = row - List()->FirstVisibleRow();
        return index >= 0 && index < childCount() ? index : -1;
    }

private:
    // Returns the cached interface or creates, registers and caches a new one; the map is mutable
    // because Qt's child queries are const.
    QAccessibleInterface* Row(int row) const
    {
        if (const auto it = m_rows.find(row); it != m_rows.end())
            return QAccessible::accessibleInterface(it->second);
        auto* item = new TRowAccessible(List(), row);
        // Qt's registry now holds the interface; it is freed by deleteAccessibleInterface in Prune
        // or the destructor.
        m_rows[row] = QAccessible::registerAccessibleInterface(item);
        return item;
    }

    mutable std::map<int, QAccessible::Id> m_rows;
};

QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    // The class name and qobject_cast must both match before a list interface is made.
    if (className == QLatin1String("TEmbedDrawList") && object && object->isWidgetType())
        if (auto* list = qobject_cast<TEmbedDrawList*>(object))
            return new TListAccessible(list);
    return nullptr;
}

TListAccessible* ListInterface(TEmbedDrawList* list)
{
    // Returns nullptr while no assistive client is active, so notifications then do nothing.
    if (!QAccessible::isActive())
        return nullptr;
    return dynamic_cast<TListAccessible*>(QAccessible::queryAccessibleInterface(list));
}

} // namespace

void InstallEmbedDrawListAccessibility()
{
    // The lambda runs only on the first call, so the factory is installed only once.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

void NotifyEmbedDrawListRows(TEmbedDrawList* list)
{
    TListAccessible* iface = ListInterface(list);
    if (!iface)
        return;
    // Stale rows are dropped first so that clients refetching children after the reset get only
    // rows on screen.
    iface->Prune();
    // A reset of the rows: screen readers fetch the children anew.
    QAccessibleTableModelChangeEvent event(list, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
}

void NotifyEmbedDrawListCurrent(TEmbedDrawList* list, int row, bool focused)
{
    TListAccessible* iface = ListInterface(list);
    if (!iface)
        return;
    // A current row off screen has no child index, and no event is sent.
    const int index = iface->ChildIndex(row);
    if (index < 0)
        return;
    QAccessibleEvent selection(list, QAccessible::Selection);
    selection.setChild(index);
    QAccessible::updateAccessibility(&selection);
    // The selection event always precedes the focus event, and both name the same child.
    if (focused) {
        QAccessibleEvent focus(list, QAccessible::Focus);
        focus.setChild(index);
        QAccessible::updateAccessibility(&focus);
    }
}
