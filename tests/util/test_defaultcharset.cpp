#include <gtest/gtest.h>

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
        EXPECT_EQ(DefaultCharSet::HasInvisibleChar(c.text), c.invisible) << c.label;
        EXPECT_EQ(DefaultCharSet::HasInvisibleChar(corelib::ToUtf16(c.text)), c.invisible) << c.label;
    }
}

TEST(DefaultCharSet, NoneIsFalse) {
    EXPECT_FALSE(DefaultCharSet::HasInvisibleChar(std::optional<std::string>()));
    EXPECT_TRUE(DefaultCharSet::HasInvisibleChar(std::optional<std::string>(" ")));
}

TEST(DefaultCharSet, EachSurrogateHalfIsOutside) {
    const std::u16string lone = {0xD83D};
    EXPECT_TRUE(DefaultCharSet::HasInvisibleChar(std::u16string_view(lone)));
    EXPECT_FALSE(DefaultCharSet::Contains(0xDE00));
}

}  // namespace
