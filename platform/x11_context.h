// The layer's one context: the X connection, its atoms, the windows we made and their
// procedures, the timers, the cursor count. Internal to platform/: nothing outside includes it.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xft/Xft.h>
#include <GL/glx.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/basic.h"
#include "platform/gl.h"
#include "platform/wm_protocol.h"

namespace plat {

class form;
class control;
class timer;

namespace x11 {

struct display_closer {
    void operator()(Display* d) const noexcept { XCloseDisplay(d); }
};
using display_ptr = std::unique_ptr<Display, display_closer>;

struct x_free {
    void operator()(void* p) const noexcept {
        if (p) XFree(p);
    }
};
template <typename T>
using x_unique = std::unique_ptr<T, x_free>;

// A graphics context, freed on the display it was made on.
struct gc_freer {
    Display* display = nullptr;
    void operator()(GC gc) const noexcept {
        if (gc && display) XFreeGC(display, gc);
    }
};
using gc_ptr = std::unique_ptr<std::remove_pointer_t<GC>, gc_freer>;
inline gc_ptr make_gc(Display* d, Drawable on) { return gc_ptr(XCreateGC(d, on, 0, nullptr), gc_freer{d}); }

// A cursor we made, freed while its display is still open.
class cursor_owner {
public:
    cursor_owner() = default;
    cursor_owner(Display* d, Cursor cursor) noexcept : display_(d), cursor_(cursor) {}
    ~cursor_owner() { reset(); }
    cursor_owner(const cursor_owner&) = delete;
    cursor_owner& operator=(const cursor_owner&) = delete;
    cursor_owner& operator=(cursor_owner&& other) noexcept {
        if (this != &other) {
            reset();
            display_ = other.display_;
            cursor_ = std::exchange(other.cursor_, None);
        }
        return *this;
    }
    Cursor get() const { return cursor_; }
    void reset() noexcept {
        if (cursor_ != None && display_) XFreeCursor(display_, cursor_);
        cursor_ = None;
    }

private:
    Display* display_ = nullptr;
    Cursor cursor_ = None;
};

enum class window_kind { form, picture_box, dialog, foreign };

struct window_record {
    window_kind kind = window_kind::form;
    window_proc own_proc = nullptr;  // the procedure the window was made with
    window_proc proc = nullptr;      // the current one, replaced by hooks
    hwnd parent = 0;                 // our parent window, 0 for a top-level window
    form* owner_form = nullptr;      // the form this window belongs to
    control* owner_control = nullptr;
    int width = 0, height = 0;
    bool mapped = false;
    unsigned long configure_serial = 0;  // our newest move or resize: older notices are echoes
    int pixel_format = 0;  // set once OpenGL draws on the window; the layer then paints nothing
    bool fullscreen = false;          // shown in the full-screen state
    bool activate_when_mapped = false;  // shown: asks for the focus once the server has mapped it
};

struct atoms_t {
    Atom wm_protocols, wm_delete_window, wm_state, net_wm_name, utf8_string, net_wm_state,
        net_wm_state_fullscreen, net_wm_state_above, net_wm_state_skip_taskbar, net_wm_state_skip_pager,
        net_active_window, net_supporting_wm_check, net_supported, motif_wm_hints, net_wm_icon,
        net_wm_window_type, net_wm_window_type_dialog, net_wm_pid, net_client_list, wm_transient_for,
        server_time;
};

struct font_closer {
    Display* display = nullptr;
    void operator()(XftFont* f) const noexcept {
        if (f && display) XftFontClose(display, f);
    }
};
using font_ptr = std::unique_ptr<XftFont, font_closer>;

struct context {
    display_ptr display;
    int screen = 0;
    Window root = 0;
    Visual* visual = nullptr;
    int depth = 0;
    Colormap colormap = 0;
    atoms_t atoms{};
    std::map<hwnd, window_record> windows;
    std::vector<timer*> timers;
    int cursor_count = 0;
    cursor_owner blank_cursor;
    float twips_per_pixel = 0;  // from Xft.dpi, 0 until first asked
    std::optional<bool> glx_available;  // whether the server speaks GLX, once asked
    form* active_form = nullptr;
    int loaded_forms = 0;
    bool task_visible = true;
    std::map<std::string, font_ptr> fonts;  // by family, size and weight
    // Traps open now, innermost last: the first request each covers and the error it caught.
    struct trap_scope {
        unsigned long first_request = 0;
        int error = 0;
    };
    std::vector<trap_scope> traps;
    int untrapped_errors = 0;  // errors no trap expected, each reported on stderr
    std::uint64_t swap_count = 0;
    std::vector<GLXContext> gl_contexts;  // handle n is entry n - 1; they live as long as the program
    std::map<hpalette, log_palette> palettes;
    std::map<hdc, hpalette> selected_palettes;
    std::map<std::uint32_t, unsigned long> allocated_colours;  // colour-map cells by &H00BBGGRR
    int modal_depth = 0;
    std::vector<hwnd> destroyed_while_modal;  // forms whose windows another client destroyed meanwhile
    bool wm_running = false;
    std::int64_t wm_checked_ns = 0;
    // The input focus and the window manager's active window, asked of the server only after an
    // event said they may have changed: the tour asks for them at every tick.
    bool focus_stale = true;
    Window focus = None;
    bool active_stale = true;
    Window active = None;
};

// The context, opening the display on first use; without a display the program says so and ends.
context& ctx();
// The context without opening the display (the error count can be read before one is open).
context& run_time();
bool has_context();
Display* dpy();

bool window_manager_running();

// The monotonic clock in nanoseconds, for the timers.
std::int64_t monotonic_ns();

// The input focus as the server last told it (None, PointerRoot or a window).
Window input_focus();
// Moves the focus to a window of ours while it is with another window of ours, at a server time
// at which it still is: a focus change another program made meanwhile stays (ICCCM 4.1.7).
void set_input_focus(Window w);

// The server's time now, read from the notice of an empty change to a property of `top_level`
// (a top-level window of ours, which selects property changes); CurrentTime when it is gone.
Time server_time(Window top_level);
// Makes a mapped top-level window of ours the active one, with a real timestamp: an EWMH request
// where a window manager runs, the input focus where none does.
void activate_window(Window top_level);

// A window-valued property of a window (the root's _NET_ACTIVE_WINDOW, a WM check window), 0
// when it has none.
Window window_property(Window w, Atom property);

// A scope in which X errors are expected and collected instead of reported: an error belongs to the
// innermost trap that was open when its request went out; the destructor syncs. An error outside
// every trap is counted and reported.
class error_trap {
public:
    error_trap();
    ~error_trap();
    error_trap(const error_trap&) = delete;
    error_trap& operator=(const error_trap&) = delete;
    // Syncs and tells whether a request inside the scope failed.
    bool failed();

private:
    std::size_t index_ = 0;
};

window_record* find_record(hwnd w);
hwnd top_level_of(hwnd w);  // our top-level ancestor, 0 when the window is not ours

// Sends an EWMH client message to the root window on behalf of a window.
void send_root_message(Window w, Atom type, long d0, long d1 = 0, long d2 = 0, long d3 = 0, long d4 = 0);
// Writes a window's _NET_WM_STATE property: the states it is mapped with, or its states now where
// no window manager keeps them.
void set_net_wm_state(Window w, const std::vector<Atom>& states);
// Adds or removes states of a window of ours: asked of the window manager for a window it manages
// (mapped or iconified), written into the property itself otherwise (a withdrawn window, or
// nobody managing it).
void change_net_wm_state(Window w, ewmh::state_action action, std::initializer_list<Atom> states);
void set_utf8_title(Window w, const std::string& title);
// WM_HINTS of a top-level window: it takes the focus when given, and shows as a normal window.
void set_wm_hints(Window w);
unsigned long pixel_of(std::uint32_t bgr_colour);  // &H00BBGGRR or a system colour

// Text through Xft, in fonts resolved by fontconfig ("Times New Roman" to a metric-compatible serif).
XftFont* open_font(const std::string& family, double points, bool bold);
struct text_size {
    int width = 0, height = 0, ascent = 0;
};
text_size measure_text(XftFont* font, const std::string& utf8);
void draw_text(Window w, XftFont* font, int x, int baseline, const std::string& utf8, std::uint32_t colour);
double screen_dpi();

void apply_cursor(Window w);

// Turns one X event into the layer's messages and sends them.
void dispatch_event(XEvent& event);
// The same, as each of the layer's loops runs it: an error that no handler caught shows the
// run-time error box and ends the program.
void run_event(XEvent& event);
// Unloads the forms whose windows were destroyed while a box was open, once none is.
void unload_forms_destroyed_while_modal();
// WM_DELETE_WINDOW: the window manager's close button.
bool is_close_request(const XEvent& event);

}  // namespace x11
}  // namespace plat
