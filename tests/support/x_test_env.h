// Test helpers: a private Xvfb (and optionally a window manager) for each test, child processes
// of the program, xdotool, X queries and pixel read-back from outside the program, and private
// XDG folders. Nothing here touches the user's display or home.
#pragma once
#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/env_guard.h"

namespace testenv {

using namespace std::chrono_literals;

// Waits until `pred` holds or the time is up; true when it held.
bool wait_until(const std::function<bool()>& pred, std::chrono::milliseconds timeout, std::chrono::milliseconds step = 10ms);

// A child process; killed (with its process group) when the object goes. When it goes, the
// program's output must show exactly the X errors outside the layer's traps that the test
// declared: none unless it says so.
class process {
public:
    process(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env = {});
    ~process();
    process(const process&) = delete;
    process& operator=(const process&) = delete;
    int pid() const { return pid_; }
    // The exit status (or 128 + signal) once ended within the timeout.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    bool running();
    void kill_now();
    std::string output() const;  // what it wrote to stdout and stderr so far
    void declare_x_errors(int count) { declared_x_errors_ = count; }

private:
    int pid_ = -1;
    std::optional<int> status_;
    std::filesystem::path log_;
    int declared_x_errors_ = 0;
};

// The window managers a test can run under; none is the bare server.
enum class wm { none, openbox, twm, icewm, xfwm4 };
const char* wm_name(wm kind);

// An Xvfb on a free display number, made the DISPLAY of this test process.
class xvfb {
public:
    struct options {
        int width = 1024;
        int height = 768;
        int depth = 24;  // 8 (PseudoColor), 16, 24 or 30
        bool glx = true;
        wm window_manager = wm::none;
        int xft_dpi = 0;  // when set, the Xft.dpi resource programs started later read
    };
    xvfb();
    explicit xvfb(options o);
    ~xvfb();
    xvfb(const xvfb&) = delete;
    xvfb& operator=(const xvfb&) = delete;
    const std::string& display_name() const { return name_; }
    Display* display() const { return display_; }  // a connection of the test's own
    // Environment for a child: DISPLAY, software GL, private XDG folders.
    std::vector<std::string> child_env(const temp_dir& home) const;
    // Switches the server's keyboard layout ("us", "tr", "ru"); true when setxkbmap succeeded.
    bool set_layout(const std::string& layout) const;

private:
    void start_window_manager(wm kind);
    int pid_ = -1;
    int wm_pid_ = -1;
    std::string name_;
    Display* display_ = nullptr;
};

// Runs xdotool on the test's display; returns its exit status.
int xdotool(const std::string& args);

// Queries through the test's own connection.
Window find_window_titled(Display* d, const std::string& title, bool ignore_case = true);
std::vector<Window> windows_titled(Display* d, const std::string& title);
std::string window_title(Display* d, Window w);
std::vector<std::string> atom_list_property(Display* d, Window w, const char* property);
bool window_geometry(Display* d, Window w, int& x, int& y, int& width, int& height);  // x, y on the root
bool is_viewable(Display* d, Window w);
Window parent_of(Display* d, Window w);
// One pixel of the screen as 0xRRGGBB, or a region as rows of 0xRRGGBB, at any depth.
std::uint32_t screen_pixel(Display* d, int x, int y);
std::vector<std::uint32_t> screen_pixels(Display* d, int x, int y, int width, int height);
bool cursor_is_blank(Display* d);  // the cursor image the server shows now has no visible pixel
// The region once something is drawn there (not one colour) and two reads 150 ms apart agree:
// frames still on their way would make a comparison flaky. Empty or changing when time ran out.
std::vector<std::uint32_t> steady_screen_pixels(Display* d, int x, int y, int width, int height);
// Pixel i of decoded B, G, R, X bytes as 0xRRGGBB, to compare a picture with the screen.
std::uint32_t bgrx_pixel(const std::vector<std::uint8_t>& bgrx, std::size_t i);
// The largest difference in one colour channel of two 0xRRGGBB pixels: JPEG and scaling noise
// stay within a few steps, so pictures are compared with a tolerance.
int channel_distance(std::uint32_t a, std::uint32_t b);

// The top-level window with exactly this title once it is viewable, or 0 when the time ran out.
Window wait_for_viewable_window(Display* d, const std::string& title, std::chrono::milliseconds timeout);
std::vector<Window> children_of(Display* d, Window w);
Window input_focus(Display* d);
// The input focus is on a child of `w`: the program's own box holds it, not its form or the root.
bool focus_in_child_of(Display* d, Window w);
// WM_DELETE_WINDOW as a window manager's close button sends it.
void send_close_request(Display* d, Window w);

std::string exe();  // the program under test

// The lines in which the program reported an X error outside its traps.
int x_errors_reported(const std::string& output);

}  // namespace testenv
