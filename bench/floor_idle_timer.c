/* A second floor for the viewer's waiting phase: the least an X client with a 64/s timer does.
   It connects to the display and, until the time is up, handles whatever events come and sleeps in
   poll() on the connection until the next 1/64 s is due. What its CPU reads is the cost of the
   wake-ups themselves on this machine. Usage: floor_idle_timer [seconds] (default 5). */
#include <X11/Xlib.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static int64_t now_ns(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? atof(argv[1]) : 5.0;
    Display* dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fputs("floor_idle_timer: no display\n", stderr);
        return 1;
    }
    const int64_t period = 15625000; /* 1/64 s */
    const int64_t start = now_ns();
    const int64_t end = start + (int64_t)(seconds * 1e9);
    int64_t due = start + period;
    for (int64_t now = start; now < end; now = now_ns()) {
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
        }
        if (now >= due) {
            due += period; /* the timer's tick: nothing to do */
            continue;
        }
        struct pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
        poll(&p, 1, (int)((due - now + 999999) / 1000000));
    }
    XCloseDisplay(dpy);
    return 0;
}
