// Pictures decoded on the helper thread while a form loads: SavePicture writes the same file from
// them as from its own decoding, each image is handed out once, and nothing outlives the scope.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "assets/carried.h"
#include "platform/decode_ahead.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/picture.h"
#include "support/env_guard.h"
#include "support/error_number.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* temp_file = "C:\\brimsel\\tavrelin.com";

std::vector<std::uint8_t> read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::uint8_t> bytes_of(const plat::bmp_file_image& image) {
    return {image.view().begin(), image.view().end()};
}

class DecodeAhead : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(drive() / "brimsel"); }
    fs::path drive() const { return xdg_.path() / "data" / "quenmira" / "drive_c"; }
    std::vector<std::uint8_t> saved(std::span<const std::uint8_t> jpeg) {
        plat::save_picture_bmp(plat::picture(jpeg), temp_file);
        return read_all(drive() / "brimsel" / "tavrelin.com");
    }
    testenv::private_xdg_home xdg_;
};

}  // namespace

TEST_F(DecodeAhead, SavedFileIsTheSameWithOrWithoutIt) {
    const std::span<const std::uint8_t> pictures[] = {carried::foto_kucuk(), carried::foto_orta_mesaj(),
                                                      carried::yardim()};
    std::vector<std::vector<std::uint8_t>> plain;
    for (const auto jpeg : pictures) plain.push_back(saved(jpeg));

    const plat::decode_ahead ahead({std::begin(pictures), std::end(pictures)});
    for (std::size_t i = 0; i < std::size(pictures); ++i) {
        const auto file = saved(pictures[i]);
        ASSERT_GT(file.size(), 54u) << i;
        EXPECT_TRUE(file == plain[i]) << "picture " << i << " differs when decoded ahead";
    }
}

TEST_F(DecodeAhead, EachImageIsHandedOutOnceAndOnlyWhileTheScopeLives) {
    const auto jpeg = carried::foto_dusuk_mesaj();
    const auto own = bytes_of(plat::make_bmp_file_image(plat::picture(jpeg)));
    {
        const plat::decode_ahead ahead({jpeg});
        const plat::bmp_file_image first = plat::take_decoded_ahead(jpeg);
        ASSERT_TRUE(first.bytes);
        EXPECT_TRUE(bytes_of(first) == own);
        EXPECT_FALSE(plat::take_decoded_ahead(jpeg).bytes) << "handed out twice";
        // Bytes equal to a picture's, but another picture's data: not that picture's image.
        const std::vector<std::uint8_t> copy(jpeg.begin(), jpeg.end());
        EXPECT_FALSE(plat::take_decoded_ahead(copy).bytes);
    }
    {
        const plat::decode_ahead ahead({carried::icon()});
    }
    EXPECT_FALSE(plat::take_decoded_ahead(carried::icon()).bytes) << "kept after its scope";
}

TEST_F(DecodeAhead, BrokenDataStillRaiseTheirErrorAndWriteNothing) {
    const std::vector<std::uint8_t> garbage(1000, 0x5A);
    const plat::decode_ahead ahead({garbage});
    EXPECT_FALSE(plat::take_decoded_ahead(garbage).bytes);
    EXPECT_EQ(testenv::error_number([&] { plat::save_picture_bmp(plat::picture(garbage), temp_file); }),
              plat::ERR_INVALID_PICTURE);
    EXPECT_FALSE(fs::exists(drive() / "brimsel" / "tavrelin.com"));
}
