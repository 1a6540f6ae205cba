// The modal loop of every box and dialog, run in the test's own process: what it lets through to
// the program's other windows, what it keeps from them, and how it is left.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <functional>

#include "platform/app.h"
#include "platform/forms.h"
#include "platform/message_box.h"
#include "platform/windows.h"
#include "support/in_process.h"
#include "support/x_test_env.h"

using namespace testenv;

namespace {

constexpr const char* box_title = "Modal test box";

// A shown form with a ticking timer and a picture box that counts its keys; its Resize runs
// whatever the test puts there.
class watched_form : public plat::form {
public:
    watched_form() : plat::form("Modal test form") {
        move(0, 0, 3000, 3000);
        box.move(0, 0, 1500, 1500);
        tick.set_interval(20);
        tick.on_timer = [this] { ++ticks; };
        box.on_key_down = [this](std::int16_t&, std::int16_t) { ++keys; };
    }
    void Form_Resize() override {
        ++resizes;
        if (on_resize) on_resize();
    }
    plat::picture_box box{*this, "box"};
    plat::timer tick{*this};
    int ticks = 0, keys = 0, resizes = 0;
    std::function<void()> on_resize;
};

// Not a run-time error of the program (that would show its own box): what leaves a handler
// as the end of the program leaves it in these tests, or an allocation that failed.
struct handler_failure {};

class ModalLoop : public ::testing::Test {
protected:
    void SetUp() override { catch_program_end(); }
    void TearDown() override { end_layer(); }

    void show_form() {
        f.show();
        ASSERT_TRUE(pump_until([&] { return is_viewable(x.display(), f.window()) && f.ticks > 0; }, 10s));
        f.resizes = 0;
    }
    // A resize of the form by another client: its notice reaches the layer while the box is open.
    void resize_form_from_outside() {
        XResizeWindow(x.display(), f.window(), 300, 300);
        XSync(x.display(), False);
    }
    void send_key(Window w) {
        XEvent e{};
        e.xkey.type = KeyPress;
        e.xkey.display = x.display();
        e.xkey.window = w;
        e.xkey.root = DefaultRootWindow(x.display());
        e.xkey.same_screen = True;
        e.xkey.keycode = XKeysymToKeycode(x.display(), XK_a);
        XSendEvent(x.display(), w, False, NoEventMask, &e);
        XFlush(x.display());
    }

    xvfb x;
    watched_form f;
};

}  // namespace

// The box's own loop still resizes the form, but the key for its picture box and the close
// request for the form go nowhere; the close request for the box ends it.
TEST_F(ModalLoop, OtherWindowsFollowTheirSizeButGetNoInputWhileABoxIsOpen) {
    show_form();
    bool sent = false;
    f.on_resize = [&] {
        if (sent) return;
        sent = true;
        const plat::hwnd box = plat::find_window(box_title);
        ASSERT_NE(box, 0u);
        send_key(f.box.window());
        send_close_request(x.display(), f.window());
        send_close_request(x.display(), box);
    };
    resize_form_from_outside();
    EXPECT_EQ(plat::message_box("Kutu", plat::MB_OK, box_title), plat::IDOK);
    EXPECT_TRUE(sent) << "the form's resize did not come through the box's loop";
    EXPECT_EQ(f.resizes, 1);
    EXPECT_EQ(f.keys, 0);
    EXPECT_TRUE(f.loaded());
    EXPECT_EQ(plat::find_window(box_title), 0u);

    // Once the box is gone the same key reaches the picture box.
    send_key(f.box.window());
    EXPECT_TRUE(pump_until([&] { return f.keys == 1; }, 5s));
    f.unload();
}

// A handler of another window that fails while the box is open takes the box away with it, and
// the program's timers run again afterwards.
TEST_F(ModalLoop, AFailingHandlerOfAnotherWindowLeavesTheBoxAndTimersRunAgain) {
    show_form();
    f.on_resize = [] { throw handler_failure{}; };
    resize_form_from_outside();
    EXPECT_THROW(plat::message_box("Kutu", plat::MB_OK, box_title), handler_failure);
    EXPECT_EQ(plat::find_window(box_title), 0u);
    EXPECT_EQ(f.resizes, 1);
    const int before = f.ticks;
    EXPECT_TRUE(pump_until([&] { return f.ticks > before + 2; }, 5s)) << "the timers stayed stopped";
    f.unload();
}

// A form whose window another client destroys while a box is open stays loaded under the code
// that opened the box, and unloads once the box is gone.
TEST_F(ModalLoop, AFormDestroyedFromOutsideWhileABoxIsOpenUnloadsOnlyAfterTheBox) {
    show_form();
    bool destroyed = false;
    f.on_resize = [&] {
        if (destroyed) return;
        destroyed = true;
        const plat::hwnd box = plat::find_window(box_title);
        ASSERT_NE(box, 0u);
        XDestroyWindow(x.display(), f.window());
        XSync(x.display(), False);
        send_close_request(x.display(), box);
    };
    resize_form_from_outside();
    EXPECT_EQ(plat::message_box("Kutu", plat::MB_OK, box_title), plat::IDOK);
    EXPECT_TRUE(destroyed) << "the form's resize did not come through the box's loop";
    EXPECT_TRUE(f.loaded()) << "the form unloaded under the code that opened the box";
    EXPECT_TRUE(pump_until([&] { return !f.loaded(); }, 5s));
}
