// Form1 from its load to its end, inside the test process.
#include <gtest/gtest.h>

#include "platform/cursor.h"
#include "platform/gl.h"
#include "platform/windows.h"
#include "support/viewer_fixture.h"
#include "viewer/GLinicializace.h"

using namespace testenv;

class Form1Life : public viewer_fixture {};

TEST_F(Form1Life, LoadSetsTheStartValuesAndHidesTheCursor) {
    const int before = plat::cursor_show_count();
    // Load, Resize and Activate run inside the call, before any timer: what they leave is read
    // before the notice timer can run, however slow the machine.
    Form1& f = form1();
    f.show();
    EXPECT_EQ(f.eye_x, 0);
    EXPECT_EQ(f.eye_y, 0);
    EXPECT_EQ(f.eye_z, 18);
    EXPECT_EQ(f.field_of_view, 100);
    EXPECT_FLOAT_EQ(f.sphere_scale, 0.6f);
    EXPECT_EQ(f.rot_x, 0);
    EXPECT_EQ(f.rot_y, 0);
    EXPECT_EQ(f.rot_z, 0);
    EXPECT_EQ(plat::cursor_show_count(), before - 1);
    EXPECT_DOUBLE_EQ(f.Picture1.width(), 1024);
    EXPECT_DOUBLE_EQ(f.Picture1.height(), 768);
    EXPECT_DOUBLE_EQ(f.Foto_Orta_Mesaj.left(), 207);
    EXPECT_DOUBLE_EQ(f.Foto_Orta_Mesaj.top(), 344);
    EXPECT_TRUE(f.Foto_Orta_Mesaj.visible());
    EXPECT_FALSE(f.Foto_Dusuk_Mesaj.visible());
}

TEST_F(Form1Life, ResizePlacesBothNoticesWithoutShowingThem) {
    Form1& f = start_viewer();
    f.move(0, 0, 1280 * 15, 1024 * 15);
    EXPECT_DOUBLE_EQ(f.Picture1.width(), 1280);
    EXPECT_DOUBLE_EQ(f.Picture1.height(), 1024);
    for (auto* notice : {&f.Foto_Orta_Mesaj, &f.Foto_Dusuk_Mesaj}) {
        EXPECT_DOUBLE_EQ(notice->left(), 335);
        EXPECT_DOUBLE_EQ(notice->top(), 472);
        EXPECT_DOUBLE_EQ(notice->width(), 610);
        EXPECT_DOUBLE_EQ(notice->height(), 80);
    }
    EXPECT_FALSE(f.Foto_Dusuk_Mesaj.visible());
}

TEST_F(Form1Life, NoticeTimerHidesTheNoticeAfterFiveSecondsAndStops) {
    const auto loading = std::chrono::steady_clock::now();  // the timer counts from the load, after this
    Form1& f = start_viewer();
    ASSERT_TRUE(f.Foto_Orta_Mesaj.visible());
    ASSERT_TRUE(pump_until([&] { return !f.Foto_Orta_Mesaj.visible(); }, std::chrono::seconds(10)));
    const auto hidden_after = std::chrono::steady_clock::now() - loading;
    EXPECT_GE(hidden_after, std::chrono::milliseconds(5000));
    EXPECT_LT(hidden_after, std::chrono::milliseconds(8000));
    EXPECT_FALSE(f.Foto_Dusuk_Mesaj.visible());
    EXPECT_FALSE(f.Timer2.enabled());
    f.Form_Resize();
    EXPECT_FALSE(f.Foto_Orta_Mesaj.visible());
}

// Whichever notice the texture made visible, the notice timer hides it, and both stay hidden.
TEST_F(Form1Life, NoticeTimerHidesTheNoticeOfEitherPicture) {
    Form1& f = start_still_viewer();
    f.Timer2.set_enabled(false);
    for (plat::picture_box* notice : {&f.Foto_Orta_Mesaj, &f.Foto_Dusuk_Mesaj}) {
        f.Foto_Orta_Mesaj.set_visible(false);
        notice->set_visible(true);
        f.Timer2.set_enabled(true);
        f.Timer2_Timer();
        EXPECT_FALSE(f.Foto_Orta_Mesaj.visible()) << notice->name();
        EXPECT_FALSE(f.Foto_Dusuk_Mesaj.visible()) << notice->name();
        EXPECT_FALSE(f.Timer2.enabled()) << notice->name();
        EXPECT_FALSE(is_viewable(x->display(), notice->window())) << notice->name();
    }
}

TEST_F(Form1Life, ViewerExitGivesBackTheWindowProcedureAndTheCursor) {
    const int before = plat::cursor_show_count();
    Form1& f = start_viewer();
    const plat::hwnd box = f.Picture1.window();
    EXPECT_EQ(plat::get_window_proc(box), &GLinicializace::wheel_window_proc);
    try {
        std::int16_t cancel = 0;
        f.Form_Unload(cancel);
        FAIL() << "Unload came back";
    } catch (const program_ended& end) {
        EXPECT_EQ(end.status, 0);
    }
    EXPECT_NE(plat::get_window_proc(box), &GLinicializace::wheel_window_proc);
    EXPECT_EQ(plat::get_window_proc(box), GLinicializace::saved_wheel_proc);
    EXPECT_EQ(plat::cursor_show_count(), before);
}

TEST_F(Form1Life, AKeyThatReachesTheFormsOwnWindowGoesToItsPictureBox) {
    Form1& f = start_viewer();
    f.Timer1.set_enabled(false);
    f.tour_tick = 100;
    const std::int32_t before = f.field_of_view;
    const auto frames = plat::swap_count();
    plat::send_message(f.window(), plat::WM_KEYDOWN, plat::VK_NEXT, 0);
    EXPECT_EQ(f.field_of_view, std::min(before + 3, 120));
    EXPECT_EQ(f.tour_tick, 0);
    EXPECT_EQ(plat::swap_count(), frames + 2);
}

// Another client destroys the viewer's window, or only its OpenGL box: the viewer ends through its
// exit sequence, as a close would end it.
class Form1Destroyed : public viewer_fixture, public ::testing::WithParamInterface<bool> {};

TEST_P(Form1Destroyed, TheViewerEndsThroughItsExit) {
    const int before = plat::cursor_show_count();
    Form1& f = start_still_viewer();
    const plat::hwnd box = f.Picture1.window();
    Display* d = x->display();
    XDestroyWindow(d, GetParam() ? f.window() : box);
    XSync(d, False);
    try {
        pump_for(std::chrono::seconds(5));
        FAIL() << "the viewer went on without its window";
    } catch (const program_ended& end) {
        EXPECT_EQ(end.status, 0);
    }
    EXPECT_EQ(plat::get_window_proc(box), GLinicializace::saved_wheel_proc);
    EXPECT_EQ(plat::cursor_show_count(), before);
}

INSTANTIATE_TEST_SUITE_P(Window, Form1Destroyed, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Form" : "PictureBox"; });
