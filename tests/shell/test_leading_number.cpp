#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/errors.h"
#include "shell/EkranKoruYordam.h"

using EkranKoruYordam::leading_number;
using EkranKoruYordam::number_rule;

TEST(LeadingNumber, ReadsTheNumberATextBeginsWith) {
    struct row {
        const char* text;
        double value;
    };
    const row rows[] = {
        {"", 0},          {"1234", 1234},     {"  1234", 1234},  {"12 34", 1234},      {"1\t2\n3", 123},
        {"1234.5", 1234.5}, {".5", 0.5},      {"-17", -17},      {"+17", 17},          {"- 17", -17},
        {"1.2.3", 1.2},   {"12abc", 12},      {"abc", 0},        {":1234", 0},         {"-", 0},
        {".", 0},         {"--1", 0},         {"1-2", 1},        {"\r12", 0},          {"0.5", 0.5},
    };
    for (const auto& r : rows) EXPECT_DOUBLE_EQ(leading_number(r.text), r.value) << '"' << r.text << '"';
}

TEST(NumberRule, TakesTheHandleBehindTheSwitchRoundedHalfToEven) {
    struct row {
        const char* command_line;
        std::int32_t handle;
    };
    const row rows[] = {
        {"/p 1234", 1234}, {"/P", 0},           {"/p:1234", 0},          {"/p 12 34", 1234},
        {"/p 1234.5", 1234}, {"/p 1235.5", 1236}, {"/p -42", -42},        {"/p\t77", 77},
        {"/p 2147483647", 2147483647},          {"/p -2147483648", INT32_MIN}, {"/", 0},
        {"/pX99", 0},
    };
    for (const auto& r : rows) EXPECT_EQ(number_rule(r.command_line), r.handle) << r.command_line;
}

TEST(NumberRule, OutsideTheLongRangeRaisesOverflow) {
    for (const char* line : {"/p 3000000000", "/p 2147483647.5", "/p -2147483649"}) {
        try {
            number_rule(line);
            ADD_FAILURE() << line << " gave no error";
        } catch (const plat::basic_error& e) {
            EXPECT_EQ(e.number(), plat::ERR_OVERFLOW) << line;
        }
    }
}

TEST(NumberRule, ArgumentsOfAnyLengthOrBytes) {
    std::string digits = "/p " + std::string(5000, '9');
    EXPECT_THROW(number_rule(digits), plat::basic_error);
    std::string junk = "/p";
    for (int i = 0; i < 4096; ++i) junk += static_cast<char>(i * 37 % 256);
    EXPECT_NO_THROW(number_rule(junk));
    EXPECT_EQ(number_rule(std::string("/p 12\0" "34", 8)), 12);
}
