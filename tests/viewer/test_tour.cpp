// The tour: the stages that each tick of Timer1 runs, the waiting before them, the wrap of the
// counter, and the watch that ends the viewer when another program takes the focus.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "platform/cursor.h"
#include "platform/gl.h"
#include "platform/windows.h"
#include "support/keyboard.h"
#include "support/viewer_fixture.h"
#include "viewer/GLdeklarace.h"
#include "viewer/GLinicializace.h"

using namespace testenv;

namespace {

// A stage's step on a Single angle, as the tour makes it: in double, stored back as a Single.
float step(float angle, double by) { return static_cast<float>(static_cast<double>(angle) + by); }

// A window of another client (the test's own connection), mapped and given the input focus.
Window focus_foreign_window(Display* d) {
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 40, 40, 0, 0, 0);
    XMapRaised(d, w);
    XSync(d, False);
    XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
    XSync(d, False);
    // The viewer learns of the change from its focus events, as it would between two ticks.
    pump_for(std::chrono::milliseconds(30));
    return w;
}

}  // namespace

class Tour : public viewer_fixture {
protected:
    // A small screen: the tour's arithmetic does not depend on it, and frames come faster.
    xvfb::options screen() const override { return {.width = 320, .height = 240}; }

    // Runs the tick numbered n and gives the frames it presented.
    static std::uint64_t tick(Form1& f, int n) {
        f.tour_tick = static_cast<std::int16_t>(n - 1);
        const auto before = plat::swap_count();
        f.Timer1_Timer();
        return plat::swap_count() - before;
    }
};

TEST_F(Tour, FieldOfViewWidensToTheCeilingThenNarrowsFrom100) {
    Form1& f = start_still_viewer();
    f.field_of_view = 100;
    const float rot_x = f.rot_x, rot_y = f.rot_y;
    for (int n = 250; n <= 300; ++n) {
        const auto frames = tick(f, n);
        int expected = 0;
        if (n <= 269)
            expected = 100 + (n - 249);
        else if (n < 275)
            expected = 120;
        else
            expected = 119 - (n - 275);  // at 275 stage 1 holds 120, then stage 2 takes 1
        ASSERT_EQ(f.field_of_view, expected) << "tick " << n;
        // Two stages at 275 (two view_refresh), stages 2 and 3 at 300, else one view_refresh.
        const std::uint64_t expected_frames = n == 275 ? 4 : n == 300 ? 3 : 2;
        ASSERT_EQ(frames, expected_frames) << "tick " << n;
        EXPECT_NEAR(projected_fov(), f.field_of_view, 1e-3) << "tick " << n;
        EXPECT_EQ(f.tour_tick, n);
    }
    EXPECT_EQ(f.field_of_view, 94);
    EXPECT_EQ(f.rot_x, rot_x);
    EXPECT_EQ(f.rot_y, step(rot_y, -0.2));  // stage 3 joined at 300
}

TEST_F(Tour, FieldOfViewComesBackToItsStartBelow94) {
    Form1& f = start_still_viewer();
    f.field_of_view = 80;
    for (int n = 250; n <= 300; ++n) {
        tick(f, n);
        if (n == 274) EXPECT_EQ(f.field_of_view, 105);
        if (n == 275) EXPECT_EQ(f.field_of_view, 105);  // 106 after stage 1, then stage 2
    }
    EXPECT_EQ(f.field_of_view, 80);
}

TEST_F(Tour, FieldOfViewStagesHoldTheirOwnLimitsAndStillRefresh) {
    Form1& f = start_still_viewer();
    struct row {
        int tick, from, to;
    };
    for (const row r : {row{260, 120, 120}, row{260, 119, 120}, row{290, 60, 60}, row{290, 61, 60}, row{275, 120, 119},
                        row{275, 60, 60}}) {
        f.field_of_view = r.from;
        EXPECT_EQ(tick(f, r.tick), r.tick == 275 ? 4u : 2u) << "tick " << r.tick << " from " << r.from;
        EXPECT_EQ(f.field_of_view, r.to) << "tick " << r.tick << " from " << r.from;
    }
}

TEST_F(Tour, EachTurningStageStepsItsAngleInDoubleAndRedrawsOnce) {
    Form1& f = start_still_viewer();
    // Ticks inside one stage and on the bounds two stages share. dx and dy are the steps in
    // the order the stages apply them.
    struct row {
        int tick;
        std::vector<double> dx, dy;
    };
    const std::vector<row> rows = {
        {301, {}, {-0.2}},          {450, {}, {-0.2}},          {600, {-0.2}, {-0.2}},     {750, {-0.2}, {}},
        {900, {-0.2}, {0.1}},       {1050, {}, {0.1}},          {1200, {}, {0.1, 0.1}},    {1350, {}, {0.1}},
        {1500, {-0.2}, {0.1}},      {1650, {-0.2}, {}},         {1800, {-0.2, -0.1}, {}},  {1950, {-0.1}, {}},
        {2100, {-0.1}, {0.2}},      {2250, {}, {0.2}},          {2400, {0.4}, {0.2}},      {2650, {0.4}, {}},
        {2900, {0.4}, {0.4}},       {3200, {}, {0.4}},          {3500, {}, {0.4}},
    };
    for (const row& r : rows) {
        f.rot_x = 12.34f;
        f.rot_y = 3.3f;
        f.field_of_view = 77;
        const float rot_z = f.rot_z, scale = f.sphere_scale;
        float want_x = f.rot_x, want_y = f.rot_y;
        for (double d : r.dx) want_x = step(want_x, d);
        for (double d : r.dy) want_y = step(want_y, d);
        const auto frames = tick(f, r.tick);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(f.rot_x), std::bit_cast<std::uint32_t>(want_x)) << "tick " << r.tick;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(f.rot_y), std::bit_cast<std::uint32_t>(want_y)) << "tick " << r.tick;
        EXPECT_EQ(frames, r.dx.size() + r.dy.size()) << "tick " << r.tick;
        EXPECT_EQ(f.field_of_view, 77) << "tick " << r.tick;
        EXPECT_EQ(f.rot_z, rot_z);
        EXPECT_EQ(f.sphere_scale, scale);
    }
}

TEST_F(Tour, StepsGiveTheExactSingles) {
    Form1& f = start_still_viewer();
    // Tick 1200 steps twice by 0.1: 3.3 becomes 3.4999998, not the 3.5 of one step by 0.2.
    f.rot_y = 3.3f;
    tick(f, 1200);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(f.rot_y), 0x405FFFFFu);
    // Ten ticks of stage 3 from 0.
    f.rot_y = 0;
    for (int n = 301; n <= 310; ++n) tick(f, n);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(f.rot_y), 0xC0000001u);  // -2.0000002
    // Stage 8 from -45.6 and stage 10 from 0.7.
    f.rot_x = -45.6f;
    tick(f, 1950);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(f.rot_x), 0xC236CCCCu);
    f.rot_x = 0.7f;
    tick(f, 2650);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(f.rot_x), 0x3F8CCCCDu);
}

TEST_F(Tour, After3500TheCounterGoesBackTo300AndOnlyTheTurningRepeats) {
    Form1& f = start_still_viewer();
    f.field_of_view = 90;
    f.rot_x = 1;
    f.rot_y = 2;
    EXPECT_EQ(tick(f, 3500), 1u);
    EXPECT_EQ(f.tour_tick, 300);
    EXPECT_EQ(f.rot_y, step(2, 0.4));
    const float y = f.rot_y;
    const auto before = plat::swap_count();
    f.Timer1_Timer();
    EXPECT_EQ(f.tour_tick, 301);
    EXPECT_EQ(plat::swap_count() - before, 1u);
    EXPECT_EQ(f.rot_y, step(y, -0.2));
    EXPECT_EQ(f.rot_x, 1);
    EXPECT_EQ(f.field_of_view, 90);
}

TEST_F(Tour, TheFirst249TicksWaitAndAKeyStartsTheWaitAgain) {
    Form1& f = start_still_viewer();
    f.tour_tick = 950;
    std::int16_t space = 32;
    f.key_isle(space);
    EXPECT_EQ(f.tour_tick, 0);
    const float rot_x = f.rot_x, rot_y = f.rot_y;
    const int fov = f.field_of_view;
    const auto before = plat::swap_count();
    for (int n = 1; n <= 249; ++n) {
        f.Timer1_Timer();
        ASSERT_EQ(f.tour_tick, n);
    }
    EXPECT_EQ(plat::swap_count(), before);
    EXPECT_EQ(f.rot_x, rot_x);
    EXPECT_EQ(f.rot_y, rot_y);
    EXPECT_EQ(f.field_of_view, fov);
    f.Timer1_Timer();
    EXPECT_EQ(f.tour_tick, 250);
    EXPECT_EQ(f.field_of_view, fov + 1);
    EXPECT_EQ(plat::swap_count() - before, 2u);
}

// Keys the viewer has no action for still restart the wait, whatever the layout: punctuation,
// locks, Pause, the Windows and Menu keys, the keypad with Num Lock on and off.
TEST_F(Tour, EveryKeyOfTheKeyboardStartsTheWaitAgain) {
    Form1& f = start_still_viewer();
    Display* d = x->display();
    struct row {
        const char* place;
        bool num_lock;
    };
    const row rows[] = {{"AC10", false}, {"AB10", false}, {"TLDE", false}, {"LSGT", false}, {"AD11", false},
                        {"CAPS", false}, {"NMLK", false}, {"SCLK", false}, {"PAUS", false}, {"PRSC", false},
                        {"LWIN", false}, {"RWIN", false}, {"COMP", false}, {"KPMU", false}, {"KPDV", true},
                        {"KPSU", false}, {"KPAD", true},  {"KP5", false},  {"KP5", true},   {"KP0", true},
                        {"KPDL", true},  {"LFSH", false}, {"RALT", false}};
    for (const char* layout : {"us", "tr"}) {
        ASSERT_TRUE(x->set_layout(layout));
        for (const row& r : rows) {
            const int keycode = keycode_of_place(d, r.place);
            ASSERT_NE(keycode, 0) << r.place;
            lock_num_lock(d, r.num_lock);
            f.tour_tick = 33;
            ASSERT_EQ(xdotool("key " + std::to_string(keycode)), 0);
            EXPECT_TRUE(pump_until([&] { return f.tour_tick == 0; }, 3s))
                << layout << " " << r.place << (r.num_lock ? " with Num Lock" : "");
        }
    }
    lock_num_lock(d, false);
}

TEST_F(Tour, TheFirstTickThatSeesOurWindowActiveRemembersIt) {
    Form1& f = start_still_viewer();
    // The ticks while the viewer came up have already found the form active.
    EXPECT_EQ(GLdeklarace::tour_active_window, f.window());

    // While another program holds the focus there is nothing of ours to remember: the watch
    // keeps trying and ends nothing.
    GLdeklarace::tour_active_window = 0;
    Display* d = x->display();
    focus_foreign_window(d);
    ASSERT_NO_THROW(f.Timer1_Timer());
    ASSERT_NO_THROW(f.Timer1_Timer());
    EXPECT_EQ(GLdeklarace::tour_active_window, 0u);

    XSetInputFocus(d, f.Picture1.window(), RevertToPointerRoot, CurrentTime);
    XSync(d, False);
    pump_for(std::chrono::milliseconds(30));
    f.Timer1_Timer();
    EXPECT_EQ(GLdeklarace::tour_active_window, f.window());
    EXPECT_EQ(plat::get_focus(), f.Picture1.window());
}

TEST_F(Tour, AnotherProgramTakingTheFocusEndsTheViewerWithoutItsExit) {
    const int cursor_before = plat::cursor_show_count();
    Form1& f = start_still_viewer();
    ASSERT_EQ(GLdeklarace::tour_active_window, f.window());
    focus_foreign_window(x->display());
    try {
        f.Timer1_Timer();
        FAIL() << "the tick went on";
    } catch (const program_ended&) {
    }
    // The end is at once: neither the wheel's procedure nor the cursor was given back.
    EXPECT_EQ(plat::get_window_proc(f.Picture1.window()), &GLinicializace::wheel_window_proc);
    EXPECT_EQ(plat::cursor_show_count(), cursor_before - 1);
}

TEST_F(Tour, GivingTheFocusNeverTakesItFromAnotherProgram) {
    Form1& f = start_still_viewer();
    Display* d = x->display();
    const Window other = focus_foreign_window(d);
    plat::set_focus(f.Picture1.window());
    f.Picture1.set_focus();
    XSync(d, False);
    EXPECT_EQ(input_focus(d), other);
    EXPECT_EQ(plat::get_active_window(), 0u);
}

// The real program, looked at from outside, with and without window managers.
class TourOutside : public ::testing::TestWithParam<wm> {};

namespace {

constexpr const char* title = "Quenmira Ekran Koruyucusu";

Window active_window(Display* d) {
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    Window w = 0;
    if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_ACTIVE_WINDOW", False), 0, 1, False,
                           XA_WINDOW, &type, &format, &n, &after, &data) == Success &&
        data) {
        if (n == 1) w = static_cast<Window>(*reinterpret_cast<long*>(data));
        XFree(data);
    }
    return w;
}

// The viewer's help box is showing.
bool help_shown(Display* d, Window viewer) {
    for (Window child : children_of(d, viewer)) {
        int x = 0, y = 0, w = 0, h = 0;
        if (is_viewable(d, child) && window_geometry(d, child, x, y, w, h) && w == 650) return true;
    }
    return false;
}

// twm speaks no EWMH: there the focus itself is what another program takes.
bool speaks_ewmh(wm manager) { return manager != wm::none && manager != wm::twm; }

// EWMH source indications of an activation request.
constexpr long from_application = 1, from_pager = 2;

// Starts the viewer, waits until its watch has seen it active, then activates a window of
// another client, once it shows or `at_once` as it is mapped: the viewer must end. With a window
// manager the request carries no timestamp.
void switching_away_ends_the_viewer(xvfb& x, wm manager, long source, bool at_once) {
    temp_dir home;
    process program({exe(), "/S"}, x.child_env(home));
    Display* d = x.display();
    const Window viewer = wait_for_viewable_window(d, title, 15s);
    ASSERT_NE(viewer, 0u) << program.output();
    // The viewer's picture box holds the focus, as its Activate event or a tick leaves it.
    const bool ewmh = speaks_ewmh(manager);
    ASSERT_TRUE(wait_until([&] { return focus_in_child_of(d, viewer) && (!ewmh || active_window(d) == viewer); }, 5s));
    // The watch remembers the viewer's window at a tick that sees it active. Ticks come from the
    // viewer's loop between its events: one that shows the help and, well over a tick's period
    // later, one that hides it again bracket at least one tick.
    xdotool("key F1");
    ASSERT_TRUE(wait_until([&] { return help_shown(d, viewer); }, 5s));
    std::this_thread::sleep_for(60ms);
    xdotool("key F9");
    ASSERT_TRUE(wait_until([&] { return !help_shown(d, viewer); }, 5s));
    ASSERT_TRUE(program.running());

    const Window other = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, 100, 100, 0, 0, 0);
    XStoreName(d, other, "another program");
    XSizeHints placed{};
    placed.flags = USPosition | PPosition;  // else twm asks the user where to put it
    XSetWMNormalHints(d, other, &placed);
    XMapRaised(d, other);
    XSync(d, False);
    if (!at_once) ASSERT_TRUE(wait_until([&] { return is_viewable(d, other); }, 3s));
    if (ewmh) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = other;
        e.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = source;
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    } else {
        XSetInputFocus(d, other, RevertToPointerRoot, CurrentTime);
    }
    XSync(d, False);
    const auto status = program.wait(10s);
    ASSERT_TRUE(status.has_value()) << "the viewer went on after losing the focus";
    EXPECT_EQ(*status, 0) << program.output();
    XDestroyWindow(d, other);
    XSync(d, False);
}

}  // namespace

TEST_P(TourOutside, SwitchingToAnotherProgramEndsTheViewer) {
    xvfb x({.window_manager = GetParam()});
    switching_away_ends_the_viewer(x, GetParam(), from_pager, false);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, TourOutside, ::testing::Values(wm::none, wm::openbox, wm::twm, wm::xfwm4),
                         [](const auto& info) { return std::string(info.param == wm::none ? "bare" : wm_name(info.param)); });

// NOTE: xfwm4 4.18.0 weighs the timestamps of focus changes: an application's request without one,
// made as its window maps, lost about every other time against a focus change of the viewer made
// with CurrentTime.
TEST(TourOutsideXfwm4, AnActivationWithoutTimestampEndsTheViewerEveryTime) {
    xvfb x({.window_manager = wm::xfwm4});
    for (int attempt = 1; attempt <= 5; ++attempt) {
        SCOPED_TRACE(attempt);
        switching_away_ends_the_viewer(x, wm::xfwm4, from_application, true);
        if (HasFatalFailure()) return;
    }
}

// The timer itself, not calls made by the test: the ticks it raises leave the view and the screen
// alone until tick 250, whose frames are the first of the tour.
TEST_F(Tour, UnderItsOwnTimerTheViewStaysStillUntilTheTourBegins) {
    Form1& f = start_viewer();
    // The notice stays up, so nothing but the tour would draw.
    f.Timer2.set_enabled(false);
    f.tour_tick = 0;  // as a key leaves it
    const float rot_x = f.rot_x, rot_y = f.rot_y;
    const int fov = f.field_of_view;
    const auto before = plat::swap_count();
    int last_still_tick = 0;
    bool moved_while_waiting = false;
    ASSERT_TRUE(pump_until(
        [&] {
            if (f.tour_tick >= 250) return true;
            last_still_tick = f.tour_tick;
            moved_while_waiting = moved_while_waiting || plat::swap_count() != before || f.rot_x != rot_x ||
                                  f.rot_y != rot_y || f.field_of_view != fov;
            return false;
        },
        120s))
        << "the tour never reached tick 250";
    EXPECT_FALSE(moved_while_waiting) << "the view moved or a frame came during the wait";
    EXPECT_GT(last_still_tick, 200) << "the wait was not followed tick by tick";
    EXPECT_GT(f.field_of_view, fov) << "the tour began with something else than a wider view";
    EXPECT_GT(plat::swap_count(), before);
}
