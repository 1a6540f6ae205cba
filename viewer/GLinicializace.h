// Module GLinicializace: the pixel format, the fatal-error box, the palette routine, and the
// mouse-wheel window procedure of the viewer's OpenGL picture box.
#pragma once
#include <cstdint>
#include <string>

#include "platform/basic.h"

namespace GLinicializace {

void pixel_format_choose(plat::hdc device_context);
[[noreturn]] void fatal_error_show(const std::string& text);
void palette_setup(plat::hdc device_context);

// The window procedure that wheel_hook replaced; nullptr before the hook.
extern plat::window_proc saved_wheel_proc;
void wheel_hook(plat::hwnd window);
plat::lresult wheel_window_proc(plat::hwnd window, std::uint32_t message, std::int32_t wParam, std::int32_t lParam);
void wheel_unhook(plat::hwnd window);

}  // namespace GLinicializace
