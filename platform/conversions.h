// Number conversions of the forms run time: a floating-point value becomes a whole number by
// rounding half to even, and a result outside the target type raises the overflow error.
#pragma once
#include <cstdint>

namespace plat {

std::int16_t to_integer(double value);  // 16-bit Integer
std::int32_t to_long(double value);     // 32-bit Long
float to_single(double value);          // overflow beyond the float range

}  // namespace plat
