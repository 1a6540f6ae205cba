// The look-around: each mouse move turns the view by an eighth of a degree a pixel, one event
// behind, brings the pointer back to the centre near an edge and makes the tour wait again.
// The cursor modules beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <functional>
#include <thread>

#include "platform/basic.h"
#include "platform/cursor.h"
#include "platform/gl.h"
#include "platform/windows.h"
#include "support/viewer_fixture.h"
#include "viewer/Fare.h"
#include "viewer/FareGosterGizle.h"
#include "viewer/FareOgren.h"

using namespace testenv;

namespace {

plat::point pointer(Display* d) {
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
    return {rx, ry};
}

void warp(Display* d, int x, int y) {
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, x, y);
    XSync(d, False);
}

bool operator==(plat::point a, plat::point b) { return a.x == b.x && a.y == b.y; }

// Where the pointer rests between the calls of a test: away from the centre and the edges, so a
// recentring and the read at the end of a call both show.
constexpr plat::point rest{300, 200};

}  // namespace

class Mouse : public viewer_fixture {
protected:
    // One call as the MouseMove events make it, handed cursor_pos with (lx, ly) remembered.
    std::uint64_t move(Form1& f, int x, int y, float lx, float ly) {
        warp(this->x->display(), rest.x, rest.y);
        Fare::cursor_pos = {x, y};
        f.last_mouse_x = lx;
        f.last_mouse_y = ly;
        const auto before = plat::swap_count();
        f.opengl_hareket(Fare::cursor_pos.x, Fare::cursor_pos.y);
        return plat::swap_count() - before;
    }
};

TEST_F(Mouse, TurnsByAnEighthOfTheMovementAndRecentresNearAnEdge) {
    Form1& f = start_still_viewer();
    struct row {
        int x, y;
        float lx, ly;
        double turn_x, turn_y;  // added to rot_x and rot_y
        bool recentres;
    };
    const row rows[] = {
        {0, 0, 0, 0, 0, 0, true},  // the first event after the start
        {600, 384, 512, 384, 0, 11, false},
        {512, 400, 512, 384, 2, 0, false},
        {2, 300, 40, 300, 0, -4.75, true},
        {4, 384, 4, 384, 0, 0, true},
        {5, 384, 5, 384, 0, 0, false},
        {1019, 384, 1019, 384, 0, 0, false},
        {1020, 384, 1020, 384, 0, 0, true},
        {512, 4, 512, 4, 0, 0, true},
        {512, 5, 512, 5, 0, 0, false},
        {512, 763, 512, 763, 0, 0, false},
        {512, 764, 512, 764, 0, 0, true},
        {-3, 384, -3, 384, 0, 0, true},  // off the screen counts as below 5
        {700, 760, 650, 100, 82.5, 6.25, false},
        {700, 1000, 650, 280, 90, 6.25, true},  // 720 pixels down add 90
    };
    for (const row& r : rows) {
        f.rot_x = 350;
        f.rot_y = -20;
        const auto frames = move(f, r.x, r.y, r.lx, r.ly);
        const std::string where = std::to_string(r.x) + "," + std::to_string(r.y);
        EXPECT_EQ(frames, 1u) << where;
        // No wrap into 0 to 360.
        EXPECT_EQ(f.rot_x, static_cast<float>(350 + r.turn_x)) << where;
        EXPECT_EQ(f.rot_y, static_cast<float>(-20 + r.turn_y)) << where;
        const plat::point centre{512, 384};
        const plat::point remembered{static_cast<int>(f.last_mouse_x), static_cast<int>(f.last_mouse_y)};
        if (r.recentres) {
            EXPECT_TRUE(remembered == centre) << where;
            EXPECT_TRUE(pointer(x->display()) == centre) << where;
            EXPECT_TRUE(Fare::cursor_pos == centre) << where;
        } else {
            EXPECT_TRUE(remembered == (plat::point{r.x, r.y})) << where;
            EXPECT_TRUE(pointer(x->display()) == rest) << where;
            // The read at the end finds the real pointer.
            EXPECT_TRUE(Fare::cursor_pos == rest) << where;
        }
    }
}

TEST_F(Mouse, FollowsThePointerOneEventBehind) {
    Form1& f = start_still_viewer();
    Display* d = x->display();
    // The first event: nothing turns, the pointer goes to the centre and is remembered.
    f.opengl_hareket(Fare::cursor_pos.x, Fare::cursor_pos.y);
    EXPECT_EQ(f.rot_x, 0);
    EXPECT_EQ(f.rot_y, 0);
    EXPECT_TRUE(Fare::cursor_pos == (plat::point{512, 384}));
    // At rest after a recentring: nothing turns.
    f.opengl_hareket(Fare::cursor_pos.x, Fare::cursor_pos.y);
    EXPECT_EQ(f.rot_y, 0);
    // The pointer moves 80 right; the event that reports it turns by what the previous read saw.
    warp(d, 592, 384);
    f.opengl_hareket(Fare::cursor_pos.x, Fare::cursor_pos.y);
    EXPECT_EQ(f.rot_y, 0);
    warp(d, 600, 384);
    f.opengl_hareket(Fare::cursor_pos.x, Fare::cursor_pos.y);
    EXPECT_EQ(f.rot_y, 10);
    // When the mouse stops, the last step waits for the next event.
    f.opengl_hareket(Fare::cursor_pos.x, Fare::cursor_pos.y);
    EXPECT_EQ(f.rot_y, 11);
    f.opengl_hareket(Fare::cursor_pos.x, Fare::cursor_pos.y);
    EXPECT_EQ(f.rot_y, 11);
    EXPECT_EQ(f.rot_x, 0);
}

TEST_F(Mouse, EveryPictureBoxTurnsFromTheCursorAndResetsTheTour) {
    Form1& f = start_still_viewer();
    Display* d = x->display();
    for (plat::picture_box* box :
         {&f.Picture1, &f.Picture2, &f.Foto_Orta_Mesaj, &f.Foto_Dusuk_Mesaj, &f.Foto_Buyuk, &f.Foto_Kucuk}) {
        warp(d, rest.x, rest.y);
        Fare::cursor_pos = {600, 384};
        f.last_mouse_x = 512;
        f.last_mouse_y = 384;
        f.rot_y = 0;
        f.tour_tick = 99;
        const auto before = plat::swap_count();
        // The event's own position (10, 10 in the box) is not used.
        plat::send_message(box->window(), plat::WM_MOUSEMOVE, 0, (10 << 16) | 10);
        EXPECT_EQ(f.rot_y, 11) << box->name();
        EXPECT_EQ(f.tour_tick, 0) << box->name();
        EXPECT_EQ(plat::swap_count() - before, 1u) << box->name();
        EXPECT_TRUE(Fare::cursor_pos == rest) << box->name();
    }
}

TEST_F(Mouse, TheTourWaitsAgainEvenWhenTheTurnFailsPartWay) {
    Form1& f = start_still_viewer();
    Display* d = x->display();
    warp(d, rest.x, rest.y);
    // A turn beyond the Single range raises the overflow error in the first step; the event
    // passes over it, and nothing after that step runs.
    f.rot_y = FLT_MAX;
    f.last_mouse_x = -FLT_MAX;
    f.last_mouse_y = 0;
    f.rot_x = 7;
    Fare::cursor_pos = {600, 384};
    f.tour_tick = 500;
    const auto before = plat::swap_count();
    plat::send_message(f.Picture1.window(), plat::WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(f.tour_tick, 0);
    EXPECT_EQ(f.rot_y, FLT_MAX);
    EXPECT_EQ(f.rot_x, 7);
    EXPECT_EQ(f.last_mouse_x, -FLT_MAX);
    EXPECT_EQ(plat::swap_count(), before);
    EXPECT_TRUE(Fare::cursor_pos == (plat::point{600, 384}));
}

TEST_F(Mouse, CursorModulesMoveReadHideAndShow) {
    Display* d = x->display();
    Fare::cursor_move_to(100, 200);
    // The move goes out on the program's own connection: the server may still be busy with this
    // test's requests when it arrives.
    EXPECT_TRUE(wait_until([&] { return pointer(d) == (plat::point{100, 200}); }, 5s));

    warp(d, 321, 123);
    Fare::cursor_pos = {7, 8};
    EXPECT_EQ(FareÖğren::cursor_x(), 321);
    EXPECT_EQ(FareÖğren::cursor_y(), 123);
    EXPECT_TRUE(FareÖğren::cursor_sample == (plat::point{321, 123}));
    EXPECT_TRUE(Fare::cursor_pos == (plat::point{7, 8}));
    Fare::cursor_read();
    EXPECT_TRUE(Fare::cursor_pos == (plat::point{321, 123}));

    const int count = plat::cursor_show_count();
    FareGösterGizle::cursor_hide();
    EXPECT_EQ(plat::cursor_show_count(), count - 1);
    FareGösterGizle::cursor_hide();
    EXPECT_EQ(plat::cursor_show_count(), count - 2);
    FareGösterGizle::cursor_show();
    FareGösterGizle::cursor_show();
    EXPECT_EQ(plat::cursor_show_count(), count);
}

// The centre of an odd width goes to the even neighbour of the half.
class MouseOddScreen : public Mouse, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    xvfb::options screen() const override { return {.width = GetParam().first, .height = 768}; }
};

TEST_P(MouseOddScreen, RecentresOnTheEvenNeighbourOfTheHalf) {
    Form1& f = start_still_viewer();
    ASSERT_EQ(f.scale_width(), GetParam().first);
    move(f, 2, 300, 2, 300);
    const plat::point centre{GetParam().second, 384};
    EXPECT_TRUE(pointer(x->display()) == centre);
    EXPECT_TRUE(Fare::cursor_pos == centre);
    EXPECT_EQ(f.last_mouse_x, GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Widths, MouseOddScreen, ::testing::Values(std::pair{1365, 682}, std::pair{1367, 684}),
                         [](const auto& info) { return std::to_string(info.param.first); });

namespace {

// The view is seen to change `count` times in a row, each read differing from the one before:
// more than the one frame a late mouse event could present, so the tour is turning it.
bool view_keeps_turning(const std::function<std::vector<std::uint32_t>()>& shot, int count) {
    auto last = shot();
    for (int change = 0; change < count; ++change) {
        if (!wait_until([&] { return shot() != last; }, 30s)) return false;
        last = shot();
    }
    return true;
}

}  // namespace

// A real move under the running timer, followed tick by tick: the tour starts its wait again, the
// view stays still through tick 249 and the tour's first frames come at tick 250.
TEST_F(Mouse, ARealMoveMakesTheRunningTourWaitAgain) {
    Form1& f = start_viewer();
    // The notice stays up, so only the tour and the mouse draw.
    f.Timer2.set_enabled(false);
    Display* d = x->display();
    const plat::point centre{512, 384};
    // The first move only brings the pointer to the centre; its warp's own event follows.
    xdotool("mousemove 600 500");
    ASSERT_TRUE(pump_until([&] { return pointer(d) == centre; }, 30s));

    // The tour turning, as after a while alone.
    const float rot_y = f.rot_y;
    f.tour_tick = 400;
    ASSERT_TRUE(pump_until([&] { return f.tour_tick >= 403 && f.rot_y != rot_y; }, 60s)) << "the tour did not turn";

    xdotool("mousemove_relative -- -16 8");
    ASSERT_TRUE(pump_until([&] { return f.tour_tick < 250; }, 30s)) << "the move did not restart the wait";
    struct view {
        float rot_x, rot_y;
        std::int32_t fov;
        std::uint64_t swaps;
        bool operator==(const view&) const = default;
    };
    const auto now = [&] { return view{f.rot_x, f.rot_y, f.field_of_view, plat::swap_count()}; };
    const view after_move = now();
    int last_still_tick = f.tour_tick;
    bool moved_while_waiting = false, another_event = false;
    ASSERT_TRUE(pump_until(
        [&] {
            if (f.tour_tick >= 250) return true;
            another_event = another_event || f.tour_tick < last_still_tick;
            last_still_tick = f.tour_tick;
            moved_while_waiting = moved_while_waiting || !(now() == after_move);
            return false;
        },
        120s))
        << "the tour never came back";
    EXPECT_FALSE(another_event) << "a mouse event came after the move";
    EXPECT_FALSE(moved_while_waiting) << "the view moved or a frame came during the wait";
    EXPECT_GT(last_still_tick, 200) << "the wait was not followed tick by tick";
    // It starts again from its beginning: the field of view widens first.
    EXPECT_GT(f.field_of_view, after_move.fov);
    EXPECT_EQ(f.rot_x, after_move.rot_x);
    EXPECT_GT(plat::swap_count(), after_move.swaps);
}

// The real program under xdotool.
TEST(MouseOutside, MovesTurnTheViewRecentreAndMakeTheTourWait) {
    xvfb x;
    temp_dir home;
    process program({exe(), "/S"}, x.child_env(home));
    Display* d = x.display();
    ASSERT_NE(wait_for_viewable_window(d, "Quenmira Ekran Koruyucusu", 15s), 0u) << program.output();
    // Below-left of the start notice, away from the key label.
    const auto shot = [&] { return screen_pixels(d, 40, 520, 300, 200); };
    const auto still = steady_screen_pixels(d, 40, 520, 300, 200);

    // The first move sends the pointer to the centre; the moves after it turn the view.
    const plat::point centre{512, 384};
    xdotool("mousemove 600 500");
    EXPECT_TRUE(wait_until([&] { return pointer(d) == centre; }, 10s));
    for (int step = 1; step <= 4; ++step)
        xdotool("mousemove " + std::to_string(512 + 40 * step) + " " + std::to_string(384 + 20 * step));
    EXPECT_TRUE(wait_until([&] { return shot() != still; }, 10s)) << "the view did not turn";

    // Near the left edge: the next event finds the pointer there and brings it back.
    ASSERT_TRUE(wait_until(
        [&] {
            xdotool("mousemove 2 300");
            std::this_thread::sleep_for(50ms);
            return pointer(d) == centre;
        },
        10s))
        << "the pointer stayed near the edge";

    // Left alone, the tour starts turning the view by itself; after a move it waits (followed tick
    // by tick in ARealMoveMakesTheRunningTourWaitAgain) and then turns the view again.
    ASSERT_TRUE(view_keeps_turning(shot, 5)) << "the tour did not start";
    xdotool("mousemove_relative -- -16 8");
    EXPECT_TRUE(view_keeps_turning(shot, 5)) << "the tour did not come back after the move";
    EXPECT_TRUE(program.running());
}
