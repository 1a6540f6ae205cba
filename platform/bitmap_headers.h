// The two headers in front of a BMP file's pixels: the 14-byte file header and the 40-byte
// information header, as plain records, read from and written to little-endian bytes field by
// field. Colour tables, the later V4/V5 information headers and compression are left out.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace plat {

namespace bmp_detail {

inline std::uint16_t get_u16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

inline std::uint32_t get_u32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

inline std::int32_t get_i32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::int32_t>(get_u32(b, at));  // two's complement since C++20
}

inline void put_u16(std::span<std::uint8_t> b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline void put_u32(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void put_i32(std::span<std::uint8_t> b, std::size_t at, std::int32_t v) {
    put_u32(b, at, static_cast<std::uint32_t>(v));
}

}  // namespace bmp_detail

struct bitmap_file_header {
    static constexpr std::size_t size = 14;

    std::uint16_t bfType = 0;  // "BM" reads as 0x4D42
    std::uint32_t bfSize = 0;
    std::uint16_t bfReserved1 = 0;
    std::uint16_t bfReserved2 = 0;
    std::uint32_t bfOffBits = 0;

    static bitmap_file_header from_bytes(std::span<const std::uint8_t, size> b) {
        using namespace bmp_detail;
        bitmap_file_header h;
        h.bfType = get_u16(b, 0);
        h.bfSize = get_u32(b, 2);
        h.bfReserved1 = get_u16(b, 6);
        h.bfReserved2 = get_u16(b, 8);
        h.bfOffBits = get_u32(b, 10);
        return h;
    }

    void to_bytes(std::span<std::uint8_t, size> b) const {
        using namespace bmp_detail;
        put_u16(b, 0, bfType);
        put_u32(b, 2, bfSize);
        put_u16(b, 6, bfReserved1);
        put_u16(b, 8, bfReserved2);
        put_u32(b, 10, bfOffBits);
    }
};

struct bitmap_info_header {
    static constexpr std::size_t size = 40;

    std::uint32_t biSize = 0;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;  // positive: bottom row first
    std::uint16_t biPlanes = 0;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;

    static bitmap_info_header from_bytes(std::span<const std::uint8_t, size> b) {
        using namespace bmp_detail;
        bitmap_info_header h;
        h.biSize = get_u32(b, 0);
        h.biWidth = get_i32(b, 4);
        h.biHeight = get_i32(b, 8);
        h.biPlanes = get_u16(b, 12);
        h.biBitCount = get_u16(b, 14);
        h.biCompression = get_u32(b, 16);
        h.biSizeImage = get_u32(b, 20);
        h.biXPelsPerMeter = get_i32(b, 24);
        h.biYPelsPerMeter = get_i32(b, 28);
        h.biClrUsed = get_u32(b, 32);
        h.biClrImportant = get_u32(b, 36);
        return h;
    }

    void to_bytes(std::span<std::uint8_t, size> b) const {
        using namespace bmp_detail;
        put_u32(b, 0, biSize);
        put_i32(b, 4, biWidth);
        put_i32(b, 8, biHeight);
        put_u16(b, 12, biPlanes);
        put_u16(b, 14, biBitCount);
        put_u32(b, 16, biCompression);
        put_u32(b, 20, biSizeImage);
        put_i32(b, 24, biXPelsPerMeter);
        put_i32(b, 28, biYPelsPerMeter);
        put_u32(b, 32, biClrUsed);
        put_u32(b, 36, biClrImportant);
    }
};

inline constexpr std::uint16_t BMP_SIGNATURE = 0x4D42;  // "BM"

}  // namespace plat
