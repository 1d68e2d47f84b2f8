/*
 * Answers questions about other programs' X11 windows over the application's own xcb connection:
 * the active window with its frame, the window under the pointer, and a keyboard and pointer grab
 * for one of ours. Each lookup is a chain of synchronous round trips: intern an atom, read a
 * property, or query the tree, geometry or pointer. Each reply is freed through XcbReply. A failed
 * reply ends the lookup with nullopt or XCB_WINDOW_NONE instead of an error, and a depth cap
 * bounds each walk of the window tree.
 */
#include "platform/WindowLookup.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QThread>
#include <QWindow>
#include <qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// xcb allocates its replies with malloc, so they are released with std::free.
struct FreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t* Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t RootOf(xcb_connection_t* connection)
{
    // Only the first screen's root window is used.
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    // only_if_exists is 1, so a name the server has never interned yields XCB_ATOM_NONE and
    // creates no atom.
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The 32-bit values of a window property; empty when it is missing.
std::vector<uint32_t> Property(
    xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint32_t count)
{
    if (property == XCB_ATOM_NONE)
        return {};
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, count), nullptr));
    // Format 32 is required so the bytes can be read as uint32_t; a property stored in 8- or
    // 16-bit units counts as missing.
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes, hence the division by 4. count is in 32-bit units, so the 4
    // asked for frame extents reads at most 16 bytes.
    return std::vector<uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

bool HasProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    // A request for zero length with type ANY returns only the property's type, which is NONE
    // exactly when the window lacks it.
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_ANY, 0, 0), nullptr));
    return reply && reply->type != XCB_ATOM_NONE;
}

// The window's rectangle on the root, border included.
std::optional<QRect> OuterRect(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window)
{
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    // Translating (0,0) gives the inner corner, inside the border. For example, a window at 100,50
    // sized 200x100 with border 2 gives 98,48 and 204x104.
    XcbReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr));
    if (!geometry || !origin)
        return std::nullopt;
    const int border = geometry->border_width;
    return QRect(origin->dst_x - border, origin->dst_y - border, geometry->width + 2 * border,
        geometry->height + 2 * border);
}

// root, when given, receives the tree's root, so the caller can tell when the parent is the root.
xcb_window_t ParentOf(xcb_connection_t* connection, xcb_window_t window, xcb_window_t* root = nullptr)
{
    XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    if (!tree)
        return XCB_WINDOW_NONE;
    if (root)
        *root = tree->root;
    return tree->parent;
}

// The window the window manager manages (it carries WM_STATE): the window itself or the first one
// found below it, breadth first.
xcb_window_t ClientWindow(xcb_connection_t* connection, xcb_window_t top, xcb_atom_t wmState)
{
    std::vector<xcb_window_t> level { top };
    // The search covers top and at most three levels below it; a client any deeper is not found.
    for (int depth = 0; depth < 4 && !level.empty(); ++depth) {
        std::vector<xcb_window_t> next;
        for (xcb_window_t window : level) {
            if (HasProperty(connection, window, wmState))
                return window;
            XcbReply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
            // A window gone since its parent's tree was read is skipped.
            if (!tree)
                continue;
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            next.insert(next.end(), children, children + xcb_query_tree_children_length(tree.get()));
        }
        level = std::move(next);
    }
    return XCB_WINDOW_NONE;
}

// From window down through the mapped children under the pointer, to the deepest one.
xcb_window_t DeepestUnderPointer(xcb_connection_t* connection, xcb_window_t window)
{
    // Each query relative to window names its mapped child that contains the pointer. Following
    // these children, at most 64 times, ends at the innermost one.
    for (int depth = 0; depth < 64; ++depth) {
        XcbReply<xcb_query_pointer_reply_t> pointer(
            xcb_query_pointer_reply(connection, xcb_query_pointer(connection, window), nullptr));
        if (!pointer || pointer->child == XCB_WINDOW_NONE)
            break;
        window = pointer->child;
    }
    return window;
}

} // namespace

std::optional<QRect> ActiveWindowFrame()
{
    xcb_connection_t* connection = Connection();
    if (!connection)
        return std::nullopt;
    const xcb_window_t root = RootOf(connection);
    const std::vector<uint32_t> active
        = Property(connection, root, Atom(connection, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 1);
    // A missing property or a window value of none means no window is active.
    if (active.empty() || active[0] == XCB_WINDOW_NONE)
        return std::nullopt;
    const xcb_window_t window = active[0];
    std::optional<QRect> rect = OuterRect(connection, root, window);
    if (!rect)
        return std::nullopt;
    // left, right, top, bottom: the decoration the window manager adds around the window.
    const std::vector<uint32_t> extents
        = Property(connection, window, Atom(connection, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 4);
    // For example, extents 2,2,30,2 on a window at 100,100 sized 800x600 give 98,70 and 804x632.
    if (extents.size() == 4)
        return rect->adjusted(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
    // Without extents, the frame is the ancestor that sits directly on the root.
    xcb_window_t top = window;
    // At most 16 parents are climbed. The walk stops when the next parent is the root, which
    // leaves top as the window directly below the root, or when a query fails.
    for (int depth = 0; depth < 16; ++depth) {
        xcb_window_t treeRoot = XCB_WINDOW_NONE;
        const xcb_window_t parent = ParentOf(connection, top, &treeRoot);
        if (parent == XCB_WINDOW_NONE || parent == treeRoot)
            break;
        top = parent;
    }
    // A window already directly below the root reuses its own rectangle, which spares a round
    // trip.
    return top == window ? rect : OuterRect(connection, root, top);
}

std::optional<QRect> WindowUnderPointer()
{
    xcb_connection_t* connection = Connection();
    if (!connection)
        return std::nullopt;
    const xcb_window_t root = RootOf(connection);
    XcbReply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr));
    // A child of none means the pointer is over the root window itself.
    if (!pointer || pointer->child == XCB_WINDOW_NONE)
        return std::nullopt;
    const xcb_window_t top = pointer->child;
    const QPoint at(pointer->root_x, pointer->root_y);
    // The WM_STATE search starts at the top-level child, because a window manager's frame sits
    // between the root and the managed window.
    const xcb_window_t client = ClientWindow(connection, top, Atom(connection, "WM_STATE"));
    if (client != XCB_WINDOW_NONE && client != top) {
        // A frame of the window manager: inside the framed window, look further down; on the
        // decoration, the frame is the window.
        const std::optional<QRect> clientRect = OuterRect(connection, root, client);
        // A client rectangle that cannot be read is treated like the decoration.
        if (!clientRect || !clientRect->contains(at))
            return OuterRect(connection, root, top);
        return OuterRect(connection, root, DeepestUnderPointer(connection, client));
    }
    // Reached when top carries WM_STATE itself or no window within reach does; the descent then
    // starts at top.
    return OuterRect(connection, root, DeepestUnderPointer(connection, top));
}

TInputGrab::TInputGrab(QWindow* window, int timeoutMs)
{
    xcb_connection_t* connection = Connection();
    if (!connection || !window)
        return;
    const xcb_window_t id = xcb_window_t(window->winId());
    // The focus too, at once: a window without the window manager's care gets it from nobody else,
    // and a time stamp older than the last focus change would be ignored.
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
    // Another client may hold a grab for a moment (a menu closing, the window manager's own key);
    // ours is asked again until it is free.
    const QDeadlineTimer deadline(timeoutMs);
    // Each attempt asks only for the grab still missing, so a grab already won is kept while the
    // other is awaited. The loop runs at least once, even with a zero timeout, and sleeps 5 ms
    // between attempts.
    do {
        if (!m_keyboard) {
            // owner_events is 1: events inside our own windows are reported to them as usual, and
            // all other events go to id.
            XcbReply<xcb_grab_keyboard_reply_t> reply(xcb_grab_keyboard_reply(connection,
                xcb_grab_keyboard(
                    connection, 1, id, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                nullptr));
            // A reply without success status, such as already grabbed or not viewable, leaves the
            // flag false for the next attempt.
            m_keyboard = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        }
        if (!m_pointer) {
            const uint16_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE
                | XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW;
            XcbReply<xcb_grab_pointer_reply_t> reply(xcb_grab_pointer_reply(connection,
                xcb_grab_pointer(connection, 1, id, events, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                    XCB_WINDOW_NONE, XCB_CURSOR_NONE, XCB_CURRENT_TIME),
                nullptr));
            m_pointer = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        }
        if (m_keyboard && m_pointer)
            break;
        QThread::msleep(5);
    } while (!deadline.hasExpired());
}

TInputGrab::~TInputGrab()
{
    xcb_connection_t* connection = Connection();
    if (!connection)
        return;
    // Only the grabs this object won are released. The flush sends the ungrabs now instead of with
    // the next request.
    if (m_keyboard)
        xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
    if (m_pointer)
        xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
    xcb_flush(connection);
}
