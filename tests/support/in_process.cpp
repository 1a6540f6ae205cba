#include "support/in_process.h"

#include <gtest/gtest.h>

#include "platform/app.h"

namespace testenv {

void catch_program_end() {
    plat::set_end_hook([](int status) { throw program_ended{status}; });
}

bool pump_until(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        plat::pump_events(std::chrono::milliseconds(5));
    }
    return true;
}

void pump_for(std::chrono::milliseconds duration) { plat::pump_events(duration); }

void end_layer(int declared_x_errors) {
    plat::close_display();
    EXPECT_EQ(plat::untrapped_x_errors(), declared_x_errors) << "X errors outside the layer's traps (see stderr)";
}

}  // namespace testenv

#if defined(__SANITIZE_ADDRESS__)
// Tests that run the viewer in their own process load Mesa's driver, whose thread-local storage
// glibc allocates with malloc when the driver is opened. This sanitizer runtime tracks such blocks
// by watching __tls_get_addr and guesses their bounds from an old glibc layout: a block that
// happens to start 16 bytes past a page boundary is read as having a {size, start} header in
// front of it, which here is the allocator's own chunk header. The leak check at the end then
// scans a made-up range near address 0 and its stop-the-world tracer dies of SIGSEGV ("Tracer
// caught signal 11"), after the test has passed. Without that tracking the blocks stay ordinary
// heap blocks, reachable from the thread's TLS vector, so no leak goes unseen.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif
