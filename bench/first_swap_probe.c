/* Preloaded by the benchmark: watches glXSwapBuffers from outside, so neither the program nor the
   floor changes for the measurement. Wall times are CLOCK_REALTIME minus QUENMIRA_BENCH_T0 (ns,
   taken by the launcher just before exec), so both are measured from the same point.

   First-frame mode (QUENMIRA_BENCH_OUT=file): after each of the first QUENMIRA_BENCH_SWAPS swaps
   (default 1) the swap is finished (glFinish, XSync: the server holds the picture) and its time and
   the peak resident size so far are noted; after the last one the line
       swap1_ns=... rss1_kb=... [swap2_ns=... rss2_kb=...]
   is written to the file and the process leaves at once with status 0.

   On the way to the first swap the probe also notes, in first-frame mode, when the GL driver has
   answered the first question about formats (the driver is loaded), when a context is first made
   current, when the first texture upload begins and ends and when the first display list begins:
       config_ns=... current_ns=... upload0_ns=... upload1_ns=... list_ns=...
   follow on the same line (-1 for a step the program did not take), so the time can be split
   into the same steps for the program and the floor.

   Counting mode (QUENMIRA_BENCH_COUNT_FILE=file): the process runs on; the first swap's time goes
   to the file at once ("first <ns>"), and every swap's time is kept in memory and appended to the
   file ("swap <ns>" lines) when SIGTERM arrives, after which the process leaves with status 0. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

typedef struct _XDisplay Display;
typedef unsigned long GLXDrawable;

enum { max_first = 4, max_counted = 1 << 18 };

static int64_t t0_ns;
static const char* out_path;
static const char* count_path;
static int swaps_wanted = 1;
static int64_t first_ns[max_first];
static long first_rss_kb[max_first];
static int64_t counted[max_counted];
static volatile long swaps;

/* The steps on the way to the first frame, in the order they are written. */
enum { step_config, step_current, step_upload0, step_upload1, step_list, step_count };
static const char* const step_names[step_count] = {"config", "current", "upload0", "upload1", "list"};
static int64_t steps[step_count] = {-1, -1, -1, -1, -1};

static int64_t since_t0(void) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec - t0_ns;
}

/* Formatting by hand: the SIGTERM handler may only use async-signal-safe calls. */
static size_t put_text(char* buf, size_t at, const char* text) {
    while (*text) buf[at++] = *text++;
    return at;
}

static size_t put_number(char* buf, size_t at, int64_t v) {
    char digits[24];
    int n = 0;
    if (v < 0) {
        buf[at++] = '-';
        v = -v;
    }
    do {
        digits[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    while (n) buf[at++] = digits[--n];
    return at;
}

static void write_all(int fd, const char* buf, size_t len) {
    while (len) {
        const ssize_t n = write(fd, buf, len);
        if (n <= 0) return;
        buf += n;
        len -= (size_t)n;
    }
}

static void dump_counted(int sig) {
    (void)sig;
    const int fd = open(count_path, O_WRONLY | O_APPEND | O_CREAT, 0600);
    if (fd >= 0) {
        char buf[4096];
        size_t at = 0;
        const long n = swaps < max_counted ? swaps : max_counted;
        for (long i = 0; i < n; ++i) {
            at = put_text(buf, at, "swap ");
            at = put_number(buf, at, counted[i]);
            buf[at++] = '\n';
            if (at > sizeof buf - 64) {
                write_all(fd, buf, at);
                at = 0;
            }
        }
        write_all(fd, buf, at);
        close(fd);
    }
    _exit(0);
}

__attribute__((constructor)) static void probe_start(void) {
    const char* t0 = getenv("QUENMIRA_BENCH_T0");
    t0_ns = t0 ? strtoll(t0, NULL, 10) : 0;
    out_path = getenv("QUENMIRA_BENCH_OUT");
    count_path = getenv("QUENMIRA_BENCH_COUNT_FILE");
    const char* wanted = getenv("QUENMIRA_BENCH_SWAPS");
    if (wanted) swaps_wanted = atoi(wanted);
    if (swaps_wanted < 1) swaps_wanted = 1;
    if (swaps_wanted > max_first) swaps_wanted = max_first;
    if (count_path) {
        struct sigaction sa;
        memset(&sa, 0, sizeof sa);
        sa.sa_handler = dump_counted;
        sigaction(SIGTERM, &sa, NULL);
    }
}

static void finish_frame(Display* dpy) {
    static void (*gl_finish)(void);
    static int (*x_sync)(Display*, int);
    if (!gl_finish) gl_finish = (void (*)(void))dlsym(RTLD_DEFAULT, "glFinish");
    if (!x_sync) x_sync = (int (*)(Display*, int))dlsym(RTLD_DEFAULT, "XSync");
    if (gl_finish) gl_finish();
    if (x_sync) x_sync(dpy, 0);
}

static void first_frame_mode(Display* dpy) {
    const long n = swaps;  /* 1-based number of the swap just made */
    if (n > swaps_wanted) return;
    finish_frame(dpy);
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    first_ns[n - 1] = since_t0();
    first_rss_kb[n - 1] = ru.ru_maxrss;
    if (n < swaps_wanted) return;
    const int fd = open(out_path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        char buf[512];
        size_t at = 0;
        for (int i = 0; i < swaps_wanted; ++i) {
            at = put_text(buf, at, i ? " swap" : "swap");
            at = put_number(buf, at, i + 1);
            at = put_text(buf, at, "_ns=");
            at = put_number(buf, at, first_ns[i]);
            at = put_text(buf, at, " rss");
            at = put_number(buf, at, i + 1);
            at = put_text(buf, at, "_kb=");
            at = put_number(buf, at, first_rss_kb[i]);
        }
        for (int i = 0; i < step_count; ++i) {
            at = put_text(buf, at, " ");
            at = put_text(buf, at, step_names[i]);
            at = put_text(buf, at, "_ns=");
            at = put_number(buf, at, steps[i]);
        }
        buf[at++] = '\n';
        write_all(fd, buf, at);
        close(fd);
    }
    _exit(0);
}

static void note_step(int step) {
    if (out_path && steps[step] < 0) steps[step] = since_t0();
}

/* The calls that mark the steps, each passed on unchanged. The types are spelled out here: the
   probe includes no GL header, so it binds to whatever the program links. */
typedef struct __GLXFBConfigRec* GLXFBConfig;
typedef struct __GLXcontextRec* GLXContext;
typedef struct XVisualInfo XVisualInfo;

#define REAL(name) \
    static __typeof__(&name) real_##name; \
    if (!real_##name) real_##name = (__typeof__(&name))dlsym(RTLD_NEXT, #name)

GLXFBConfig* glXGetFBConfigs(Display* dpy, int screen, int* count) {
    REAL(glXGetFBConfigs);
    GLXFBConfig* configs = real_glXGetFBConfigs ? real_glXGetFBConfigs(dpy, screen, count) : NULL;
    note_step(step_config);
    return configs;
}

GLXFBConfig* glXChooseFBConfig(Display* dpy, int screen, const int* attributes, int* count) {
    REAL(glXChooseFBConfig);
    GLXFBConfig* configs = real_glXChooseFBConfig ? real_glXChooseFBConfig(dpy, screen, attributes, count) : NULL;
    note_step(step_config);
    return configs;
}

XVisualInfo* glXChooseVisual(Display* dpy, int screen, int* attributes) {
    REAL(glXChooseVisual);
    XVisualInfo* visual = real_glXChooseVisual ? real_glXChooseVisual(dpy, screen, attributes) : NULL;
    note_step(step_config);
    return visual;
}

int glXMakeCurrent(Display* dpy, GLXDrawable drawable, GLXContext context) {
    REAL(glXMakeCurrent);
    const int made = real_glXMakeCurrent ? real_glXMakeCurrent(dpy, drawable, context) : 0;
    if (context) note_step(step_current);
    return made;
}

void glTexImage2D(unsigned target, int level, int internal_format, int width, int height, int border, unsigned format,
                  unsigned type, const void* pixels) {
    REAL(glTexImage2D);
    note_step(step_upload0);
    if (real_glTexImage2D) real_glTexImage2D(target, level, internal_format, width, height, border, format, type, pixels);
    note_step(step_upload1);
}

void glNewList(unsigned list, unsigned mode) {
    REAL(glNewList);
    note_step(step_list);
    if (real_glNewList) real_glNewList(list, mode);
}

static void counting_mode(void) {
    const long n = swaps;
    const int64_t t = since_t0();
    if (n <= max_counted) counted[n - 1] = t;
    if (n == 1) {
        const int fd = open(count_path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            char buf[64];
            size_t at = put_text(buf, 0, "first ");
            at = put_number(buf, at, t);
            buf[at++] = '\n';
            write_all(fd, buf, at);
            close(fd);
        }
    }
}

void glXSwapBuffers(Display* dpy, GLXDrawable drawable) {
    static void (*real)(Display*, GLXDrawable);
    if (!real) real = (void (*)(Display*, GLXDrawable))dlsym(RTLD_NEXT, "glXSwapBuffers");
    if (real) real(dpy, drawable);
    swaps = swaps + 1;
    if (out_path) first_frame_mode(dpy);
    else if (count_path) counting_mode();
}
