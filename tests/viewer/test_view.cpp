// The view: where the panorama lands on the screen, the matrices and viewport the view methods
// leave behind, and how many frames each redraw presents. Pixels are predicted independently by
// casting the ray of each screen pixel from the eye onto the sphere and sampling the carried
// picture there.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "assets/carried.h"
#include "platform/gl.h"
#include "platform/picture.h"
#include "platform/windows.h"
#include "support/viewer_fixture.h"

using namespace testenv;

namespace {

using mat4 = std::array<double, 16>;  // column-major, as OpenGL keeps it

double radians(double degrees) { return degrees * M_PI / 180.0; }

mat4 identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

mat4 multiply(const mat4& a, const mat4& b) {
    mat4 r{};
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[col * 4 + k];
            r[col * 4 + row] = sum;
        }
    return r;
}

// Rotation by `degrees` about a unit axis, the right-hand rule.
mat4 rotation(double degrees, double x, double y, double z) {
    const double c = std::cos(radians(degrees)), s = std::sin(radians(degrees));
    mat4 m = identity();
    m[0] = x * x * (1 - c) + c;
    m[1] = y * x * (1 - c) + z * s;
    m[2] = x * z * (1 - c) - y * s;
    m[4] = x * y * (1 - c) - z * s;
    m[5] = y * y * (1 - c) + c;
    m[6] = y * z * (1 - c) + x * s;
    m[8] = x * z * (1 - c) + y * s;
    m[9] = y * z * (1 - c) - x * s;
    m[10] = z * z * (1 - c) + c;
    return m;
}

mat4 scaling(double k) {
    mat4 m = identity();
    m[0] = m[5] = m[10] = k;
    return m;
}

mat4 perspective(double fovy_degrees, double aspect, double near_plane, double far_plane) {
    const double f = 1.0 / std::tan(radians(fovy_degrees) / 2);
    mat4 m{};
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (far_plane + near_plane) / (near_plane - far_plane);
    m[11] = -1;
    m[14] = 2 * far_plane * near_plane / (near_plane - far_plane);
    return m;
}

mat4 look_at(std::array<double, 3> eye, std::array<double, 3> centre, std::array<double, 3> up) {
    auto normalised = [](std::array<double, 3> v) {
        const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        return std::array<double, 3>{v[0] / n, v[1] / n, v[2] / n};
    };
    auto cross = [](std::array<double, 3> a, std::array<double, 3> b) {
        return std::array<double, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    const auto forward = normalised({centre[0] - eye[0], centre[1] - eye[1], centre[2] - eye[2]});
    const auto side = normalised(cross(forward, up));
    const auto true_up = cross(side, forward);
    mat4 m = identity();
    for (int k = 0; k < 3; ++k) {
        m[k * 4 + 0] = side[k];
        m[k * 4 + 1] = true_up[k];
        m[k * 4 + 2] = -forward[k];
    }
    mat4 t = identity();
    t[12] = -eye[0];
    t[13] = -eye[1];
    t[14] = -eye[2];
    return multiply(m, t);
}

mat4 expected_projection(double fov) {
    return multiply(perspective(fov, 1024 / 768.0, 1, 100000), look_at({0, 0, 18}, {0, 0, 0}, {0, 1, 0}));
}

mat4 expected_model_view(const Form1& f) {
    return multiply(multiply(multiply(rotation(f.rot_x, 1, 0, 0), rotation(f.rot_y, 0, 1, 0)), rotation(f.rot_z, 0, 0, 1)),
                    scaling(f.sphere_scale));
}

mat4 gl_matrix(GLenum which) {
    mat4 m{};
    glGetDoublev(which, m.data());
    return m;
}

void expect_matrix_near(const mat4& actual, const mat4& expected, double relative, const std::string& what) {
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(actual[k], expected[k], relative * std::max(1.0, std::abs(expected[k]))) << what << " element " << k;
}

// ---- where a screen pixel looks on the panorama --------------------------------------------------

struct view_state {
    double rot_x = 0, rot_y = 0, rot_z = 0, scale = 0.6, fov = 100;
};

struct texture_point {
    double s, t;
};

// The ray from the eye through the centre of pixel (px, py) (top-left origin) of a 1024 by 768
// view, followed to the sphere and brought back into the sphere's own coordinates.
texture_point looked_at(const view_state& v, double px, double py) {
    const double w = 1024, h = 768, aspect = w / h;
    const double half = std::tan(radians(v.fov) / 2);
    const double nx = (px + 0.5) / w * 2 - 1, ny = 1 - (py + 0.5) / h * 2;
    // The camera sits at (0, 0, 18) looking down -z with y up.
    const std::array<double, 3> o{0, 0, 18}, d{nx * aspect * half, ny * half, -1};
    const double radius = 8000 * v.scale;
    const double a = d[0] * d[0] + d[1] * d[1] + d[2] * d[2], b = 2 * (o[0] * d[0] + o[1] * d[1] + o[2] * d[2]),
                 c = o[0] * o[0] + o[1] * o[1] + o[2] * o[2] - radius * radius;
    const double k = (-b + std::sqrt(b * b - 4 * a * c)) / (2 * a);
    const std::array<double, 3> world{o[0] + k * d[0], o[1] + k * d[1], o[2] + k * d[2]};
    // Back through the turns: the transpose of Rx.Ry.Rz is Rz^T.Ry^T.Rx^T.
    const mat4 turn =
        multiply(multiply(rotation(v.rot_x, 1, 0, 0), rotation(v.rot_y, 0, 1, 0)), rotation(v.rot_z, 0, 0, 1));
    std::array<double, 3> p{};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) p[row] += turn[row * 4 + col] * world[col];  // transposed
    double longitude = std::atan2(p[2], p[0]);
    if (longitude < 0) longitude += 2 * M_PI;
    const double latitude = std::asin(p[1] / std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]));
    return {longitude / (2 * M_PI), latitude / M_PI + 0.5};
}

struct rgb {
    double r, g, b;
};

class panorama {
public:
    panorama() : pixels_(plat::decode_bgrx_top_down(plat::picture(carried::foto_buyuk()))) {}

    // What linear filtering of the 2048 texture gives at (s, t); t = 0 is the picture's bottom row.
    rgb sample(texture_point p) const {
        const double u = p.s * size - 0.5, v = p.t * size - 0.5;
        const int u0 = static_cast<int>(std::floor(u)), v0 = static_cast<int>(std::floor(v));
        const double fu = u - u0, fv = v - v0;
        rgb sum{0, 0, 0};
        for (int dv = 0; dv <= 1; ++dv)
            for (int du = 0; du <= 1; ++du) {
                const double weight = (du ? fu : 1 - fu) * (dv ? fv : 1 - fv);
                const rgb texel = at(u0 + du, v0 + dv);
                sum = {sum.r + weight * texel.r, sum.g + weight * texel.g, sum.b + weight * texel.b};
            }
        return sum;
    }

private:
    static constexpr int size = 2048;
    rgb at(int column, int texture_row) const {
        column = ((column % size) + size) % size;
        texture_row = ((texture_row % size) + size) % size;
        const std::size_t i = (static_cast<std::size_t>(size - 1 - texture_row) * size + column) * 4;
        return {static_cast<double>(pixels_[i + 2]), static_cast<double>(pixels_[i + 1]), static_cast<double>(pixels_[i])};
    }
    std::vector<std::uint8_t> pixels_;
};

// What the screen shows around (cx, cy) as 0xRRGGBB, row by row. The screen is read through the
// test's own connection, after a round trip on the program's one, so the last swap has landed.
std::vector<std::uint32_t> read_patch(Display* d, int cx, int cy, int radius) {
    glFinish();
    plat::is_window(form1().Picture1.window());
    return screen_pixels(d, cx - radius, cy - radius, 2 * radius + 1, 2 * radius + 1);
}

// Mean difference per channel between what is on the screen around (cx, cy) and what the view
// should show there; `map` may bend the texture coordinate to test another hypothesis.
template <typename Map>
double patch_error(Display* d, const panorama& pano, const view_state& v, int cx, int cy, Map&& map) {
    constexpr int radius = 4, side = 2 * radius + 1;
    const auto shown = read_patch(d, cx, cy, radius);
    double sum = 0;
    for (int row = 0; row < side; ++row)
        for (int col = 0; col < side; ++col) {
            const int px = cx - radius + col, py = cy - radius + row;
            const rgb expected = pano.sample(map(looked_at(v, px, py)));
            const std::uint32_t p = shown[static_cast<std::size_t>(row * side + col)];
            sum += std::abs(static_cast<double>(p >> 16 & 0xff) - expected.r) +
                   std::abs(static_cast<double>(p >> 8 & 0xff) - expected.g) +
                   std::abs(static_cast<double>(p & 0xff) - expected.b);
        }
    return sum / (side * side * 3);
}

double patch_error(Display* d, const panorama& pano, const view_state& v, int cx, int cy) {
    return patch_error(d, pano, v, cx, cy, [](texture_point p) { return p; });
}

view_state state_of(const Form1& f) {
    return {f.rot_x, f.rot_y, f.rot_z, f.sphere_scale, static_cast<double>(f.field_of_view)};
}

// Allowed mean difference per channel: the sphere is made of flat quads, and rounding. A right
// view stays below 4; a mirrored or upside-down one is well above 12 at the places tested.
constexpr double close_enough = 6;

}  // namespace

class View : public viewer_fixture {};

// Read before the tour starts turning (it waits some 250 ticks) and away from the start notice,
// which covers 207..817 x 344..424.
TEST_F(View, StartViewLooksAtTheMiddleOfThePanoramaUprightAndNotMirrored) {
    Form1& f = start_viewer();
    const panorama pano;
    const view_state v = state_of(f);
    // The centre column of the view runs down the picture at s = 0.75 through the horizon.
    const texture_point centre = looked_at(v, 511.5, 383.5);
    EXPECT_NEAR(centre.s, 0.75, 1e-9);
    EXPECT_NEAR(centre.t, 0.5, 1e-9);
    EXPECT_GT(looked_at(v, 700, 200).s, 0.75);
    EXPECT_GT(looked_at(v, 512, 200).t, 0.5);

    const std::vector<std::pair<int, int>> places{{512, 200}, {512, 600}, {512, 700}, {700, 600},
                                                  {300, 650}, {150, 300}, {900, 500}, {60, 450}};
    for (const auto& [px, py] : places)
        EXPECT_LT(patch_error(x->display(), pano, v, px, py), close_enough) << "at " << px << ", " << py;

    // Mirrored or upside down, the same places would show something else.
    for (const auto& [px, py] : std::vector<std::pair<int, int>>{{200, 550}, {350, 650}, {800, 550}, {200, 450}})
        EXPECT_GT(patch_error(x->display(), pano, v, px, py, [](texture_point p) { return texture_point{1.5 - p.s, p.t}; }),
                  2 * close_enough)
            << "mirrored at " << px << ", " << py;
    for (const auto& [px, py] : std::vector<std::pair<int, int>>{{512, 150}, {200, 250}, {650, 550}})
        EXPECT_GT(patch_error(x->display(), pano, v, px, py, [](texture_point p) { return texture_point{p.s, 1 - p.t}; }),
                  2 * close_enough)
            << "upside down at " << px << ", " << py;
}

TEST_F(View, TurningRightByNinetyDegreesBringsTheSeamToTheMiddle) {
    Form1& f = start_viewer();
    const panorama pano;
    f.rot_y = 90;
    f.list_redraw();
    const view_state v = state_of(f);
    // Left of the middle the picture's right edge, right of it its left edge.
    const texture_point left = looked_at(v, 500, 550), right = looked_at(v, 524, 550);
    EXPECT_GT(left.s, 0.99);
    EXPECT_LT(right.s, 0.01);
    for (int px : {490, 500, 508, 516, 524, 534})
        for (int py : {200, 550, 650})
            EXPECT_LT(patch_error(x->display(), pano, v, px, py), close_enough) << "at " << px << ", " << py;

    // The other way round the middle shows s = 0.5, well away from the seam.
    f.rot_y = -90;
    f.list_redraw();
    EXPECT_NEAR(looked_at(state_of(f), 511.5, 383.5).s, 0.5, 1e-9);
    for (int py : {200, 550, 650})
        EXPECT_LT(patch_error(x->display(), pano, state_of(f), 512, py), close_enough) << "at y " << py;
}

TEST_F(View, TiltedTurnedAndScaledViewsStillMatchThePanorama) {
    Form1& f = start_viewer();
    const panorama pano;
    f.rot_x = 30;
    f.rot_y = -45;
    f.rot_z = 10;
    f.sphere_scale = 2.0f;
    f.list_redraw();
    for (const auto& [px, py] : std::vector<std::pair<int, int>>{{100, 100}, {512, 250}, {900, 700}, {300, 600}})
        EXPECT_LT(patch_error(x->display(), pano, state_of(f), px, py), close_enough) << "at " << px << ", " << py;
}

TEST_F(View, RedrawsPresentTheirFramesAndLeaveTheirMatrixModes) {
    Form1& f = start_viewer();
    auto swaps = plat::swap_count();
    f.list_redraw();
    EXPECT_EQ(plat::swap_count(), swaps + 1);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);

    swaps = plat::swap_count();
    f.view_refresh();
    EXPECT_EQ(plat::swap_count(), swaps + 2);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_PROJECTION);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 1024);
    EXPECT_EQ(viewport[3], 768);
}

TEST_F(View, FieldOfViewChangeReachesTheSecondFrameOfTheRefresh) {
    Form1& f = start_viewer();
    expect_matrix_near(gl_matrix(GL_PROJECTION_MATRIX), expected_projection(100), 1e-6, "start projection");
    f.field_of_view = 104;
    // The first frame of the refresh (otoc) is drawn under the old projection ...
    auto swaps = plat::swap_count();
    f.otoc();
    EXPECT_EQ(plat::swap_count(), swaps + 1);
    expect_matrix_near(gl_matrix(GL_PROJECTION_MATRIX), expected_projection(100), 1e-6, "projection during otoc");
    // ... the whole refresh leaves the new one.
    swaps = plat::swap_count();
    f.view_refresh();
    EXPECT_EQ(plat::swap_count(), swaps + 2);
    expect_matrix_near(gl_matrix(GL_PROJECTION_MATRIX), expected_projection(104), 1e-6, "projection after refresh");
    // A turn alone leaves projection and viewport as they were.
    f.rot_y = 33;
    f.list_redraw();
    expect_matrix_near(gl_matrix(GL_PROJECTION_MATRIX), expected_projection(104), 1e-6, "projection after a turn");
}

TEST_F(View, ModelViewIsTheThreeTurnsThenTheScale) {
    Form1& f = start_viewer();
    f.rot_x = 30;
    f.rot_y = -45;
    f.rot_z = 0;
    f.list_redraw();
    expect_matrix_near(gl_matrix(GL_MODELVIEW_MATRIX), expected_model_view(f), 1e-6, "list_redraw");
    f.rot_z = 20;
    f.sphere_scale = 3.5f;
    f.otoc();
    expect_matrix_near(gl_matrix(GL_MODELVIEW_MATRIX), expected_model_view(f), 1e-6, "otoc");
    // The view methods only read the view state.
    EXPECT_EQ(f.rot_x, 30);
    EXPECT_EQ(f.rot_y, -45);
    EXPECT_EQ(f.rot_z, 20);
    EXPECT_EQ(f.sphere_scale, 3.5f);
    EXPECT_EQ(f.field_of_view, 100);
}

TEST_F(View, AnglesFarOutsideAFullTurnGoToOpenGLUnchanged) {
    Form1& f = start_viewer();
    f.rot_x = 1e5f + 0.5f;
    f.rot_y = -123456.75f;
    f.rot_z = 7200.25f;
    f.list_redraw();
    const mat4 shown = gl_matrix(GL_MODELVIEW_MATRIX);
    EXPECT_EQ(f.rot_x, 1e5f + 0.5f);
    // The same turns made by OpenGL on a scratch matrix, and independently in double.
    glPushMatrix();
    glLoadIdentity();
    glRotatef(1e5f + 0.5f, 1, 0, 0);
    glRotatef(-123456.75f, 0, 1, 0);
    glRotatef(7200.25f, 0, 0, 1);
    glScalef(0.6f, 0.6f, 0.6f);
    const mat4 scratch = gl_matrix(GL_MODELVIEW_MATRIX);
    glPopMatrix();
    for (int k = 0; k < 16; ++k) EXPECT_EQ(shown[k], scratch[k]) << "element " << k;
    // OpenGL turns degrees into radians in single precision, which costs digits at such angles.
    expect_matrix_near(shown, expected_model_view(f), 1e-3, "independent");
}

TEST_F(View, PictureBoxWithoutHeightGivesAFiniteProjectionAndTheViewerGoesOn) {
    Form1& f = start_viewer();
    f.Picture1.set_height(0);
    f.Pohled();
    const mat4 projection = gl_matrix(GL_PROJECTION_MATRIX);
    for (int k = 0; k < 16; ++k) EXPECT_TRUE(std::isfinite(projection[k])) << "element " << k;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 1024);
    EXPECT_EQ(viewport[3], 0);
    const auto swaps = plat::swap_count();
    f.view_refresh();
    f.list_redraw();
    EXPECT_EQ(plat::swap_count(), swaps + 3);
    pump_for(std::chrono::milliseconds(50));
    // And back to its full height, the picture comes back.
    f.Picture1.set_height(768);
    f.view_refresh();
    expect_matrix_near(gl_matrix(GL_PROJECTION_MATRIX), expected_projection(100), 1e-6, "restored");
}
