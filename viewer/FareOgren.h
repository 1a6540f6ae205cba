// Module FareÖğren: the cursor's x and y, each read anew.
#pragma once
#include <cstdint>

#include "platform/basic.h"

namespace FareÖğren {

extern plat::point cursor_sample;
std::int32_t cursor_x();
std::int32_t cursor_y();

}  // namespace FareÖğren
