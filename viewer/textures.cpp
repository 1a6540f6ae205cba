// Form1's panorama texture: the chosen picture goes through a BMP file and back into OpenGL.
#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "platform/bitmap_headers.h"
#include "platform/conversions.h"
#include "platform/files.h"
#include "platform/picture.h"
#include "viewer/form1.h"
#include "viewer/resume_next.h"

namespace {

constexpr const char* temp_folder = "C:\\brimsel";
constexpr const char* temp_file = "C:\\brimsel\\tavrelin.com";

// The largest pixel block we accept: the 2048 picture at 4 bytes a pixel.
constexpr std::int64_t largest_pixel_block = 2048LL * 2048 * 4;

}  // namespace

void Form1::LoadGLTextures() {
    GLint largest = 0;
    std::optional<plat::binary_reader> file;
    plat::bitmap_file_header file_header;
    plat::bitmap_info_header info_header;
    std::unique_ptr<std::uint8_t[]> pixels;
    std::int32_t width = 0, height = 0;

    resume_next([&] { glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest); });
    resume_next([&] { plat::kill_file(temp_file); });
    resume_next([&] { plat::remove_folder(temp_folder); });
    resume_next([&] { plat::make_folder(temp_folder); });
    if (largest == 1024) {
        resume_next([&] { plat::save_picture_bmp(plat::picture(Foto_Kucuk.picture), temp_file); });
        resume_next([&] { Foto_Dusuk_Mesaj.set_visible(true); });
    } else {
        resume_next([&] { plat::save_picture_bmp(plat::picture(Foto_Buyuk.picture), temp_file); });
        resume_next([&] { Foto_Orta_Mesaj.set_visible(true); });
    }
    resume_next([&] { file.emplace(plat::binary_reader::open(temp_file)); });
    resume_next([&] {
        std::array<std::uint8_t, plat::bitmap_file_header::size> bytes{};
        if (file) file->read(bytes);
        file_header = plat::bitmap_file_header::from_bytes(bytes);
    });
    resume_next([&] {
        std::array<std::uint8_t, plat::bitmap_info_header::size> bytes{};
        if (file) file->read(bytes);
        info_header = plat::bitmap_info_header::from_bytes(bytes);
    });
    resume_next([&] {
        if (info_header.biBitCount < 24 && file) {
            // Past the colour table, which is not used.
            const std::uint32_t entries = info_header.biClrUsed ? info_header.biClrUsed : (1u << info_header.biBitCount);
            std::vector<std::uint8_t> table(std::min<std::uint32_t>(entries, 256) * 4u);
            file->read(table);
        }
    });
    resume_next([&] {
        const std::int16_t bytes_per_pixel = plat::to_integer(info_header.biBitCount / 8.0);
        const std::int64_t block = static_cast<std::int64_t>(info_header.biWidth) * info_header.biHeight * bytes_per_pixel;
        // The upload takes three bytes a pixel from the block: a header that promises more than
        // the file holds, or than that, gives no texture image rather than a read out of bounds.
        const std::int64_t held = file ? static_cast<std::int64_t>(file->size() - file->position()) : 0;
        if (!file || info_header.biWidth <= 0 || info_header.biHeight <= 0 || bytes_per_pixel != 3 ||
            block > largest_pixel_block || block > held)
            return;
        // Read into a buffer of our own: a file cut short meanwhile leaves zeros, never a fault.
        // The read fills every byte, so the buffer is not cleared first.
        pixels = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(block));
        file->read(std::span(pixels.get(), static_cast<std::size_t>(block)));
        width = info_header.biWidth;
        height = info_header.biHeight;
    });
    resume_next([&] { file.reset(); });
    resume_next([&] {
        texture_ids.assign(1, 0);
        GLuint name = 0;
        glGenTextures(1, &name);
        texture_ids[0] = static_cast<std::int32_t>(name);
        glBindTexture(GL_TEXTURE_2D, name);
    });
    resume_next([&] {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    });
    resume_next([&] {
        glTexImage2D(GL_TEXTURE_2D, 0, 3, width, height, 0, GL_BGR_EXT, GL_UNSIGNED_BYTE,
                     pixels.get());
    });
    resume_next([&] { plat::kill_file(temp_file); });
    resume_next([&] { plat::remove_folder(temp_folder); });
    pixels.reset();
}
