// Module EkranKoruYordam: the start-up procedure Main with its command-line modes, the
// single-instance guard, the password change and the preview box's window procedure.
#pragma once
#include <cstdint>
#include <string>

#include "platform/basic.h"
#include "shell/leading_number.h"

namespace EkranKoruYordam {

inline constexpr const char* window_title = "Quenmira Ekran Koruyucusu";

extern std::int16_t twips_per_pixel_x;
extern std::int16_t twips_per_pixel_y;
extern std::int32_t host_window;

// The preview's state: the host window's client rectangle in pixels, True (-1) while the box is
// shown in the host, and the box's own window procedure while the preview's replaces it (nullptr
// when none is saved).
extern plat::rect client_rect;
extern std::int16_t preview_active;
extern plat::window_proc saved_preview_proc;

void Main();
// -1 (True) when no top-level window has this title, 0 (False) when one has.
std::int16_t no_window_titled(const std::string& title);
void password_change();
// The system's verdict on the screen-saver password: non-zero when it was given correctly.
std::int16_t password_verify();

// The preview box's window procedure: a close request takes the box back from the host.
void preview_hook(plat::hwnd& window);
void preview_unhook(plat::hwnd& window);
plat::lresult preview_window_proc(plat::hwnd window, std::uint32_t message, std::int32_t wparam, std::int32_t lparam);

// The host window handle from the text behind the two-character switch.
std::int32_t number_rule(const std::string& command_line);

}  // namespace EkranKoruYordam
