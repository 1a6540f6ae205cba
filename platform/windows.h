// Windows and their procedures: finding, parenting, placing, focusing, activating, and the
// message path through replaceable window procedures. Handles are X window ids; nothing here
// exposes X11. Drawing and form logic live in forms.h.
#pragma once
#include <string_view>

#include "platform/basic.h"

namespace plat {

// A top-level window of the display whose title equals `title` without regard to case, hidden
// windows and windows under a window manager's frame included; 0 when there is none.
hwnd find_window(std::string_view title);

// Replaces a window's procedure and returns the previous one (nullptr for a window that is not
// ours or a null procedure, which is refused).
window_proc set_window_proc(hwnd window, window_proc proc);
window_proc get_window_proc(hwnd window);
lresult call_window_proc(window_proc proc, hwnd window, std::uint32_t message, std::int32_t wparam,
                         std::int32_t lparam);
// Sends a message through the window's current procedure; 0 for a window that is not ours.
lresult send_message(hwnd window, std::uint32_t message, std::int32_t wparam, std::int32_t lparam);

// Moves `child` (one of ours) into `new_parent` (any window of the display; 0 means the root).
// Returns the previous parent, 0 on failure.
hwnd set_parent(hwnd child, hwnd new_parent);
bool get_client_rect(hwnd window, rect& out);
bool is_window(hwnd window);
bool set_window_pos(hwnd window, hwnd insert_after, int x, int y, int cx, int cy, std::uint32_t flags);

// The top-level window of this program that is active, 0 when another program has the focus.
hwnd get_active_window();
// Gives a window of ours the keyboard focus, but only while the focus is with this program.
void set_focus(hwnd window);
hwnd get_focus();

}  // namespace plat
