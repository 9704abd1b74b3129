/*
 * Runs a table of hex strings through the parser: either letter case and a 0x prefix are accepted,
 * FFFFFFFF wraps to -1, and empty, signed, spaced, over-long or non-hex text gives 0.
 */
#include <gtest/gtest.h>

#include "util/VConvert.h"

namespace {

using vask::util::VConvert;

TEST(VConvert, Base16ToInt32) {
    struct Case {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"ff", 255},       {"FF", 255},        {"0x1A", 26},      {"0X1a", 26}, {"FFFFFFFF", -1},
        {"cbf43926", static_cast<int32_t>(0xCBF43926u)}, {"7fffffff", INT32_MAX}, {"xyz", 0},
        {"", 0},           {"-1", 0},          {"100000000", 0},  {"0x", 0},    {"1 2", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(VConvert::Base16ToInt32(c.text), c.expected) << c.text;
}

}  // namespace
