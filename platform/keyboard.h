// The virtual-key code of an X key event, from the place of the pressed key. Internal to platform/.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>

namespace plat::x11 {

std::int16_t virtual_key_of(const XKeyEvent& key);

// The server's keyboard changed (another keycode set) or the display closed: places are read
// again at the next key.
void keyboard_changed();

}  // namespace plat::x11
