// Windows of the program that another client destroys: the program ends as if they were closed,
// with and without a window manager, and never lingers without them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

#include "support/x_test_env.h"

using namespace testenv;

namespace {

constexpr const char* title = "Quenmira Ekran Koruyucusu";

enum class target { top_level, opengl_box };

constexpr const char* destroyed_window_errors[] = {"(BadWindow ", "(BadDrawable ", "(GLXBadDrawable)", "(BadGC ",
                                                   "(RenderBadPicture "};

struct destroy_case {
    const char* what;
    const char* args;
    const char* window_title;
    target which;
};

const destroy_case cases[] = {
    {"the viewer's window", "/S", title, target::top_level},
    {"the viewer's OpenGL box", "/S", title, target::opengl_box},
    {"the settings window", "/C", title, target::top_level},
    {"the password dialog", "/A 0", "Ekran Koruyucusu Parolasını Değiştir", target::top_level},
};

// Requests already on their way to a window when another client destroys it fail, and so do the
// GCs and Render pictures made on it: those errors, and only those, the program may report.
void accept_errors_of_destroyed_windows(process& program) {
    std::istringstream lines(program.output());
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("quenmira: X error", 0) != 0) continue;
        ++count;
        const bool explained = std::any_of(std::begin(destroyed_window_errors), std::end(destroyed_window_errors),
                                           [&](const char* name) { return line.find(name) != std::string::npos; });
        EXPECT_TRUE(explained) << line;
    }
    program.declare_x_errors(count);
}

// The viewer's OpenGL box: its child that fills the screen.
Window opengl_box(Display* d, Window viewer) {
    for (Window child : children_of(d, viewer)) {
        int x = 0, y = 0, w = 0, h = 0;
        if (is_viewable(d, child) && window_geometry(d, child, x, y, w, h) && w == 1024 && h == 768) return child;
    }
    return 0;
}

}  // namespace

class DestroyedWindows : public ::testing::TestWithParam<wm> {};

TEST_P(DestroyedWindows, TheProgramEndsWhenAnotherClientDestroysItsWindow) {
    xvfb x({.window_manager = GetParam()});
    Display* d = x.display();
    for (const destroy_case& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir home;
        process program({exe(), c.args}, x.child_env(home));
        const Window top_level = wait_for_viewable_window(d, c.window_title, 15s);
        ASSERT_NE(top_level, 0u) << program.output();
        Window w = top_level;
        if (c.which == target::opengl_box) ASSERT_TRUE(wait_until([&] { return (w = opengl_box(d, top_level)) != 0; }, 5s));
        XDestroyWindow(d, w);
        XSync(d, False);
        EXPECT_EQ(program.wait(10s), std::optional<int>(0)) << "the program lingered without its window";
        accept_errors_of_destroyed_windows(program);
        // The password dialog counts as cancelled: nothing was stored.
        EXPECT_FALSE(std::filesystem::exists(home.path() / "config" / "quenmira" / "password"));
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManager, DestroyedWindows, ::testing::Values(wm::none, wm::openbox),
                         [](const auto& info) { return std::string(info.param == wm::none ? "bare" : wm_name(info.param)); });

// The preview's box lives in the host's window: destroyed there while the host stays, it is gone
// for the program as well, and the preview ends as it does when the host goes.
TEST(DestroyedPreviewBox, TheProgramEndsWhileTheHostStays) {
    xvfb x;
    Display* d = x.display();
    const Window host = XCreateSimpleWindow(d, DefaultRootWindow(d), 100, 100, 152, 112, 0, 0, 0x00C000);
    XMapWindow(d, host);
    XSync(d, False);
    temp_dir home;
    process program({exe(), "/p " + std::to_string(host)}, x.child_env(home));
    Window box = 0;
    ASSERT_TRUE(wait_until(
        [&] {
            const auto kids = children_of(d, host);
            box = kids.size() == 1 && is_viewable(d, kids[0]) ? kids[0] : 0;
            return box != 0;
        },
        15s))
        << program.output();
    XDestroyWindow(d, box);
    XSync(d, False);
    EXPECT_EQ(program.wait(10s), std::optional<int>(0)) << "the preview lingered without its box";
    accept_errors_of_destroyed_windows(program);
    EXPECT_TRUE(is_viewable(d, host));
}
