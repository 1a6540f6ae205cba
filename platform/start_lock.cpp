#include "platform/start_lock.h"

#include <sys/file.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/files.h"
#include "platform/x11_context.h"

namespace plat {

namespace {

// Far longer than any start takes, short enough that a stuck twin does not stop us for good.
constexpr auto longest_wait = std::chrono::seconds(20);

}  // namespace

start_lock::start_lock() : drive_(open_drive_c()) {
    if (!drive_) return;
    const auto until = std::chrono::steady_clock::now() + longest_wait;
    while (::flock(drive_.get(), LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > until) {
            drive_.reset();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

start_lock::~start_lock() {
    if (drive_ && x11::has_context()) XSync(x11::dpy(), False);
    // Closing the descriptor releases the lock.
}

}  // namespace plat
