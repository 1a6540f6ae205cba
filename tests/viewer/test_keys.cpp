// The viewer's keys: field of view, scale and angles with their limits, the help picture, the
// lighting presets and the two ways out.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <X11/Xatom.h>

#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <numbers>

#include "platform/basic.h"
#include "platform/cursor.h"
#include "platform/gl.h"
#include "platform/windows.h"
#include "support/viewer_fixture.h"
#include "viewer/GLinicializace.h"

using namespace testenv;

namespace {

using rgba = std::array<float, 4>;

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

rgba light0(GLenum parameter) {
    rgba v{};
    glGetLightfv(GL_LIGHT0, parameter, v.data());
    return v;
}

GLint integer(GLenum what) {
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
}

}  // namespace

class Keys : public viewer_fixture {
protected:
    // Presses a key through key_isle and gives the frames it presented. Every key sets the tour
    // counter back to 0.
    static std::uint64_t press(Form1& f, std::int16_t code) {
        f.tour_tick = 77;
        const auto before = plat::swap_count();
        std::int16_t key = code;
        f.key_isle(key);
        EXPECT_EQ(key, code) << "the key code was written";
        EXPECT_EQ(f.tour_tick, 0) << "key " << code;
        return plat::swap_count() - before;
    }
};

TEST_F(Keys, PageUpAndPageDownStepByThreeWithinTheLimitsAndAlwaysRefresh) {
    Form1& f = start_still_viewer();
    struct row {
        int from;
        std::int16_t key;
        int to;
    };
    for (const row r : {row{61, plat::VK_PRIOR, 60}, row{60, plat::VK_PRIOR, 60}, row{100, plat::VK_PRIOR, 97},
                        row{118, plat::VK_NEXT, 120}, row{120, plat::VK_NEXT, 120}, row{100, plat::VK_NEXT, 103}}) {
        f.field_of_view = r.from;
        EXPECT_EQ(press(f, r.key), 2u) << r.from << " key " << r.key;
        EXPECT_EQ(f.field_of_view, r.to) << r.from << " key " << r.key;
        EXPECT_NEAR(projected_fov(), r.to, 1e-3);
    }
}

TEST_F(Keys, HomeAndEndStopAtTheSinglesNearestTheirLimits) {
    Form1& f = start_still_viewer();
    ASSERT_EQ(f.sphere_scale, 0.6f);
    for (int n = 1; n <= 29; ++n) {
        EXPECT_EQ(press(f, plat::VK_HOME), 1u);
        ASSERT_LT(f.sphere_scale, 9.99999f) << "press " << n;
    }
    press(f, plat::VK_HOME);
    EXPECT_EQ(bits(f.sphere_scale), 0x411FFFF6u);
    press(f, plat::VK_HOME);
    EXPECT_EQ(bits(f.sphere_scale), 0x411FFFF6u);

    f.sphere_scale = 0.6f;
    for (int n = 1; n <= 49; ++n) {
        EXPECT_EQ(press(f, plat::VK_END), 1u);
        ASSERT_GT(f.sphere_scale, 0.00321f) << "press " << n;
    }
    press(f, plat::VK_END);
    EXPECT_EQ(bits(f.sphere_scale), 0x3B525EDDu);
    EXPECT_EQ(static_cast<double>(f.sphere_scale), 0.0032099999953061342);
}

TEST_F(Keys, F2GivesTheWidestViewAndTheSmallestScale) {
    Form1& f = start_still_viewer();
    f.field_of_view = 70;
    f.sphere_scale = 3;
    EXPECT_EQ(press(f, plat::VK_F2), 2u);
    EXPECT_EQ(f.field_of_view, 120);
    EXPECT_EQ(bits(f.sphere_scale), 0x3B525EDDu);
    EXPECT_NEAR(projected_fov(), 120, 1e-3);
    EXPECT_EQ(press(f, plat::VK_END), 1u);
    EXPECT_EQ(bits(f.sphere_scale), 0x3B525EDDu);
}

TEST_F(Keys, ArrowsTurnByOneDegreeEach) {
    Form1& f = start_still_viewer();
    struct row {
        std::int16_t key;
        double dx, dy;
    };
    for (const row r : {row{plat::VK_LEFT, 0, -1}, row{plat::VK_UP, -1, 0}, row{plat::VK_RIGHT, 0, 1},
                        row{plat::VK_DOWN, 1, 0}}) {
        f.rot_x = 12.34f;
        f.rot_y = 0.7f;
        EXPECT_EQ(press(f, r.key), 1u);
        EXPECT_EQ(f.rot_x, static_cast<float>(static_cast<double>(12.34f) + r.dx)) << "key " << r.key;
        EXPECT_EQ(f.rot_y, static_cast<float>(static_cast<double>(0.7f) + r.dy)) << "key " << r.key;
    }
    // No wrap: the angle keeps growing past a whole turn.
    f.rot_y = 359.5f;
    press(f, plat::VK_RIGHT);
    EXPECT_EQ(f.rot_y, 360.5f);
}

TEST_F(Keys, KeysWithoutAnActionOnlyResetTheTour) {
    Form1& f = start_still_viewer();
    f.rot_x = 4;
    f.rot_y = 5;
    f.field_of_view = 88;
    f.sphere_scale = 1.5f;
    for (std::int16_t code : {std::int16_t{32}, std::int16_t{13}, std::int16_t{65}, plat::VK_F11, plat::VK_F12,
                              plat::VK_SHIFT, plat::VK_CONTROL, std::int16_t{0}, std::int16_t{-1}}) {
        EXPECT_EQ(press(f, code), 0u) << "key " << code;
        EXPECT_EQ(f.rot_x, 4);
        EXPECT_EQ(f.rot_y, 5);
        EXPECT_EQ(f.rot_z, 0);
        EXPECT_EQ(f.field_of_view, 88);
        EXPECT_EQ(f.sphere_scale, 1.5f);
        EXPECT_FALSE(f.Picture2.visible());
        EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    }
}

TEST_F(Keys, EveryPictureBoxPassesItsKeysOnOnceShiftIgnored) {
    Form1& f = start_still_viewer();
    for (plat::picture_box* box :
         {&f.Picture1, &f.Picture2, &f.Foto_Buyuk, &f.Foto_Kucuk, &f.Foto_Orta_Mesaj, &f.Foto_Dusuk_Mesaj}) {
        f.rot_y = 0;
        f.tour_tick = 10;
        const auto before = plat::swap_count();
        plat::send_message(box->window(), plat::WM_KEYDOWN, plat::VK_RIGHT, plat::SHIFT_MASK | plat::CTRL_MASK);
        EXPECT_EQ(f.rot_y, 1) << box->name();
        EXPECT_EQ(plat::swap_count() - before, 1u) << box->name();
        EXPECT_EQ(f.tour_tick, 0) << box->name();
    }
    plat::send_message(f.Picture1.window(), plat::WM_KEYDOWN, plat::VK_F1, plat::SHIFT_MASK);
    EXPECT_TRUE(f.Picture2.visible());
}

TEST_F(Keys, F1ShowsTheHelpInTheMiddleAndF9HidesIt) {
    Form1& f = start_still_viewer();
    EXPECT_FALSE(f.Picture2.visible());
    EXPECT_EQ(press(f, plat::VK_F1), 0u);
    EXPECT_TRUE(f.Picture2.visible());
    EXPECT_DOUBLE_EQ(f.Picture2.left(), 187);
    EXPECT_DOUBLE_EQ(f.Picture2.top(), 239);
    EXPECT_DOUBLE_EQ(f.Picture2.width(), 650);
    EXPECT_DOUBLE_EQ(f.Picture2.height(), 290);
    Display* d = x->display();
    XSync(d, False);
    EXPECT_TRUE(wait_until([&] { return is_viewable(d, f.Picture2.window()); }, 2s));
    int wx = 0, wy = 0, w = 0, h = 0;
    ASSERT_TRUE(window_geometry(d, f.Picture2.window(), wx, wy, w, h));
    EXPECT_EQ(wx, 187);
    EXPECT_EQ(wy, 239);
    EXPECT_EQ(w, 650);
    EXPECT_EQ(h, 290);

    // Again while shown: placed again, still shown.
    f.Picture2.move(0, 0, 10, 10);
    press(f, plat::VK_F1);
    EXPECT_TRUE(f.Picture2.visible());
    EXPECT_DOUBLE_EQ(f.Picture2.left(), 187);
    EXPECT_DOUBLE_EQ(f.Picture2.height(), 290);

    EXPECT_EQ(press(f, plat::VK_F9), 0u);
    EXPECT_FALSE(f.Picture2.visible());
    XSync(d, False);
    EXPECT_TRUE(wait_until([&] { return !is_viewable(d, f.Picture2.window()); }, 2s));
}

TEST_F(Keys, EscShowsTheHelpAndEscAgainEndsThroughTheExit) {
    const int cursor_before = plat::cursor_show_count();
    Form1& f = start_still_viewer();
    const plat::hwnd box = f.Picture1.window();
    press(f, plat::VK_ESCAPE);
    EXPECT_TRUE(f.Picture2.visible());
    EXPECT_DOUBLE_EQ(f.Picture2.left(), 187);
    EXPECT_DOUBLE_EQ(f.Picture2.top(), 239);
    // F9 between them: the second Esc shows the help again.
    press(f, plat::VK_F9);
    press(f, plat::VK_ESCAPE);
    EXPECT_TRUE(f.Picture2.visible());
    try {
        std::int16_t esc = plat::VK_ESCAPE;
        f.key_isle(esc);
        FAIL() << "Esc over the help came back";
    } catch (const program_ended& end) {
        EXPECT_EQ(end.status, 0);
    }
    EXPECT_EQ(plat::cursor_show_count(), cursor_before);
    EXPECT_EQ(plat::get_window_proc(box), GLinicializace::saved_wheel_proc);
    EXPECT_NE(plat::get_window_proc(box), &GLinicializace::wheel_window_proc);
}

TEST_F(Keys, F10EndsThroughTheExitAndGivesTheCursorBack) {
    const int cursor_before = plat::cursor_show_count();
    Form1& f = start_still_viewer();
    ASSERT_EQ(plat::cursor_show_count(), cursor_before - 1);
    const plat::hwnd box = f.Picture1.window();
    try {
        std::int16_t f10 = plat::VK_F10;
        f.key_isle(f10);
        FAIL() << "F10 came back";
    } catch (const program_ended& end) {
        EXPECT_EQ(end.status, 0);
    }
    EXPECT_EQ(plat::cursor_show_count(), cursor_before);
    EXPECT_EQ(plat::get_window_proc(box), GLinicializace::saved_wheel_proc);
}

TEST_F(Keys, KeysFromTheKeyboardReachTheViewer) {
    Form1& f = start_still_viewer();
    struct row {
        const char* keys;
        std::function<bool()> done;
    };
    const row rows[] = {
        {"Prior", [&] { return f.field_of_view == 97; }},
        {"Next Next", [&] { return f.field_of_view == 103; }},
        {"Right", [&] { return f.rot_y == 1; }},
        {"Down", [&] { return f.rot_x == 1; }},
        {"Left Left", [&] { return f.rot_y == -1; }},
        {"Up", [&] { return f.rot_x == 0; }},
        {"Home", [&] { return f.sphere_scale == static_cast<float>(static_cast<double>(0.6f) * 1.1); }},
        {"F2", [&] { return f.field_of_view == 120; }},
        {"F5", [&] { return glIsEnabled(GL_LIGHTING) == GL_TRUE; }},
        {"F3", [&] { return glIsEnabled(GL_LIGHTING) == GL_FALSE; }},
        {"shift+F1", [&] { return f.Picture2.visible(); }},
        {"F9", [&] { return !f.Picture2.visible(); }},
        {"ctrl+F1", [&] { return f.Picture2.visible(); }},
    };
    for (const row& r : rows) {
        f.tour_tick = 33;
        ASSERT_EQ(xdotool("key " + std::string(r.keys)), 0);
        EXPECT_TRUE(pump_until(r.done, 3s)) << r.keys;
        EXPECT_EQ(f.tour_tick, 0) << r.keys;
    }
}

class KeysSmallScreen : public Keys {
protected:
    xvfb::options screen() const override { return {.width = 640, .height = 480}; }
};

TEST_F(KeysSmallScreen, HelpStandsInTheMiddleEvenPastTheLeftEdge) {
    Form1& f = start_still_viewer();
    press(f, plat::VK_F1);
    EXPECT_DOUBLE_EQ(f.Picture2.left(), -5);
    EXPECT_DOUBLE_EQ(f.Picture2.top(), 95);
    EXPECT_DOUBLE_EQ(f.Picture2.width(), 650);
    EXPECT_DOUBLE_EQ(f.Picture2.height(), 290);
    EXPECT_TRUE(f.Picture2.visible());
}

// ---- lighting ----------------------------------------------------------------------------------

namespace {

struct preset {
    std::int16_t key;
    rgba ambient, diffuse, specular;
};

// The values past the end of the key's array are the viewer's own choice (a yellow for F7, a
// dim cool light for F8).
const preset presets[] = {
    {plat::VK_F4, {0, 11, 0, 0}, {0, 100, 0, 0}, {0, 0, 0, 0}},
    {plat::VK_F5, {11, 0, 0, 0}, {100, 0, 0, 0}, {0, 0, 0, 0}},
    {plat::VK_F6, {0, 0, 25, 5}, {0, 0, 100, 5}, {0, 0, 0, 5}},
    {plat::VK_F7, {55, 255, 0, 1}, {1000, 1000, 0, 1}, {1000, 1000, 0, 1}},
    {plat::VK_F8, {0, 0.25f, 0.25f, 1}, {0, 0.3f, 0.3f, 1}, {0.8f, 0, 0.1f, 1}},
};

void expect_values(const rgba& got, const rgba& want, const char* what, std::int16_t key) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(std::isfinite(got[i])) << what << " key " << key;
        EXPECT_EQ(got[i], want[i]) << what << "[" << i << "] key " << key;
    }
}

void expect_preset(const preset& p) {
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    expect_values(light0(GL_AMBIENT), p.ambient, "ambient", p.key);
    expect_values(light0(GL_DIFFUSE), p.diffuse, "diffuse", p.key);
    expect_values(light0(GL_SPECULAR), p.specular, "specular", p.key);
}

}  // namespace

TEST_F(Keys, LightingIsOffAtTheStartAndF3KeepsItOff) {
    Form1& f = start_still_viewer();
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_EQ(press(f, plat::VK_F3), 1u);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
    EXPECT_EQ(integer(GL_MATRIX_MODE), GL_PROJECTION);
}

TEST_F(Keys, EachPresetSetsAllThreeValuesOfLightZeroAnew) {
    Form1& f = start_still_viewer();
    f.field_of_view = 83;
    f.view_refresh();
    for (const preset& p : presets) {
        EXPECT_EQ(press(f, p.key), 1u) << "key " << p.key;
        expect_preset(p);
        // Light 1 keeps the initial values of a light other than light 0.
        rgba v{};
        for (GLenum parameter : {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR}) {
            glGetLightfv(GL_LIGHT1, parameter, v.data());
            expect_values(v, {0, 0, 0, 1}, "light 1", p.key);
        }
        EXPECT_EQ(integer(GL_MATRIX_MODE), GL_PROJECTION);
        EXPECT_NEAR(projected_fov(), 83, 1e-3);
        EXPECT_EQ(f.field_of_view, 83);
    }
    // Nothing of F7's array is left over for F4, whatever order the keys come in.
    press(f, plat::VK_F7);
    press(f, plat::VK_F4);
    expect_preset(presets[0]);
    press(f, plat::VK_F8);
    press(f, plat::VK_F6);
    expect_preset(presets[2]);
}

TEST_F(Keys, F3SwitchesOffEveryLightAPresetSwitchedOn) {
    Form1& f = start_still_viewer();
    for (const preset& p : presets) {
        press(f, p.key);
        ASSERT_TRUE(glIsEnabled(GL_LIGHT1)) << "key " << p.key;
        EXPECT_EQ(press(f, plat::VK_F3), 1u);
        for (GLenum cap : {GL_LIGHTING, GL_LIGHT0, GL_LIGHT1})
            EXPECT_FALSE(glIsEnabled(cap)) << "cap " << cap << " after key " << p.key;
    }
}

TEST_F(Keys, F8AddsStateThatOutlivesTheOtherLightingKeys) {
    Form1& f = start_still_viewer();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    press(f, plat::VK_F8);
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    EXPECT_EQ(integer(GL_COLOR_MATERIAL_FACE), GL_FRONT_AND_BACK);
    EXPECT_EQ(integer(GL_COLOR_MATERIAL_PARAMETER), GL_AMBIENT_AND_DIFFUSE);
    // Red and green from the array's element 2 on, the rest ours. (Mesa lets colour material
    // take over the value only at the next colour, and the sphere gives none.)
    rgba ambient{};
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, ambient.data());
    expect_values(ambient, {2, 3, 0.2f, 1}, "material ambient", plat::VK_F8);
    float shininess = 0;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_EQ(shininess, 128.0f);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLint polygon_mode[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, polygon_mode);
    EXPECT_EQ(polygon_mode[0], GL_FILL);
    EXPECT_EQ(integer(GL_SHADE_MODEL), GL_FLAT);
    EXPECT_EQ(integer(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(integer(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(integer(GL_LINE_SMOOTH_HINT), GL_DONT_CARE);
    float line_width = 0;
    glGetFloatv(GL_LINE_WIDTH, &line_width);
    EXPECT_EQ(line_width, 0.5f);

    for (std::int16_t key : {plat::VK_F3, plat::VK_F5}) {
        press(f, key);
        EXPECT_EQ(glIsEnabled(GL_LIGHTING), key == plat::VK_F5);
        EXPECT_EQ(glIsEnabled(GL_LIGHT0), key == plat::VK_F5);
        for (GLenum cap : {GL_BLEND, GL_COLOR_MATERIAL, GL_NORMALIZE, GL_LINE_SMOOTH, GL_TEXTURE_2D})
            EXPECT_TRUE(glIsEnabled(cap)) << "cap " << cap << " after key " << key;
        EXPECT_EQ(integer(GL_BLEND_SRC), GL_SRC_ALPHA);
        glGetFloatv(GL_LINE_WIDTH, &line_width);
        EXPECT_EQ(line_width, 0.5f);
    }
}

// ---- the real program, keys from xdotool -------------------------------------------------------

namespace {

constexpr const char* title = "Quenmira Ekran Koruyucusu";

// The viewer's help box: a child of its form, viewable, with the help's size.
bool help_box(Display* d, Window viewer, int& x, int& y, int& w, int& h) {
    for (Window child : children_of(d, viewer))
        if (is_viewable(d, child) && window_geometry(d, child, x, y, w, h) && w == 650 && h == 290) return true;
    return false;
}

struct viewer_program {
    xvfb x;
    temp_dir home;
    process program;
    Window window = 0;  // 0 unless the viewer shows and takes keys
    explicit viewer_program(bool with_wm) : x({.window_manager = with_wm ? wm::openbox : wm::none}), program({exe(), "/S"}, x.child_env(home)) {
        window = wait_for_viewable_window(x.display(), title, 15s);
        // The viewer's picture box holds the focus, as its Activate event or a tick leaves it.
        // Before that the form itself may hold it, and the form takes no keys.
        if (window && !wait_until([&] { return focus_in_child_of(x.display(), window); }, 5s)) window = 0;
    }
};

}  // namespace

class KeysOutside : public ::testing::TestWithParam<bool> {};

TEST_P(KeysOutside, EscapeTwiceEnds) {
    viewer_program v(GetParam());
    ASSERT_NE(v.window, 0u) << v.program.output();
    ASSERT_TRUE(v.program.running());
    xdotool("key Escape Escape");
    EXPECT_EQ(v.program.wait(10s), std::optional<int>(0)) << v.program.output();
}

INSTANTIATE_TEST_SUITE_P(WindowManager, KeysOutside, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "openbox" : "bare"; });

TEST(KeysOutsideBare, ShiftF1ShowsTheHelpInTheMiddleOfTheScreen) {
    viewer_program v(false);
    ASSERT_NE(v.window, 0u) << v.program.output();
    xdotool("key shift+F1");
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(wait_until([&] { return help_box(v.x.display(), v.window, x, y, w, h); }, 3s));
    EXPECT_EQ(x, 187);
    EXPECT_EQ(y, 239);
    xdotool("key F10");
    EXPECT_EQ(v.program.wait(10s), std::optional<int>(0)) << v.program.output();
}
