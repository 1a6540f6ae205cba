// Test helpers for running the program under apitrace and reading back the GL calls it made.
// Leaves out starting the run itself: each test builds its own command line and environment.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "support/x_test_env.h"

namespace testenv {

// ASAN_OPTIONS for a child that gets a library preloaded (apitrace's wrapper, or ours): a
// sanitized build refuses to start when the preload comes before its runtime.
std::string asan_options_allowing_preload();

// Ends the traced program with SIGTERM, on which the tracer writes out the rest of its trace (an
// ordinary end of the program leaves through _Exit and loses the tail). apitrace runs the
// program as its child. The signal waits (up to 10 s) for the program to sit in its event wait,
// because the tracer drops its unwritten calls when the signal lands inside one.
void end_traced_program(process& tracer);

// The calls of a trace, one line each, as `apitrace dump` prints them with `extra_args`; a last
// call cut by the signal is left out.
std::vector<std::string> apitrace_dump(const std::filesystem::path& trace, const std::string& extra_args = {});

}  // namespace testenv
