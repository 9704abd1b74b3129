/*
 * Checks a fixed set of 7144 UTF-16 code units and the string test built on it. The size, the
 * excluded ranges and the full contents are checked by sweeps over all 65536 units, the contents
 * against a bitset rebuilt here without the class's own tables. String cases then go through both
 * the UTF-8 and the UTF-16 overload, where one unit outside the set is enough to make the answer
 * true. The full comparison needs an iconv that knows GB2312.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <bitset>
#include <optional>
#include <string>

#include "platform/corelib/Text.h"
#include "util/DefaultCharSet.h"

using vask::util::DefaultCharSet;

namespace {

std::string U(char16_t c) { return corelib::ToUtf8(c); }

TEST(DefaultCharSet, HoldsExactly7144Units) {
    EXPECT_EQ(DefaultCharSet::Count(), 7144u);
    std::size_t n = 0;
    // The counter is wider than char16_t, which would wrap from 0xFFFF to 0 and keep the loop from
    // ending.
    for (unsigned c = 0; c < 0x10000; ++c) n += DefaultCharSet::Contains(static_cast<char16_t>(c)) ? 1 : 0;
    EXPECT_EQ(n, 7144u);
}

TEST(DefaultCharSet, NoSpaceControlOrSurrogate) {
    for (unsigned c = 0; c < 0x10000; ++c) {
        const auto u = static_cast<char16_t>(c);
        if (corelib::IsWhiteSpace(u) || c < 0x20 || (c >= 0x7F && c < 0xA0) || corelib::IsSurrogate(u)) {
            EXPECT_FALSE(DefaultCharSet::Contains(u)) << std::hex << c;
        }
    }
}

// The expected set built apart from the class's tables: the symbol rows as the published
// lists give them, and the GB 2312 hanzi (cells B0A1-F7FE) through the C library's converter.
std::bitset<0x10000> IndependentSet() {
    // The parts add up to 7144: 363 symbols, counting the 94 of printable ASCII, plus 6763 hanzi,
    // less the 4 removed and plus the 22 added at the end.
    std::bitset<0x10000> set;
    const auto add = [&](unsigned first, unsigned last) {
        for (unsigned c = first; c <= last; ++c) set.set(c);
    };
    add(0x21, 0x7E);
    // Row 1.
    for (unsigned c : {0x00A4u, 0x00B7u, 0x00D7u, 0x02C7u, 0x02C9u, 0x2103u, 0x2116u, 0x221Au, 0x2220u, 0x2225u,
                       0x222Eu, 0x223Du, 0x2248u, 0x224Cu, 0x2299u, 0x22A5u, 0x2312u, 0x25CBu, 0x2640u, 0x2642u,
                       0x3005u, 0xFF04u, 0xFF5Eu})
        set.set(c);
    const unsigned row1Runs[][2] = {{0x00A7, 0x00A8}, {0x00B0, 0x00B1}, {0x2018, 0x2019}, {0x201C, 0x201D},
                                    {0x2032, 0x2033}, {0x2190, 0x2193}, {0x221D, 0x221E}, {0x2227, 0x222B},
                                    {0x2234, 0x2237}, {0x2260, 0x2261}, {0x2264, 0x2265}, {0x226E, 0x226F},
                                    {0x25A0, 0x25A1}, {0x25B2, 0x25B3}, {0x25C6, 0x25C7}, {0x25CE, 0x25CF},
                                    {0x2605, 0x2606}, {0x3001, 0x3003}, {0x3008, 0x3011}, {0x3014, 0x3017},
                                    {0xFFE0, 0xFFE1}};
    for (const auto& r : row1Runs) add(r[0], r[1]);
    // Row 2, row 3, the vertical forms and the small equals sign.
    add(0x2160, 0x216B);
    add(0x2170, 0x2179);
    add(0x2460, 0x2469);
    add(0x2474, 0x249B);
    add(0xFF01, 0xFF03);
    add(0xFF05, 0xFF5D);
    set.set(0xFFE3);
    set.set(0xFFE5);
    set.set(0xFE31);
    // Starts past 0xFE32, which the string cases below expect to be outside the set.
    add(0xFE33, 0xFE44);
    set.set(0xFE66);
    // Hanzi levels 1 and 2.
    iconv_t cd = iconv_open("UTF-16LE", "GB2312");
    // EXPECT, because ASSERT returns without a value and can't be used in a function that returns
    // the set. Without a converter the set goes back lacking the hanzi, and the count check in the
    // caller fails too.
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "the C library has no GB2312 converter";
    if (cd == reinterpret_cast<iconv_t>(-1)) return set;
    // 72 rows of 94 cells give 6768 tries; the 5 cells with no character fail to convert and are
    // passed over, leaving 6763.
    for (unsigned hi = 0xB0; hi <= 0xF7; ++hi) {
        for (unsigned lo = 0xA1; lo <= 0xFE; ++lo) {
            char in[2] = {static_cast<char>(hi), static_cast<char>(lo)};
            unsigned char out[4] = {};
            // iconv advances both pointers and lowers both counts, so all four are set afresh for
            // each cell.
            char* ip = in;
            char* op = reinterpret_cast<char*>(out);
            std::size_t il = 2, ol = sizeof out;
            if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1)) continue;  // an empty cell
            // Two of the four bytes left means exactly one code unit was written. It is joined low
            // byte first, whatever the machine's byte order, as UTF-16LE was asked for.
            if (ol == 2) set.set(out[0] | (out[1] << 8));
        }
    }
    iconv_close(cd);
    // Has to follow the conversion, which would otherwise set these four again.
    for (unsigned c : {0x737Eu, 0x7C0Bu, 0x8FEDu, 0x9EFEu}) set.reset(c);
    for (unsigned c : {0x5172u, 0x51C3u, 0x56E7u, 0x579Au, 0x5C4Cu, 0x5F67u, 0x60C7u, 0x60E2u, 0x69D1u, 0x6E49u, 0x71DAu,
                       0x7374u, 0x7390u, 0x73A0u, 0x777Au, 0x794Eu, 0x7C08u, 0x7FC0u, 0x8FECu, 0x90C3u, 0x9B18u, 0x9EFDu})
        set.set(c);
    return set;
}

TEST(DefaultCharSet, MatchesAnIndependentTable) {
    const std::bitset<0x10000> expected = IndependentSet();
    EXPECT_EQ(expected.count(), 7144u);
    std::size_t wrong = 0;
    for (unsigned c = 0; c < 0x10000; ++c) {
        const bool have = DefaultCharSet::Contains(static_cast<char16_t>(c));
        // The count goes up on a mismatch alone and keeps going past 20, while the printed
        // failures stop there.
        if (have != expected.test(c) && ++wrong <= 20)
            ADD_FAILURE() << "U+" << std::hex << std::uppercase << c << (have ? " is in the set" : " is missing");
    }
    EXPECT_EQ(wrong, 0u);
}

struct CharCase {
    const char* label;
    std::string text;
    bool invisible;
};

TEST(DefaultCharSet, HasInvisibleChar) {
    const CharCase cases[] = {
        {"empty", "", false},
        {"ascii letters and digits", "Abc123xyz", false},
        {"ascii punctuation", "!~{}[]", false},
        {"blank", "Abc 123", true},
        {"tab", "Abc\t", true},
        {"line feed", "\nAbc", true},
        {"two level-1 hanzi", U(0x4E2D) + U(0x6587), false},
        {"level-2 hanzi", U(0x9F44), false},
        {"removed hanzi 737E", U(0x737E), true},
        {"removed hanzi 7C0B", "a" + U(0x7C0B), true},
        {"removed hanzi 8FED", U(0x8FED), true},
        {"removed hanzi 9EFE", U(0x9EFE), true},
        {"added ideograph 56E7", U(0x56E7), false},
        {"added ideograph 9EFD", U(0x9EFD), false},
        {"full-width letter", U(0xFF21), false},
        {"full-width yen FFE5", U(0xFFE5), false},
        {"hiragana", U(0x3042), true},
        {"greek", U(0x03B1), true},
        {"cyrillic", U(0x0430), true},
        {"box drawing", U(0x2500), true},
        {"middle dot 00B7", U(0x00B7), false},
        {"katakana middle dot 30FB", U(0x30FB), true},
        {"em dash", U(0x2014), true},
        {"ellipsis", U(0x2026), true},
        {"ideographic space", U(0x3000), true},
        {"ideographic comma", U(0x3001), false},
        {"small roman numeral", U(0x2170), false},
        {"parenthesised ideograph", U(0x3220), true},
        {"vertical form FE31", U(0xFE31), false},
        {"vertical form FE32 is undefined", U(0xFE32), true},
        {"small equals FE66", U(0xFE66), false},
        {"emoji (surrogate pair)", "\xF0\x9F\x98\x80", true},
        {"delete", "\x7F", true},
    };
    for (const auto& c : cases) {
        // The UTF-16 text is made from the same UTF-8, so the two overloads have to agree on every
        // row.
        EXPECT_EQ(DefaultCharSet::HasInvisibleChar(c.text), c.invisible) << c.label;
        EXPECT_EQ(DefaultCharSet::HasInvisibleChar(corelib::ToUtf16(c.text)), c.invisible) << c.label;
    }
}

TEST(DefaultCharSet, NoneIsFalse) {
    // No string at all has nothing to flag, like the empty string, while a present one is examined
    // as usual.
    EXPECT_FALSE(DefaultCharSet::HasInvisibleChar(std::optional<std::string>()));
    EXPECT_TRUE(DefaultCharSet::HasInvisibleChar(std::optional<std::string>(" ")));
}

TEST(DefaultCharSet, EachSurrogateHalfIsOutside) {
    // Built as UTF-16 directly, because a lone surrogate half has no valid UTF-8 form.
    const std::u16string lone = {0xD83D};
    EXPECT_TRUE(DefaultCharSet::HasInvisibleChar(std::u16string_view(lone)));
    EXPECT_FALSE(DefaultCharSet::Contains(0xDE00));
}

}  // namespace
