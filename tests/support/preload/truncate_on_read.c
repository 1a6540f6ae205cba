/* Preloaded by tests: the temporary picture file is cut to QUENMIRA_TRUNCATE_TO bytes right after
   the program opens it for reading and before it reads a byte, as another program or a full disk
   could do. Every call goes on to the real one. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

static int watched = -1;

static int is_temporary_picture(const char* path) {
    const char* slash = strrchr(path, '/');
    return strcmp(slash ? slash + 1 : path, "tavrelin.com") == 0;
}

static void cut_if_watched(int fd) {
    if (fd != watched) return;
    watched = -1;
    const char* to = getenv("QUENMIRA_TRUNCATE_TO");
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return;
    path[n] = 0;
    truncate(path, to ? atol(to) : 0);
}

static int opened(int fd, const char* path, int flags) {
    if (fd >= 0 && (flags & O_ACCMODE) == O_RDONLY && is_temporary_picture(path)) watched = fd;
    return fd;
}

#define OPENAT(name)                                                                   \
    int name(int dir, const char* path, int flags, ...) {                              \
        static int (*real)(int, const char*, int, ...) = 0;                            \
        if (!real) real = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, #name); \
        va_list ap;                                                                    \
        va_start(ap, flags);                                                           \
        const mode_t mode = (mode_t)va_arg(ap, int);                                   \
        va_end(ap);                                                                    \
        return opened(real(dir, path, flags, mode), path, flags);                      \
    }
OPENAT(openat)
OPENAT(openat64)

#define OPEN(name)                                                                \
    int name(const char* path, int flags, ...) {                                  \
        static int (*real)(const char*, int, ...) = 0;                            \
        if (!real) real = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, #name); \
        va_list ap;                                                               \
        va_start(ap, flags);                                                      \
        const mode_t mode = (mode_t)va_arg(ap, int);                              \
        va_end(ap);                                                               \
        return opened(real(path, flags, mode), path, flags);                      \
    }
OPEN(open)
OPEN(open64)

#define PREAD(name)                                                                            \
    ssize_t name(int fd, void* buf, size_t count, off_t offset) {                              \
        static ssize_t (*real)(int, void*, size_t, off_t) = 0;                                 \
        if (!real) real = (ssize_t (*)(int, void*, size_t, off_t))dlsym(RTLD_NEXT, #name);     \
        cut_if_watched(fd);                                                                    \
        return real(fd, buf, count, offset);                                                   \
    }
PREAD(pread)
PREAD(pread64)

ssize_t read(int fd, void* buf, size_t count) {
    static ssize_t (*real)(int, void*, size_t) = 0;
    if (!real) real = (ssize_t (*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
    cut_if_watched(fd);
    return real(fd, buf, count);
}

int close(int fd) {
    static int (*real)(int) = 0;
    if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "close");
    if (fd == watched) watched = -1;
    return real(fd);
}
