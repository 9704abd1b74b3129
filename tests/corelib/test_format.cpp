/*
 * Fixes the exact text produced for numbers, first with default formatting, then with one format
 * string through FormatNumber, and last inside composite strings through Format. The layers build
 * on each other: a composite item such as {0:F2} applies the same number formats, and an item
 * without a format gives the default text. Expected strings are spelled out in full because sign,
 * digit count and exponent width are part of the contract. Malformed input must raise
 * FormatException with a fixed message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Format.h"

using namespace corelib;

// Default text keeps at most 15 significant digits, so 0.1 + 0.2 prints as 0.3 although the stored
// value differs. Exponent form starts at 1E+15 on the large side and at 1E-05 on the small side,
// with at least two exponent digits. Negative zero loses its sign.
TEST(Format, DoubleDefaultText) {
    struct Case {
        double v;
        const char* text;
    };
    const Case cases[] = {
        {3.0, "3"},
        {0.5, "0.5"},
        {1e21, "1E+21"},
        {1e15, "1E+15"},
        {1e14, "100000000000000"},
        {123456789012345.0, "123456789012345"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {-1.5, "-1.5"},
        {-0.0, "0"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {1.5e-7, "1.5E-07"},
        {1.7976931348623157e308, "1.79769313486232E+308"},
        {5e-324, "4.94065645841247E-324"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(ToString(c.v), c.text) << c.text;
}

// Floats keep seven significant digits: 1234567 fits and stays plain, while 16777216 needs eight
// and becomes 1.677722E+07.
TEST(Format, FloatDefaultText) {
    struct Case {
        float v;
        const char* text;
    };
    const Case cases[] = {
        {0.1f, "0.1"},        {1.5f, "1.5"},          {4.25f, "4.25"},         {1e-5f, "1E-05"},
        {1234567.0f, "1234567"}, {12345678.0f, "1.234568E+07"}, {0.3f, "0.3"}, {100.0f, "100"},
        {1e7f, "1E+07"},      {3.4028235e38f, "3.402823E+38"}, {-2.5f, "-2.5"}, {1.1f, "1.1"},
        {16777216.0f, "1.677722E+07"}, {std::numeric_limits<float>::infinity(), "Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(ToString(c.v), c.text) << c.text;
}

TEST(Format, IntegerAndBoolDefaultText) {
    EXPECT_EQ(ToString(true), "True");
    EXPECT_EQ(ToString(false), "False");
    // The minimum is written as -max - 1 because 9223372036854775808 on its own does not fit a
    // signed 64-bit literal.
    EXPECT_EQ(ToString(int64_t{-9223372036854775807 - 1}), "-9223372036854775808");
    EXPECT_EQ(ToString(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ(ToString(42), "42");
    EXPECT_EQ(ToString(static_cast<short>(-7)), "-7");
    EXPECT_EQ(ToString(u'\u4E2D'), "\xE4\xB8\xAD");
}

TEST(Format, NumberFormatTable) {
    struct Case {
        FormatArg v;
        const char* format;
        const char* text;
    };
    // The double nearest to 1.005 lies slightly below it, so rounding the binary value would give
    // 1.00; 1.01 shows that the rounding works on the shortened decimal digits. A result that
    // rounds to zero drops its minus sign, as -0.001 does under F2. Hex width follows the
    // argument's type: -1 gives two digits as int8_t, eight as int and sixteen as int64_t. In
    // custom formats each trailing comma divides by 1000, so 1234567 under "#,," leaves 1, and a
    // second section formats negatives without adding a sign.
    const std::vector<Case> cases = {
        // Fixed: half away from zero on the decimal digits.
        {1.005, "F2", "1.01"},
        {2.675, "F2", "2.68"},
        {0.125, "F2", "0.13"},
        {1.0, "F2", "1.00"},
        {1.25, "F1", "1.3"},
        {-1.25, "F1", "-1.3"},
        {0.5, "F0", "1"},
        {2.5, "F0", "3"},
        {-2.5, "F0", "-3"},
        {-0.001, "F2", "0.00"},
        {0.05, "F2", "0.05"},
        {3.14159, "F", "3.14"},
        {1e21, "F2", "1000000000000000000000.00"},
        {0.1, "F20", "0.10000000000000000000"},
        {123, "F2", "123.00"},
        {1.005f, "F2", "1.01"},
        {99.995, "f2", "100.00"},
        // Number (grouped).
        {1234567.891, "N", "1,234,567.89"},
        {1234567.891, "N0", "1,234,568"},
        {-1234.5, "N1", "-1,234.5"},
        {123, "N", "123.00"},
        {1000000, "N0", "1,000,000"},
        {999.5, "N0", "1,000"},
        // Decimal and hex (integers only).
        {42, "D5", "00042"},
        {-42, "D5", "-00042"},
        {42, "D", "42"},
        {255, "x2", "ff"},
        {255, "X", "FF"},
        {10, "X4", "000A"},
        {7, "x2", "07"},
        {-1, "X", "FFFFFFFF"},
        {int64_t{-1}, "X", "FFFFFFFFFFFFFFFF"},
        {static_cast<int8_t>(-1), "x", "ff"},
        {static_cast<uint8_t>(200), "x2", "c8"},
        {static_cast<uint16_t>(0xBEEF), "X", "BEEF"},
        // General.
        {12345, "G2", "1.2E+04"},
        {12345, "G", "12345"},
        {0.000123456, "G3", "0.000123"},
        {123.456, "G4", "123.5"},
        {0.1 + 0.2, "G17", "0.30000000000000004"},
        {1e-5, "g", "1e-05"},
        {0.1f, "G9", "0.100000001"},
        // Scientific: at least three exponent digits.
        {1234.5678, "E", "1.234568E+003"},
        {1234.5678, "e2", "1.23e+003"},
        {0.0, "E", "0.000000E+000"},
        {-1e-10, "E2", "-1.00E-010"},
        {5, "E0", "5E+000"},
        // Percent.
        {0.1234, "P", "12.34 %"},
        {0.5, "P0", "50 %"},
        {-0.1234, "P1", "-12.3 %"},
        {12.345678, "P", "1,234.57 %"},
        // Round trip.
        {0.1 + 0.2, "R", "0.30000000000000004"},
        {0.1, "R", "0.1"},
        {1e21, "R", "1E+21"},
        {0.1f, "R", "0.1"},
        {3.4028235e38f, "R", "3.40282347E+38"},
        // Currency (invariant symbol).
        {1234.5, "C", "\xC2\xA4" "1,234.50"},
        {-1, "C0", "(\xC2\xA4" "1)"},
        // Specials ignore the format.
        {std::numeric_limits<double>::quiet_NaN(), "F2", "NaN"},
        {-std::numeric_limits<double>::infinity(), "N", "-Infinity"},
        // Custom.
        {1234.5, "0.00", "1234.50"},
        {1234.5, "#,##0.0", "1,234.5"},
        {0.5, "#.##", ".5"},
        {0.0, "#.##", ""},
        {5, "00", "05"},
        {1234567, "#,#", "1,234,567"},
        {1234567, "#,,", "1"},
        {0.25, "0%", "25%"},
        {-5, "0;(0)", "(5)"},
        {5, "0;(0)", "5"},
        {0, "0;(0);zero", "zero"},
        {-0.4, "0", "0"},
        {1.5, "0.0 'kg'", "1.5 kg"},
        {12345, "0.00E+00", "1.23E+04"},
        {0.00012, "0.0e0", "1.2e-4"},
        {1.005, "0.00", "1.01"},
        {42, "\\#0", "#42"},
        {-1234.567, "#,##0.00", "-1,234.57"},
        // Other kinds ignore the format.
        {"abc", "F2", "abc"},
        {true, "X", "True"},
        {u'z', "D3", "z"},
        {nullptr, "F2", ""},
    };
    // The format and the expected text are both printed on failure, since many rows share one of
    // the two.
    for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.v, c.format), c.text) << c.format << " -> " << c.text;
}

TEST(Format, InvalidSpecifiers) {
    // D and X take integers only and R takes floating-point values only, so a known letter with
    // the wrong kind of number fails just as an unknown letter does.
    EXPECT_THROW(FormatNumber(1.5, "D"), FormatException);
    EXPECT_THROW(FormatNumber(1.5, "X2"), FormatException);
    EXPECT_THROW(FormatNumber(1, "R"), FormatException);
    EXPECT_THROW(FormatNumber(1, "Q"), FormatException);
    try {
        FormatNumber(2.0, "Z");
        FAIL();
    } catch (const FormatException& e) {
        EXPECT_STREQ(e.what(), "Format specifier was invalid.");
    }
}

TEST(Format, CompositeTable) {
    struct Case {
        const char* format;
        std::vector<FormatArg> args;
        const char* text;
    };
    // Alignment pads and never cuts: width 1 leaves "abc" whole. Positive widths pad on the left,
    // negative ones on the right. The Chinese character is three UTF-8 bytes but one UTF-16 unit,
    // so width 3 adds two blanks. In "{{{0}}}" the doubled braces become literal ones around the
    // item, giving "{5}", while "{{0}}" holds no item at all.
    const std::vector<Case> cases = {
        {"", {}, ""},
        {"plain", {}, "plain"},
        {"{0}", {"a"}, "a"},
        {"{0} and {1}", {1, 2.5}, "1 and 2.5"},
        {"{1}{0}{1}", {"x", "y"}, "yxy"},
        {"[{0,5}]", {"ab"}, "[   ab]"},
        {"[{0,-5}]", {"ab"}, "[ab   ]"},
        {"[{0,1}]", {"abc"}, "[abc]"},
        {"[{0,3}]", {"\xE4\xB8\xAD"}, "[  \xE4\xB8\xAD]"},  // width counts UTF-16 units
        {"[{0 , 4 :F1}]", {1.25}, "[ 1.3]"},
        {"{0:F2}", {3.14159}, "3.14"},
        {"#{0:x2}{1:x2}{2:x2}", {255, 0, 16}, "#ff0010"},
        {"{{{0}}}", {5}, "{5}"},
        {"{{0}}", {5}, "{0}"},
        {"{0:F2}", {"text"}, "text"},
        {"{0}|{1}|{2}", {true, false, nullptr}, "True|False|"},
        {"{0}", {0.1f}, "0.1"},
        {"{0}", {1e21}, "1E+21"},
        {"{0:0.0}}}", {2}, "2.0}"},  // "}}" inside the item's format
        {"{0}", {u'\u00E9'}, "\xC3\xA9"},
        {"{0:}", {7}, "7"},
    };
    for (const auto& c : cases) EXPECT_EQ(Format(c.format, c.args), c.text) << c.format;
    // These calls pass the arguments directly instead of as a vector, the second with none.
    EXPECT_EQ(Format("{0}-{1}", 3, "x"), "3-x");
    EXPECT_EQ(Format("none"), "none");
}

TEST(Format, CompositeErrors) {
    const char* kBad = "Input string was not in a correct format.";
    const char* kIndex =
        "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.";
    struct Case {
        const char* format;
        const char* message;
    };
    // The call below passes one argument, so index 0 alone is valid. "{0}{2}" fails although its
    // first item is good. "{-1}" counts as bad syntax, not as a bad index, because an index has to
    // start with a digit.
    const Case cases[] = {
        {"{1}", kIndex},   {"{0}{2}", kIndex}, {"{", kBad},      {"}", kBad},       {"a}b", kBad},
        {"{0", kBad},      {"{a}", kBad},      {"{ 0}", kBad},   {"{-1}", kBad},    {"{0,}", kBad},
        {"{0,-}", kBad},   {"{0,x}", kBad},    {"{0:F2", kBad},  {"{0:{}", kBad},   {"{0 x}", kBad},
        {"{}", kBad},
    };
    for (const auto& c : cases) {
        try {
            Format(c.format, 1);
            // ADD_FAILURE records the miss and lets the loop go on to the remaining rows, where
            // FAIL would leave the test.
            ADD_FAILURE() << "no error for " << c.format;
        } catch (const FormatException& e) {
            EXPECT_STREQ(e.what(), c.message) << c.format;
        }
    }
}
