// Decoded pictures turned into the pixel values of a screen: TrueColor screens of any depth by
// their channel masks (5-6-5, 8-8-8, 10-10-10), screens with a colour map through a small colour
// cube of allocated cells. Plain data in, plain bytes out, so it is tested without a server.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace plat {

// How a screen stores one pixel in an image: the channel masks of its visual, the bits a pixel
// takes and the bits each row is padded to (the server's pixmap format for the visual's depth).
struct pixel_layout {
    std::uint32_t red_mask = 0, green_mask = 0, blue_mask = 0;
    int bits_per_pixel = 32;  // 8, 16, 24 or 32
    int scanline_pad = 32;    // 8, 16 or 32
};

// Rows of packed pixels, top row first, each pixel's bytes least significant first.
struct packed_pixels {
    std::vector<std::uint8_t> bytes;
    int bytes_per_line = 0;
};

// The value of an 8-bit channel within a mask, rounded to the nearest step the mask can hold.
std::uint32_t channel_value(std::uint8_t value, std::uint32_t mask);

// Four levels a channel: entry (r * 16 + g * 4 + b) holds the pixel of that colour.
inline constexpr int cube_levels = 4;
using colour_cube = std::array<std::uint32_t, cube_levels * cube_levels * cube_levels>;
// The 8-bit value of cube level `level`.
std::uint8_t cube_level_value(int level);

// `bgrx` holds width * height pixels of B, G, R and one unused byte, top row first.
packed_pixels pack_by_masks(std::span<const std::uint8_t> bgrx, int width, int height, const pixel_layout& layout);
packed_pixels pack_by_cube(std::span<const std::uint8_t> bgrx, int width, int height, const pixel_layout& layout,
                           const colour_cube& cube);

}  // namespace plat
