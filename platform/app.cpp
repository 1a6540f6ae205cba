// The program's run time: command line, title, screen measures, the message loop with its timers,
// and the ways the program ends.
#include "platform/app.h"

#include <X11/Xlib-xcb.h>
#include <poll.h>
#include <xcb/xcb_xrm.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <time.h>

#include "platform/forms.h"
#include "platform/keyboard.h"
#include "platform/message_box.h"
#include "platform/x11_context.h"

namespace plat {

using namespace x11;

namespace {

// Xft.dpi as XGetDefault would find it (the RESOURCE_MANAGER property, else ~/.Xdefaults), read
// once per connection. Not through Xlib's resource manager: that loads the X locale database,
// which nothing on the viewer's way to its first frame needs.
float twips_per_pixel() {
    auto& c = ctx();
    if (c.twips_per_pixel == 0) {
        c.twips_per_pixel = 15.0f;
        xcb_xrm_database_t* resources = xcb_xrm_database_from_default(XGetXCBConnection(c.display.get()));
        char* dpi_text = nullptr;
        if (resources && xcb_xrm_resource_get_string(resources, "Xft.dpi", "Program.Name", &dpi_text) == 0 && dpi_text) {
            const double dpi = std::atof(dpi_text);
            if (dpi >= 24.0 && dpi <= 1440.0) c.twips_per_pixel = static_cast<float>(1440.0 / dpi);
        }
        std::free(dpi_text);
        if (resources) xcb_xrm_database_free(resources);
    }
    return c.twips_per_pixel;
}

void process_pending_events() {
    Display* d = dpy();
    while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        run_event(e);
    }
    unload_forms_destroyed_while_modal();
}

// A timer fires at most once per period; expiries missed while the thread was busy merge into
// one, as the platform the program first ran on does it.
void fire_due_timers() {
    auto& c = ctx();
    if (c.modal_depth > 0) return;
    const std::int64_t now = monotonic_ns();
    const std::vector<timer*> due_now = [&] {
        std::vector<timer*> v;
        for (timer* t : c.timers)
            if (t->counting() && t->enabled() && t->due_ns <= now) v.push_back(t);
        return v;
    }();
    for (timer* t : due_now) {
        // The handler of an earlier timer may have stopped or destroyed this one.
        bool still_there = false;
        for (timer* u : c.timers) still_there = still_there || u == t;
        if (!still_there || !t->counting() || !t->enabled()) continue;
        const std::int64_t period = t->period_ns();
        t->due_ns += period;
        if (t->due_ns <= now) t->due_ns += ((now - t->due_ns) / period + 1) * period;
        if (t->on_timer) {
            try {
                t->on_timer();
            } catch (const basic_error& err) {
                report_unhandled_error(err);
            }
        }
    }
}

std::int64_t next_timer_due() {
    std::int64_t next = INT64_MAX;
    for (timer* t : ctx().timers)
        if (t->counting() && t->enabled() && t->due_ns < next) next = t->due_ns;
    return next;
}

void wait_for_work(std::int64_t until) {
    Display* d = dpy();
    if (XPending(d)) return;  // flushes what is queued first
    const std::int64_t next = std::min(next_timer_due(), until);
    const std::int64_t now = monotonic_ns();
    if (next <= now) return;
    const std::int64_t wait_ms = (next - now + 999999) / 1000000;
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    poll(&p, 1, static_cast<int>(std::min<std::int64_t>(wait_ms, 1000)));
}

}  // namespace

void x11::run_event(XEvent& e) {
    try {
        dispatch_event(e);
    } catch (const basic_error& err) {
        report_unhandled_error(err);
    }
}

namespace {

// What the run time knows of the program apart from any display: kept here, not in the X context.
struct program_state {
    std::string command_line;
    std::string app_title = "Quenmira";
    std::function<void(int)> end_hook;
};

program_state& program() {
    static program_state state;
    return state;
}

}  // namespace

void set_command_line(int argc, const char* const* argv) {
    std::string joined;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) joined += ' ';
        joined += argv[i];
    }
    program().command_line = std::move(joined);
}

const std::string& command_line() { return program().command_line; }

const std::string& app_title() { return program().app_title; }

void set_app_title(std::string title) { program().app_title = std::move(title); }

float twips_per_pixel_x() { return twips_per_pixel(); }
float twips_per_pixel_y() { return twips_per_pixel(); }

int screen_width_pixels() {
    auto& c = ctx();
    return DisplayWidth(c.display.get(), c.screen);
}

int screen_height_pixels() {
    auto& c = ctx();
    return DisplayHeight(c.display.get(), c.screen);
}

void set_task_visible(bool visible) {
    auto& c = ctx();
    c.task_visible = visible;
    for (const auto& [w, r] : c.windows)
        if (r.kind == window_kind::form && r.owner_form) r.owner_form->apply_task_visibility(visible);
    XFlush(c.display.get());
}

void run_message_loop() {
    auto& c = ctx();
    while (c.loaded_forms > 0) {
        process_pending_events();
        if (c.loaded_forms == 0) break;
        fire_due_timers();
        if (c.loaded_forms == 0) break;
        wait_for_work(INT64_MAX);
    }
    XFlush(c.display.get());
}

void pump_events(std::chrono::milliseconds duration) {
    const std::int64_t until = monotonic_ns() + std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count();
    do {
        process_pending_events();
        fire_due_timers();
        wait_for_work(until);
    } while (monotonic_ns() < until);
    process_pending_events();
}

void set_end_hook(std::function<void(int)> hook) { program().end_hook = std::move(hook); }

void end_program_now(int status) {
    if (has_context()) XFlush(dpy());
    std::fflush(nullptr);
    if (program().end_hook) program().end_hook(status);
    std::_Exit(status);
}

void report_unhandled_error(const basic_error& error) {
    const std::string text = "Run-time error '" + std::to_string(error.number()) + "':\n\n" + error.what();
    std::fprintf(stderr, "quenmira: run-time error %d: %s\n", error.number(), error.what());
    message_box(text, MB_ICONCRITICAL, app_title());
    end_program_now(1);
}

void close_display() {
    if (!has_context()) return;
    auto& c = ctx();
    c.fonts.clear();
    glXMakeCurrent(c.display.get(), None, nullptr);
    for (GLXContext g : c.gl_contexts) glXDestroyContext(c.display.get(), g);
    c.gl_contexts.clear();
    c.windows.clear();
    c.timers.clear();
    c.blank_cursor.reset();
    // Colour cells, the key table, the focus, the active window and the window manager belong
    // to this server: the next connection asks anew.
    c.allocated_colours.clear();
    x11::keyboard_changed();
    c.focus_stale = true;
    c.active_stale = true;
    c.wm_checked_ns = 0;
    c.twips_per_pixel = 0;
    c.glx_available.reset();
    XSync(c.display.get(), False);  // errors of the last requests are still told and counted
    c.display.reset();
}

int untrapped_x_errors() { return run_time().untrapped_errors; }

bool display_available() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    XCloseDisplay(d);
    return true;
}

}  // namespace plat
