// The OpenGL set-up of the viewer: the state it leaves on a real context, and the end of the
// program when the display offers no pixel format at all.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/gl.h"
#include "platform/message_box.h"
#include "support/viewer_fixture.h"

using namespace testenv;

class OpenGLSetup : public viewer_fixture {};

TEST_F(OpenGLSetup, ContextDrawsWithTheStartState) {
    start_viewer();
    // Frames clear to opaque black at depth 1.
    GLfloat clear_colour[4] = {-1, -1, -1, -1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_colour);
    EXPECT_EQ(clear_colour[0], 0.0f);
    EXPECT_EQ(clear_colour[1], 0.0f);
    EXPECT_EQ(clear_colour[2], 0.0f);
    EXPECT_EQ(clear_colour[3], 1.0f);
    GLdouble clear_depth = -1;
    glGetDoublev(GL_DEPTH_CLEAR_VALUE, &clear_depth);
    EXPECT_EQ(clear_depth, 1.0);

    GLint shade_model = 0, depth_function = 0;
    glGetIntegerv(GL_SHADE_MODEL, &shade_model);
    EXPECT_EQ(shade_model, GL_FLAT);
    glGetIntegerv(GL_DEPTH_FUNC, &depth_function);
    EXPECT_EQ(depth_function, GL_LESS);  // left at its default
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    for (GLenum off : {GL_LIGHTING, GL_BLEND, GL_CULL_FACE, GL_ALPHA_TEST, GL_FOG, GL_STENCIL_TEST})
        EXPECT_FALSE(glIsEnabled(off)) << "capability 0x" << std::hex << off;

    // The pixel format asked for: double buffered, with a depth buffer of 24 bits.
    GLboolean double_buffered = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &double_buffered);
    EXPECT_TRUE(double_buffered);
    GLint depth_bits = 0, red_bits = 0, green_bits = 0, blue_bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth_bits);
    glGetIntegerv(GL_RED_BITS, &red_bits);
    glGetIntegerv(GL_GREEN_BITS, &green_bits);
    glGetIntegerv(GL_BLUE_BITS, &blue_bits);
    EXPECT_GE(depth_bits, 24);
    EXPECT_EQ(red_bits + green_bits + blue_bits, 24);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OpenGLSetup, SetUpLeavesTheStartAnglesAndScale) {
    Form1& f = start_viewer();
    EXPECT_FLOAT_EQ(f.sphere_scale, 0.6f);
    EXPECT_EQ(f.rot_x, 0);
    EXPECT_EQ(f.rot_y, 0);
    EXPECT_EQ(f.rot_z, 0);
    // A second set-up keeps a scale that is not 0 and brings the angles back to 0.
    f.sphere_scale = 2.5f;
    f.rot_x = 10;
    f.rot_y = 20;
    f.rot_z = 30;
    f.opengl_ayarlar1();
    EXPECT_EQ(f.sphere_scale, 2.5f);
    EXPECT_EQ(f.rot_x, 0);
    EXPECT_EQ(f.rot_y, 0);
    EXPECT_EQ(f.rot_z, 0);
}

// Screens of 16-bit and 30-bit colour have formats of their own depth only: the chosen one is
// the window's, so it is set, and the viewer draws with a double buffer and its depth buffer.
struct other_depth {
    int depth;
    GLint red, green, blue;
};

void PrintTo(const other_depth& c, std::ostream* os) { *os << c.depth << " bits"; }

class OpenGLSetupAtOtherDepths : public viewer_fixture, public ::testing::WithParamInterface<other_depth> {
protected:
    xvfb::options screen() const override { return {.depth = GetParam().depth}; }
};

TEST_P(OpenGLSetupAtOtherDepths, ScreensOwnFormatIsChosenAndSet) {
    Form1& f = start_viewer();
    const plat::hdc dc = f.Picture1.device_context();
    const int chosen = plat::get_pixel_format(dc);
    ASSERT_NE(chosen, 0);
    plat::pixel_format_descriptor wanted{};
    wanted.dwFlags = plat::PFD_DOUBLEBUFFER | plat::PFD_SUPPORT_OPENGL;
    wanted.cColorBits = 24;
    wanted.cDepthBits = 24;
    EXPECT_EQ(plat::choose_pixel_format(dc, wanted), chosen);
    plat::pixel_format_descriptor described{};
    ASSERT_GT(plat::describe_pixel_format(dc, chosen, 40, &described), 0);
    EXPECT_EQ(described.cRedBits, GetParam().red);
    EXPECT_EQ(described.cGreenBits, GetParam().green);
    EXPECT_EQ(described.cBlueBits, GetParam().blue);

    GLint red_bits = 0, green_bits = 0, blue_bits = 0, depth_bits = 0;
    GLboolean double_buffered = GL_FALSE;
    glGetIntegerv(GL_RED_BITS, &red_bits);
    glGetIntegerv(GL_GREEN_BITS, &green_bits);
    glGetIntegerv(GL_BLUE_BITS, &blue_bits);
    glGetIntegerv(GL_DEPTH_BITS, &depth_bits);
    glGetBooleanv(GL_DOUBLEBUFFER, &double_buffered);
    EXPECT_EQ(red_bits, GetParam().red);
    EXPECT_EQ(green_bits, GetParam().green);
    EXPECT_EQ(blue_bits, GetParam().blue);
    EXPECT_GE(depth_bits, 24);
    EXPECT_TRUE(double_buffered);
    EXPECT_GT(plat::swap_count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Depths, OpenGLSetupAtOtherDepths,
                         ::testing::Values(other_depth{16, 5, 6, 5}, other_depth{30, 10, 10, 10}),
                         [](const auto& info) { return "depth" + std::to_string(info.param.depth); });

// Without GLX there is no pixel format: a box says so and the program ends once it is closed,
// before the texture is made and before the viewer is ever shown.
TEST(OpenGLSetupWithoutGLX, NoPixelFormatShowsTheFatalBoxAndEnds) {
    xvfb x({.glx = false});
    temp_dir home;
    process program({exe(), "/S"}, x.child_env(home));
    Display* d = x.display();
    bool viewer_seen = false;
    auto viewer_viewable = [&] {
        const Window viewer = find_window_titled(d, "Quenmira Ekran Koruyucusu", false);
        return viewer != 0 && is_viewable(d, viewer);
    };
    Window box = 0;
    ASSERT_TRUE(wait_until(
        [&] {
            viewer_seen = viewer_seen || viewer_viewable();
            box = find_window_titled(d, "Fatal Error In Quenmira Sanal Tur", false);
            return box != 0 && is_viewable(d, box);
        },
        15s))
        << program.output();
    EXPECT_FALSE(viewer_seen || viewer_viewable());
    EXPECT_TRUE(program.running());

    xdotool("key Return");
    const auto status = program.wait(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 0);
    EXPECT_EQ(find_window_titled(d, "Quenmira Ekran Koruyucusu"), 0u);
    // The texture routine never ran: it would have made this folder on its way.
    EXPECT_FALSE(std::filesystem::exists(home.path() / "data" / "quenmira" / "drive_c" / "brimsel"));
}

namespace {

constexpr const char* fatal_title = "Fatal Error In Quenmira Sanal Tur";

// The box titled so, read once it is painted and steady, then closed as a window manager's close
// button would; empty when no such box came.
std::vector<std::uint32_t> read_and_close_box(Display* d, int& width, int& height) {
    const Window box = wait_for_viewable_window(d, fatal_title, 15s);
    if (box == 0) return {};
    int bx = 0, by = 0;
    if (!window_geometry(d, box, bx, by, width, height)) return {};
    auto shown = steady_screen_pixels(d, bx, by, width, height);
    send_close_request(d, box);
    return shown;
}

}  // namespace

// What the fatal box says and shows, not only its title: the program's box is the same, pixel for
// pixel, as one the layer makes with the text "Fatal Error: Could not retrieve pixel format!" and
// the critical icon, on the same server.
TEST(OpenGLSetupWithoutGLX, TheFatalBoxSaysWhyWithTheCriticalIcon) {
    xvfb x({.glx = false});
    Display* d = x.display();
    int width = 0, height = 0;
    std::vector<std::uint32_t> shown;
    {
        temp_dir home;
        process program({exe(), "/S"}, x.child_env(home));
        shown = read_and_close_box(d, width, height);
        ASSERT_FALSE(shown.empty()) << program.output();
        EXPECT_TRUE(program.wait(10s).has_value()) << program.output();
    }
    // The critical icon: a red disc with a white cross, left of the text.
    auto at = [&](int col, int row) { return shown[static_cast<std::size_t>(row * width + col)]; };
    EXPECT_EQ(at(16 + 3, 16 + 16), 0xC00000u);
    EXPECT_EQ(at(16 + 16, 16 + 16), 0xFFFFFFu);

    int expected_width = 0, expected_height = 0;
    std::vector<std::uint32_t> expected;
    std::thread reader([&] { expected = read_and_close_box(d, expected_width, expected_height); });
    plat::message_box("Fatal Error: Could not retrieve pixel format!", plat::MB_ICONCRITICAL, fatal_title);
    reader.join();
    end_layer();
    EXPECT_EQ(expected_width, width);
    EXPECT_EQ(expected_height, height);
    EXPECT_TRUE(shown == expected) << "the program's box differs from the expected one";
}
