#include "support/viewer_fixture.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "platform/app.h"
#include "platform/gl.h"
#include "platform/windows.h"
#include "viewer/GLdeklarace.h"

namespace testenv {

void viewer_fixture::SetUp() {
    home = std::make_unique<private_xdg_home>();
    x = std::make_unique<xvfb>(screen());
    catch_program_end();
    plat::set_app_title("Quenmira Sanal Tur");
}

void viewer_fixture::TearDown() { end_layer(declared_x_errors); }

Form1& viewer_fixture::start_viewer() {
    Form1& f = form1();
    f.show();
    // Its first frames are made, its window is on the screen and a tick of the tour has found it
    // active; the bound is for a busy machine.
    pump_until(
        [&] {
            return plat::swap_count() >= 2 && GLdeklarace::tour_active_window != 0 &&
                   is_viewable(x->display(), f.window());
        },
        std::chrono::seconds(60));
    return f;
}

Form1& viewer_fixture::start_still_viewer() {
    Form1& f = start_viewer();
    f.Timer1.set_enabled(false);
    return f;
}

std::uint32_t viewer_fixture::screen_pixel_now(int px, int py) const {
    glFinish();
    // A round trip on the program's own connection: its frame has reached the server.
    plat::is_window(form1().Picture1.window());
    return screen_pixel(x->display(), px, py);
}

double projected_fov() {
    GLdouble m[16] = {};
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    return 2 * std::atan(1 / m[5]) * 180 / std::numbers::pi;
}

}  // namespace testenv
