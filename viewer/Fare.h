// Module Fare: the cursor position that the look-around works from.
#pragma once
#include <cstdint>

#include "platform/basic.h"

namespace Fare {

extern plat::point cursor_pos;  // screen pixels; (0, 0) at start
void cursor_read();
void cursor_move_to(std::int32_t x, std::int32_t y);

}  // namespace Fare
