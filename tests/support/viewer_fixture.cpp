#include "support/viewer_fixture.h"

#include <GL/gl.h>

#include <cstdlib>

#include "platform/app.h"
#include "platform/gl.h"
#include "platform/windows.h"

namespace testenv {

void viewer_fixture::SetUp() {
    home = std::make_unique<temp_dir>();
    setenv("XDG_DATA_HOME", (home->path() / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home->path() / "config").c_str(), 1);
    x = std::make_unique<xvfb>(screen());
    catch_program_end();
    plat::set_app_title("Quenmira Sanal Tur");
}

void viewer_fixture::TearDown() { plat::close_display(); }

Form1& viewer_fixture::start_viewer() {
    Form1& f = form1();
    f.show();
    pump_until([] { return plat::swap_count() >= 2; }, std::chrono::seconds(10));
    pump_for(std::chrono::milliseconds(50));
    return f;
}

std::uint32_t viewer_fixture::screen_pixel_now(int px, int py) const {
    glFinish();
    // A round trip on the program's own connection: its frame has reached the server.
    plat::is_window(form1().Picture1.window());
    return screen_pixel(x->display(), px, py);
}

}  // namespace testenv
