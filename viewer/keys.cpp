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

// A light call takes four values from a start element on. Where the array holds fewer than four
// from there, the rest are ours: F7 gives a warm yellow like its key cap, F8 a low light.
void light(GLenum parameter, const std::array<float, 4>& light_values, std::size_t start,
           std::array<float, 4> beyond = {}) {
    std::array<float, 4> given{};
    for (std::size_t k = 0; k < 4; ++k) given[k] = start + k < 4 ? light_values[start + k] : beyond[start + k - 4];
    glLightfv(GL_LIGHT0, parameter, given.data());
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
    std::array<float, 4> light_values{};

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
    case plat::VK_F8: {
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_LIGHT1);
        switch (KeyCode) {
        case plat::VK_F4:
            light_values = {0, 11, 0, 0};
            light(GL_AMBIENT, light_values, 0);
            light_values = {0, 100, 0, 0};
            light(GL_DIFFUSE, light_values, 0);
            light_values = {0, 0, 0, 0};
            light(GL_SPECULAR, light_values, 0);
            break;
        case plat::VK_F5:
            light_values = {11, 0, 0, 0};
            light(GL_AMBIENT, light_values, 0);
            light_values = {100, 0, 0, 0};
            light(GL_DIFFUSE, light_values, 0);
            light_values = {0, 0, 0, 0};
            light(GL_SPECULAR, light_values, 0);
            break;
        case plat::VK_F6:
            light_values = {0, 0, 25, 5};
            light(GL_AMBIENT, light_values, 0);
            light_values = {0, 0, 100, 5};
            light(GL_DIFFUSE, light_values, 0);
            light_values = {0, 0, 0, 5};
            light(GL_SPECULAR, light_values, 0);
            break;
        case plat::VK_F7:
            // Red and green come from the array; blue and alpha make the key cap's yellow.
            light_values = {25, 52, 55, 255};
            light(GL_AMBIENT, light_values, 2, {0, 1});
            light_values = {1000, 1000, 1000, 1000};
            light(GL_DIFFUSE, light_values, 2, {0, 1});
            light(GL_SPECULAR, light_values, 2, {0, 1});
            break;
        default: {
            // F8: a dim, slightly cool low light.
            light_values = {0, 0, 0.8f, 0};
            light(GL_AMBIENT, light_values, 3, {0.25f, 0.25f, 1});
            light(GL_DIFFUSE, light_values, 3, {0.3f, 0.3f, 1});
            light(GL_SPECULAR, light_values, 2, {0.1f, 1});
            light_values = {0, 1, 2, 3};
            std::array<float, 4> material{light_values[2], light_values[3], 0.2f, 1};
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
            break;
        }
        }
        otoc();
        Pohled();
        break;
    }
    case plat::VK_F9:
        Picture2.set_visible(false);
        break;
    case plat::VK_F10:
        viewer_exit();
    default:
        break;
    }
}
