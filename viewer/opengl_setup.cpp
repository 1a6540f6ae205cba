// Form1's OpenGL set-up: pixel format, context, start state, then the texture.
#include <GL/gl.h>

#include "platform/gl.h"
#include "platform/message_box.h"
#include "platform/app.h"
#include "viewer/GLinicializace.h"
#include "viewer/form1.h"

namespace {
constexpr const char* support_telephone = "0 (212) 555 01 23";
}

void Form1::opengl_ayarlar1() {
    try {
        if (sphere_scale == 0) sphere_scale = 0.6f;
        rot_x = 0;
        rot_y = 0;
        rot_z = 0;
        GLinicializace::pixel_format_choose(Picture1.device_context());
        const plat::hglrc context = plat::create_context(Picture1.device_context());
        plat::make_current(Picture1.device_context(), context);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glShadeModel(GL_FLAT);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_TEXTURE_2D);
        LoadGLTextures();
    } catch (const plat::basic_error&) {
        plat::message_box(std::string("Hata Oluştu - ") + support_telephone + " Telefona bildire bildirebilirsiniz?",
                          plat::MB_OK, plat::app_title());
        plat::end_program_now(1);
    }
}
