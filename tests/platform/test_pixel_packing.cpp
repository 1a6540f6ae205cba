// Decoded pictures packed into a screen's pixels: each TrueColor layout by its masks, bits a
// pixel and row padding, and screens with a colour map through the colour cube.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pixel_packing.h"

namespace {

using plat::pixel_layout;

// B, G, R, X pixels.
std::vector<std::uint8_t> bgrx(const std::vector<std::uint32_t>& rgb) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t p : rgb) {
        out.push_back(static_cast<std::uint8_t>(p));
        out.push_back(static_cast<std::uint8_t>(p >> 8));
        out.push_back(static_cast<std::uint8_t>(p >> 16));
        out.push_back(0xFF);
    }
    return out;
}

// Pixel `i` of row `row`, its bytes least significant first.
std::uint32_t pixel_at(const plat::packed_pixels& p, int row, int i, int bytes_per_pixel) {
    std::uint32_t v = 0;
    const std::size_t at = static_cast<std::size_t>(row * p.bytes_per_line + i * bytes_per_pixel);
    for (int k = bytes_per_pixel - 1; k >= 0; --k) v = (v << 8) | p.bytes[at + static_cast<std::size_t>(k)];
    return v;
}

struct layout_case {
    std::string name;
    pixel_layout layout;
    int bytes_per_line;  // for a row of three pixels
    // What white, black, pure red, pure green, pure blue and 0x804020 become.
    std::vector<std::uint32_t> expected;
};

const std::vector<std::uint32_t> colours = {0xFFFFFF, 0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x804020};

}  // namespace

TEST(PixelPacking, EveryTrueColorLayoutGetsTheColoursByItsMasks) {
    const std::vector<layout_case> cases = {
        {"8-8-8 in 32 bits", {0xFF0000, 0x00FF00, 0x0000FF, 32, 32}, 12,
         {0xFFFFFF, 0, 0xFF0000, 0x00FF00, 0x0000FF, 0x804020}},
        {"5-6-5 in 16 bits", {0xF800, 0x07E0, 0x001F, 16, 32}, 8,
         // 0x80 is 16 of 31 steps of red, 0x40 16 of 63 of green, 0x20 4 of 31 of blue
         {0xFFFF, 0, 0xF800, 0x07E0, 0x001F, (16u << 11) | (16u << 5) | 4u}},
        {"10-10-10 in 32 bits", {0x3FF00000, 0x000FFC00, 0x000003FF, 32, 32}, 12,
         {0x3FFFFFFF, 0, 0x3FF00000, 0x000FFC00, 0x000003FF, (514u << 20) | (257u << 10) | 128u}},
        {"blue first, 8-8-8 in 24 bits", {0x0000FF, 0x00FF00, 0xFF0000, 24, 32}, 12,
         {0xFFFFFF, 0, 0x0000FF, 0x00FF00, 0xFF0000, 0x204080}},
        {"3-3-2 in 8 bits", {0x07, 0x38, 0xC0, 8, 32}, 4,
         {0xFF, 0, 0x07, 0x38, 0xC0, 4u | (2u << 3)}},
    };
    for (const auto& c : cases) {
        const int bytes = c.layout.bits_per_pixel / 8;
        // One row per colour, three equal pixels each, so the padding shows too.
        std::vector<std::uint32_t> rows;
        for (std::uint32_t colour : colours) rows.insert(rows.end(), 3, colour);
        const auto packed = plat::pack_by_masks(bgrx(rows), 3, static_cast<int>(colours.size()), c.layout);
        ASSERT_EQ(packed.bytes_per_line, c.bytes_per_line) << c.name;
        ASSERT_EQ(packed.bytes.size(), static_cast<std::size_t>(c.bytes_per_line) * colours.size()) << c.name;
        for (std::size_t row = 0; row < colours.size(); ++row)
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(pixel_at(packed, static_cast<int>(row), i, bytes), c.expected[row])
                    << c.name << ", colour " << std::hex << colours[row] << ", pixel " << i;
        // The padding after the three pixels is zero.
        for (std::size_t row = 0; row < colours.size(); ++row)
            for (int k = 3 * bytes; k < c.bytes_per_line; ++k)
                EXPECT_EQ(packed.bytes[row * static_cast<std::size_t>(c.bytes_per_line) + static_cast<std::size_t>(k)], 0)
                    << c.name;
    }
}

TEST(PixelPacking, ChannelsRoundToTheNearestStepOfTheirMask) {
    struct step_case {
        std::uint8_t value;
        std::uint32_t mask;
        std::uint32_t expected;
    };
    for (const step_case& c : std::vector<step_case>{
             {0, 0xF800, 0}, {4, 0xF800, 0}, {5, 0xF800, 1u << 11}, {250, 0xF800, 30u << 11}, {251, 0xF800, 31u << 11},
             {2, 0x07E0, 0}, {3, 0x07E0, 1u << 5}, {1, 0x3FF, 4}, {255, 0x3FF, 1023}, {200, 0, 0}, {128, 0xFF00, 0x8000},
             {1, 0xFFFFFFFF, 0x01010101}, {128, 0xFFFFFFFF, 0x80808080}, {255, 0xFFFFFFFF, 0xFFFFFFFF}})
        EXPECT_EQ(plat::channel_value(c.value, c.mask), c.expected) << int(c.value) << " in " << std::hex << c.mask;
}

TEST(PixelPacking, ScreensWithAColourMapTakeTheNearestCellOfTheCube) {
    plat::colour_cube cube{};
    for (std::size_t i = 0; i < cube.size(); ++i) cube[i] = static_cast<std::uint32_t>(100 + i);  // cell of entry i
    EXPECT_EQ(plat::cube_level_value(0), 0);
    EXPECT_EQ(plat::cube_level_value(plat::cube_levels - 1), 255);
    const pixel_layout eight_bits{0, 0, 0, 8, 32};
    // Levels 0, 85, 170, 255: white is entry 63, red entry 48, 0x804020 (levels 2, 1, 0) entry 36.
    const auto packed = plat::pack_by_cube(bgrx(colours), static_cast<int>(colours.size()), 1, eight_bits, cube);
    ASSERT_EQ(packed.bytes_per_line, 8);
    const std::vector<std::uint32_t> expected = {100 + 63, 100 + 0, 100 + 48, 100 + 12, 100 + 3, 100 + 36};
    for (std::size_t i = 0; i < colours.size(); ++i) EXPECT_EQ(packed.bytes[i], expected[i]) << std::hex << colours[i];
}

TEST(PixelPacking, PicturesWithoutPixelsOrTooFewBytesGiveNothing) {
    const pixel_layout layout{0xFF0000, 0xFF00, 0xFF, 32, 32};
    EXPECT_TRUE(plat::pack_by_masks({}, 0, 0, layout).bytes.empty());
    EXPECT_TRUE(plat::pack_by_masks(bgrx({1, 2, 3}), 2, 2, layout).bytes.empty());
    EXPECT_TRUE(plat::pack_by_masks(bgrx({1, 2, 3, 4}), 4, 1, pixel_layout{1, 2, 4, 4, 32}).bytes.empty());
}
