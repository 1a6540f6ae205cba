// Pictures put on windows in the screen's own pixels, whatever its depth and visual.
#pragma once
#include <X11/Xlib.h>

#include <cstdint>
#include <span>

#include "platform/pixel_packing.h"

namespace plat::x11 {

struct screen_image {
    pixel_layout layout;
    packed_pixels pixels;
    int width = 0, height = 0;
};

// Decoded B, G, R, X pixels, top row first, in the default visual's pixels.
screen_image to_screen_image(std::span<const std::uint8_t> bgrx, int width, int height);
void put_screen_image(Window w, const screen_image& image, int x, int y);

}  // namespace plat::x11
