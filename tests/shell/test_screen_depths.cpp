// The program on screens of other depths than 24 bits, run for real and read back from outside:
// the viewer's panorama, its notice and help chart, and the settings window's chart keep their
// colours on 16-bit (5-6-5) and 30-bit (10-10-10) TrueColor screens; on an 8-bit screen with a
// colour map, which offers no OpenGL format, the fatal box and the password dialog can be read
// and the settings chart shows in the nearest colours the map gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "assets/carried.h"
#include "platform/picture.h"
#include "support/x_test_env.h"

using namespace testenv;

namespace {

constexpr const char* title = "Quenmira Ekran Koruyucusu";
constexpr int screen_width = 1024, screen_height = 768;
struct rect {
    int x, y, width, height;
    bool holds(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};
constexpr rect notice{207, 344, 610, 80};  // the start notice in the middle of the screen
constexpr rect help{187, 239, 650, 290};   // the help chart after F1

struct viewer_colours {
    std::vector<std::uint32_t> screen;  // the first view with its notice
    std::vector<std::uint32_t> help;    // the help chart's box
    std::string failure;                // empty when the run went as it should
};

bool help_shown(Display* d, Window viewer) {
    for (Window child : children_of(d, viewer)) {
        int x = 0, y = 0, w = 0, h = 0;
        if (is_viewable(d, child) && window_geometry(d, child, x, y, w, h) && x == help.x && y == help.y &&
            w == help.width && h == help.height)
            return true;
    }
    return false;
}

// Runs "/S" on a screen of `depth` bits and reads the first view, then the help chart.
viewer_colours run_viewer(int depth) {
    viewer_colours out;
    xvfb x({.depth = depth});
    Display* d = x.display();
    temp_dir home;
    process program({exe(), "/S"}, x.child_env(home));
    const Window viewer = wait_for_viewable_window(d, title, 15s);
    if (!viewer || !wait_until([&] { return focus_in_child_of(d, viewer); }, 5s)) {
        out.failure = "no viewer: " + program.output();
        return out;
    }
    // A key without an action sets the tour's wait back, so the view stays where it starts.
    xdotool("key a");
    out.screen = steady_screen_pixels(d, 0, 0, screen_width, screen_height);
    xdotool("key F1");
    if (!wait_until([&] { return help_shown(d, viewer); }, 5s)) {
        out.failure = "no help chart: " + program.output();
        return out;
    }
    out.help = steady_screen_pixels(d, help.x, help.y, help.width, help.height);
    xdotool("key F10");
    if (program.wait(10s) != std::optional<int>(0)) out.failure = "no clean end: " + program.output();
    return out;
}

struct difference {
    int worst = 0;       // the largest difference in one channel
    double tint = 0;     // the largest mean signed difference of a channel: a shift of colour
};

template <typename Pick>
difference compare(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, Pick pick) {
    difference d;
    long sums[3] = {0, 0, 0};
    long count = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (!pick(i)) continue;
        d.worst = std::max(d.worst, channel_distance(a[i], b[i]));
        for (int c = 0; c < 3; ++c)
            sums[c] += static_cast<long>((a[i] >> (8 * c)) & 0xFF) - static_cast<long>((b[i] >> (8 * c)) & 0xFF);
        ++count;
    }
    if (count == 0) return {1000, 1000};
    for (long sum : sums) d.tint = std::max(d.tint, std::abs(static_cast<double>(sum) / static_cast<double>(count)));
    return d;
}

struct depth_case {
    int depth;
    int panorama_worst;   // OpenGL's own rounding to the screen's channels
    int picture_worst;    // a picture's pixel rounded to the screen's channels and read back
    double tint;          // half a step of the screen's coarsest channel
};

void PrintTo(const depth_case& c, std::ostream* os) { *os << c.depth << " bits"; }

// The settings window's chart as the screen shows it and as the carried picture has it. The chart
// starts inside the box's frame, two pixels in; 645 by 237 of it show.
void read_settings_chart(Display* d, process& program, Window& window, std::vector<std::uint32_t>& shown,
                         std::vector<std::uint32_t>& expected) {
    window = wait_for_viewable_window(d, title, 15s);
    ASSERT_NE(window, 0u) << program.output();
    int wx = 0, wy = 0, w = 0, h = 0;
    ASSERT_TRUE(window_geometry(d, window, wx, wy, w, h));
    const plat::picture chart(carried::yardim());
    const auto bgrx = plat::decode_bgrx_top_down(chart);
    constexpr int inside_width = 645, inside_height = 237;
    for (int row = 0; row < inside_height; ++row)
        for (int col = 0; col < inside_width; ++col)
            expected.push_back(bgrx_pixel(bgrx, static_cast<std::size_t>(row * chart.width() + col)));
    shown = steady_screen_pixels(d, wx + 2, wy + 2, inside_width, inside_height);
    ASSERT_EQ(shown.size(), expected.size());
}

}  // namespace

class ScreenDepths : public ::testing::TestWithParam<depth_case> {};

// The same program on a 24-bit screen gives the colours to compare with.
TEST_P(ScreenDepths, ViewerShowsThePanoramaNoticeAndHelpInTheirColours) {
    const viewer_colours reference = run_viewer(24);
    ASSERT_TRUE(reference.failure.empty()) << reference.failure;
    const viewer_colours shown = run_viewer(GetParam().depth);
    ASSERT_TRUE(shown.failure.empty()) << shown.failure;
    ASSERT_EQ(shown.screen.size(), reference.screen.size());
    ASSERT_EQ(shown.help.size(), reference.help.size());

    auto at = [](std::size_t i) { return std::pair{static_cast<int>(i) % screen_width, static_cast<int>(i) / screen_width}; };
    const difference panorama = compare(shown.screen, reference.screen, [&](std::size_t i) {
        const auto [px, py] = at(i);
        return !notice.holds(px, py);
    });
    const difference note = compare(shown.screen, reference.screen, [&](std::size_t i) {
        const auto [px, py] = at(i);
        return notice.holds(px, py);
    });
    const difference chart = compare(shown.help, reference.help, [](std::size_t) { return true; });
    EXPECT_LE(panorama.worst, GetParam().panorama_worst);
    EXPECT_LE(note.worst, GetParam().picture_worst);
    EXPECT_LE(chart.worst, GetParam().picture_worst);
    // Rounding leaves the colours where they were on the whole, not a tint.
    EXPECT_LT(panorama.tint, GetParam().tint);
    EXPECT_LT(note.tint, GetParam().tint);
    EXPECT_LT(chart.tint, GetParam().tint);
}

// The settings window's chart against the carried picture itself, pixel by pixel.
TEST_P(ScreenDepths, SettingsWindowShowsTheHelpChartInItsColours) {
    xvfb x({.depth = GetParam().depth});
    Display* d = x.display();
    temp_dir home;
    process program({exe(), "/c"}, x.child_env(home));
    Window window = 0;
    std::vector<std::uint32_t> shown, expected;
    ASSERT_NO_FATAL_FAILURE(read_settings_chart(d, program, window, shown, expected));
    const difference diff = compare(shown, expected, [](std::size_t) { return true; });
    EXPECT_LE(diff.worst, GetParam().picture_worst);
    EXPECT_LT(diff.tint, GetParam().tint);

    send_close_request(d, window);
    EXPECT_EQ(program.wait(10s), std::optional<int>(0)) << program.output();
}

INSTANTIATE_TEST_SUITE_P(Colours, ScreenDepths,
                         ::testing::Values(depth_case{16, 10, 5, 4.0}, depth_case{30, 2, 1, 1.0}),
                         [](const auto& info) { return "depth" + std::to_string(info.param.depth); });

// 8-bit PseudoColor: no OpenGL format exists, so "/S" says so in its fatal box; that box and the
// password dialog draw in cells of the colour map, so their text stands out from their ground.
TEST(EightBitScreen, FatalBoxAndPasswordDialogCanBeRead) {
    struct window_case {
        std::string args;
        std::string title;
        std::string close_key;
        bool ends_with_failure;
    };
    const std::vector<window_case> cases = {
        {"/S", "Fatal Error In Quenmira Sanal Tur", "Return", true},
        {"/a 0", "Ekran Koruyucusu Parolas\u0131n\u0131 De\u011fi\u015ftir", "Escape", false},
    };
    xvfb x({.depth = 8});
    Display* d = x.display();
    for (const auto& c : cases) {
        temp_dir home;
        process program({exe(), c.args}, x.child_env(home));
        const Window window = wait_for_viewable_window(d, c.title, 15s);
        ASSERT_NE(window, 0u) << c.args << program.output();
        int wx = 0, wy = 0, w = 0, h = 0;
        ASSERT_TRUE(window_geometry(d, window, wx, wy, w, h)) << c.args;
        const auto shown = steady_screen_pixels(d, wx, wy, w, h);
        ASSERT_EQ(shown.size(), static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) << c.args;
        std::map<std::uint32_t, long> counts;
        for (std::uint32_t p : shown) ++counts[p];
        const std::uint32_t ground =
            std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
        EXPECT_GT(channel_distance(ground, 0x000000), 128) << c.args << ": the box is dark " << std::hex << ground;
        // Dark text on the light ground: a good number of pixels far from it.
        const long far = std::count_if(shown.begin(), shown.end(), [&](std::uint32_t p) { return channel_distance(p, ground) > 128; });
        EXPECT_GT(far, 200) << c.args;
        EXPECT_GE(counts.size(), 3u) << c.args;

        xdotool("windowfocus --sync " + std::to_string(window));
        xdotool("key " + c.close_key);
        const auto status = program.wait(10s);
        ASSERT_TRUE(status.has_value()) << c.args;
        EXPECT_EQ(*status != 0, c.ends_with_failure) << c.args << " ended with " << *status;
    }
}

// The settings window's chart on the same screen: each pixel takes the nearest colour of a cube
// of shared cells, four levels a channel, so no channel is off by more than half a level.
TEST(EightBitScreen, SettingsChartTakesTheNearestCellsOfTheColourMap) {
    xvfb x({.depth = 8});
    Display* d = x.display();
    temp_dir home;
    process program({exe(), "/c"}, x.child_env(home));
    Window window = 0;
    std::vector<std::uint32_t> shown, expected;
    ASSERT_NO_FATAL_FAILURE(read_settings_chart(d, program, window, shown, expected));
    EXPECT_LE(compare(shown, expected, [](std::size_t) { return true; }).worst, 43);
    std::map<std::uint32_t, long> colours;
    for (std::uint32_t p : shown) ++colours[p];
    EXPECT_GT(colours.size(), 4u);  // more than black, white and a grey

    send_close_request(d, window);
    EXPECT_EQ(program.wait(10s), std::optional<int>(0)) << program.output();
}
