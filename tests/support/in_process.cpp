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
