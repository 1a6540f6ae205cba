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

}  // namespace testenv
