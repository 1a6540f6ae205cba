// The viewer's keys: turning, zoom, scale, the help picture, the lighting presets and the exits.
#include <GL/gl.h>

#include <array>

#include "platform/basic.h"
#include "platform/conversions.h"
#include "viewer/form1.h"

namespace {

// The Singles nearest to 9.99999 and 0.00321.
constexpr float scale_ceiling = 9.99999f;
constexpr float scale_floor = 0.00321f;

// One call of a lighting preset: what `light_values` holds at the call and the element the call
// takes its four values from. Where the array holds fewer than four from there, the rest are ours
// (`beyond`): F7 gives a warm yellow like its key cap, F8 a dim, slightly cool low light.
struct light_call {
    GLenum parameter;
    std::array<float, 4> light_values;
    std::size_t start;
    std::array<float, 3> beyond;
};

struct lighting_preset {
    std::int16_t key;
    std::array<light_call, 3> calls;  // ambient, diffuse, specular of light 0
};

constexpr lighting_preset lighting_presets[] = {
    {plat::VK_F4,
     {{{GL_AMBIENT, {0, 11, 0, 0}, 0, {}}, {GL_DIFFUSE, {0, 100, 0, 0}, 0, {}}, {GL_SPECULAR, {0, 0, 0, 0}, 0, {}}}}},
    {plat::VK_F5,
     {{{GL_AMBIENT, {11, 0, 0, 0}, 0, {}}, {GL_DIFFUSE, {100, 0, 0, 0}, 0, {}}, {GL_SPECULAR, {0, 0, 0, 0}, 0, {}}}}},
    {plat::VK_F6,
     {{{GL_AMBIENT, {0, 0, 25, 5}, 0, {}}, {GL_DIFFUSE, {0, 0, 100, 5}, 0, {}}, {GL_SPECULAR, {0, 0, 0, 5}, 0, {}}}}},
    {plat::VK_F7,
     {{{GL_AMBIENT, {25, 52, 55, 255}, 2, {0, 1}},
       {GL_DIFFUSE, {1000, 1000, 1000, 1000}, 2, {0, 1}},
       {GL_SPECULAR, {1000, 1000, 1000, 1000}, 2, {0, 1}}}}},
    {plat::VK_F8,
     {{{GL_AMBIENT, {0, 0, 0.8f, 0}, 3, {0.25f, 0.25f, 1}},
       {GL_DIFFUSE, {0, 0, 0.8f, 0}, 3, {0.3f, 0.3f, 1}},
       {GL_SPECULAR, {0, 0, 0.8f, 0}, 2, {0.1f, 1}}}}},
};

// Four values from the start element on, the array's own first.
std::array<float, 4> given_values(const std::array<float, 4>& light_values, std::size_t start,
                                  const std::array<float, 3>& beyond) {
    std::array<float, 4> given{};
    for (std::size_t k = 0; k < 4; ++k) given[k] = start + k < 4 ? light_values[start + k] : beyond[start + k - 4];
    return given;
}

const lighting_preset* preset_of(std::int16_t key) {
    for (const lighting_preset& p : lighting_presets)
        if (p.key == key) return &p;
    return nullptr;
}

void switch_lighting_on(const lighting_preset& preset) {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    for (const light_call& call : preset.calls) {
        const auto given = given_values(call.light_values, call.start, call.beyond);
        glLightfv(GL_LIGHT0, call.parameter, given.data());
    }
}

// What F8 adds after its lights; it stays for the rest of the run.
void low_light_state() {
    const std::array<float, 4> light_values{0, 1, 2, 3};
    const auto material = given_values(light_values, 2, {0.2f, 1});
    glMaterialfv(GL_FRONT, GL_AMBIENT, material.data());
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    const float shininess = 128.0f;
    glMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    glEnable(GL_TEXTURE_2D);
    glPolygonMode(GL_FRONT, GL_FILL);
    glShadeModel(GL_FLAT);
    glEnable(GL_NORMALIZE);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glHint(GL_LINE_SMOOTH_HINT, GL_DONT_CARE);
    glLineWidth(0.5f);
}

}  // namespace

void Form1::show_help_picture() {
    Picture2.set_left(scale_width() / 2 - 325);
    Picture2.set_top(scale_height() / 2 - 145);
    Picture2.set_width(650);
    Picture2.set_height(290);
    Picture2.set_visible(true);
}

void Form1::key_isle(std::int16_t& KeyCode) {
    tour_tick = 0;

    switch (KeyCode) {
    case plat::VK_ESCAPE:
        if (Picture2.visible()) viewer_exit();
        show_help_picture();
        break;
    case plat::VK_PRIOR:
        field_of_view = field_of_view - 3;
        if (field_of_view < 60) field_of_view = 60;
        view_refresh();
        break;
    case plat::VK_NEXT:
        field_of_view = field_of_view + 3;
        if (field_of_view > 120) field_of_view = 120;
        view_refresh();
        break;
    case plat::VK_END:
        sphere_scale = plat::to_single(static_cast<double>(sphere_scale) * (1 - 0.1));
        if (sphere_scale < scale_floor) sphere_scale = scale_floor;
        list_redraw();
        break;
    case plat::VK_HOME:
        sphere_scale = plat::to_single(static_cast<double>(sphere_scale) * (1 + 0.1));
        if (sphere_scale > scale_ceiling) sphere_scale = scale_ceiling;
        list_redraw();
        break;
    case plat::VK_LEFT:
        rot_y = plat::to_single(static_cast<double>(rot_y) - 1);
        list_redraw();
        break;
    case plat::VK_UP:
        rot_x = plat::to_single(static_cast<double>(rot_x) - 1);
        list_redraw();
        break;
    case plat::VK_RIGHT:
        rot_y = plat::to_single(static_cast<double>(rot_y) + 1);
        list_redraw();
        break;
    case plat::VK_DOWN:
        rot_x = plat::to_single(static_cast<double>(rot_x) + 1);
        list_redraw();
        break;
    case plat::VK_F1:
        show_help_picture();
        break;
    case plat::VK_F2:
        field_of_view = 120;
        sphere_scale = scale_floor;
        view_refresh();
        break;
    case plat::VK_F3:
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
        glDisable(GL_LIGHT1);
        otoc();
        Pohled();
        break;
    case plat::VK_F4:
    case plat::VK_F5:
    case plat::VK_F6:
    case plat::VK_F7:
    case plat::VK_F8:
        switch_lighting_on(*preset_of(KeyCode));
        if (KeyCode == plat::VK_F8) low_light_state();
        otoc();
        Pohled();
        break;
    case plat::VK_F9:
        Picture2.set_visible(false);
        break;
    case plat::VK_F10:
        viewer_exit();
    default:
        break;
    }
}
