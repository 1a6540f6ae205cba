// The X connection and its error handling, shared helpers for properties and EWMH messages.
#include "platform/x11_context.h"

#include "platform/pixel_packing.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>
#include <time.h>

namespace plat::x11 {

namespace {

std::unique_ptr<context> the_context;

int on_x_error(Display* d, XErrorEvent* e) {
    // Xlib's default handler ends the process on the first BadWindow (a host window that went
    // away, a swap on a destroyed window). A trap notes the error for its scope; any other error
    // is a fault of ours, counted and told in one line (codes only, never what a request carried).
    // Another connection of the same process (a test's own) is not ours to judge.
    if (!the_context || d != the_context->display.get()) return 0;
    auto& traps = the_context->traps;
    for (auto t = traps.rbegin(); t != traps.rend(); ++t)
        if (e->serial >= t->first_request) {
            t->error = e->error_code;
            return 0;
        }
    ++the_context->untrapped_errors;
    char text[128] = "";
    XGetErrorText(d, e->error_code, text, sizeof text);
    std::fprintf(stderr, "quenmira: X error %d (%s), request %d.%d, resource 0x%lx\n", e->error_code, text,
                 e->request_code, e->minor_code, e->resourceid);
    return 0;
}

int on_io_error(Display*) {
    // The server went away: nothing can be shown any more.
    std::fputs("quenmira: lost the connection to the X display\n", stderr);
    std::_Exit(1);
}

}  // namespace

context& run_time() {
    if (!the_context) the_context = std::make_unique<context>();
    return *the_context;
}

context& ctx() {
    if (!the_context || !the_context->display) {
        context* c = &run_time();
        c->display.reset(XOpenDisplay(nullptr));
        if (!c->display) {
            std::fputs("quenmira: cannot open the X display (is DISPLAY set?)\n", stderr);
            std::_Exit(2);
        }
        XSetErrorHandler(on_x_error);
        XSetIOErrorHandler(on_io_error);
        Display* d = c->display.get();
        c->screen = DefaultScreen(d);
        c->root = RootWindow(d, c->screen);
        c->visual = DefaultVisual(d, c->screen);
        c->depth = DefaultDepth(d, c->screen);
        c->colormap = DefaultColormap(d, c->screen);
        // All in one round trip: one request each would make the start wait for the server
        // twenty times.
        auto& a = c->atoms;
        const std::pair<const char*, Atom*> names[] = {
            {"WM_PROTOCOLS", &a.wm_protocols},
            {"WM_DELETE_WINDOW", &a.wm_delete_window},
            {"WM_STATE", &a.wm_state},
            {"_NET_WM_NAME", &a.net_wm_name},
            {"UTF8_STRING", &a.utf8_string},
            {"_NET_WM_STATE", &a.net_wm_state},
            {"_NET_WM_STATE_FULLSCREEN", &a.net_wm_state_fullscreen},
            {"_NET_WM_STATE_ABOVE", &a.net_wm_state_above},
            {"_NET_WM_STATE_SKIP_TASKBAR", &a.net_wm_state_skip_taskbar},
            {"_NET_WM_STATE_SKIP_PAGER", &a.net_wm_state_skip_pager},
            {"_NET_ACTIVE_WINDOW", &a.net_active_window},
            {"_NET_SUPPORTING_WM_CHECK", &a.net_supporting_wm_check},
            {"_NET_SUPPORTED", &a.net_supported},
            {"_MOTIF_WM_HINTS", &a.motif_wm_hints},
            {"_NET_WM_ICON", &a.net_wm_icon},
            {"_NET_WM_WINDOW_TYPE", &a.net_wm_window_type},
            {"_NET_WM_WINDOW_TYPE_DIALOG", &a.net_wm_window_type_dialog},
            {"_NET_WM_PID", &a.net_wm_pid},
            {"_NET_CLIENT_LIST", &a.net_client_list},
            {"WM_TRANSIENT_FOR", &a.wm_transient_for},
            {"_QUENMIRA_SERVER_TIME", &a.server_time},
        };
        constexpr int count = static_cast<int>(std::size(names));
        std::array<char*, count> texts{};
        std::array<Atom, count> atoms{};
        for (int i = 0; i < count; ++i) texts[i] = const_cast<char*>(names[i].first);
        XInternAtoms(d, texts.data(), count, False, atoms.data());
        for (int i = 0; i < count; ++i) *names[i].second = atoms[i];
        // Changes of the active window and of the window manager come as root property events.
        XSelectInput(d, c->root, PropertyChangeMask);
    }
    return *the_context;
}

bool has_context() { return the_context != nullptr && the_context->display != nullptr; }

Display* dpy() { return ctx().display.get(); }

// Errors of requests made before the scope arrive at the first sync, outside it.
// A trap knows its requests by their serial numbers, so opening one needs no round trip: an error
// of an earlier request, read while the trap is open, still counts outside it.
error_trap::error_trap() {
    auto& c = ctx();
    index_ = c.traps.size();
    c.traps.push_back({NextRequest(c.display.get()), 0});
}

error_trap::~error_trap() {
    auto& c = ctx();
    XSync(c.display.get(), False);
    c.traps.resize(index_);
}

bool error_trap::failed() {
    auto& c = ctx();
    XSync(c.display.get(), False);
    return c.traps[index_].error != 0;
}

std::int64_t monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

namespace {

// The 32-bit items of a property of the given type (at most `most`); none when the window has no
// such property. A window that is gone makes the request fail, which the layer's handler notes.
std::vector<unsigned long> property_items(Window w, Atom property, Atom type, long most) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy(), w, property, 0, most, False, type, &actual, &format, &count, &after, &data) !=
            Success ||
        !data)
        return {};
    x_unique<unsigned char> owner(data);
    if (actual != type || format != 32) return {};
    // Xlib hands 32-bit items over as longs.
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    return {items, items + count};
}

// Whether a window manager has the window: mapped, or with a WM_STATE it wrote that is not
// Withdrawn (an iconified window is managed but not mapped).
bool managed(Window w, const window_record& r) {
    if (r.mapped) return true;
    const Atom wm_state = ctx().atoms.wm_state;
    const auto state = property_items(w, wm_state, wm_state, 1);
    return !state.empty() && state[0] != WithdrawnState;
}

}  // namespace

Window window_property(Window w, Atom property) {
    const auto items = property_items(w, property, XA_WINDOW, 1);
    return items.size() == 1 ? static_cast<Window>(items[0]) : 0;
}

bool window_manager_running() {
    auto& c = ctx();
    // Asked at every tick of the tour: the answer is kept for a second.
    const std::int64_t now = monotonic_ns();
    if (now - c.wm_checked_ns < 1000000000 && c.wm_checked_ns != 0) return c.wm_running;
    // A window manager that went away can leave the property behind: EWMH has its check window
    // point at itself, which it must still do.
    const Window check = window_property(c.root, c.atoms.net_supporting_wm_check);
    c.wm_running = check != 0 && window_property(check, c.atoms.net_supporting_wm_check) == check;
    c.wm_checked_ns = now;
    return c.wm_running;
}

Window input_focus() {
    auto& c = ctx();
    if (c.focus_stale) {
        int revert = 0;
        XGetInputFocus(c.display.get(), &c.focus, &revert);
        c.focus_stale = false;
    }
    return c.focus;
}

Time server_time(Window top_level) {
    auto& c = ctx();
    Display* d = c.display.get();
    if (!top_level) return CurrentTime;
    {
        error_trap trap;
        XChangeProperty(d, top_level, c.atoms.server_time, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
        if (trap.failed()) return CurrentTime;
    }
    // The trap synced: the notice is in the queue now. It is the answer to this request, so it
    // is taken out here and no loop ever sees it.
    struct wanted {
        Window window;
        Atom atom;
    } w{top_level, c.atoms.server_time};
    XEvent e;
    const auto is_notice = [](Display*, XEvent* ev, XPointer arg) -> Bool {
        const auto* want = reinterpret_cast<const wanted*>(arg);
        return ev->type == PropertyNotify && ev->xproperty.window == want->window && ev->xproperty.atom == want->atom;
    };
    if (!XCheckIfEvent(d, &e, is_notice, reinterpret_cast<XPointer>(&w))) return CurrentTime;
    return e.xproperty.time;
}

void set_input_focus(Window w) {
    auto& c = ctx();
    Display* d = c.display.get();
    c.focus_stale = true;
    const Time now = server_time(static_cast<Window>(top_level_of(static_cast<hwnd>(w))));
    if (now == CurrentTime) return;
    // Asked after `now`: if the focus is still ours here, a later change by another program
    // carries a later time and wins over this request.
    Window focus = None;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    if (focus == None || focus == PointerRoot || !find_record(static_cast<hwnd>(focus))) return;
    error_trap trap;
    XSetInputFocus(d, w, RevertToParent, now);
}

void activate_window(Window top_level) {
    auto& c = ctx();
    const Time now = server_time(top_level);
    if (now == CurrentTime) return;
    c.focus_stale = true;
    c.active_stale = true;
    if (window_manager_running()) {
        // NOTE: openbox 3.6.1 does not focus a new window by itself; it wants an EWMH request
        // (StartModes.ViewerCoversTheScreenOnTopWithoutTaskbarEntryOrCursor/openbox). xfwm4
        // 4.18.0 weighs its timestamp against those of other focus changes
        // (TourOutsideXfwm4.AnActivationWithoutTimestampEndsTheViewerEveryTime).
        send_root_message(top_level, c.atoms.net_active_window, ewmh::source_application, static_cast<long>(now),
                          None);
        XFlush(c.display.get());
    } else {
        error_trap trap;
        XSetInputFocus(c.display.get(), top_level, RevertToParent, now);
    }
}

window_record* find_record(hwnd w) {
    auto& c = ctx();
    auto it = c.windows.find(w);
    return it == c.windows.end() ? nullptr : &it->second;
}

hwnd top_level_of(hwnd w) {
    for (int guard = 0; guard < 32; ++guard) {
        const window_record* r = find_record(w);
        if (!r) return 0;
        if (r->parent == 0) return (r->kind == window_kind::form || r->kind == window_kind::dialog) ? w : 0;
        w = r->parent;
    }
    return 0;
}

void send_root_message(Window w, Atom type, long d0, long d1, long d2, long d3, long d4) {
    auto& c = ctx();
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = d0;
    e.xclient.data.l[1] = d1;
    e.xclient.data.l[2] = d2;
    e.xclient.data.l[3] = d3;
    e.xclient.data.l[4] = d4;
    XSendEvent(c.display.get(), c.root, False, SubstructureNotifyMask | SubstructureRedirectMask, &e);
}

void set_net_wm_state(Window w, const std::vector<Atom>& states) {
    auto& c = ctx();
    if (states.empty()) {
        XDeleteProperty(c.display.get(), w, c.atoms.net_wm_state);
        return;
    }
    XChangeProperty(c.display.get(), w, c.atoms.net_wm_state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
}

void change_net_wm_state(Window w, ewmh::state_action action, std::initializer_list<Atom> states) {
    auto& c = ctx();
    const window_record* r = find_record(static_cast<hwnd>(w));
    if (r && window_manager_running() && managed(w, *r)) {
        // A message names at most two states.
        const std::vector<Atom> asked(states);
        for (std::size_t i = 0; i < asked.size(); i += 2)
            send_root_message(w, c.atoms.net_wm_state, static_cast<long>(action), static_cast<long>(asked[i]),
                              i + 1 < asked.size() ? static_cast<long>(asked[i + 1]) : 0, ewmh::source_application);
        return;
    }
    std::vector<Atom> now = property_items(w, c.atoms.net_wm_state, XA_ATOM, 1024);
    for (const Atom s : states) {
        const bool had = std::find(now.begin(), now.end(), s) != now.end();
        const bool add = action == ewmh::state_action::add || (action == ewmh::state_action::toggle && !had);
        std::erase(now, s);
        if (add) now.push_back(s);
    }
    set_net_wm_state(w, now);
}

void set_utf8_title(Window w, const std::string& title) {
    auto& c = ctx();
    Display* d = c.display.get();
    XChangeProperty(d, w, c.atoms.net_wm_name, c.atoms.utf8_string, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    // WM_NAME carries the same UTF-8 bytes. Written directly: Xlib's text-list conversion would
    // load the X locale database to copy them.
    XChangeProperty(d, w, XA_WM_NAME, c.atoms.utf8_string, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
}

void set_wm_hints(Window w) {
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    XSetWMHints(dpy(), w, &hints);
}

unsigned long pixel_of(std::uint32_t colour) {
    if (colour & 0x80000000u) {
        switch (colour & 0xFFu) {
        case 5: colour = 0x00FFFFFF; break;   // window background
        case 8: colour = 0x00000000; break;   // window text
        case 15: colour = 0x00C0C0C0; break;  // button face
        default: colour = 0x00C0C0C0; break;
        }
    }
    const auto r = static_cast<std::uint8_t>(colour), g = static_cast<std::uint8_t>(colour >> 8),
               b = static_cast<std::uint8_t>(colour >> 16);
    auto& c = ctx();
    const Visual* v = c.visual;
    if (v->c_class == TrueColor)
        return channel_value(r, static_cast<std::uint32_t>(v->red_mask)) |
               channel_value(g, static_cast<std::uint32_t>(v->green_mask)) |
               channel_value(b, static_cast<std::uint32_t>(v->blue_mask));
    // A screen with a colour map (8-bit PseudoColor): each colour takes a shared cell, asked for
    // once. A full map leaves black or white, whichever is nearer, so text stays readable.
    const std::uint32_t key = colour & 0xFFFFFFu;
    if (auto it = c.allocated_colours.find(key); it != c.allocated_colours.end()) return it->second;
    XColor cell{};
    cell.red = static_cast<unsigned short>(r * 257);
    cell.green = static_cast<unsigned short>(g * 257);
    cell.blue = static_cast<unsigned short>(b * 257);
    cell.flags = DoRed | DoGreen | DoBlue;
    unsigned long pixel = 0;
    if (XAllocColor(c.display.get(), c.colormap, &cell))
        pixel = cell.pixel;
    else
        pixel = 299 * r + 587 * g + 114 * b > 1000 * 255 / 2 ? WhitePixel(c.display.get(), c.screen)
                                                              : BlackPixel(c.display.get(), c.screen);
    c.allocated_colours.emplace(key, pixel);
    return pixel;
}

}  // namespace plat::x11
