#include "platform/dialog_window.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <array>

#include "platform/windows.h"

namespace plat::x11 {

namespace {

// The events of other windows that a modal loop lets through: drawing, structure, state and
// focus bookkeeping. Keys, buttons, motion and close requests stay with the box.
constexpr std::array forwarded_events = {Expose,     ConfigureNotify, MapNotify,    UnmapNotify, DestroyNotify,
                                         FocusIn,    FocusOut,        PropertyNotify, MappingNotify};

// Property changes carry the server's time, which asking for the focus needs.
constexpr long dialog_events = ExposureMask | KeyPressMask | ButtonPressMask | StructureNotifyMask | PropertyChangeMask;

bool forwarded(int type) { return std::ranges::find(forwarded_events, type) != forwarded_events.end(); }

// Timers wait while a box is open: the depth goes down again however the loop is left.
class modal_scope {
public:
    modal_scope() { ++ctx().modal_depth; }
    ~modal_scope() {
        if (has_context()) --ctx().modal_depth;
    }
    modal_scope(const modal_scope&) = delete;
    modal_scope& operator=(const modal_scope&) = delete;
};

}  // namespace

dialog_window::dialog_window(const std::string& title, int width, int height, hwnd owner, bool above) {
    auto& c = ctx();
    Display* d = c.display.get();
    XSetWindowAttributes attrs{};
    attrs.background_pixel = pixel_of(dialog_ground);
    attrs.event_mask = dialog_events;
    const int x = (DisplayWidth(d, c.screen) - width) / 2;
    const int y = (DisplayHeight(d, c.screen) - height) / 2;
    window_.id = XCreateWindow(d, c.root, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), 0, c.depth,
                            InputOutput, c.visual, CWBackPixel | CWEventMask, &attrs);
    window_record rec;
    rec.kind = window_kind::dialog;
    rec.own_proc = [](hwnd, std::uint32_t, std::int32_t, std::int32_t) -> lresult { return 0; };
    rec.proc = rec.own_proc;
    rec.width = width;
    rec.height = height;
    rec.activate_when_mapped = true;
    c.windows[static_cast<hwnd>(window_.id)] = rec;
    const Window window = window_.id;

    set_utf8_title(window, title);
    Atom protocols[] = {c.atoms.wm_delete_window};
    XSetWMProtocols(d, window, protocols, 1);
    XSizeHints size{};
    size.flags = PMinSize | PMaxSize | PPosition | USPosition | PSize | USSize;
    size.x = x;
    size.y = y;
    size.width = width;
    size.height = height;
    size.min_width = size.max_width = width;
    size.min_height = size.max_height = height;
    XSetWMNormalHints(d, window, &size);
    set_wm_hints(window);
    if (owner && is_window(owner)) XSetTransientForHint(d, window, owner);
    const Atom dialog_type = c.atoms.net_wm_window_type_dialog;
    XChangeProperty(d, window, c.atoms.net_wm_window_type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dialog_type), 1);
    if (above) set_net_wm_state(window, {c.atoms.net_wm_state_above});
    XMapRaised(d, window);
    XFlush(d);
}

void dialog_window::take_text(const text_input& input) {
    XSelectInput(dpy(), window_.id, dialog_events | input.event_mask());
}

void dialog_window::run(dialog_content& content) {
    Display* d = dpy();
    const modal_scope modal;
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (text_input::filter(e)) continue;
        if (e.xany.window != window_.id) {
            if (forwarded(e.type)) run_event(e);
            continue;
        }
        dialog_content::reply reply = dialog_content::reply::nothing;
        switch (e.type) {
        case Expose:
            if (e.xexpose.count == 0) reply = dialog_content::reply::repaint;
            break;
        case MapNotify:  // the translator makes the new window the active one
            run_event(e);
            break;
        case KeyPress:
            reply = content.key_pressed(e.xkey);
            break;
        case ButtonPress:
            reply = content.button_pressed(e.xbutton);
            break;
        case ClientMessage:
            if (is_close_request(e)) {
                content.close_requested();
                reply = dialog_content::reply::close;
            }
            break;
        case DestroyNotify:  // another client took the window away: as good as its close button
            content.close_requested();
            reply = dialog_content::reply::close;
            break;
        default:
            break;
        }
        if (reply == dialog_content::reply::close) return;
        if (reply == dialog_content::reply::repaint) {
            dialog_painter painter(window_.id);
            content.paint(painter);
        }
    }
}

dialog_window::~dialog_window() = default;

dialog_window::owned_window::~owned_window() {
    if (!id || !has_context()) return;
    auto& c = ctx();
    {
        error_trap trap;  // another client may have destroyed it already
        XDestroyWindow(c.display.get(), id);
    }
    c.windows.erase(static_cast<hwnd>(id));
    // The box took the focus events of its own window: ask the server again.
    c.focus_stale = true;
    c.active_stale = true;
    XFlush(c.display.get());
}

}  // namespace plat::x11
