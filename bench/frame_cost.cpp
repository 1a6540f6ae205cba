// The cost of one frame of the real Form1, inside this process on the display named by DISPLAY
// (the benchmark's own Xvfb): list_redraw and the Paint rebuild against a bare replay of the same
// display list in the same context, the allocations made while drawing, and the rate at which
// Timer1 ticks while the viewer waits and while it tours.
//
// Prints key=value lines for bench/run.sh. Usage: frame_cost [list_frames] [paint_frames]
#include <GL/gl.h>
#include <GL/glx.h>
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/gl.h"
#include "viewer/form1.h"

// ---- allocation counting -------------------------------------------------------------------------
// Every malloc-family call in the process lands here (the executable's definitions come before
// libc's for every library too) and goes on to glibc's own allocator. Calls are counted only while
// `counting` is set: those on this thread (the viewer's only one) apart from those on Mesa's
// rasteriser threads. operator new is counted as well, since it is where C++ code allocates.

namespace {

std::atomic<bool> counting{false};
thread_local bool on_main_thread = false;
std::atomic<long> main_allocations{0};
std::atomic<long> other_allocations{0};
std::atomic<long> new_calls{0};

inline void note_allocation() {
    if (!counting.load(std::memory_order_relaxed)) return;
    if (on_main_thread)
        main_allocations.fetch_add(1, std::memory_order_relaxed);
    else
        other_allocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

#ifndef QUENMIRA_BENCH_NO_COUNTING  // a sanitizer build brings its own allocator

extern "C" {
void* __libc_malloc(size_t);
void __libc_free(void*);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

extern "C" {
void* malloc(size_t n) {
    note_allocation();
    return __libc_malloc(n);
}
void free(void* p) { __libc_free(p); }
void* calloc(size_t n, size_t size) {
    note_allocation();
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    note_allocation();
    return __libc_realloc(p, n);
}
void* memalign(size_t alignment, size_t n) {
    note_allocation();
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
    note_allocation();
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    note_allocation();
    void* p = __libc_memalign(alignment, n);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
void* valloc(size_t n) {
    note_allocation();
    return __libc_memalign(static_cast<size_t>(sysconf(_SC_PAGESIZE)), n);
}
}

void* operator new(std::size_t n) {
    if (counting.load(std::memory_order_relaxed)) new_calls.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

#endif

namespace {

struct allocation_count {
    long main = 0, others = 0, news = 0;
};

template <typename Fn>
allocation_count count_allocations(Fn&& fn) {
    main_allocations = 0;
    other_allocations = 0;
    new_calls = 0;
    counting = true;
    fn();
    counting = false;
    return {main_allocations.load(), other_allocations.load(), new_calls.load()};
}

// ---- timing ------------------------------------------------------------------------------------

double now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Mean time of one frame over a batch; the batch ends with glFinish so nothing is left in flight.
double batch_ms(int frames, const std::function<void()>& frame) {
    const double start = now_ms();
    for (int i = 0; i < frames; ++i) frame();
    glFinish();
    return (now_ms() - start) / frames;
}

void bare_replay() {
    glCallList(1);
    glXSwapBuffers(glXGetCurrentDisplay(), glXGetCurrentDrawable());
}

struct tick_rate {
    double per_second = 0;
    double cpu_percent = 0;
    long ticks = 0;
};

// Pumps the real loop for `seconds` from tick `first_tick` on and times Timer1's events.
tick_rate measure_ticks(Form1& f, std::int16_t first_tick, double seconds) {
    std::vector<double> times;
    times.reserve(1024);
    std::function<void()> original = f.Timer1.on_timer;
    f.Timer1.on_timer = [&] {
        times.push_back(now_ms());
        original();
    };
    f.tour_tick = first_tick;
    f.Timer1.set_enabled(true);
    const double cpu_start = cpu_ms();
    const double wall_start = now_ms();
    plat::pump_events(std::chrono::milliseconds(static_cast<long>(seconds * 1000)));
    const double wall = now_ms() - wall_start;
    const double cpu = cpu_ms() - cpu_start;
    f.Timer1.set_enabled(false);
    f.Timer1.on_timer = original;
    tick_rate r;
    r.ticks = static_cast<long>(times.size());
    if (times.size() >= 2) r.per_second = static_cast<double>(times.size() - 1) * 1000.0 / (times.back() - times.front());
    r.cpu_percent = 100.0 * cpu / wall;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    on_main_thread = true;
    const int list_frames = argc > 1 ? std::atoi(argv[1]) : 200;
    const int paint_frames = argc > 2 ? std::atoi(argv[2]) : 50;
    // Short batches, many of them: the median then passes over the moments another process
    // took the cores.
    const int batches_list = 40;
    const int batches_paint = 10;

    plat::set_app_title("Quenmira Sanal Tur");
    plat::set_end_hook([](int status) {
        std::fprintf(stderr, "frame_cost: the viewer ended (status %d) during the measurement\n", status);
        std::_Exit(2);
    });
    if (!plat::display_available()) {
        std::fprintf(stderr, "frame_cost: no X display\n");
        return 1;
    }

    Form1& f = form1();
    f.show();
    const double shown = now_ms();
    while (plat::swap_count() < 2 && now_ms() - shown < 10000) plat::pump_events(std::chrono::milliseconds(5));
    plat::pump_events(std::chrono::milliseconds(300));
    // No tour and no notice timer while frames are timed.
    f.Timer1.set_enabled(false);
    f.Timer2.set_enabled(false);
    plat::pump_events(std::chrono::milliseconds(50));
    std::printf("screen=%dx%d\n", plat::screen_width_pixels(), plat::screen_height_pixels());

    // Warm-up: shaders and caches of the rasteriser settle on the first frames.
    for (int i = 0; i < 20; ++i) f.list_redraw();
    for (int i = 0; i < 5; ++i) f.Picture1_Paint();
    for (int i = 0; i < 20; ++i) bare_replay();
    glFinish();

    // Alternating batches, so drifts of the machine fall on both sides alike.
    std::vector<double> list_ms, bare_ms, paint_ms;
    const int per_list_batch = std::max(1, list_frames / batches_list);
    for (int b = 0; b < batches_list; ++b) {
        if (b % 2) bare_ms.push_back(batch_ms(per_list_batch, bare_replay));
        list_ms.push_back(batch_ms(per_list_batch, [&] { f.list_redraw(); }));
        if (b % 2 == 0) bare_ms.push_back(batch_ms(per_list_batch, bare_replay));
        plat::pump_events(std::chrono::milliseconds(0));
    }
    const int per_paint_batch = std::max(1, paint_frames / batches_paint);
    for (int b = 0; b < batches_paint; ++b) {
        paint_ms.push_back(batch_ms(per_paint_batch, [&] { f.Picture1_Paint(); }));
        plat::pump_events(std::chrono::milliseconds(0));
    }
    std::printf("list_redraw_ms=%.4f\n", median(list_ms));
    std::printf("bare_replay_ms=%.4f\n", median(bare_ms));
    std::printf("paint_ms=%.4f\n", median(paint_ms));

#ifndef QUENMIRA_BENCH_NO_COUNTING
    const int counted_frames = 200;
    const allocation_count list_alloc = count_allocations([&] {
        for (int i = 0; i < counted_frames; ++i) f.list_redraw();
        glFinish();
    });
    const allocation_count bare_alloc = count_allocations([&] {
        for (int i = 0; i < counted_frames; ++i) bare_replay();
        glFinish();
    });
    const allocation_count paint_alloc = count_allocations([&] {
        for (int i = 0; i < 20; ++i) f.Picture1_Paint();
        glFinish();
    });
    const auto per = [](long n, int frames) { return static_cast<double>(n) / frames; };
    std::printf("alloc_list_redraw_main=%.3f\n", per(list_alloc.main, counted_frames));
    std::printf("alloc_list_redraw_new=%.3f\n", per(list_alloc.news, counted_frames));
    std::printf("alloc_list_redraw_threads=%.3f\n", per(list_alloc.others, counted_frames));
    std::printf("alloc_bare_main=%.3f\n", per(bare_alloc.main, counted_frames));
    std::printf("alloc_bare_new=%.3f\n", per(bare_alloc.news, counted_frames));
    std::printf("alloc_bare_threads=%.3f\n", per(bare_alloc.others, counted_frames));
    std::printf("alloc_paint_main=%.3f\n", per(paint_alloc.main, 20));
    std::printf("alloc_paint_new=%.3f\n", per(paint_alloc.news, 20));
#endif

    plat::pump_events(std::chrono::milliseconds(50));
    const tick_rate waiting = measure_ticks(f, 0, 2.0);
    std::printf("ticks_waiting_per_s=%.3f\n", waiting.per_second);
    std::printf("ticks_waiting_count=%ld\n", waiting.ticks);
    std::printf("cpu_waiting_inproc_pct=%.3f\n", waiting.cpu_percent);
    const tick_rate touring = measure_ticks(f, 400, 2.0);
    std::printf("ticks_touring_per_s=%.3f\n", touring.per_second);
    std::printf("ticks_touring_count=%ld\n", touring.ticks);
    std::printf("cpu_touring_inproc_pct=%.3f\n", touring.cpu_percent);
    std::fflush(stdout);
    // The viewer's own end: nothing more to measure, and no teardown to time.
    std::_Exit(0);
}
