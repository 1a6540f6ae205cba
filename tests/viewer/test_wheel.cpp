// The wheel's zoom: four degrees a message within 60 to 120, taken from the messages of the
// OpenGL picture box by a procedure that passes every message on.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <thread>

#include "platform/basic.h"
#include "platform/gl.h"
#include "platform/message_words.h"
#include "platform/windows.h"
#include "support/viewer_fixture.h"
#include "viewer/GLinicializace.h"

using namespace testenv;

namespace {

std::int32_t wheel(int distance, std::uint16_t keys = 0) { return plat::wheel_wparam(distance, keys); }
using plat::MK_CONTROL, plat::MK_SHIFT;

// What the procedure behind the hook saw.
struct seen_message {
    plat::hwnd window = 0;
    std::uint32_t message = 0;
    std::int32_t wparam = 0, lparam = 0;
    int fov = 0;
};
std::vector<seen_message> seen;

plat::lresult recorder(plat::hwnd window, std::uint32_t message, std::int32_t wparam, std::int32_t lparam) {
    seen.push_back({window, message, wparam, lparam, form1().field_of_view});
    return 1234;
}

}  // namespace

class Wheel : public viewer_fixture {};

TEST_F(Wheel, EachMessageStepsFourDegreesWithinTheLimitsAndRefreshes) {
    Form1& f = start_still_viewer();
    struct row {
        int from;
        std::int32_t wparam;
        int to;
    };
    const row rows[] = {
        {118, wheel(-120), 120},
        {62, wheel(120), 60},
        {120, wheel(-120), 120},
        {60, wheel(120), 60},
        {100, wheel(-240), 104},  // two notches: still one step
        {100, wheel(-120, MK_CONTROL), 104},
        {100, wheel(120, MK_SHIFT | MK_CONTROL), 96},
        {100, 0, 96},  // no distance counts as away from the user
        {100, -1, 104},
        {100, 0x7FFFFFFF, 96},
    };
    for (const row& r : rows) {
        f.field_of_view = r.from;
        const auto before = plat::swap_count();
        f.scroll_move(r.wparam);
        EXPECT_EQ(f.field_of_view, r.to) << r.from << " " << r.wparam;
        EXPECT_EQ(plat::swap_count() - before, 2u) << r.from << " " << r.wparam;
        EXPECT_NEAR(projected_fov(), r.to, 1e-3);
    }
}

TEST_F(Wheel, TheHookPassesEveryMessageOnAfterTheZoom) {
    Form1& f = start_still_viewer();
    const plat::hwnd box = f.Picture1.window();
    ASSERT_EQ(plat::get_window_proc(box), &GLinicializace::wheel_window_proc);
    const plat::window_proc saved = GLinicializace::saved_wheel_proc;
    ASSERT_NE(saved, nullptr);
    GLinicializace::saved_wheel_proc = &recorder;

    f.field_of_view = 100;
    f.tour_tick = 42;
    seen.clear();
    EXPECT_EQ(plat::send_message(box, plat::WM_MOUSEWHEEL, wheel(-120), 0x00640032), 1234);
    EXPECT_EQ(f.field_of_view, 104);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].window, box);
    EXPECT_EQ(seen[0].message, plat::WM_MOUSEWHEEL);
    EXPECT_EQ(seen[0].wparam, wheel(-120));
    EXPECT_EQ(seen[0].lparam, 0x00640032);
    EXPECT_EQ(seen[0].fov, 104) << "the zoom comes before the message is passed on";

    // Other messages pass untouched.
    for (std::uint32_t message : {plat::WM_KEYDOWN, plat::WM_PAINT, plat::WM_MOUSEMOVE, 0x0400u}) {
        seen.clear();
        EXPECT_EQ(plat::send_message(box, message, 7, 9), 1234);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].message, message);
        EXPECT_EQ(seen[0].wparam, 7);
    }
    EXPECT_EQ(f.field_of_view, 104);
    EXPECT_EQ(f.tour_tick, 42) << "the wheel touched the tour";
    GLinicializace::saved_wheel_proc = saved;

    // With the usual procedure behind it, the wheel still zooms.
    plat::send_message(box, plat::WM_MOUSEWHEEL, wheel(120), 0);
    EXPECT_EQ(f.field_of_view, 100);
}

TEST_F(Wheel, UnhookAfterAHookThatNeverTookHoldLeavesAProcedure) {
    Form1& f = start_still_viewer();
    const plat::hwnd box = f.Picture1.window();
    const plat::window_proc saved = GLinicializace::saved_wheel_proc;
    GLinicializace::saved_wheel_proc = nullptr;
    GLinicializace::wheel_unhook(box);
    EXPECT_NE(plat::get_window_proc(box), nullptr);
    GLinicializace::saved_wheel_proc = saved;
    GLinicializace::wheel_unhook(box);
    EXPECT_EQ(plat::get_window_proc(box), saved);
}

TEST_F(Wheel, StepsDuringTheTourAddUpEachClampedByItsOwnRule) {
    Form1& f = start_still_viewer();
    const plat::hwnd box = f.Picture1.window();
    struct row {
        int tick;  // the tick that follows the wheel
        int from;
        std::int32_t wparam;
        int after_wheel, after_tick;
    };
    const row rows[] = {
        {255, 105, wheel(-120), 109, 110},
        {255, 118, wheel(-120), 120, 120},  // the wheel holds 120, the tour holds it too
        {255, 110, wheel(120), 106, 107},
        {290, 62, wheel(120), 60, 60},
        {290, 100, wheel(-120), 104, 103},
    };
    for (const row& r : rows) {
        f.field_of_view = r.from;
        f.tour_tick = static_cast<std::int16_t>(r.tick - 1);
        plat::send_message(box, plat::WM_MOUSEWHEEL, r.wparam, 0);
        EXPECT_EQ(f.field_of_view, r.after_wheel) << "tick " << r.tick << " from " << r.from;
        EXPECT_EQ(f.tour_tick, r.tick - 1);
        f.Timer1_Timer();
        EXPECT_EQ(f.field_of_view, r.after_tick) << "tick " << r.tick << " from " << r.from;
        EXPECT_EQ(f.tour_tick, r.tick);
    }
}

TEST_F(Wheel, ButtonFourNarrowsAndButtonFiveWidens) {
    Form1& f = start_still_viewer();
    ASSERT_EQ(f.field_of_view, 100);
    const auto tick = f.tour_tick;
    xdotool("click 4");
    EXPECT_TRUE(pump_until([&] { return f.field_of_view != 100; }, 3s));
    EXPECT_EQ(f.field_of_view, 96);
    xdotool("click 5");
    xdotool("click 5");
    EXPECT_TRUE(pump_until([&] { return f.field_of_view == 104; }, 3s));
    EXPECT_EQ(f.tour_tick, tick);
}

// The real program under xdotool: button 4 narrows the view, button 5 widens it again.
TEST(WheelOutside, ClicksFourAndFiveZoomInAndBackOut) {
    xvfb x;
    temp_dir home;
    process program({exe(), "/S"}, x.child_env(home));
    Display* d = x.display();
    ASSERT_NE(wait_for_viewable_window(d, "Quenmira Ekran Koruyucusu", 15s), 0u) << program.output();
    // Ground below-left of the start notice, where the picture has detail: the zoom moves
    // everything but the very centre. The tour waits about four seconds after each key, and a
    // key without an action (Space) starts that wait again, so nothing else moves meanwhile.
    const auto shot = [&] { return screen_pixels(d, 100, 500, 300, 200); };
    xdotool("key space");
    const auto original = steady_screen_pixels(d, 100, 500, 300, 200);
    ASSERT_FALSE(original.empty());
    xdotool("click 4");
    std::vector<std::uint32_t> zoomed;
    EXPECT_TRUE(wait_until([&] { return (zoomed = shot()) != original; }, 2s)) << "button 4 did not zoom";

    const auto close_to_original = [&] {
        const auto now = shot();
        if (now.size() != original.size()) return false;
        std::size_t differing = 0;
        for (std::size_t i = 0; i < now.size(); ++i)
            if (channel_distance(now[i], original[i]) > 8) ++differing;
        return differing * 100 < now.size();
    };
    EXPECT_FALSE(close_to_original());
    xdotool("key space");
    xdotool("click 5");
    EXPECT_TRUE(wait_until(close_to_original, 2s)) << "button 5 did not give back the first view";
    EXPECT_TRUE(program.running());
}
