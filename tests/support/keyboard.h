// The test's side of the keyboard: keys by their place, and the Num Lock state of the server.
// xdotool sends a raw keycode as a keyboard does; sending a keysym such as KP_9 may press Num
// Lock on its own.
#pragma once
#include <X11/Xlib.h>

#include <string>

namespace testenv {

// The keycode of the key the server names `place` (AC01, KP7, PAUS ...), 0 when it has none.
int keycode_of_place(Display* d, const std::string& place);

// Sets the locked modifiers: Num Lock as asked, Caps Lock and the other locks off.
void lock_num_lock(Display* d, bool on);
bool num_lock_is_on(Display* d);

}  // namespace testenv
