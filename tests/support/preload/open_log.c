/* Preloaded by tests: appends every path the program opens or probes through libc (open, openat,
   fopen, access, in all their variants) to the file QUENMIRA_OPEN_LOG names, one a line. The
   dynamic loader's own opens do not pass through libc: a test reads /proc/PID/maps for those. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

static void note(const char* path) {
    const char* log = getenv("QUENMIRA_OPEN_LOG");
    if (!log || !path) return;
    /* Straight to the kernel: the wrappers below must not see the log's own open. */
    const int fd = (int)syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    char line[4096];
    const size_t n = strnlen(path, sizeof line - 1);
    memcpy(line, path, n);
    line[n] = '\n';
    (void)!write(fd, line, n + 1);
    close(fd);
}

#define NEXT(name) static __typeof__(name)* real; if (!real) real = (__typeof__(name)*)dlsym(RTLD_NEXT, #name)

static mode_t mode_of(int flags, va_list args) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(args, int) : 0;
}

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    note(path);
    NEXT(open);
    return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    note(path);
    NEXT(open64);
    return real(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    note(path);
    NEXT(openat);
    return real(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    note(path);
    NEXT(openat64);
    return real(dir, path, flags, mode);
}

FILE* fopen(const char* path, const char* how) {
    note(path);
    NEXT(fopen);
    return real(path, how);
}

FILE* fopen64(const char* path, const char* how) {
    note(path);
    NEXT(fopen64);
    return real(path, how);
}

int access(const char* path, int how) {
    note(path);
    NEXT(access);
    return real(path, how);
}
