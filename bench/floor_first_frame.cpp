// The floor for the start-up figures: the least a program can do to show the same first frame.
// Plain Xlib and GLX, no code of the program beyond the sphere's geometry: a full-screen window,
// the 2048 panorama decoded straight to BGR, one texture upload, the sphere compiled into list 1
// while it is drawn, one swap. The benchmark's preloaded probe times that swap and ends the process.
//
// Usage: floor_first_frame [panorama.jpg]
#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <turbojpeg.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "viewer/sphere.h"

#ifndef FLOOR_PANORAMA
#define FLOOR_PANORAMA "assets/foto_buyuk.jpg"
#endif

namespace {

int fail(const char* what) {
    std::fprintf(stderr, "floor_first_frame: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : FLOOR_PANORAMA;

    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return fail("no display");
    const int screen = DefaultScreen(dpy);
    const int width = DisplayWidth(dpy, screen);
    const int height = DisplayHeight(dpy, screen);

    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                        GLX_DEPTH_SIZE, 24, None};
    XVisualInfo* vi = glXChooseVisual(dpy, screen, attributes);
    if (!vi) return fail("no visual");
    XSetWindowAttributes wa{};
    wa.colormap = XCreateColormap(dpy, RootWindow(dpy, screen), vi->visual, AllocNone);
    wa.event_mask = ExposureMask | StructureNotifyMask;
    const Window win = XCreateWindow(dpy, RootWindow(dpy, screen), 0, 0, static_cast<unsigned>(width),
                                     static_cast<unsigned>(height), 0, vi->depth, InputOutput, vi->visual,
                                     CWColormap | CWEventMask, &wa);
    XMapRaised(dpy, win);
    const GLXContext context = glXCreateContext(dpy, vi, nullptr, True);
    if (!context || !glXMakeCurrent(dpy, win, context)) return fail("no context");

    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glShadeModel(GL_FLAT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);

    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (jpeg.empty()) return fail("cannot read the panorama");
    tjhandle tj = tjInitDecompress();
    int pw = 0, ph = 0, subsampling = 0, colorspace = 0;
    if (!tj || tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &pw, &ph, &subsampling, &colorspace) != 0)
        return fail("not a JPEG");
    std::vector<unsigned char> pixels(static_cast<std::size_t>(pw) * static_cast<std::size_t>(ph) * 3);
    // Bottom row first, as the program's texture holds it.
    if (tjDecompress2(tj, jpeg.data(), jpeg.size(), pixels.data(), pw, pw * 3, ph, TJPF_BGR, TJFLAG_BOTTOMUP) != 0)
        return fail("cannot decode the panorama");
    tjDestroy(tj);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, pw, ph, 0, GL_BGR, GL_UNSIGNED_BYTE, pixels.data());

    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(100.0, static_cast<double>(width) / height, 1.0, 100000.0);
    gluLookAt(0, 0, 18, 0, 0, 0, 0, 1, 0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScalef(0.6f, 0.6f, 0.6f);

    glNewList(1, GL_COMPILE_AND_EXECUTE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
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
    glEndList();
    glXSwapBuffers(dpy, win);
    glFinish();

    glXMakeCurrent(dpy, None, nullptr);
    glXDestroyContext(dpy, context);
    XFree(vi);
    XCloseDisplay(dpy);
    return 0;
}
