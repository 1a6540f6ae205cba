#include <gtest/gtest.h>

#include "platform/conversions.h"
#include "platform/errors.h"

TEST(Conversions, RoundHalfToEvenIntoTheTargetType) {
    EXPECT_EQ(plat::to_long(0.5), 0);
    EXPECT_EQ(plat::to_long(1.5), 2);
    EXPECT_EQ(plat::to_long(2.5), 2);
    EXPECT_EQ(plat::to_long(-2.5), -2);
    EXPECT_EQ(plat::to_long(100.6), 101);
    EXPECT_EQ(plat::to_long(119.4), 119);
    EXPECT_EQ(plat::to_integer(14.99), 15);
    EXPECT_EQ(plat::to_integer(-32768.4), -32768);
}

TEST(Conversions, OutOfRangeRaisesOverflow) {
    for (double v : {32767.5, -32768.6, 1e10}) {
        try {
            plat::to_integer(v);
            ADD_FAILURE() << v;
        } catch (const plat::basic_error& e) {
            EXPECT_EQ(e.number(), plat::ERR_OVERFLOW);
            EXPECT_STREQ(e.what(), "Overflow");
        }
    }
    EXPECT_THROW(plat::to_long(2147483647.5), plat::basic_error);
    EXPECT_THROW(plat::to_long(0.0 / 0.0), plat::basic_error);
    EXPECT_THROW(plat::to_single(1e300), plat::basic_error);
}
