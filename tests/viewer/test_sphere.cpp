// The sphere: its geometry as data, what display list 1 holds on a real context, and the exact
// commands a run records into the list (through apitrace, out of process).
#include <gtest/gtest.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <signal.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <thread>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gl.h"
#include "platform/windows.h"
#include "support/apitrace.h"
#include "support/viewer_fixture.h"
#include "viewer/sphere.h"

using namespace testenv;

namespace {

using strip = std::vector<sphere::vertex>;

std::vector<strip> sphere_strips() {
    std::vector<strip> strips;
    bool open = false;
    sphere::emit(
        [&] {
            EXPECT_FALSE(open) << "a strip begins inside another";
            open = true;
            strips.emplace_back();
        },
        [&](const sphere::vertex& v) {
            EXPECT_TRUE(open) << "a vertex outside a strip";
            if (!strips.empty()) strips.back().push_back(v);
        },
        [&] {
            EXPECT_TRUE(open);
            open = false;
        });
    EXPECT_FALSE(open);
    return strips;
}

struct vec {
    double x, y, z;
};
vec pos(const sphere::vertex& v) { return {v.x, v.y, v.z}; }
vec operator-(vec a, vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec cross(vec a, vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(vec a, vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void expect_same_place(const sphere::vertex& a, const sphere::vertex& b, double tolerance, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// How far v is from a multiple of 1/denominator.
double off_grid(double v, int denominator) { return std::abs(v * denominator - std::round(v * denominator)); }

}  // namespace

TEST(SphereGeometry, ThirtyTwoStripsOfSixtyFiveVertexPairs) {
    const auto strips = sphere_strips();
    ASSERT_EQ(strips.size(), 32u);
    std::size_t vertices = 0, quads = 0;
    for (const strip& s : strips) {
        EXPECT_EQ(s.size(), 130u);
        vertices += s.size();
        quads += s.size() / 2 - 1;
    }
    EXPECT_EQ(vertices, 4160u);
    EXPECT_EQ(quads, 2048u);
}

TEST(SphereGeometry, VerticesLieOnTheSphereWithTheirGridCoordinates) {
    const auto strips = sphere_strips();
    ASSERT_EQ(strips.size(), 32u);
    for (std::size_t j = 0; j < strips.size(); ++j) {
        const strip& s = strips[j];
        ASSERT_EQ(s.size(), 130u);
        for (std::size_t k = 0; k < s.size(); ++k) {
            const sphere::vertex& v = s[k];
            const std::string where = "band " + std::to_string(j) + " vertex " + std::to_string(k);
            EXPECT_NEAR(std::sqrt(dot(pos(v), pos(v))), 8000.0, 0.001) << where;
            EXPECT_GE(v.s, 0.0) << where;
            EXPECT_LE(v.s, 1.0) << where;
            EXPECT_GE(v.t, 0.0) << where;
            EXPECT_LE(v.t, 1.0) << where;
            EXPECT_LT(off_grid(v.s, 64), 1e-9) << where;
            EXPECT_LT(off_grid(v.t, 32), 1e-9) << where;
            // Upper vertex first, then the lower one, of segment i = k / 2.
            const bool upper = k % 2 == 0;
            EXPECT_DOUBLE_EQ(v.s, static_cast<double>(k / 2) / 64) << where;
            EXPECT_DOUBLE_EQ(v.t, static_cast<double>(j + (upper ? 1 : 0)) / 32) << where;
            // s grows with the longitude from +x towards +z; t with the latitude.
            if (std::abs(v.y) < 7999.0) {
                const double longitude = std::atan2(v.z, v.x);
                const double expected = 2 * M_PI * v.s;
                EXPECT_NEAR(std::remainder(longitude - expected, 2 * M_PI), 0.0, 1e-9) << where;
            }
            EXPECT_NEAR(std::asin(std::clamp(v.y / 8000.0, -1.0, 1.0)), (v.t - 0.5) * M_PI, 1e-6) << where;
        }
        // The seam: the first and the last pair stand at the same place with s = 0 and s = 1.
        expect_same_place(s[0], s[128], 1e-10, "upper seam, band " + std::to_string(j));
        expect_same_place(s[1], s[129], 1e-10, "lower seam, band " + std::to_string(j));
        EXPECT_EQ(s[0].s, 0.0);
        EXPECT_EQ(s[128].s, 1.0);
        // No crack between bands: the lower edge of a band is the upper edge of the one below.
        if (j > 0)
            for (std::size_t k = 0; k < s.size(); k += 2)
                expect_same_place(s[k + 1], strips[j - 1][k], 1e-9, "band edge " + std::to_string(j));
    }
}

TEST(SphereGeometry, PolesCloseTheFirstAndLastBand) {
    const auto strips = sphere_strips();
    ASSERT_EQ(strips.size(), 32u);
    const sphere::vertex bottom{0, 0, 0, -8000, 0}, top{0, 0, 0, 8000, 0};
    for (std::size_t k = 0; k < 130; k += 2) {
        expect_same_place(strips.front()[k + 1], bottom, 1e-10, "bottom pole, vertex " + std::to_string(k + 1));
        EXPECT_EQ(strips.front()[k + 1].t, 0.0);
        expect_same_place(strips.back()[k], top, 1e-10, "top pole, vertex " + std::to_string(k));
        EXPECT_EQ(strips.back()[k].t, 1.0);
    }
}

TEST(SphereGeometry, EveryQuadTurnsCounterClockwiseSeenFromInside) {
    const auto strips = sphere_strips();
    for (std::size_t j = 0; j < strips.size(); ++j) {
        for (std::size_t i = 0; i + 1 < 65; ++i) {
            // upper i, lower i, lower i + 1, upper i + 1
            const std::array<vec, 4> quad{pos(strips[j][2 * i]), pos(strips[j][2 * i + 1]), pos(strips[j][2 * i + 3]),
                                          pos(strips[j][2 * i + 2])};
            // Newell's area vector copes with the quads at the poles, which are triangles.
            vec area{0, 0, 0}, centre{0, 0, 0};
            for (std::size_t k = 0; k < 4; ++k) {
                const vec c = cross(quad[k], quad[(k + 1) % 4]);
                area = {area.x + c.x, area.y + c.y, area.z + c.z};
                centre = {centre.x + quad[k].x / 4, centre.y + quad[k].y / 4, centre.z + quad[k].z / 4};
            }
            // Counter-clockwise seen from the origin: the area vector points back at the origin.
            const vec to_origin = vec{0, 0, 0} - centre;
            EXPECT_GT(dot(area, to_origin) / std::sqrt(dot(area, area) * dot(to_origin, to_origin)), 0.99)
                << "band " << j << " quad " << i;
        }
    }
}

// ---- display list 1 on a real context ------------------------------------------------------------

class SphereList : public viewer_fixture {
protected:
    struct counts {
        GLuint primitives = 0, vertices = 0;
    };
    // What one run of list 1 sends down the pipeline.
    static counts run_list() {
        GLuint q[2] = {};
        glGenQueries(2, q);
        glBeginQuery(GL_PRIMITIVES_GENERATED, q[0]);
        glBeginQuery(GL_VERTICES_SUBMITTED_ARB, q[1]);
        glCallList(1);
        glEndQuery(GL_VERTICES_SUBMITTED_ARB);
        glEndQuery(GL_PRIMITIVES_GENERATED);
        counts c;
        glGetQueryObjectuiv(q[0], GL_QUERY_RESULT, &c.primitives);
        glGetQueryObjectuiv(q[1], GL_QUERY_RESULT, &c.vertices);
        glDeleteQueries(2, q);
        return c;
    }
};

TEST_F(SphereList, ListOneHoldsOneSphereAfterAnyNumberOfPaints) {
    Form1& f = start_viewer();
    ASSERT_TRUE(glIsList(1));
    EXPECT_FALSE(glIsList(2));
    const counts first = run_list();
    EXPECT_EQ(first.primitives, 2048u);
    EXPECT_EQ(first.vertices, 4160u);

    const auto swaps = plat::swap_count();
    f.Picture1_Paint();
    f.Picture1_Paint();
    EXPECT_EQ(plat::swap_count(), swaps + 2);
    const counts again = run_list();
    EXPECT_EQ(again.primitives, 2048u);
    EXPECT_EQ(again.vertices, 4160u);
    EXPECT_FALSE(glIsList(2));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SphereList, PaintAndTheListLeaveTheColourWhite) {
    Form1& f = start_viewer();
    glColor3f(0.2f, 0.4f, 0.6f);
    f.Picture1_Paint();
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0], 1.0f);
    EXPECT_EQ(colour[1], 1.0f);
    EXPECT_EQ(colour[2], 1.0f);
    glColor3f(0.2f, 0.4f, 0.6f);
    f.list_redraw();
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0], 1.0f);
    EXPECT_EQ(colour[1], 1.0f);
    EXPECT_EQ(colour[2], 1.0f);
}

TEST_F(SphereList, ChangingTheViewStateLeavesTheListAlone) {
    Form1& f = start_viewer();
    // What the screen shows below the start notice, once the last swap has landed.
    auto shown = [&] {
        glFinish();
        plat::is_window(f.Picture1.window());
        return screen_pixels(x->display(), 0, 440, 1024, 300);
    };
    const auto start = shown();
    f.rot_x = 40;
    f.rot_y = -70;
    f.sphere_scale = 2.5f;
    f.field_of_view = 60;
    f.view_refresh();
    ASSERT_NE(shown(), start);
    // Back under the start matrices, the list rebuilt under the other state draws the start frame.
    f.rot_x = f.rot_y = 0;
    f.sphere_scale = 0.6f;
    f.field_of_view = 100;
    f.Pohled();
    f.list_redraw();
    EXPECT_EQ(shown(), start);
    EXPECT_EQ(run_list().primitives, 2048u);
}

// ---- the commands recorded into the list, out of process ----------------------------------------

namespace {

std::string call_name(const std::string& line) { return line.substr(0, line.find('(')); }

}  // namespace

TEST(SphereTrace, EveryDefinitionOfListOneIsOneClearAndThirtyTwoStrips) {
    xvfb x;
    temp_dir home;
    const auto trace = home.path() / "run.trace";
    std::vector<std::string> env = x.child_env(home);
    env.push_back(asan_options_allowing_preload());  // apitrace preloads its wrapper
    process program({"apitrace", "trace", "--api", "gl", "-o", trace.string(), exe(), "/S"}, env);
    const Window viewer = wait_for_viewable_window(x.display(), "Quenmira Ekran Koruyucusu", 20s);
    ASSERT_NE(viewer, 0u) << program.output();
    // Once the viewer has the focus the start is over and the program waits in its loop. (A signal
    // in the middle of the start costs the trace much more than its tail.)
    EXPECT_TRUE(wait_until([&] { return focus_in_child_of(x.display(), viewer); }, 10s));
    std::this_thread::sleep_for(200ms);
    end_traced_program(program);
    ASSERT_TRUE(program.wait(10s).has_value()) << program.output();

    const auto lines = apitrace_dump(trace);
    ASSERT_FALSE(lines.empty()) << program.output();
    int definitions = 0, complete = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string name = call_name(lines[k]);
        EXPECT_NE(name, "glGenLists");
        EXPECT_NE(name, "glDeleteLists");
        if (name != "glNewList") continue;
        ++definitions;
        EXPECT_EQ(lines[k], "glNewList(list = 1, mode = GL_COMPILE_AND_EXECUTE)");
        if (k + 1 < lines.size()) {
            EXPECT_EQ(lines[k + 1], "glClear(mask = GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT)");
        }
        std::map<std::string, int> calls;
        int strip_vertices = 0;
        std::size_t end = k + 1;
        for (; end < lines.size() && call_name(lines[end]) != "glEndList"; ++end) {
            const std::string call = call_name(lines[end]);
            ++calls[call];
            if (call == "glBegin") {
                EXPECT_EQ(lines[end], "glBegin(mode = GL_QUAD_STRIP)");
                if (end + 1 < lines.size()) {
                    EXPECT_EQ(lines[end + 1], "glColor3f(red = 1, green = 1, blue = 1)");
                }
                strip_vertices = 0;
            } else if (call == "glVertex3f") {
                ++strip_vertices;
                // Each vertex comes right after its texture coordinate.
                EXPECT_EQ(call_name(lines[end - 1]), "glTexCoord2f");
            } else if (call == "glEnd") {
                EXPECT_EQ(strip_vertices, 130);
            }
        }
        // The tracer may lose the tail of its trace at the signal: a cut definition says nothing.
        if (end == lines.size()) break;
        const std::map<std::string, int> expected{{"glClear", 1},         {"glBegin", 32},    {"glColor3f", 32},
                                                  {"glTexCoord2f", 4160}, {"glVertex3f", 4160}, {"glEnd", 32}};
        EXPECT_EQ(calls, expected) << "definition " << definitions;
        ++complete;
        k = end;
    }
    EXPECT_GE(complete, 1) << "lines " << lines.size() << " definitions " << definitions << " last " << lines.back() << program.output();
}
