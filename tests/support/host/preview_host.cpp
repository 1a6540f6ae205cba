// A stand-in for a screen-saver host's preview window: a titled window of the given size, its id
// printed on standard output, kept until the process is ended. Used to take pictures of "/P".
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const int width = argc > 1 ? std::atoi(argv[1]) : 152;
    const int height = argc > 2 ? std::atoi(argv[2]) : 112;
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fputs("preview_host: no X display\n", stderr);
        return 1;
    }
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 40, 40, static_cast<unsigned>(width),
                                         static_cast<unsigned>(height), 0, 0, 0x808080);
    XStoreName(d, w, "Preview");
    XMapWindow(d, w);
    XSync(d, False);
    std::printf("%lu\n", w);
    std::fflush(stdout);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
    }
}
