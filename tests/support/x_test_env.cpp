// GoogleTest before Xlib, whose None and Bool macros would break its headers.
#include <gtest/gtest.h>

#include "support/x_test_env.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <glob.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testenv {

bool wait_until(const std::function<bool()>& pred, std::chrono::milliseconds timeout, std::chrono::milliseconds step) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (pred()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(step);
    }
}

namespace {

int spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env, const std::string& log,
          int pass_fd = -1) {
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool replaced = false;
        for (const auto& x : extra_env)
            if (entry.substr(0, entry.find('=') + 1) == x.substr(0, x.find('=') + 1)) replaced = true;
        if (!replaced) env_strings.push_back(entry);
    }
    for (const auto& x : extra_env) env_strings.push_back(x);
    std::vector<char*> envp, args;
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_copy = argv;
    for (auto& s : argv_copy) args.push_back(s.data());
    args.push_back(nullptr);

    const std::string out = log.empty() ? "/dev/null" : log;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec. The child dies with the test, so a
        // crashed test leaves no server or program behind.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        setpgid(0, 0);
        const int in = open("/dev/null", O_RDONLY);
        const int sink = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (pass_fd >= 0) dup2(pass_fd, 3);
        dup2(in, 0);
        dup2(sink, 1);
        dup2(sink, 2);
        execvpe(args[0], args.data(), envp.data());
        _exit(127);
    }
    const int rc = pid > 0 ? 0 : -1;
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

void kill_group(int pid) {
    if (pid <= 0) return;
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

}  // namespace

process::process(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env) {
    char name[] = "/tmp/quenmira-child-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) ::close(fd);
    log_ = name;
    pid_ = spawn(argv, extra_env, log_.string());
}

process::~process() {
    if (!status_) kill_group(pid_);
    const std::string out = output();
    EXPECT_EQ(x_errors_reported(out), declared_x_errors_) << "X errors outside the program's traps:\n" << out;
    std::error_code ec;
    std::filesystem::remove(log_, ec);
}

std::optional<int> process::wait(std::chrono::milliseconds timeout) {
    if (status_) return status_;
    wait_until(
        [&] {
            int status = 0;
            const pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return status_.has_value();
        },
        timeout, 5ms);
    return status_;
}

bool process::running() { return !wait(0ms).has_value(); }

void process::kill_now() {
    if (!status_) {
        kill_group(pid_);
        status_ = 137;
    }
}

std::string process::output() const {
    std::ifstream in(log_);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

xvfb::xvfb() : xvfb(options{}) {}

namespace {

// Keeps Mesa's driver loaded until the test process ends: closing the display would unload it,
// and LeakSanitizer could then no longer tell that what it left behind is the driver's own.
void pin_gl_driver() {
    glob_t found{};
    if (glob("/usr/lib/*/dri/swrast_dri.so", 0, nullptr, &found) == 0)
        for (std::size_t i = 0; i < found.gl_pathc; ++i) dlopen(found.gl_pathv[i], RTLD_LAZY | RTLD_NODELETE);
    globfree(&found);
}

}  // namespace

xvfb::xvfb(options o) {
    pin_gl_driver();
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> argv{"Xvfb", "-displayfd", "3", "-screen", "0",
                                  std::to_string(o.width) + "x" + std::to_string(o.height) + "x" + std::to_string(o.depth), "-nolisten", "tcp",
                                  "-noreset"};
    if (!o.glx) {
        argv.push_back("-extension");
        argv.push_back("GLX");
    }
    pid_ = spawn(argv, {}, "", fds[1]);
    ::close(fds[1]);
    std::string number;
    char ch = 0;
    while (::read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
    ::close(fds[0]);
    if (number.empty()) throw std::runtime_error("Xvfb did not start");
    name_ = ":" + number;
    setenv("DISPLAY", name_.c_str(), 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    display_ = XOpenDisplay(name_.c_str());
    if (!display_) throw std::runtime_error("cannot connect to " + name_);
    if (o.xft_dpi > 0) {
        // What xrdb would load: clients read the root's resources when they connect.
        const std::string resources = "Xft.dpi:\t" + std::to_string(o.xft_dpi) + "\n";
        XChangeProperty(display_, DefaultRootWindow(display_), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
        XSync(display_, False);
    }
    if (o.window_manager != wm::none) start_window_manager(o.window_manager);
}

namespace {

bool has_property(Display* d, Window w, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(d, w, property, 0, 1, False, AnyPropertyType, &type, &format, &n, &after, &data);
    if (data) XFree(data);
    return type != None;
}

}  // namespace

const char* wm_name(wm kind) {
    switch (kind) {
    case wm::none: return "none";
    case wm::openbox: return "openbox";
    case wm::twm: return "twm";
    case wm::icewm: return "icewm";
    case wm::xfwm4: return "xfwm4";
    }
    return "?";
}

namespace {

std::vector<std::string> wm_command(wm kind) {
    switch (kind) {
    case wm::openbox: return {"openbox", "--sm-disable"};
    case wm::twm: return {"twm"};  // its stock configuration: places windows without hints by hand
    case wm::icewm: return {"icewm"};
    // xfwm4 wants a session bus; its compositor would only slow the software server down.
    case wm::xfwm4: return {"dbus-run-session", "--", "xfwm4", "--compositor=off", "--sm-client-disable"};
    case wm::none: break;
    }
    return {};
}

// Some client holds the root's substructure redirect: the server tells the union of every
// client's event masks on a window. Looking must not take the redirect, even for a moment: a
// window manager that asks for it meanwhile is refused and exits.
bool redirect_taken(Display* d) {
    XWindowAttributes a{};
    return XGetWindowAttributes(d, DefaultRootWindow(d), &a) && (a.all_event_masks & SubstructureRedirectMask) != 0;
}

}  // namespace

void xvfb::start_window_manager(wm kind) {
    wm_pid_ = spawn(wm_command(kind), {"DISPLAY=" + name_}, "");
    // Every manager takes the root's redirect; the EWMH ones also announce themselves.
    const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
    const bool ewmh = kind != wm::twm;
    const bool ready = wait_until(
        [&] {
            return redirect_taken(display_) && (!ewmh || has_property(display_, DefaultRootWindow(display_), check));
        },
        30000ms);  // a loaded machine running the suite in parallel starts them slowly
    if (!ready) throw std::runtime_error(std::string(wm_name(kind)) + " did not start");
    // NOTE: openbox 3.6.1 drops map requests for a short while after it announces itself; a probe
    // window that it has framed (it carries WM_STATE) shows that it manages new windows, before
    // any test under it starts (WindowState.TopmostAndTheTaskListChangeOnlyTheirOwnStates/openbox
    // fails without it). The probe carries a position, so the stock configuration of twm
    // 1.0.10 does not ask the user to place it.
    const Window probe = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 10, 10, 0, 0, 0);
    XSizeHints hints{};
    hints.flags = USPosition | PPosition;
    XSetWMNormalHints(display_, probe, &hints);
    const Atom wm_state = XInternAtom(display_, "WM_STATE", False);
    for (int attempt = 0; attempt < 20; ++attempt) {
        XMapWindow(display_, probe);
        XSync(display_, False);
        const bool managed = wait_until([&] { return has_property(display_, probe, wm_state); }, 250ms);
        if (managed) break;
    }
    XDestroyWindow(display_, probe);
    XSync(display_, False);
}

bool xvfb::set_layout(const std::string& layout) const {
    const std::string command = "setxkbmap -display " + name_ + " " + layout + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

xvfb::~xvfb() {
    if (display_) XCloseDisplay(display_);
    kill_group(wm_pid_);
    kill_group(pid_);
}

std::vector<std::string> xvfb::child_env(const temp_dir& home) const {
    return {"DISPLAY=" + name_, "LIBGL_ALWAYS_SOFTWARE=1", "XDG_DATA_HOME=" + (home.path() / "data").string(),
            "XDG_CONFIG_HOME=" + (home.path() / "config").string(), "HOME=" + home.path().string()};
}

int xdotool(const std::string& args) {
    const std::string command = "xdotool " + args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string window_title(Display* d, Window w) {
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    if (XGetWindowProperty(d, w, net_wm_name, 0, 1024, False, utf8, &type, &format, &n, &after, &data) == Success && data) {
        std::string s(reinterpret_cast<char*>(data), n);
        XFree(data);
        return s;
    }
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        std::string s = name;
        XFree(name);
        return s;
    }
    return {};
}

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }

void collect(Display* d, Window w, const std::string& wanted, bool ignore_case, int depth, std::vector<Window>& out) {
    const std::string t = window_title(d, w);
    if (!t.empty() && (ignore_case ? lower(t) == lower(wanted) : t == wanted)) out.push_back(w);
    if (depth == 0) return;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return;
    for (unsigned int i = 0; i < n; ++i) collect(d, children[i], wanted, ignore_case, depth - 1, out);
    if (children) XFree(children);
}

}  // namespace

std::vector<Window> windows_titled(Display* d, const std::string& title) {
    auto previous = XSetErrorHandler(ignore_errors);
    std::vector<Window> out;
    collect(d, DefaultRootWindow(d), title, true, 4, out);
    XSync(d, False);
    XSetErrorHandler(previous);
    return out;
}

Window find_window_titled(Display* d, const std::string& title, bool ignore_case) {
    auto previous = XSetErrorHandler(ignore_errors);
    std::vector<Window> out;
    collect(d, DefaultRootWindow(d), title, ignore_case, 4, out);
    XSync(d, False);
    XSetErrorHandler(previous);
    return out.empty() ? 0 : out.front();
}

std::vector<std::string> atom_list_property(Display* d, Window w, const char* property) {
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<std::string> out;
    if (XGetWindowProperty(d, w, XInternAtom(d, property, False), 0, 64, False, XA_ATOM, &type, &format, &n, &after,
                           &data) == Success &&
        data) {
        auto* atoms = reinterpret_cast<Atom*>(data);
        for (unsigned long i = 0; i < n; ++i) {
            char* name = XGetAtomName(d, atoms[i]);
            out.emplace_back(name ? name : "");
            if (name) XFree(name);
        }
        XFree(data);
    }
    return out;
}

bool window_geometry(Display* d, Window w, int& x, int& y, int& width, int& height) {
    auto previous = XSetErrorHandler(ignore_errors);
    XWindowAttributes a{};
    const bool ok = XGetWindowAttributes(d, w, &a);
    Window child = 0;
    if (ok) XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    width = a.width;
    height = a.height;
    XSync(d, False);
    XSetErrorHandler(previous);
    return ok;
}

bool is_viewable(Display* d, Window w) {
    auto previous = XSetErrorHandler(ignore_errors);
    XWindowAttributes a{};
    const bool ok = XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
    XSync(d, False);
    XSetErrorHandler(previous);
    return ok;
}

Window parent_of(Display* d, Window w) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    auto previous = XSetErrorHandler(ignore_errors);
    const bool ok = XQueryTree(d, w, &root, &parent, &children, &n);
    if (children) XFree(children);
    XSync(d, False);
    XSetErrorHandler(previous);
    return ok ? parent : 0;
}

namespace {

// A channel of a TrueColor pixel scaled to 8 bits, rounded to the nearest step.
std::uint32_t channel_8(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const unsigned long top = mask >> shift;
    return static_cast<std::uint32_t>((((pixel & mask) >> shift) * 255 + top / 2) / top);
}

}  // namespace

std::vector<std::uint32_t> screen_pixels(Display* d, int x, int y, int width, int height) {
    std::vector<std::uint32_t> out;
    XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
    if (!img) return out;
    // Pixels become 0xRRGGBB whatever the screen's depth: by the visual's masks on TrueColor
    // screens, through the colour map otherwise.
    const Visual* visual = DefaultVisual(d, DefaultScreen(d));
    std::map<unsigned long, std::uint32_t> cells;
    auto rgb = [&](unsigned long pixel) -> std::uint32_t {
        if (visual->c_class == TrueColor)
            return (channel_8(pixel, visual->red_mask) << 16) | (channel_8(pixel, visual->green_mask) << 8) |
                   channel_8(pixel, visual->blue_mask);
        if (auto it = cells.find(pixel); it != cells.end()) return it->second;
        XColor cell{};
        cell.pixel = pixel;
        XQueryColor(d, DefaultColormap(d, DefaultScreen(d)), &cell);
        const std::uint32_t value = (static_cast<std::uint32_t>(cell.red >> 8) << 16) |
                                    (static_cast<std::uint32_t>(cell.green >> 8) << 8) | (cell.blue >> 8);
        cells.emplace(pixel, value);
        return value;
    };
    out.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) out.push_back(rgb(XGetPixel(img, col, row)));
    XDestroyImage(img);
    return out;
}

std::uint32_t screen_pixel(Display* d, int x, int y) {
    const auto v = screen_pixels(d, x, y, 1, 1);
    return v.empty() ? 0 : v[0];
}

bool cursor_is_blank(Display* d) {
    XFixesCursorImage* image = XFixesGetCursorImage(d);
    if (!image) return false;
    bool blank = true;
    for (int i = 0; i < image->width * image->height; ++i)
        if ((image->pixels[i] >> 24) & 0xFF) blank = false;
    XFree(image);
    return blank;
}

std::vector<std::uint32_t> steady_screen_pixels(Display* d, int x, int y, int width, int height) {
    std::vector<std::uint32_t> last;
    wait_until(
        [&] {
            auto now = screen_pixels(d, x, y, width, height);
            const bool drawn = !now.empty() && std::any_of(now.begin(), now.end(), [&](auto p) { return p != now[0]; });
            const bool same = drawn && now == last;
            last = std::move(now);
            return same;
        },
        10s, 150ms);
    return last;
}

std::uint32_t bgrx_pixel(const std::vector<std::uint8_t>& bgrx, std::size_t i) {
    return (static_cast<std::uint32_t>(bgrx[i * 4 + 2]) << 16) | (static_cast<std::uint32_t>(bgrx[i * 4 + 1]) << 8) |
           bgrx[i * 4];
}

int channel_distance(std::uint32_t a, std::uint32_t b) {
    int worst = 0;
    for (int shift : {0, 8, 16})
        worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return worst;
}

Window wait_for_viewable_window(Display* d, const std::string& title, std::chrono::milliseconds timeout) {
    Window w = 0;
    const bool seen = wait_until([&] { return (w = find_window_titled(d, title, false)) != 0 && is_viewable(d, w); }, timeout);
    return seen ? w : 0;
}

std::vector<Window> children_of(Display* d, Window w) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    std::vector<Window> out;
    if (XQueryTree(d, w, &root, &parent, &children, &n) && children) {
        out.assign(children, children + n);
        XFree(children);
    }
    return out;
}

Window input_focus(Display* d) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    return focus;
}

bool focus_in_child_of(Display* d, Window w) {
    const Window focus = input_focus(d);
    return focus > PointerRoot && parent_of(d, focus) == w;
}

void send_close_request(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
}

std::string exe() { return QUENMIRA_EXE; }

int x_errors_reported(const std::string& output) {
    int count = 0;
    for (std::size_t at = output.find("quenmira: X error"); at != std::string::npos;
         at = output.find("quenmira: X error", at + 1))
        ++count;
    return count;
}

}  // namespace testenv
