// Packing decoded pictures into a screen's pixels: one table a channel, so a pixel costs three
// look-ups and the writes of its bytes.
#include "platform/pixel_packing.h"

#include <bit>
#include <climits>
#include <optional>

namespace plat {

namespace {

std::size_t pixel_count(int width, int height) {
    return width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) : 0;
}

// Bytes of one padded row; none for a row longer than an image's int line length can say.
std::optional<int> row_bytes(int width, const pixel_layout& layout) {
    const std::uint64_t pad = layout.scanline_pad > 0 ? static_cast<std::uint64_t>(layout.scanline_pad) : 8;
    const std::uint64_t bits = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(layout.bits_per_pixel);
    const std::uint64_t bytes = (bits + pad - 1) / pad * pad / 8;
    if (bytes > INT_MAX) return std::nullopt;
    return static_cast<int>(bytes);
}

// Walks the picture and writes pixel(b, g, r) in the layout's bytes.
template <typename PixelOf>
packed_pixels pack(std::span<const std::uint8_t> bgrx, int width, int height, const pixel_layout& layout,
                   PixelOf pixel_of) {
    packed_pixels out;
    const std::size_t count = pixel_count(width, height);
    const int bytes_per_pixel = layout.bits_per_pixel / 8;
    // Pixels smaller than a byte belong to screens of 1 or 4 bits, which nothing here draws on.
    if (count == 0 || bgrx.size() < count * 4 || bytes_per_pixel < 1 || bytes_per_pixel > 4 ||
        layout.bits_per_pixel % 8 != 0)
        return out;
    const std::optional<int> line = row_bytes(width, layout);
    if (!line) return out;
    out.bytes_per_line = *line;
    out.bytes.assign(static_cast<std::size_t>(out.bytes_per_line) * static_cast<std::size_t>(height), 0);
    const std::uint8_t* src = bgrx.data();
    for (int y = 0; y < height; ++y) {
        std::uint8_t* dst = out.bytes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out.bytes_per_line);
        for (int x = 0; x < width; ++x, src += 4, dst += bytes_per_pixel) {
            std::uint32_t value = pixel_of(src[0], src[1], src[2]);
            for (int k = 0; k < bytes_per_pixel; ++k, value >>= 8) dst[k] = static_cast<std::uint8_t>(value);
        }
    }
    return out;
}

}  // namespace

std::uint32_t channel_value(std::uint8_t value, std::uint32_t mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    // A mask of more than 24 bits overflows 32 bits once multiplied by the value.
    const std::uint64_t top = mask >> shift;
    return static_cast<std::uint32_t>((value * top + 127) / 255) << shift;
}

std::uint8_t cube_level_value(int level) { return static_cast<std::uint8_t>(level * 255 / (cube_levels - 1)); }

packed_pixels pack_by_masks(std::span<const std::uint8_t> bgrx, int width, int height, const pixel_layout& layout) {
    std::array<std::uint32_t, 256> red{}, green{}, blue{};
    for (int v = 0; v < 256; ++v) {
        red[v] = channel_value(static_cast<std::uint8_t>(v), layout.red_mask);
        green[v] = channel_value(static_cast<std::uint8_t>(v), layout.green_mask);
        blue[v] = channel_value(static_cast<std::uint8_t>(v), layout.blue_mask);
    }
    return pack(bgrx, width, height, layout,
                [&](std::uint8_t b, std::uint8_t g, std::uint8_t r) { return red[r] | green[g] | blue[b]; });
}

packed_pixels pack_by_cube(std::span<const std::uint8_t> bgrx, int width, int height, const pixel_layout& layout,
                           const colour_cube& cube) {
    std::array<int, 256> level{};
    for (int v = 0; v < 256; ++v) level[v] = (v * (cube_levels - 1) + 127) / 255;
    return pack(bgrx, width, height, layout, [&](std::uint8_t b, std::uint8_t g, std::uint8_t r) {
        return cube[static_cast<std::size_t>((level[r] * cube_levels + level[g]) * cube_levels + level[b])];
    });
}

}  // namespace plat
