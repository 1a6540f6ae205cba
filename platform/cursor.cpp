// The cursor's show count and position. Below 0 every top-level window of ours shows a blank
// cursor (children inherit it), so the cursor is hidden over our windows only.
#include "platform/cursor.h"

#include "platform/x11_context.h"

namespace plat {

using namespace x11;

namespace {

Cursor blank_cursor(context& c) {
    if (!c.blank_cursor) {
        Display* d = c.display.get();
        static const char bits[1] = {0};
        Pixmap p = XCreateBitmapFromData(d, c.root, bits, 1, 1);
        XColor black{};
        c.blank_cursor = XCreatePixmapCursor(d, p, p, &black, &black, 0, 0);
        XFreePixmap(d, p);
    }
    return c.blank_cursor;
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
