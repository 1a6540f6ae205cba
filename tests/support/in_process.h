// Running the program's own forms inside a test process: the end of the program becomes an
// exception the test can catch, and events are pumped for a while or until something holds.
#pragma once
#include <chrono>
#include <functional>

namespace testenv {

struct program_ended {
    int status;
};

// From now on, ending the program throws program_ended instead of leaving the process.
void catch_program_end();

// Runs the layer's events and timers until `pred` holds or the time is up.
bool pump_until(const std::function<bool()>& pred, std::chrono::milliseconds timeout);
void pump_for(std::chrono::milliseconds duration);

// The end of a test that ran the layer in its own process: the connection closes (before the
// test's server goes) and the test must have caused exactly the X errors it declares, none unless
// it says so. Errors the layer expects inside its traps do not count.
void end_layer(int declared_x_errors = 0);

}  // namespace testenv
