// The sphere and the Paint event of Picture1, which redefines display list 1 while drawing it.
#include <GL/gl.h>

#include "platform/gl.h"
#include "viewer/form1.h"
#include "viewer/resume_next.h"
#include "viewer/sphere.h"

void Form1::Objekt() {
    sphere::emit(
        [] {
            glBegin(GL_QUAD_STRIP);
            glColor3f(1, 1, 1);
        },
        [](const sphere::vertex& v) {
            glTexCoord2f(static_cast<float>(v.s), static_cast<float>(v.t));
            glVertex3f(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
        },
        [] { glEnd(); });
}

void Form1::Picture1_Paint() {
    resume_next([] { glNewList(1, GL_COMPILE_AND_EXECUTE); });
    resume_next([] { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); });
    resume_next([this] { Objekt(); });
    resume_next([] { glEndList(); });
    resume_next([this] { plat::swap_buffers(Picture1.device_context()); });
}
