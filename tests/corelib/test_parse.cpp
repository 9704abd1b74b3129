/*
 * Checks the text-to-value parsers: signed and unsigned integers, hexadecimal, floating point and
 * Boolean. Each table runs a text through both the throwing function and its Try form, which must
 * agree on whether the text is valid. Failures fall into two kinds, bad text and a value out of
 * range, and bad text takes precedence. The types differ in the blanks, signs and separators they
 * accept, so the rows of one table do not carry over to another.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Parse.h"

using namespace corelib;

namespace {

enum class Err { None, Format, Overflow };

// Turns the outcome of a call into a value that a table can hold. Other exception types pass
// through and fail the test instead of being counted as one of the two kinds.
template <typename F>
Err ErrorOf(F f) {
    try {
        f();
    } catch (const FormatException&) {
        return Err::Format;
    } catch (const OverflowException&) {
        return Err::Overflow;
    }
    return Err::None;
}

}  // namespace

TEST(Parse, Int32Table) {
    struct Case {
        // A string_view keeps its length, so rows with embedded NULs reach the parser whole; as a
        // C string, "12\0 " would end after 12.
        std::string_view text;
        int32_t value;
        Err err;
    };
    using namespace std::string_view_literals;
    // NULs may end the text, but a blank after one is an error, as the last row shows. The sign
    // must touch the digits, so "- 5" fails. The limits are not symmetric: 2147483648 overflows
    // while -2147483648 fits.
    const Case cases[] = {
        {"0", 0, Err::None},
        {"42", 42, Err::None},
        {"  -17\t\r\n", -17, Err::None},
        {"+8", 8, Err::None},
        {"007", 7, Err::None},
        {"2147483647", 2147483647, Err::None},
        {"-2147483648", -2147483647 - 1, Err::None},
        {"12\0\0"sv, 12, Err::None},  // trailing NULs are allowed
        {"2147483648", 0, Err::Overflow},
        {"-2147483649", 0, Err::Overflow},
        {"99999999999999999999999", 0, Err::Overflow},
        {"", 0, Err::Format},
        {"   ", 0, Err::Format},
        {"-", 0, Err::Format},
        {"- 5", 0, Err::Format},
        {"+-5", 0, Err::Format},
        {"5-", 0, Err::Format},
        {"1 2", 0, Err::Format},
        {"1.0", 0, Err::Format},
        {"1,000", 0, Err::Format},
        {"0x10", 0, Err::Format},
        {"99999999999x", 0, Err::Format},  // bad text wins over the range
        {"\xC2\xA0" "5", 0, Err::Format},  // number parsing takes ASCII blanks only
        {"\xEF\xBC\x95", 0, Err::Format},  // fullwidth digit
        {"12\0 "sv, 0, Err::Format},
    };
    for (const auto& c : cases) {
        int32_t v = -99;
        // When the parser throws, the assignment never happens and v keeps -99, so values are
        // compared only for rows that succeed.
        EXPECT_EQ(ErrorOf([&] { v = ParseInt32(c.text); }), c.err) << c.text;
        int32_t t = -99;
        EXPECT_EQ(TryParseInt32(c.text, t), c.err == Err::None) << c.text;
        if (c.err == Err::None) {
            EXPECT_EQ(v, c.value) << c.text;
            EXPECT_EQ(t, c.value) << c.text;
        }
    }
    try {
        ParseInt32("3000000000");
        FAIL();
    } catch (const OverflowException& e) {
        EXPECT_STREQ(e.what(), "Value was either too large or too small for an Int32.");
    }
    try {
        ParseInt32("abc");
        FAIL();
    } catch (const FormatException& e) {
        EXPECT_STREQ(e.what(), "Input string was not in a correct format.");
    }
}

TEST(Parse, OtherIntegerWidths) {
    EXPECT_EQ(ParseInt64(" 9223372036854775807 "), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(ParseInt64("-9223372036854775808"), std::numeric_limits<int64_t>::min());
    EXPECT_THROW(ParseInt64("9223372036854775808"), OverflowException);
    EXPECT_THROW(ParseInt64("-9223372036854775809"), OverflowException);
    EXPECT_EQ(ParseUInt32("4294967295"), 4294967295u);
    // A minus sign is valid syntax for unsigned types too: "-0" is 0, and "-1" is out of range
    // rather than badly formed.
    EXPECT_EQ(ParseUInt32("-0"), 0u);
    EXPECT_THROW(ParseUInt32("-1"), OverflowException);
    EXPECT_THROW(ParseUInt32("4294967296"), OverflowException);
    EXPECT_EQ(ParseUInt64("18446744073709551615"), std::numeric_limits<uint64_t>::max());
    EXPECT_THROW(ParseUInt64("18446744073709551616"), OverflowException);
    int64_t v = 5;
    EXPECT_FALSE(TryParseInt64("x", v));
    uint64_t u = 0;
    EXPECT_TRUE(TryParseUInt64("+12", u));
    EXPECT_EQ(u, 12u);
}

TEST(Parse, HexInt32Table) {
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    };
    // The digits are a 32-bit pattern, not a magnitude, so 80000000 reads as the minimum and
    // FFFFFFFF as -1. A value that needs a 33rd bit, 100000000, is refused, while the equally long
    // 000000001 is 1. Blanks and signs, which decimal parsing accepts, are refused here.
    const Case cases[] = {
        {"0", 0},
        {"ff", 255},
        {"FF", 255},
        {"0x1A", 26},
        {"0X1a", 26},
        {"7FFFFFFF", 0x7FFFFFFF},
        {"80000000", -2147483647 - 1},
        {"FFFFFFFF", -1},
        {"0xCBF43926", static_cast<int32_t>(0xCBF43926u)},
        {"000000001", 1},  // leading zeros do not count as bits
        {"100000000", std::nullopt},
        {"", std::nullopt},
        {"0x", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"12g", std::nullopt},
        {"x12", std::nullopt},
    };
    for (const auto& c : cases) {
        int32_t v = 0;
        EXPECT_EQ(TryParseHexInt32(c.text, v), c.value.has_value()) << c.text;
        if (c.value) {
            EXPECT_EQ(v, *c.value) << c.text;
            EXPECT_EQ(ParseHexInt32(c.text), *c.value) << c.text;
        }
    }
    // The throwing form separates three cases that the Try form reports alike: too many bits, a
    // character that is no hex digit, and a minus sign.
    EXPECT_THROW(ParseHexInt32("100000000"), OverflowException);
    EXPECT_THROW(ParseHexInt32("zz"), FormatException);
    EXPECT_THROW(ParseHexInt32("-1"), ArgumentException);
}

TEST(Parse, DoubleTable) {
    struct Case {
        const char* text;
        double value;
        Err err;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Commas are skipped once a digit has been read and before the decimal point, without any
    // check of group size: "1,,2" is 12, but ",5" and "1.5,0" fail. 9007199254740993 is 2^53 + 1,
    // midway between two doubles, and goes to the even one below. Too large a value is an error,
    // while too small a value quietly becomes zero.
    const Case cases[] = {
        {"0", 0.0, Err::None},
        {"1.5", 1.5, Err::None},
        {"  -2.25  ", -2.25, Err::None},
        {"+3", 3.0, Err::None},
        {".5", 0.5, Err::None},
        {"5.", 5.0, Err::None},
        {"1e3", 1000.0, Err::None},
        {"1E+3", 1000.0, Err::None},
        {"2.5e-3", 0.0025, Err::None},
        {"1,234,567.5", 1234567.5, Err::None},
        {"1,,2", 12.0, Err::None},
        {"1,", 1.0, Err::None},
        {"0.1", 0.1, Err::None},
        {"0.30000000000000004", 0.30000000000000004, Err::None},
        {"9007199254740993", 9007199254740992.0, Err::None},  // ties to even
        {"1.7976931348623157e308", 1.7976931348623157e308, Err::None},
        {"1e-400", 0.0, Err::None},  // underflow to zero
        {"000000000000000000000000000000001", 1.0, Err::None},
        {"Infinity", inf, Err::None},
        {" -Infinity ", -inf, Err::None},
        {"1e400", 0, Err::Overflow},
        {"-1e400", 0, Err::Overflow},
        {"", 0, Err::Format},
        {".", 0, Err::Format},
        {",5", 0, Err::Format},
        {"1.5,0", 0, Err::Format},
        {"1.2.3", 0, Err::Format},
        {"1e", 0, Err::Format},
        {"1e+", 0, Err::Format},
        {"e5", 0, Err::Format},
        {"--1", 0, Err::Format},
        {"1 000", 0, Err::Format},
        {"0x10", 0, Err::Format},
        {"nan", 0, Err::Format},  // the names are case-sensitive
        {"inf", 0, Err::Format},
        {"+Infinity", 0, Err::Format},
    };
    for (const auto& c : cases) {
        double v = -99;
        EXPECT_EQ(ErrorOf([&] { v = ParseDouble(c.text); }), c.err) << c.text;
        if (c.err == Err::None) {
            // The comparison is exact, with no tolerance, because parsing has to give the nearest
            // double.
            EXPECT_EQ(v, c.value) << c.text;
        }
        double t = -99;
        EXPECT_EQ(TryParseDouble(c.text, t), c.err == Err::None) << c.text;
    }
    // NaN compares unequal to itself and -0.0 equals 0.0, so neither can be checked through the
    // table; isnan and signbit look at them directly.
    EXPECT_TRUE(std::isnan(ParseDouble(" NaN ")));
    EXPECT_TRUE(std::signbit(ParseDouble("-0")));
    EXPECT_TRUE(std::signbit(ParseDouble("-1e-400")));
    try {
        ParseDouble("1e999");
        FAIL();
    } catch (const OverflowException& e) {
        EXPECT_STREQ(e.what(), "Value was either too large or too small for a Double.");
    }
}

// The long text below starts with 1 + 2^-24, the midpoint between 1 and the next float, and its
// last digit lifts it just above, so it rounds up to 1.00000012. A double cannot hold that digit;
// the value would become an exact tie and fall to the even neighbour, 1.
TEST(Parse, FloatRoundsOnceToNearest) {
    EXPECT_EQ(ParseFloat("0.1"), 0.1f);
    EXPECT_EQ(ParseFloat("4.25"), 4.25f);
    EXPECT_EQ(ParseFloat("1,000.5"), 1000.5f);
    EXPECT_EQ(ParseFloat("3.4028235e38"), std::numeric_limits<float>::max());
    // Halfway between two floats only when read straight from the text; going through double
    // first would round twice.
    EXPECT_EQ(ParseFloat("1.000000059604644775390625000000001"), 1.00000012f);
    // 1e39 would fit a double, so the range check has to use the limits of float.
    EXPECT_THROW(ParseFloat("1e39"), OverflowException);
    EXPECT_EQ(ParseFloat("1e-50"), 0.0f);
    EXPECT_THROW(ParseFloat("1f"), FormatException);
    float f = 0;
    EXPECT_TRUE(TryParseFloat("Infinity", f));
    EXPECT_TRUE(std::isinf(f));
}

TEST(Parse, Bool) {
    struct Case {
        const char* text;
        std::optional<bool> value;
    };
    // Case is ignored and surrounding blanks are trimmed, but digits are not accepted as Booleans,
    // and a blank inside the word is an error.
    const Case cases[] = {
        {"True", true},   {"true", true},          {"TRUE", true},    {"False", false},
        {" false\t", false}, {"\xE3\x80\x80True\xC2\xA0", true},  // full white-space set
        {"yes", std::nullopt}, {"1", std::nullopt}, {"", std::nullopt}, {"Tru e", std::nullopt},
    };
    for (const auto& c : cases) {
        bool v = false;
        EXPECT_EQ(TryParseBool(c.text, v), c.value.has_value()) << c.text;
        if (c.value) {
            EXPECT_EQ(ParseBool(c.text), *c.value) << c.text;
        }
    }
    // The explicit length of 7 keeps the NULs and the last blank in the text. NULs and blanks are
    // trimmed together at either end here, whereas integer parsing refuses a blank after a NUL.
    EXPECT_EQ(ParseBool(std::string_view("\0True\0 ", 7)), true);
    try {
        ParseBool("maybe");
        FAIL();
    } catch (const FormatException& e) {
        EXPECT_STREQ(e.what(), "String was not recognized as a valid Boolean.");
    }
}
