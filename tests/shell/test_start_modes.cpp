// The program as the screen-saver host starts it: each test runs the real executable on an Xvfb
// of its own and looks at it from outside.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <filesystem>

#include "support/x_test_env.h"

using namespace testenv;

namespace {

constexpr const char* title = "Quenmira Ekran Koruyucusu";

bool has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

struct viewer_run {
    xvfb& x;
    temp_dir home;
    process program;
    Window window = 0;
    viewer_run(xvfb& server, std::vector<std::string> args)
        : x(server), program([&] {
              args.insert(args.begin(), exe());
              return args;
          }(), server.child_env(home)) {}
    bool wait_for_window() { return (window = wait_for_viewable_window(x.display(), title, 15s)) != 0; }
};

// The top-level window that holds `w`: a window manager's frame, or `w` itself.
Window top_level_holding(Display* d, Window w) {
    for (Window parent = parent_of(d, w); parent != 0 && parent != DefaultRootWindow(d); parent = parent_of(d, w)) w = parent;
    return w;
}

// A window that shows something: viewable and not input-only (icewm keeps input-only edges on top).
bool shows(Display* d, Window w) {
    XWindowAttributes a{};
    return is_viewable(d, w) && XGetWindowAttributes(d, w, &a) && a.c_class == InputOutput;
}

// Viewable top-level windows stacked above `w`'s top-level window that overlap `w`.
std::vector<Window> windows_over(Display* d, Window w) {
    int x = 0, y = 0, width = 0, height = 0;
    if (!window_geometry(d, w, x, y, width, height)) return {};
    const Window own = top_level_holding(d, w);
    const auto stack = children_of(d, DefaultRootWindow(d));  // bottom first
    std::vector<Window> over;
    for (auto it = std::find(stack.begin(), stack.end(), own); it != stack.end(); ++it) {
        int ox = 0, oy = 0, ow = 0, oh = 0;
        if (*it == own || !shows(d, *it) || !window_geometry(d, *it, ox, oy, ow, oh)) continue;
        if (ox < x + width && x < ox + ow && oy < y + height && y < oy + oh) over.push_back(*it);
    }
    return over;
}

std::string manager_name(const ::testing::TestParamInfo<wm>& info) {
    return info.param == wm::none ? "bare" : wm_name(info.param);
}

}  // namespace

class StartModes : public ::testing::TestWithParam<wm> {};

TEST_P(StartModes, ViewerCoversTheScreenOnTopWithoutTaskbarEntryOrCursor) {
    xvfb x({.window_manager = GetParam()});
    Display* d = x.display();
    viewer_run run(x, {"/S"});
    // Under twm's stock configuration a window without a place of its own would wait here for a
    // click, with the server grabbed.
    ASSERT_TRUE(run.wait_for_window()) << run.program.output();
    int wx = 0, wy = 0, w = 0, h = 0;
    EXPECT_TRUE(wait_until([&] { return window_geometry(d, run.window, wx, wy, w, h) && wx == 0 && wy == 0; }, 3s));
    EXPECT_EQ(wx, 0);
    EXPECT_EQ(wy, 0);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    // Once its picture box holds the focus, the viewer has asked to be topmost and to be active.
    EXPECT_TRUE(wait_until([&] { return focus_in_child_of(d, run.window); }, 5s));
    // NOTE: a full-screen window is kept on top by its state and a raise, not by
    // _NET_WM_STATE_ABOVE, which icewm 3.3.1 takes as a move down under its taskbar.
    std::vector<Window> over;
    EXPECT_TRUE(wait_until([&] { return (over = windows_over(d, run.window)).empty(); }, 3s))
        << over.size() << " window(s) above the viewer, the first titled \"" << window_title(d, over.front()) << "\"";
    const auto states = atom_list_property(d, run.window, "_NET_WM_STATE");
    EXPECT_TRUE(has(states, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_TRUE(has(states, "_NET_WM_STATE_SKIP_PAGER"));
    EXPECT_TRUE(has(states, "_NET_WM_STATE_FULLSCREEN"));
    // A place and size of its own, and it takes the focus.
    XSizeHints size{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(d, run.window, &size, &supplied));
    EXPECT_TRUE(size.flags & USPosition);
    EXPECT_TRUE(size.flags & USSize);
    XWMHints* hints = XGetWMHints(d, run.window);
    ASSERT_NE(hints, nullptr);
    EXPECT_TRUE((hints->flags & InputHint) && hints->input);
    XFree(hints);
    // No frame: nothing of the screen is left uncovered, and the cursor over it is blank.
    xdotool("mousemove 600 500");
    EXPECT_TRUE(wait_until([&] { return cursor_is_blank(d); }, 3s));
    EXPECT_EQ(windows_titled(d, title).size(), 1u);
    // The display is not held: another client maps a window of its own.
    Display* other = XOpenDisplay(x.display_name().c_str());
    ASSERT_NE(other, nullptr);
    const Window probe = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 20, 20, 0, 0, 0);
    XSizeHints placed{};
    placed.flags = USPosition | PPosition;
    XSetWMNormalHints(other, probe, &placed);
    XMapWindow(other, probe);
    XSync(other, False);
    EXPECT_TRUE(wait_until([&] { return is_viewable(d, probe); }, 5s));
    XCloseDisplay(other);
}

TEST_P(StartModes, CloseRequestEndsTheViewerAndShowsTheCursorAgain) {
    xvfb x({.window_manager = GetParam()});
    viewer_run run(x, {"/S"});
    ASSERT_TRUE(run.wait_for_window()) << run.program.output();
    send_close_request(x.display(), run.window);
    EXPECT_EQ(run.program.wait(10s), std::optional<int>(0)) << run.program.output();
    EXPECT_EQ(find_window_titled(x.display(), title), 0u);
}

// A reparenting window manager puts the first viewer's window inside a frame of its own; the
// second start still finds it there and shows nothing.
TEST_P(StartModes, ASecondViewerFindsTheFirstInsideItsFrame) {
    xvfb x({.window_manager = GetParam()});
    viewer_run first(x, {"/S"});
    ASSERT_TRUE(first.wait_for_window()) << first.program.output();
    temp_dir home;
    process second({exe(), "/S"}, x.child_env(home));
    EXPECT_EQ(second.wait(15s), std::optional<int>(0)) << second.output();
    EXPECT_EQ(windows_titled(x.display(), title).size(), 1u);
    EXPECT_TRUE(first.program.running());
}

INSTANTIATE_TEST_SUITE_P(WindowManager, StartModes, ::testing::Values(wm::none, wm::openbox, wm::twm, wm::icewm, wm::xfwm4),
                         manager_name);

TEST(StartModes, EveryViewerSwitchStartsTheViewer) {
    for (const char* args : {"", "/s", "/Sxyz"}) {
        xvfb x;
        temp_dir home;
        std::vector<std::string> argv{exe()};
        if (*args) argv.push_back(args);
        process program(argv, x.child_env(home));
        EXPECT_TRUE(wait_until([&] { return find_window_titled(x.display(), title, false) != 0; }, 15s)) << args;
    }
}

TEST(StartModes, OtherSwitchesStartNothing) {
    xvfb x;
    for (const char* args : {"X", "S", "/X", "\xff\xfe", "/"}) {
        temp_dir home;
        process program({exe(), args}, x.child_env(home));
        EXPECT_EQ(program.wait(10s), std::optional<int>(0)) << args;
        EXPECT_EQ(find_window_titled(x.display(), title), 0u) << args;
    }
}

TEST(StartModes, SecondViewerOrAnyWindowWithTheTitleStopsAStart) {
    xvfb x;
    // A hidden window of another client, its title in other letter case.
    Window decoy = XCreateSimpleWindow(x.display(), DefaultRootWindow(x.display()), 0, 0, 10, 10, 0, 0, 0);
    XStoreName(x.display(), decoy, "QUENMIRA ekran KORUYUCUSU");
    XFlush(x.display());
    temp_dir home;
    process blocked({exe(), "/S"}, x.child_env(home));
    EXPECT_EQ(blocked.wait(10s), std::optional<int>(0));
    EXPECT_EQ(find_window_titled(x.display(), title, false), 0u);
    XDestroyWindow(x.display(), decoy);
    XFlush(x.display());

    viewer_run first(x, {"/S"});
    ASSERT_TRUE(first.wait_for_window());
    temp_dir home2;
    process second({exe(), "/S"}, x.child_env(home2));
    EXPECT_EQ(second.wait(10s), std::optional<int>(0));
    EXPECT_EQ(windows_titled(x.display(), title).size(), 1u);
    EXPECT_TRUE(first.program.running());
}

// Titles as other clients store them: the guard reads every title a window has, in any encoding.
TEST(StartModes, AWindowTitledInAnyEncodingStopsAStart) {
    xvfb x;
    Display* d = x.display();
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Atom compound = XInternAtom(d, "COMPOUND_TEXT", False);
    const Atom net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
    struct title_property {
        Atom property, encoding;
        std::string bytes;
    };
    struct decoy_case {
        const char* what;
        std::vector<title_property> titles;
    };
    const std::vector<decoy_case> cases = {
        {"WM_NAME in UTF8_STRING only", {{XA_WM_NAME, utf8, "quenmira EKRAN koruyucusu"}}},
        // ESC ( B designates ASCII: a reader that takes compound text for plain bytes misses it.
        {"WM_NAME in COMPOUND_TEXT", {{XA_WM_NAME, compound, "\x1b(BQuenmira Ekran KORUYUCUSU"}}},
        {"_NET_WM_NAME differs, WM_NAME matches",
         {{net_wm_name, utf8, "Ba\xc5\x9fka bir pencere"}, {XA_WM_NAME, XA_STRING, "Quenmira Ekran Koruyucusu"}}},
    };
    for (const auto& c : cases) {
        const Window decoy = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
        for (const auto& t : c.titles)
            XChangeProperty(d, decoy, t.property, t.encoding, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(t.bytes.data()), static_cast<int>(t.bytes.size()));
        XSync(d, False);
        temp_dir home;
        process blocked({exe(), "/S"}, x.child_env(home));
        EXPECT_EQ(blocked.wait(10s), std::optional<int>(0)) << c.what;
        EXPECT_EQ(find_window_titled(d, title, false), 0u) << c.what;
        XDestroyWindow(d, decoy);
        XSync(d, False);
    }
}

TEST(StartModes, HandleOutsideTheLongRangeShowsTheOverflowBox) {
    xvfb x;
    temp_dir home;
    process program({exe(), "/p 3000000000"}, x.child_env(home));
    Window box = 0;
    ASSERT_TRUE(wait_until([&] { return (box = find_window_titled(x.display(), "Quenmira Sanal Tur")) != 0 && is_viewable(x.display(), box); }, 10s))
        << program.output();
    EXPECT_NE(program.output().find("Overflow"), std::string::npos);
    EXPECT_EQ(find_window_titled(x.display(), title), 0u);
    xdotool("key Return");
    const auto status = program.wait(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 0);
}

TEST(StartModes, CarriesItsPicturesWhereverItIsRunFrom) {
    xvfb x;
    temp_dir home;
    const auto lonely = home.path() / "elsewhere" / "quenmira";
    std::filesystem::create_directories(lonely.parent_path());
    std::filesystem::copy_file(exe(), lonely);
    process program({lonely.string(), "/S"}, x.child_env(home));
    ASSERT_NE(wait_for_viewable_window(x.display(), title, 15s), 0u) << program.output();
    // The panorama and its notice are drawn: the screen is far from one colour.
    std::vector<std::uint32_t> px;
    EXPECT_TRUE(wait_until(
        [&] {
            px = screen_pixels(x.display(), 0, 0, 1024, 768);
            std::sort(px.begin(), px.end());
            return std::unique(px.begin(), px.end()) - px.begin() > 1000;
        },
        10s));
}
