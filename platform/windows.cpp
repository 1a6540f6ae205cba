// Window procedures, the window tree, focus and activation over X11.
#include "platform/windows.h"

#include <X11/Xatom.h>

#include <string>
#include <vector>

#include "platform/wm_protocol.h"
#include "platform/x11_context.h"

namespace plat {

using namespace x11;

namespace {

// ASCII letters only, whatever the locale: in a Turkish one tolower('I') is not 'i'.
std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& ch : out)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return out;
}

// Latin-1 text (the STRING encoding) as UTF-8.
std::string utf8_of_latin1(const unsigned char* text, std::size_t n) {
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (text[i] < 0x80) {
            out += static_cast<char>(text[i]);
        } else {
            out += static_cast<char>(0xC0 | (text[i] >> 6));
            out += static_cast<char>(0x80 | (text[i] & 0x3F));
        }
    }
    return out;
}

// Every title a window carries, as UTF-8: _NET_WM_NAME and WM_NAME, each in whatever encoding
// its client stored. STRING and UTF8_STRING are read here, so the start's guard never loads the X
// locale database; Xlib converts the rest (COMPOUND_TEXT), loading it only when one is met.
std::vector<std::string> read_titles(Window w) {
    auto& c = ctx();
    Display* d = c.display.get();
    std::vector<std::string> titles;
    for (const Atom property : {c.atoms.net_wm_name, static_cast<Atom>(XA_WM_NAME)}) {
        XTextProperty text{};
        if (!XGetTextProperty(d, w, &text, property) || !text.value) continue;
        x_unique<unsigned char> owner(text.value);
        if (text.format != 8) continue;
        if (text.encoding == c.atoms.utf8_string) {
            titles.emplace_back(reinterpret_cast<const char*>(text.value), text.nitems);
            continue;
        }
        if (text.encoding == XA_STRING) {
            titles.push_back(utf8_of_latin1(text.value, text.nitems));
            continue;
        }
        char** list = nullptr;
        int count = 0;
        // A positive result counts characters that had no UTF-8 form; the rest still compares.
        if (Xutf8TextPropertyToTextList(d, &text, &list, &count) < Success || !list) continue;
        for (int i = 0; i < count; ++i) titles.emplace_back(list[i]);
        XFreeStringList(list);
    }
    return titles;
}

bool has_title(Window w, const std::string& wanted) {
    for (const std::string& title : read_titles(w))
        if (lower_ascii(title) == wanted) return true;
    return false;
}

bool has_property(Window w, Atom property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy(), w, property, 0, 0, False, AnyPropertyType, &type, &format, &count, &after, &data) !=
        Success)
        return false;
    if (data) XFree(data);
    return type != None;
}

// NOTE: a window manager's frame holds the client one level down under openbox 3.6.1, twm 1.0.10
// and xfwm4 4.18.0, two (frame, then container) under icewm 3.3.1
// (StartModes.ASecondViewerFindsTheFirstInsideItsFrame); one level more is left for others.
constexpr int frame_levels = 3;

// A client window under a window manager's frame carries WM_STATE.
Window find_titled(Window w, const std::string& wanted, int depth, bool is_root_child) {
    if ((is_root_child || has_property(w, ctx().atoms.wm_state)) && has_title(w, wanted)) return w;
    if (depth == 0) return 0;
    Window root_ret = 0, parent_ret = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy(), w, &root_ret, &parent_ret, &children, &n)) return 0;
    x_unique<Window> owner(children);
    for (unsigned int i = 0; i < n; ++i)
        if (Window found = find_titled(children[i], wanted, depth - 1, false)) return found;
    return 0;
}

}  // namespace

hwnd find_window(std::string_view title) {
    auto& c = ctx();
    const std::string wanted = lower_ascii(title);
    error_trap trap;  // windows of other clients may vanish while we look
    Window root_ret = 0, parent_ret = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(c.display.get(), c.root, &root_ret, &parent_ret, &children, &n)) return 0;
    x_unique<Window> owner(children);
    for (unsigned int i = 0; i < n; ++i) {
        if (Window found = find_titled(children[i], wanted, frame_levels, true)) return static_cast<hwnd>(found);
    }
    return 0;
}

window_proc set_window_proc(hwnd window, window_proc proc) {
    window_record* r = find_record(window);
    if (!r || !proc) return nullptr;
    window_proc previous = r->proc;
    r->proc = proc;
    return previous;
}

window_proc get_window_proc(hwnd window) {
    const window_record* r = find_record(window);
    return r ? r->proc : nullptr;
}

lresult call_window_proc(window_proc proc, hwnd window, std::uint32_t message, std::int32_t wparam,
                         std::int32_t lparam) {
    return proc ? proc(window, message, wparam, lparam) : 0;
}

lresult send_message(hwnd window, std::uint32_t message, std::int32_t wparam, std::int32_t lparam) {
    const window_record* r = find_record(window);
    if (!r || !r->proc) return 0;
    return r->proc(window, message, wparam, lparam);
}

hwnd set_parent(hwnd child, hwnd new_parent) {
    auto& c = ctx();
    window_record* r = find_record(child);
    if (!r) return 0;
    const Window target = new_parent ? new_parent : c.root;
    error_trap trap;
    XWindowAttributes attrs{};
    if (!XGetWindowAttributes(c.display.get(), target, &attrs)) return 0;
    const hwnd previous = r->parent ? r->parent : static_cast<hwnd>(c.root);
    XReparentWindow(c.display.get(), child, target, 0, 0);
    if (trap.failed()) return 0;
    r->parent = find_record(new_parent) ? new_parent : 0;
    // A window reparented into a foreign window stays a child window of ours.
    if (r->parent == 0 && new_parent != 0) r->parent = new_parent;
    return previous;
}

bool get_client_rect(hwnd window, rect& out) {
    auto& c = ctx();
    error_trap trap;
    XWindowAttributes attrs{};
    if (!window || !XGetWindowAttributes(c.display.get(), window, &attrs) || trap.failed()) return false;
    out = rect{0, 0, attrs.width, attrs.height};
    return true;
}

bool is_window(hwnd window) {
    if (window == 0) return false;
    auto& c = ctx();
    error_trap trap;
    XWindowAttributes attrs{};
    const Status ok = XGetWindowAttributes(c.display.get(), window, &attrs);
    return ok && !trap.failed();
}

bool set_window_pos(hwnd window, hwnd insert_after, int x, int y, int cx, int cy, std::uint32_t flags) {
    auto& c = ctx();
    Display* d = c.display.get();
    window_record* r = find_record(window);
    if (!r) return false;
    error_trap trap;
    if (!(flags & SWP_NOMOVE)) XMoveWindow(d, window, x, y);
    if (!(flags & SWP_NOSIZE) && cx > 0 && cy > 0) XResizeWindow(d, window, static_cast<unsigned>(cx), static_cast<unsigned>(cy));
    if (insert_after == HWND_TOPMOST && r->fullscreen) {
        // NOTE: icewm 3.3.1 takes a full-screen window that asks for _NET_WM_STATE_ABOVE out of
        // its full-screen layer into its lower on-top layer, under the taskbar. A full-screen
        // window already stands above every window that is not topmost: a raise is all it needs
        // (StartModes.ViewerCoversTheScreenOnTopWithoutTaskbarEntryOrCursor/icewm).
        XRaiseWindow(d, window);
    } else if (insert_after == HWND_TOPMOST) {
        // Topmost is the window manager's "above" layer plus a raise, which also serves without one.
        change_net_wm_state(window, ewmh::state_action::add, {c.atoms.net_wm_state_above});
        XRaiseWindow(d, window);
    }
    if ((flags & SWP_SHOWWINDOW) && !r->mapped) {
        XMapWindow(d, window);
        r->mapped = true;
    }
    return !trap.failed();
}

hwnd get_active_window() {
    auto& c = ctx();
    if (window_manager_running()) {
        if (c.active_stale) {
            c.active = window_property(c.root, c.atoms.net_active_window);
            c.active_stale = false;
        }
        return top_level_of(static_cast<hwnd>(c.active));
    }
    const Window focus = input_focus();
    if (focus == None || focus == PointerRoot) return 0;
    return top_level_of(static_cast<hwnd>(focus));
}

hwnd get_focus() {
    const Window focus = input_focus();
    if (focus == None || focus == PointerRoot) return 0;
    return find_record(static_cast<hwnd>(focus)) ? static_cast<hwnd>(focus) : 0;
}

void set_focus(hwnd window) {
    window_record* r = find_record(window);
    if (!r || !r->mapped) return;
    const Window focus = input_focus();
    if (focus == window) return;
    // The focus is only moved among our own windows: never taken from another program.
    if (focus == None || focus == PointerRoot || !find_record(static_cast<hwnd>(focus))) return;
    if (get_active_window() == 0) return;
    set_input_focus(window);
}

}  // namespace plat
