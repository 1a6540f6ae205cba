// How a mouse message packs its values into its two 32-bit parameters, as the platform the
// program first ran on lays them out: two 16-bit words, the low one in bits 0-15. A point's x and
// y and the wheel's distance are signed words; sizes and the held keys are unsigned.
#pragma once
#include <cstdint>

#include "platform/basic.h"

namespace plat {

// The keys and buttons held, in the low word of a mouse message's wParam.
inline constexpr std::uint16_t MK_LBUTTON = 0x01, MK_RBUTTON = 0x02, MK_SHIFT = 0x04, MK_CONTROL = 0x08,
                               MK_MBUTTON = 0x10;

constexpr std::int32_t make_words(int low, int high) {
    return static_cast<std::int32_t>(((static_cast<std::uint32_t>(high) & 0xFFFFu) << 16) |
                                     (static_cast<std::uint32_t>(low) & 0xFFFFu));
}
constexpr std::uint16_t low_word(std::int32_t v) { return static_cast<std::uint16_t>(static_cast<std::uint32_t>(v)); }
constexpr std::uint16_t high_word(std::int32_t v) {
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) >> 16);
}
constexpr std::int16_t signed_low_word(std::int32_t v) { return static_cast<std::int16_t>(low_word(v)); }
constexpr std::int16_t signed_high_word(std::int32_t v) { return static_cast<std::int16_t>(high_word(v)); }

// lParam of a mouse message: a point in the window's pixels, or on the screen for the wheel.
constexpr std::int32_t point_lparam(int x, int y) { return make_words(x, y); }
constexpr point lparam_point(std::int32_t lparam) { return {signed_low_word(lparam), signed_high_word(lparam)}; }

// wParam of WM_MOUSEWHEEL: the held keys and buttons, and the distance turned (WHEEL_DELTA a
// notch, positive away from the user). Read whole as a signed number it is negative exactly when
// the distance is.
constexpr std::int32_t wheel_wparam(int distance, std::uint16_t held) { return make_words(held, distance); }
constexpr int wheel_distance(std::int32_t wparam) { return signed_high_word(wparam); }

// lParam of WM_SIZE: the new client width and height.
constexpr std::int32_t size_lparam(int width, int height) { return make_words(width, height); }

}  // namespace plat
