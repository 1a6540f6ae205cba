// The view transforms and the two redraw sequences: view_refresh after a change of the field of
// view or the size, list_redraw after a change of the angles or the scale.
#include <GL/gl.h>
#include <GL/glu.h>

#include "platform/conversions.h"
#include "platform/gl.h"
#include "viewer/form1.h"
#include "viewer/resume_next.h"

void Form1::otoc() {
    resume_next([] {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    });
    resume_next([this] {
        glRotatef(rot_x, 1, 0, 0);
        glRotatef(rot_y, 0, 1, 0);
        glRotatef(rot_z, 0, 0, 1);
    });
    resume_next([this] { glScalef(sphere_scale, sphere_scale, sphere_scale); });
    resume_next([this] { Picture1_Paint(); });
}

void Form1::Pohled() {
    const std::int32_t width = plat::to_long(Picture1.scale_width());
    const std::int32_t height = plat::to_long(Picture1.scale_height());
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    kamera();
}

void Form1::kamera() {
    const auto width = static_cast<float>(Picture1.scale_width());
    const auto height = static_cast<float>(Picture1.scale_height());
    // A box 0 pixels high or wide has no aspect: it then takes a square one, never a division by
    // zero or a NaN in the projection.
    const double aspect =
        width > 0 && height > 0 ? static_cast<double>(width) / static_cast<double>(height) : 1.0;
    gluPerspective(static_cast<double>(field_of_view), aspect, 1.0, 100000.0);
    gluLookAt(eye_x, eye_y, eye_z, centre_x, centre_y, centre_z, 0, 1, 0);
}

void Form1::view_refresh() {
    otoc();
    Pohled();
    Picture1_Paint();
}

void Form1::list_redraw() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(rot_x, 1, 0, 0);
    glRotatef(rot_y, 0, 1, 0);
    glRotatef(rot_z, 0, 0, 1);
    glScalef(sphere_scale, sphere_scale, sphere_scale);
    glCallList(1);
    plat::swap_buffers(Picture1.device_context());
}
