// Carried pictures: sizes from the header, decoding for drawing, and SavePicture's BMP file
// (headers, bottom row first, row padding, refusal of links, missing folders and broken data).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/carried.h"
#include "platform/bitmap_headers.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/picture.h"
#include "support/env_guard.h"
#include "support/error_number.h"

namespace fs = std::filesystem;

namespace {

using testenv::error_number;

std::vector<std::uint8_t> read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class Picture : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(drive() / "brimsel"); }
    fs::path drive() const { return temp_ / "data" / "quenmira" / "drive_c"; }

    // Saves the picture, reads the file back and checks everything but the pixel values.
    struct saved_bmp {
        plat::bitmap_file_header file;
        plat::bitmap_info_header info;
        std::vector<std::uint8_t> bytes;
        std::size_t row = 0;
    };
    saved_bmp save_and_read(const plat::picture& pic) {
        plat::save_picture_bmp(pic, "C:\\brimsel\\tavrelin.com");
        saved_bmp bmp;
        bmp.bytes = read_all(drive() / "brimsel" / "tavrelin.com");
        EXPECT_GE(bmp.bytes.size(), 54u);
        if (bmp.bytes.size() < 54) return bmp;
        bmp.file = plat::bitmap_file_header::from_bytes(std::span(bmp.bytes).first<14>());
        bmp.info = plat::bitmap_info_header::from_bytes(std::span(bmp.bytes).subspan<14, 40>());
        bmp.row = (static_cast<std::size_t>(pic.width()) * 3 + 3) / 4 * 4;
        const std::size_t pixel_bytes = bmp.row * static_cast<std::size_t>(pic.height());

        EXPECT_EQ(bmp.bytes.size(), 54 + pixel_bytes);
        EXPECT_EQ(bmp.bytes[0], 'B');
        EXPECT_EQ(bmp.bytes[1], 'M');
        EXPECT_EQ(bmp.file.bfSize, bmp.bytes.size());
        EXPECT_EQ(bmp.file.bfReserved1, 0);
        EXPECT_EQ(bmp.file.bfReserved2, 0);
        EXPECT_EQ(bmp.file.bfOffBits, 54u);
        EXPECT_EQ(bmp.info.biSize, 40u);
        EXPECT_EQ(bmp.info.biWidth, pic.width());
        EXPECT_EQ(bmp.info.biHeight, pic.height());
        EXPECT_EQ(bmp.info.biPlanes, 1);
        EXPECT_EQ(bmp.info.biBitCount, 24);
        EXPECT_EQ(bmp.info.biCompression, 0u);
        EXPECT_EQ(bmp.info.biSizeImage, pixel_bytes);
        EXPECT_EQ(bmp.info.biXPelsPerMeter, 2835);
        EXPECT_EQ(bmp.info.biYPelsPerMeter, 2835);
        EXPECT_EQ(bmp.info.biClrUsed, 0u);
        EXPECT_EQ(bmp.info.biClrImportant, 0u);
        return bmp;
    }

    // BMP row r holds the picture's row height-1-r; padding bytes are zero.
    static void expect_bottom_up_copy_of(const saved_bmp& bmp, const plat::picture& pic) {
        const auto top_down = plat::decode_bgrx_top_down(pic);
        const auto w = static_cast<std::size_t>(pic.width());
        const auto h = static_cast<std::size_t>(pic.height());
        std::size_t wrong_pixels = 0, wrong_padding = 0;
        for (std::size_t r = 0; r < h; ++r) {
            const std::uint8_t* bmp_row = bmp.bytes.data() + 54 + r * bmp.row;
            const std::uint8_t* src_row = top_down.data() + (h - 1 - r) * w * 4;
            for (std::size_t x = 0; x < w; ++x)
                if (!std::equal(bmp_row + 3 * x, bmp_row + 3 * x + 3, src_row + 4 * x)) ++wrong_pixels;
            for (std::size_t p = w * 3; p < bmp.row; ++p)
                if (bmp_row[p] != 0) ++wrong_padding;
        }
        EXPECT_EQ(wrong_pixels, 0u);
        EXPECT_EQ(wrong_padding, 0u);
    }

    testenv::private_xdg_home xdg_;
    const fs::path temp_ = xdg_.path();
};

TEST_F(Picture, SizesComeFromTheHeader) {
    const struct {
        const char* name;
        std::span<const std::uint8_t> data;
        int width, height;
    } cases[] = {
        {"foto_buyuk", carried::foto_buyuk(), 2048, 2048},
        {"foto_kucuk", carried::foto_kucuk(), 1024, 1024},
        {"foto_orta_mesaj", carried::foto_orta_mesaj(), 610, 80},
        {"foto_dusuk_mesaj", carried::foto_dusuk_mesaj(), 610, 80},
        {"yardim", carried::yardim(), 650, 286},
        {"icon", carried::icon(), 48, 48},
    };
    for (const auto& c : cases) {
        const plat::picture pic(c.data);
        EXPECT_EQ(pic.width(), c.width) << c.name;
        EXPECT_EQ(pic.height(), c.height) << c.name;
    }
}

TEST_F(Picture, DataThatAreNoJpegRaiseInvalidPicture) {
    const std::vector<std::uint8_t> garbage(1000, 0x5A);
    const auto cut = carried::icon().first(20);
    EXPECT_EQ(error_number([&] { plat::picture{garbage}; }), plat::ERR_INVALID_PICTURE);
    EXPECT_EQ(error_number([&] { plat::picture{cut}; }), plat::ERR_INVALID_PICTURE);
    EXPECT_EQ(error_number([] { plat::picture{std::span<const std::uint8_t>{}}; }), plat::ERR_INVALID_PICTURE);

    const plat::picture none;
    EXPECT_EQ(none.width(), 0);
    EXPECT_EQ(error_number([&] { plat::decode_bgrx_top_down(none); }), plat::ERR_INVALID_PICTURE);
    EXPECT_EQ(error_number([&] { plat::save_picture_bmp(none, "C:\\brimsel\\tavrelin.com"); }),
              plat::ERR_INVALID_PICTURE);
    EXPECT_FALSE(fs::exists(drive() / "brimsel" / "tavrelin.com"));
}

TEST_F(Picture, UndecodableDataBehindAGoodHeaderWriteNothing) {
    // Point the first component at a quantisation table the file never defines: the header reads
    // fine, decoding fails.
    const auto source = carried::foto_dusuk_mesaj();
    std::vector<std::uint8_t> broken(source.begin(), source.end());
    const std::array<std::uint8_t, 2> sof0{0xFF, 0xC0};
    const auto sof = std::search(broken.begin(), broken.end(), sof0.begin(), sof0.end());
    ASSERT_NE(sof, broken.end());
    sof[12] = 3;  // marker 2, length 2, precision 1, height 2, width 2, count 1, then id, sampling, table

    const plat::picture pic(broken);
    EXPECT_EQ(pic.width(), 610);
    EXPECT_EQ(error_number([&] { plat::save_picture_bmp(pic, "C:\\brimsel\\tavrelin.com"); }),
              plat::ERR_INVALID_PICTURE);
    EXPECT_FALSE(fs::exists(drive() / "brimsel" / "tavrelin.com"));
    EXPECT_EQ(error_number([&] { plat::decode_bgrx_top_down(pic); }), plat::ERR_INVALID_PICTURE);
}

TEST_F(Picture, DecodingForDrawingGivesOpaqueBgrxPixels) {
    const plat::picture pic(carried::yardim());
    const auto pixels = plat::decode_bgrx_top_down(pic);
    ASSERT_EQ(pixels.size(), 650u * 286u * 4u);
    std::size_t not_opaque = 0;
    for (std::size_t i = 3; i < pixels.size(); i += 4)
        if (pixels[i] != 0xFF) ++not_opaque;
    EXPECT_EQ(not_opaque, 0u);
}

TEST_F(Picture, PanoramaIsSavedAs24BitBMPBottomRowFirst) {
    const plat::picture pic(carried::foto_kucuk());
    const auto bmp = save_and_read(pic);
    ASSERT_EQ(bmp.bytes.size(), 54u + 1024u * 1024u * 3u);
    EXPECT_EQ(bmp.row, 3072u);
    expect_bottom_up_copy_of(bmp, pic);
    struct stat st {};
    ASSERT_EQ(::stat((drive() / "brimsel" / "tavrelin.com").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // What the texture loader does with it: read the two headers, then exactly the pixel block.
    auto reader = plat::binary_reader::open("C:\\brimsel\\tavrelin.com");
    std::array<std::uint8_t, 14> file_header{};
    std::array<std::uint8_t, 40> info_header{};
    reader.read(file_header);
    reader.read(info_header);
    const auto info = plat::bitmap_info_header::from_bytes(info_header);
    std::vector<std::uint8_t> block(static_cast<std::size_t>(info.biWidth) * info.biHeight * (info.biBitCount / 8));
    EXPECT_EQ(reader.read(block), block.size());
    EXPECT_TRUE(std::equal(block.begin(), block.end(), bmp.bytes.begin() + 54));
}

TEST_F(Picture, NoticeRowsArePaddedToFourBytes) {
    const plat::picture pic(carried::foto_dusuk_mesaj());
    const auto bmp = save_and_read(pic);
    EXPECT_EQ(bmp.row, 1832u);
    EXPECT_EQ(bmp.bytes.size(), 54u + 1832u * 80u);
    expect_bottom_up_copy_of(bmp, pic);
}

TEST_F(Picture, SavingOverALongerFileTruncatesIt) {
    {
        std::ofstream old(drive() / "brimsel" / "tavrelin.com", std::ios::binary);
        old << std::string(200000, 'x');
    }
    const plat::picture pic(carried::icon());
    const auto bmp = save_and_read(pic);
    EXPECT_EQ(bmp.bytes.size(), 54u + 48u * 48u * 3u);
}

TEST_F(Picture, SavingRefusesMissingFoldersOtherDrivesAndLinks) {
    const plat::picture pic(carried::icon());
    EXPECT_EQ(error_number([&] { plat::save_picture_bmp(pic, "C:\\nofolder\\tavrelin.com"); }),
              plat::ERR_PATH_NOT_FOUND);
    EXPECT_EQ(error_number([&] { plat::save_picture_bmp(pic, "E:\\tavrelin.com"); }), plat::ERR_PATH_NOT_FOUND);

    const fs::path victim = temp_ / "victim";
    { std::ofstream(victim) << "keep"; }
    fs::create_symlink(victim, drive() / "brimsel" / "tavrelin.com");
    EXPECT_EQ(error_number([&] { plat::save_picture_bmp(pic, "C:\\brimsel\\tavrelin.com"); }),
              plat::ERR_PATH_FILE_ACCESS);
    EXPECT_EQ(fs::file_size(victim), 4u);
}

TEST(BitmapHeaders, FieldsAreLittleEndianAndRoundTrip) {
    const std::array<std::uint8_t, 14> file_bytes{'B', 'M', 0x36, 0x00, 0x30, 0x00, 0x01, 0x00,
                                                  0x02, 0x00, 0x36, 0x00, 0x00, 0x00};
    const auto fh = plat::bitmap_file_header::from_bytes(file_bytes);
    EXPECT_EQ(fh.bfType, plat::BMP_SIGNATURE);
    EXPECT_EQ(fh.bfSize, 0x300036u);
    EXPECT_EQ(fh.bfReserved1, 1);
    EXPECT_EQ(fh.bfReserved2, 2);
    EXPECT_EQ(fh.bfOffBits, 54u);

    const std::array<std::uint8_t, 40> info_bytes{
        40, 0, 0, 0,                 // biSize
        0x62, 0x02, 0, 0,            // biWidth 610
        0xB0, 0xFF, 0xFF, 0xFF,      // biHeight -80 (top row first)
        1, 0, 32, 0,                 // biPlanes, biBitCount
        3, 0, 0, 0,                  // biCompression
        0x40, 0x3C, 0x02, 0x00,      // biSizeImage
        0x13, 0x0B, 0, 0,            // biXPelsPerMeter 2835
        0xFF, 0xFF, 0xFF, 0xFF,      // biYPelsPerMeter -1
        0x00, 0x01, 0, 0,            // biClrUsed 256
        0x00, 0x00, 0x00, 0x80};     // biClrImportant
    const auto ih = plat::bitmap_info_header::from_bytes(info_bytes);
    EXPECT_EQ(ih.biSize, 40u);
    EXPECT_EQ(ih.biWidth, 610);
    EXPECT_EQ(ih.biHeight, -80);
    EXPECT_EQ(ih.biPlanes, 1);
    EXPECT_EQ(ih.biBitCount, 32);
    EXPECT_EQ(ih.biCompression, 3u);
    EXPECT_EQ(ih.biSizeImage, 0x23C40u);
    EXPECT_EQ(ih.biXPelsPerMeter, 2835);
    EXPECT_EQ(ih.biYPelsPerMeter, -1);
    EXPECT_EQ(ih.biClrUsed, 256u);
    EXPECT_EQ(ih.biClrImportant, 0x80000000u);

    std::array<std::uint8_t, 14> file_again{};
    std::array<std::uint8_t, 40> info_again{};
    fh.to_bytes(file_again);
    ih.to_bytes(info_again);
    EXPECT_EQ(file_again, file_bytes);
    EXPECT_EQ(info_again, info_bytes);
}

}  // namespace
