// Pictures carried as JPEG data inside the executable: their size from the JPEG header alone,
// pixels decoded with libjpeg-turbo only when asked, for drawing (BGRX, top row first) or for
// SavePicture (a 24-bit BMP file, bottom row first; see decode_ahead.h for a form's hidden boxes).
// Left out: loading pictures from files, other picture formats, palettes, icons and metafiles.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace plat {

class picture {
public:
    picture() = default;  // no picture: 0 by 0, and decoding it raises 481
    // Reads the header only; data that are not a JPEG image raise 481. The bytes are not copied
    // and must outlive the picture (the carried pictures live as long as the program).
    explicit picture(std::span<const std::uint8_t> jpeg);

    int width() const { return width_; }
    int height() const { return height_; }
    std::span<const std::uint8_t> jpeg_data() const { return jpeg_; }

private:
    std::span<const std::uint8_t> jpeg_;
    int width_ = 0;
    int height_ = 0;
};

// 4 bytes a pixel (B, G, R, 0xFF), top row first, rows not padded: what an XImage of depth 24
// takes. Undecodable data raise 481.
std::vector<std::uint8_t> decode_bgrx_top_down(const picture& pic);

// SavePicture: a BMP file of 24 bits a pixel with a positive height (bottom row first), the 14-
// and 40-byte headers followed directly by the pixels, rows padded to 4 bytes. A new file gets
// mode 0600, an existing one keeps its own (a symbolic link in its place is not followed). Folder missing: 76; no access:
// 75; undecodable picture: 481 (nothing is written then); disk full: 61.
void save_picture_bmp(const picture& pic, std::string_view path);

// What SavePicture writes: both headers and the pixels, one buffer.
struct bmp_file_image {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
    std::span<const std::uint8_t> view() const { return {bytes.get(), size}; }
};
// Decodes the picture into that image; undecodable data raise 481.
bmp_file_image make_bmp_file_image(const picture& pic);

}  // namespace plat
