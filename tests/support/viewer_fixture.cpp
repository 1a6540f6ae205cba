#include "support/viewer_fixture.h"

#include <GL/gl.h>

#include <cstdlib>

#include "platform/app.h"
#include "platform/gl.h"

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

std::uint32_t gl_pixel(int x, int y) {
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLint read_buffer = 0;
    glGetIntegerv(GL_READ_BUFFER, &read_buffer);
    glReadBuffer(GL_FRONT);
    unsigned char rgb[3] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, viewport[3] - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    glReadBuffer(static_cast<GLenum>(read_buffer));
    return (static_cast<std::uint32_t>(rgb[0]) << 16) | (static_cast<std::uint32_t>(rgb[1]) << 8) | rgb[2];
}

}  // namespace testenv
