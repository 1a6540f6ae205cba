// The words of a mouse message: what the event translator packs, the picture boxes and the wheel
// read back, negative points and distances included.
#include <gtest/gtest.h>

#include "platform/message_words.h"

namespace {

TEST(MessageWords, PointsGoIntoTheLowAndHighWordsAndComeBackWithTheirSigns) {
    struct row {
        int x, y;
        std::uint32_t packed;
    };
    const row rows[] = {
        {0, 0, 0x00000000u},
        {50, 100, 0x00640032u},
        {-1, 0, 0x0000FFFFu},
        {0, -1, 0xFFFF0000u},
        {-5, -300, 0xFED4FFFBu},     // left of and above the window
        {-32768, 32767, 0x7FFF8000u},
        {32767, -32768, 0x80007FFFu},
        {1919, 1079, 0x0437077Fu},
    };
    for (const row& r : rows) {
        const std::int32_t lparam = plat::point_lparam(r.x, r.y);
        EXPECT_EQ(static_cast<std::uint32_t>(lparam), r.packed) << r.x << "," << r.y;
        const plat::point back = plat::lparam_point(lparam);
        EXPECT_EQ(back.x, r.x);
        EXPECT_EQ(back.y, r.y);
    }
}

// The wheel's wParam read whole is negative exactly when the distance is, whatever is held.
TEST(MessageWords, WheelDistanceIsTheSignedHighWordAndTheHeldKeysTheLow) {
    struct row {
        int distance;
        std::uint16_t held;
        std::uint32_t packed;
    };
    const row rows[] = {
        {120, 0, 0x00780000u},
        {-120, 0, 0xFF880000u},
        {-120, plat::MK_CONTROL, 0xFF880008u},
        {240, plat::MK_SHIFT | plat::MK_LBUTTON, 0x00F00005u},
        {-240, plat::MK_LBUTTON | plat::MK_RBUTTON | plat::MK_SHIFT | plat::MK_CONTROL | plat::MK_MBUTTON, 0xFF10001Fu},
        {0, plat::MK_CONTROL, 0x00000008u},
    };
    for (const row& r : rows) {
        const std::int32_t wparam = plat::wheel_wparam(r.distance, r.held);
        EXPECT_EQ(static_cast<std::uint32_t>(wparam), r.packed) << r.distance;
        EXPECT_EQ(plat::wheel_distance(wparam), r.distance);
        EXPECT_EQ(plat::low_word(wparam), r.held);
        EXPECT_EQ(wparam < 0, r.distance < 0) << r.distance;
    }
}

// Sizes are unsigned words: a window wider than 32767 pixels is not a negative one.
TEST(MessageWords, SizesComeBackUnsigned) {
    const std::int32_t lparam = plat::size_lparam(40000, 768);
    EXPECT_EQ(plat::low_word(lparam), 40000);
    EXPECT_EQ(plat::high_word(lparam), 768);
    EXPECT_EQ(plat::high_word(plat::size_lparam(1024, 65535)), 65535);
}

}  // namespace
