// Module EkranKoruYordam: the start-up procedure Main with its command-line modes, the
// single-instance guard and the password change.
#pragma once
#include <cstdint>
#include <string>

#include "shell/leading_number.h"

namespace EkranKoruYordam {

inline constexpr const char* window_title = "Quenmira Ekran Koruyucusu";

extern std::int16_t twips_per_pixel_x;
extern std::int16_t twips_per_pixel_y;
extern std::int32_t host_window;

void Main();
// -1 (True) when no top-level window has this title, 0 (False) when one has.
std::int16_t no_window_titled(const std::string& title);
void password_change();

// The host window handle from the text behind the two-character switch.
std::int32_t number_rule(const std::string& command_line);

}  // namespace EkranKoruYordam
