// The viewer's start guard against a twin: two viewers started at the same moment would both find
// no window by the title and then take each other's temporary picture away on drive C:. The lock
// is drive C:'s folder itself, held from before the title search until the viewer's window is
// known to the X server, so the second viewer's search finds that window.
#pragma once
#include "platform/posix.h"

namespace plat {

class start_lock {
public:
    // Waits for the lock; a drive that cannot be used, or a holder that keeps it for very long,
    // leaves the start unguarded as it always was.
    start_lock();
    // Makes sure the server knows every window made meanwhile, then lets go.
    ~start_lock();
    start_lock(const start_lock&) = delete;
    start_lock& operator=(const start_lock&) = delete;

private:
    posix::unique_fd drive_;
};

}  // namespace plat
