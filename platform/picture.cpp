// Carried pictures over the TurboJPEG API of libjpeg-turbo. The header is read when a picture is
// made; pixels are decoded straight into the buffer that is drawn or written, never copied.
#include "platform/picture.h"

#include <turbojpeg.h>

#include <array>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/bitmap_headers.h"
#include "platform/decode_ahead.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace plat {

namespace {

struct tj_destroy {
    void operator()(void* handle) const noexcept { tjDestroy(handle); }
};
using tj_handle = std::unique_ptr<void, tj_destroy>;

tj_handle make_decompressor() {
    tj_handle handle(tjInitDecompress());
    if (!handle) raise_error(ERR_OUT_OF_MEMORY);
    return handle;
}

void decode_into(const picture& pic, std::uint8_t* dst, int pitch, int pixel_format, int flags) {
    if (pic.width() <= 0 || pic.height() <= 0) raise_error(ERR_INVALID_PICTURE);
    const tj_handle handle = make_decompressor();
    const auto jpeg = pic.jpeg_data();
    if (tjDecompress2(handle.get(), jpeg.data(), static_cast<unsigned long>(jpeg.size()), dst, pic.width(), pitch,
                      pic.height(), pixel_format, flags) != 0 &&
        tjGetErrorCode(handle.get()) != TJERR_WARNING)  // a warning (say, cut-off data) still gives an image
        raise_error(ERR_INVALID_PICTURE);
}

}  // namespace

picture::picture(std::span<const std::uint8_t> jpeg) : jpeg_(jpeg) {
    const tj_handle handle = make_decompressor();
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (jpeg.empty() ||
        tjDecompressHeader3(handle.get(), jpeg.data(), static_cast<unsigned long>(jpeg.size()), &width, &height,
                            &subsampling, &colorspace) != 0 ||
        width <= 0 || height <= 0)
        raise_error(ERR_INVALID_PICTURE);
    width_ = width;
    height_ = height;
}

std::vector<std::uint8_t> decode_bgrx_top_down(const picture& pic) {
    // TJPF_BGRA rather than TJPF_BGRX: only the former promises 0xFF in the fourth byte.
    const auto count = static_cast<std::size_t>(pic.width()) * static_cast<std::size_t>(pic.height());
    std::vector<std::uint8_t> pixels(count * 4);
    decode_into(pic, pixels.data(), pic.width() * 4, TJPF_BGRA, 0);
    return pixels;
}

bmp_file_image make_bmp_file_image(const picture& pic) {
    const auto width = static_cast<std::uint64_t>(pic.width());
    const auto height = static_cast<std::uint64_t>(pic.height());
    const std::uint64_t row = (width * 3 + 3) & ~std::uint64_t{3};
    const std::uint64_t pixel_bytes = row * height;
    constexpr std::size_t headers = bitmap_file_header::size + bitmap_info_header::size;
    const std::uint64_t total = headers + pixel_bytes;
    if (total > std::numeric_limits<std::uint32_t>::max()) raise_error(ERR_OUT_OF_MEMORY);  // no BMP holds it

    // One buffer for the whole file, headers in front, so the decoder writes the pixels in place.
    bmp_file_image image{std::make_unique_for_overwrite<std::uint8_t[]>(total), static_cast<std::size_t>(total)};
    const std::span<std::uint8_t> bytes(image.bytes.get(), image.size);

    bitmap_file_header fh;
    fh.bfType = BMP_SIGNATURE;
    fh.bfSize = static_cast<std::uint32_t>(total);
    fh.bfOffBits = static_cast<std::uint32_t>(headers);
    fh.to_bytes(bytes.first<bitmap_file_header::size>());

    bitmap_info_header ih;
    ih.biSize = bitmap_info_header::size;
    ih.biWidth = pic.width();
    ih.biHeight = pic.height();
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    ih.biCompression = 0;  // BI_RGB
    ih.biSizeImage = static_cast<std::uint32_t>(pixel_bytes);
    ih.biXPelsPerMeter = 2835;  // 72 dots an inch
    ih.biYPelsPerMeter = 2835;
    ih.to_bytes(bytes.subspan<bitmap_file_header::size, bitmap_info_header::size>());

    std::uint8_t* const pixels = image.bytes.get() + headers;
    decode_into(pic, pixels, static_cast<int>(row), TJPF_BGR, TJFLAG_BOTTOMUP);
    if (const std::uint64_t pad = row - width * 3; pad != 0)
        for (std::uint64_t y = 0; y < height; ++y) std::memset(pixels + y * row + width * 3, 0, pad);
    return image;
}

void save_picture_bmp(const picture& pic, std::string_view path) {
    // A form's hidden pictures may have been decoded while it loaded (decode_ahead.h).
    bmp_file_image image = take_decoded_ahead(pic.jpeg_data());
    if (!image.bytes) image = make_bmp_file_image(pic);
    write_whole_file(path, image.view());
}

}  // namespace plat
