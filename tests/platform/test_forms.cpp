// Forms and their controls: a form's controls die before the form itself (they are members of the
// derived form), so nothing of the form's own end may reach them.
#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>

#include "platform/app.h"
#include "platform/forms.h"
#include "platform/windows.h"
#include "support/in_process.h"
#include "support/x_test_env.h"

using namespace testenv;

namespace {

constexpr std::byte dead_mark{0xA5};

// Room for controls outside the form, so it is still there to look at once the form is gone.
// After the form has destroyed the controls their bytes get a mark (and are poisoned under
// AddressSanitizer): whatever the rest of the form's end does to a dead control shows.
struct outside_room {
    alignas(plat::timer) std::array<std::byte, sizeof(plat::timer)> timer_bytes;
    alignas(plat::picture_box) std::array<std::byte, sizeof(plat::picture_box)> box_bytes;

    void mark_dead() {
        timer_bytes.fill(dead_mark);
        box_bytes.fill(dead_mark);
        ASAN_POISON_MEMORY_REGION(this, sizeof *this);
    }
    bool untouched() {
        ASAN_UNPOISON_MEMORY_REGION(this, sizeof *this);
        const auto marked = [](const auto& bytes) {
            return std::all_of(bytes.begin(), bytes.end(), [](std::byte b) { return b == dead_mark; });
        };
        return marked(timer_bytes) && marked(box_bytes);
    }
};

// A form whose timer and inner box live in the room above and die at the start of its end, as a
// derived form's members do; its outer box is an ordinary member and dies after them.
class form_with_controls_outside : public plat::form {
public:
    explicit form_with_controls_outside(outside_room& room) : plat::form("Forms test"), room_(room) {
        move(0, 0, 3000, 3000);
        outer.move(0, 0, 1500, 1500);
        timer_ = new (room.timer_bytes.data()) plat::timer(*this);
        timer_->set_interval(10);
        inner_ = new (room.box_bytes.data()) plat::picture_box(outer, "inner");
        inner_->move(10, 10, 50, 50);
    }
    ~form_with_controls_outside() override {
        inner_->~picture_box();
        timer_->~timer();
        room_.mark_dead();
    }
    plat::picture_box outer{*this, "outer"};
    plat::timer& timer() { return *timer_; }
    plat::picture_box& inner() { return *inner_; }

private:
    outside_room& room_;
    plat::timer* timer_ = nullptr;
    plat::picture_box* inner_ = nullptr;
};

enum class life { never_loaded, loaded, unloaded };

}  // namespace

class Forms : public ::testing::Test {
protected:
    void SetUp() override { catch_program_end(); }
    void TearDown() override {
        if (!ended_) end_layer();
    }
    void end_layer(int declared_x_errors = 0) {
        testenv::end_layer(declared_x_errors);
        ended_ = true;
    }
    xvfb x;

private:
    bool ended_ = false;
};

TEST_F(Forms, TheEndOfAFormTouchesNoneOfItsDeadControls) {
    for (const life l : {life::never_loaded, life::loaded, life::unloaded}) {
        outside_room room;
        {
            auto f = std::make_unique<form_with_controls_outside>(room);
            if (l != life::never_loaded) {
                f->load();
                ASSERT_NE(f->inner().window(), 0u);
                ASSERT_TRUE(f->timer().counting());
            }
            if (l == life::unloaded) f->unload();
        }
        EXPECT_TRUE(room.untouched()) << "life " << static_cast<int>(l);
    }
}

namespace {

// What the layer writes on stderr while `run` runs.
std::string stderr_of(const std::function<void()>& run) {
    std::fflush(stderr);
    FILE* sink = std::tmpfile();
    const int saved = dup(fileno(stderr));
    dup2(fileno(sink), fileno(stderr));
    run();
    std::fflush(stderr);
    dup2(saved, fileno(stderr));
    close(saved);
    std::string text;
    std::rewind(sink);
    for (int ch = std::fgetc(sink); ch != EOF; ch = std::fgetc(sink)) text += static_cast<char>(ch);
    std::fclose(sink);
    return text;
}

class plain_form : public plat::form {
public:
    plain_form() : plat::form("Forms test") { move(0, 0, 3000, 3000); }
    plat::picture_box box{*this, "box"};
};

}  // namespace

// Another client destroys a box's window; a move of the box then fails outside any trap, while the
// layer's own look at the window expects the failure.
TEST_F(Forms, AnXErrorOutsideATrapIsCountedAndToldInOneLine) {
    plain_form f;
    f.load();
    const plat::hwnd box = f.box.window();
    ASSERT_TRUE(plat::is_window(box));  // a round trip: the server has made it
    XDestroyWindow(x.display(), box);
    XSync(x.display(), False);
    EXPECT_FALSE(plat::is_window(box));
    EXPECT_EQ(plat::untrapped_x_errors(), 0);

    const std::string told = stderr_of([&] {
        f.box.move(0, 0, 700, 700);
        plat::is_window(f.window());  // a round trip: the error has come back
    });
    EXPECT_EQ(plat::untrapped_x_errors(), 1);
    EXPECT_EQ(x_errors_reported(told), 1) << told;
    EXPECT_NE(told.find("X error 3 (BadWindow"), std::string::npos) << told;
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    f.unload();
    end_layer(1);
}
