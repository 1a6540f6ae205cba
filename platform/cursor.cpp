// The cursor's show count and position. Below 0 every top-level window of ours shows a blank
// cursor (children inherit it), so the cursor is hidden over our windows only.
#include "platform/cursor.h"

#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

#include "platform/x11_context.h"

namespace plat {

using namespace x11;

namespace {

// An empty 1x1 mask makes every pixel of the cursor transparent. The requests go out through
// XCB: Xlib's own cursor and bitmap calls first load the cursor library and search the cursor
// themes for a replacement image, which costs the viewer's start for a cursor no one sees.
Cursor blank_cursor(context& c) {
    if (!c.blank_cursor.get()) {
        Display* d = c.display.get();
        xcb_connection_t* conn = XGetXCBConnection(d);
        const xcb_pixmap_t mask = xcb_generate_id(conn);
        xcb_create_pixmap(conn, 1, mask, static_cast<xcb_window_t>(c.root), 1, 1);
        const xcb_gcontext_t gc = xcb_generate_id(conn);
        const std::uint32_t clear_bits[] = {0};
        xcb_create_gc(conn, gc, mask, XCB_GC_FOREGROUND, clear_bits);
        const xcb_rectangle_t all{0, 0, 1, 1};
        xcb_poly_fill_rectangle(conn, mask, gc, 1, &all);
        xcb_free_gc(conn, gc);
        const xcb_cursor_t cursor = xcb_generate_id(conn);
        xcb_create_cursor(conn, cursor, mask, mask, 0, 0, 0, 0, 0, 0, 0, 0);
        xcb_free_pixmap(conn, mask);
        // Xlib counts the requests XCB sent only when it next sends one itself: until then a trap
        // would take its first request number from before them and claim their errors. A no-op
        // request makes Xlib take the connection back now, at no round trip.
        XNoOp(d);
        c.blank_cursor = cursor_owner(d, cursor);
    }
    return c.blank_cursor.get();
}

}  // namespace

namespace x11 {

// Gives a new or existing top-level window the cursor that the count asks for.
void apply_cursor(Window w) {
    auto& c = ctx();
    if (c.cursor_count < 0)
        XDefineCursor(c.display.get(), w, blank_cursor(c));
    else
        XUndefineCursor(c.display.get(), w);
}

}  // namespace x11

int show_cursor(bool show) {
    auto& c = ctx();
    const bool was_hidden = c.cursor_count < 0;
    c.cursor_count += show ? 1 : -1;
    if (was_hidden != (c.cursor_count < 0)) {
        error_trap trap;
        for (const auto& [w, r] : c.windows)
            if (r.parent == 0) apply_cursor(w);
        XFlush(c.display.get());
    }
    return c.cursor_count;
}

int cursor_show_count() { return ctx().cursor_count; }

bool get_cursor_pos(point& out) {
    auto& c = ctx();
    Window root_ret = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(c.display.get(), c.root, &root_ret, &child, &rx, &ry, &wx, &wy, &mask)) return false;
    out = point{rx, ry};
    return true;
}

bool set_cursor_pos(int x, int y) {
    auto& c = ctx();
    XWarpPointer(c.display.get(), None, c.root, 0, 0, 0, 0, x, y);
    XFlush(c.display.get());
    return true;
}

}  // namespace plat
