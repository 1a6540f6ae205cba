// The program as the forms run time sees it: its command line, title, screen measures, the
// message loop with its timers, the task-list entry and the ways the program ends.
#pragma once
#include <chrono>
#include <functional>
#include <string>

#include "platform/errors.h"

namespace plat {

void set_command_line(int argc, const char* const* argv);
const std::string& command_line();  // the arguments joined by single blanks

const std::string& app_title();
void set_app_title(std::string title);

// Screen measures. Twips per pixel come from the Xft.dpi resource (1440 / dpi), else 15.
float twips_per_pixel_x();
float twips_per_pixel_y();
int screen_width_pixels();
int screen_height_pixels();

// The program's entry in the system's task list (taskbar and pager).
void set_task_visible(bool visible);

// Runs events and timers until no form is loaded. Returns at once when none is.
void run_message_loop();
// Runs events and due timers for a while (tests, modal loops).
void pump_events(std::chrono::milliseconds duration);

// Ends the process at once: no further event runs.
[[noreturn]] void end_program_now(int status = 0);
// Tests replace the end with a hook of their own; it must not return.
void set_end_hook(std::function<void(int)> hook);

// The run-time error box for an error nothing handled, then the end with a non-zero status.
[[noreturn]] void report_unhandled_error(const basic_error& error);

// Closes the connection to the display and forgets every window (the end of a test that ran
// forms in its own process). Forms still loaded are left without windows.
void close_display();

// X errors that no trap of the layer expected, since the program began; each was also reported
// on stderr as one line beginning "quenmira: X error".
int untrapped_x_errors();

// Whether an X display can be opened (the program says so clearly when not).
bool display_available();

}  // namespace plat
