#include "platform/dialog_window.h"

#include <X11/Xatom.h>

#include <vector>

#include "platform/windows.h"

namespace plat::x11 {

dialog_window::dialog_window(const std::string& title, int width, int height, hwnd owner, bool above) {
    auto& c = ctx();
    Display* d = c.display.get();
    XSetWindowAttributes attrs{};
    attrs.background_pixel = pixel_of(0x00F0F0F0);
    // Property changes carry the server's time, which asking for the focus needs.
    attrs.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | StructureNotifyMask | PropertyChangeMask;
    const int x = (DisplayWidth(d, c.screen) - width) / 2;
    const int y = (DisplayHeight(d, c.screen) - height) / 2;
    window_ = XCreateWindow(d, c.root, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), 0, c.depth,
                            InputOutput, c.visual, CWBackPixel | CWEventMask, &attrs);
    window_record rec;
    rec.kind = window_kind::dialog;
    rec.own_proc = [](hwnd, std::uint32_t, std::int32_t, std::int32_t) -> lresult { return 0; };
    rec.proc = rec.own_proc;
    rec.width = width;
    rec.height = height;
    c.windows[static_cast<hwnd>(window_)] = rec;

    set_utf8_title(window_, title);
    Atom protocols[] = {c.atoms.wm_delete_window};
    XSetWMProtocols(d, window_, protocols, 1);
    XSizeHints size{};
    size.flags = PMinSize | PMaxSize | PPosition | USPosition | PSize | USSize;
    size.x = x;
    size.y = y;
    size.width = width;
    size.height = height;
    size.min_width = size.max_width = width;
    size.min_height = size.max_height = height;
    XSetWMNormalHints(d, window_, &size);
    set_wm_hints(window_);
    if (owner && is_window(owner)) XSetTransientForHint(d, window_, owner);
    const Atom dialog_type = c.atoms.net_wm_window_type_dialog;
    XChangeProperty(d, window_, c.atoms.net_wm_window_type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dialog_type), 1);
    if (above) set_net_wm_state(window_, {c.atoms.net_wm_state_above});
    XMapRaised(d, window_);
    XFlush(d);
}

void dialog_window::mapped() { activate_window(window_); }

dialog_window::~dialog_window() {
    if (!window_ || !has_context()) return;
    auto& c = ctx();
    XDestroyWindow(c.display.get(), window_);
    c.windows.erase(static_cast<hwnd>(window_));
    // The box took the focus events of its own window: ask the server again.
    c.focus_stale = true;
    c.active_stale = true;
    XFlush(c.display.get());
}

}  // namespace plat::x11
