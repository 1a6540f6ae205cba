// The settings window as the screen-saver host opens it with "/c": the real program on an Xvfb
// of its own, looked at from outside.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "assets/carried.h"
#include "platform/app.h"
#include "platform/picture.h"
#include "shell/FrmAyarlar.h"
#include "support/in_process.h"
#include "support/x_test_env.h"

using namespace testenv;

namespace {

constexpr const char* title = "Quenmira Ekran Koruyucusu";
constexpr int client_width = 650, client_height = 241;  // 9750 by 3615 twips at 15 twips a pixel
constexpr int box_width = 649;                          // 9735 twips

bool has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

struct settings_run {
    temp_dir home;
    process program;
    Window window = 0;
    settings_run(const xvfb& x, const std::string& args)
        : program({exe(), args}, x.child_env(home)), window(wait_for_viewable_window(x.display(), title, 15s)) {}
};

}  // namespace

TEST(Settings, EverySettingsSwitchShowsTheCentredWindowAndClosingEndsTheProgram) {
    xvfb x;
    Display* d = x.display();
    for (const char* args : {"/c", "/C", "/c:1234"}) {
        settings_run run(x, args);
        ASSERT_NE(run.window, 0u) << args << run.program.output();
        int wx = 0, wy = 0, w = 0, h = 0;
        ASSERT_TRUE(window_geometry(d, run.window, wx, wy, w, h));
        EXPECT_EQ(w, client_width) << args;
        EXPECT_EQ(h, client_height) << args;
        EXPECT_EQ(wx, (1024 - client_width) / 2) << args;
        EXPECT_EQ(wy, (768 - client_height) / 2) << args;
        EXPECT_FALSE(has(atom_list_property(d, run.window, "_NET_WM_STATE"), "_NET_WM_STATE_SKIP_TASKBAR")) << args;
        const auto kids = children_of(d, run.window);
        ASSERT_EQ(kids.size(), 1u) << args;
        int bx = 0, by = 0, bw = 0, bh = 0;
        ASSERT_TRUE(window_geometry(d, kids[0], bx, by, bw, bh));
        EXPECT_EQ(bx, wx);
        EXPECT_EQ(by, wy);
        EXPECT_EQ(bw, box_width);
        EXPECT_EQ(bh, client_height);

        send_close_request(d, run.window);
        EXPECT_EQ(run.program.wait(10s), std::optional<int>(0)) << args << run.program.output();
        EXPECT_EQ(find_window_titled(d, title), 0u) << args;
    }
}

// The chart is drawn at its own size from the top-left of the box's inside, behind a frame two
// pixels wide; the box is 241 pixels high, so the chart's lowest rows do not show.
TEST(Settings, HelpChartSitsInsideTheFrameAndIsCutAtTheBoxEdges) {
    xvfb x;
    Display* d = x.display();
    settings_run run(x, "/c");
    ASSERT_NE(run.window, 0u) << run.program.output();
    int wx = 0, wy = 0, w = 0, h = 0;
    ASSERT_TRUE(window_geometry(d, run.window, wx, wy, w, h));

    const plat::picture chart(carried::yardim());
    ASSERT_EQ(chart.width(), 650);
    ASSERT_EQ(chart.height(), 286);
    const auto bgrx = plat::decode_bgrx_top_down(chart);
    auto chart_pixel = [&](int col, int row) { return bgrx_pixel(bgrx, static_cast<std::size_t>(row * chart.width() + col)); };
    std::vector<std::uint32_t> shown;
    auto at = [&](int col, int row) { return shown[static_cast<std::size_t>(row * client_width + col)]; };
    // The inside of the box: 645 by 237 pixels from (2, 2).
    auto inside_matches = [&] {
        for (int row = 0; row < client_height - 4; row += 3)
            for (int col = 0; col < box_width - 4; col += 3)
                if (channel_distance(at(col + 2, row + 2), chart_pixel(col, row)) > 8) return false;
        return true;
    };
    std::vector<std::uint32_t> bottom_frame, right_frame;
    auto read_frame = [&] {
        bottom_frame.clear();
        right_frame.clear();
        for (int col = 2; col < box_width - 2; ++col) bottom_frame.push_back(at(col, client_height - 1));
        for (int row = 2; row < client_height - 2; ++row) right_frame.push_back(at(box_width - 1, row));
        return std::count(bottom_frame.begin(), bottom_frame.end(), bottom_frame.front()) ==
               static_cast<long>(bottom_frame.size());
    };
    // The frame is drawn after the picture: wait for both.
    ASSERT_TRUE(wait_until(
        [&] {
            shown = screen_pixels(d, wx, wy, client_width, client_height);
            return shown.size() == static_cast<std::size_t>(client_width * client_height) && inside_matches() &&
                   read_frame();
        },
        5s));
    // The last inside row is chart row 236; the two rows below it are the frame, not the chart.
    for (int col = 2; col < box_width - 2; col += 7)
        EXPECT_LE(channel_distance(at(col, client_height - 3), chart_pixel(col - 2, client_height - 5)), 8) << col;
    EXPECT_EQ(std::count(bottom_frame.begin(), bottom_frame.end(), bottom_frame.front()), static_cast<long>(bottom_frame.size()));
    EXPECT_EQ(std::count(right_frame.begin(), right_frame.end(), right_frame.front()), static_cast<long>(right_frame.size()));
    EXPECT_EQ(at(0, 0), at(0, client_height / 2));  // left frame line
    // The form's own white shows in the one column right of the box.
    for (int row = 0; row < client_height; row += 10) EXPECT_EQ(at(client_width - 1, row), 0xFFFFFFu) << row;
}

// A larger text size: at 120 dots an inch a pixel is 12 twips, so the window and its box grow
// past the chart, and the box's own background shows right of and below it.
TEST(Settings, AtOneHundredAndTwentyDotsAnInchTheBoxIsLargerThanTheChart) {
    xvfb x({.xft_dpi = 120});
    Display* d = x.display();
    settings_run run(x, "/c");
    ASSERT_NE(run.window, 0u) << run.program.output();
    constexpr int width = 813, height = 301, box = 811;  // 9750, 3615 and 9735 twips, rounded
    int wx = 0, wy = 0, w = 0, h = 0;
    ASSERT_TRUE(window_geometry(d, run.window, wx, wy, w, h));
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    EXPECT_EQ(wx, (1024 - width) / 2);
    EXPECT_EQ(wy, (768 - height) / 2);
    const auto kids = children_of(d, run.window);
    ASSERT_EQ(kids.size(), 1u);
    int bx = 0, by = 0, bw = 0, bh = 0;
    ASSERT_TRUE(window_geometry(d, kids[0], bx, by, bw, bh));
    EXPECT_EQ(bw, box);
    EXPECT_EQ(bh, height);

    const plat::picture chart(carried::yardim());
    const auto bgrx = plat::decode_bgrx_top_down(chart);
    std::vector<std::uint32_t> shown;
    auto at = [&](int col, int row) { return shown[static_cast<std::size_t>(row * width + col)]; };
    // The whole chart inside the frame, its last row and column included.
    auto chart_shown = [&] {
        for (int row = 0; row < chart.height(); row += 5)
            for (int col = 0; col < chart.width(); col += 5)
                if (channel_distance(at(col + 2, row + 2), bgrx_pixel(bgrx, static_cast<std::size_t>(row * chart.width() + col))) > 8)
                    return false;
        return channel_distance(at(chart.width() + 1, chart.height() + 1),
                                bgrx_pixel(bgrx, static_cast<std::size_t>(chart.width() * chart.height() - 1))) <= 8;
    };
    ASSERT_TRUE(wait_until(
        [&] {
            shown = screen_pixels(d, wx, wy, width, height);
            return shown.size() == static_cast<std::size_t>(width * height) && chart_shown();
        },
        10s));
    // The window background colour right of and below the chart, inside the frame.
    for (int row = 2; row < height - 2; row += 9) EXPECT_EQ(at(chart.width() + 2, row), 0xFFFFFFu) << row;
    for (int col = 2; col < box - 2; col += 9) EXPECT_EQ(at(col, chart.height() + 2), 0xFFFFFFu) << col;
    send_close_request(d, run.window);
    EXPECT_EQ(run.program.wait(10s), std::optional<int>(0)) << run.program.output();
}

TEST(Settings, UnderAWindowManagerTheWindowIsFixedWithACloseButtonOnly) {
    xvfb x({.window_manager = wm::openbox});
    Display* d = x.display();
    settings_run run(x, "/c");
    ASSERT_NE(run.window, 0u) << run.program.output();

    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(d, run.window, &hints, &supplied));
    ASSERT_TRUE(hints.flags & PMinSize);
    ASSERT_TRUE(hints.flags & PMaxSize);
    EXPECT_EQ(hints.min_width, client_width);
    EXPECT_EQ(hints.max_width, client_width);
    EXPECT_EQ(hints.min_height, client_height);
    EXPECT_EQ(hints.max_height, client_height);

    // _MOTIF_WM_HINTS: flags, functions, decorations. Move and close only; no resize handle, no
    // minimize or maximize button.
    const Atom motif = XInternAtom(d, "_MOTIF_WM_HINTS", False);
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(d, run.window, motif, 0, 5, False, AnyPropertyType, &type, &format, &n, &after, &data),
              Success);
    ASSERT_EQ(n, 5u);
    const long functions = reinterpret_cast<long*>(data)[1];
    const long decorations = reinterpret_cast<long*>(data)[2];
    XFree(data);
    EXPECT_EQ(functions & (1 | 2 | 8 | 16), 0);  // all, resize, minimize, maximize
    EXPECT_EQ(functions & (4 | 32), 4 | 32);     // move, close
    EXPECT_EQ(decorations & (1 | 4 | 32 | 64), 0);

    std::vector<std::string> actions;
    ASSERT_TRUE(wait_until(
        [&] {
            actions = atom_list_property(d, run.window, "_NET_WM_ALLOWED_ACTIONS");
            return has(actions, "_NET_WM_ACTION_CLOSE");
        },
        3s));
    EXPECT_FALSE(has(actions, "_NET_WM_ACTION_RESIZE"));
    EXPECT_FALSE(has(actions, "_NET_WM_ACTION_MAXIMIZE_HORZ"));
    EXPECT_FALSE(has(actions, "_NET_WM_ACTION_MAXIMIZE_VERT"));

    // A resize request through the window manager is refused.
    XResizeWindow(d, run.window, 800, 400);
    XSync(d, False);
    int wx = 0, wy = 0, w = 0, h = 0;
    wait_until([&] { return window_geometry(d, run.window, wx, wy, w, h) && w != client_width; }, 300ms);
    EXPECT_EQ(w, client_width);
    EXPECT_EQ(h, client_height);
    // Centred: the frame adds a title bar above the client, nothing much beside it.
    EXPECT_NEAR(wx + w / 2, 512, 4);
    EXPECT_NEAR(wy + h / 2, 384, 40);

    send_close_request(d, run.window);
    EXPECT_EQ(run.program.wait(10s), std::optional<int>(0)) << run.program.output();
}

// Taking the program out of the task list while a form is shown reaches that form's window too.
TEST(Settings, LeavingTheTaskListReachesAShownForm) {
    xvfb x;
    struct layer_closer {
        ~layer_closer() { end_layer(); }  // before the server goes
    } closer;
    FrmAyarlar& form = frm_ayarlar();
    form.show();
    XSync(x.display(), False);
    EXPECT_FALSE(has(atom_list_property(x.display(), form.window(), "_NET_WM_STATE"), "_NET_WM_STATE_SKIP_TASKBAR"));
    plat::set_task_visible(false);
    // The layer's connection is not ours: syncing ours does not mean the server has read its requests.
    std::vector<std::string> states;
    EXPECT_TRUE(wait_until(
        [&] {
            states = atom_list_property(x.display(), form.window(), "_NET_WM_STATE");
            return has(states, "_NET_WM_STATE_SKIP_TASKBAR");
        },
        3s));
    EXPECT_TRUE(has(states, "_NET_WM_STATE_SKIP_PAGER"));
}
