/*
 * Checks the conversions between UTF-8 and UTF-16 and the string helpers that store UTF-8 but
 * count in UTF-16 units. Fixed tables pin the exact output for well-formed and ill-formed input.
 * Two randomised tests then hold the separate length and size functions against the full
 * conversion, using fixed seeds so that a failing round can be repeated. The remaining tests cover
 * index mapping, substrings, white space and trimming, character classes, case mapping and
 * splitting.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Text.h"

using namespace corelib;

namespace {

// Bytes written as hex pairs, "E4 B8 AD" -> "\xE4\xB8\xAD".
std::string Hex(std::string_view pairs) {
    std::string out;
    // Each step skips two digits and the space after them. "E4 B8" has length 5, so the loop runs
    // at 0 and 3 and stops at 6; an empty string gives no bytes.
    for (size_t i = 0; i + 1 < pairs.size(); i += 3) out.push_back(static_cast<char>(std::stoi(std::string(pairs.substr(i, 2)), nullptr, 16)));
    return out;
}

}  // namespace

TEST(Text, Utf8ToUtf16Table) {
    struct Case {
        const char* bytes;
        std::u16string units;
    };
    // A sequence that starts correctly but breaks off becomes one U+FFFD, while a byte that cannot
    // continue what came before starts afresh. So "E4 B8" gives one, but "E0 80 80" gives three,
    // because 80 may not follow E0. In the last row F1 80 80, E1 80 and C2 give one each, as does
    // every later stray byte.
    const Case cases[] = {
        {"", u""},
        {"41 62", u"Ab"},
        {"E4 B8 AD E6 96 87", u"中文"},
        {"F0 9F 98 80", u"\U0001F600"},           // surrogate pair
        {"C3", u"\uFFFD"},                         // truncated at the end
        {"E4 B8", u"\uFFFD"},                      // one replacement for the maximal subpart
        {"80", u"\uFFFD"},                         // stray continuation
        {"C0 AF", u"\uFFFD\uFFFD"},                // overlong lead, then a stray continuation
        {"E0 80 80", u"\uFFFD\uFFFD\uFFFD"},       // overlong 3-byte
        {"ED A0 80", u"\uFFFD\uFFFD\uFFFD"},       // encoded surrogate
        {"F4 90 80 80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"FF 41", u"\uFFFDA"},
        // The example of the Unicode standard's "maximal subpart" practice.
        {"61 F1 80 80 E1 80 C2 62 80 63 80 BF 64", u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
    };
    for (const auto& c : cases) {
        const std::string s = Hex(c.bytes);
        EXPECT_EQ(ToUtf16(s), c.units) << c.bytes;
        // The length must count replacements too, one unit for each, or it would disagree with the
        // converted text.
        EXPECT_EQ(Utf16Length(s), c.units.size()) << c.bytes;
    }
}

TEST(Text, Utf16ToUtf8Table) {
    struct Case {
        std::u16string units;
        const char* bytes;
    };
    const Case cases[] = {
        {u"A\u00E9", "41 C3 A9"},
        {u"\u4E2D", "E4 B8 AD"},
        {u"\U0001F600", "F0 9F 98 80"},
        {std::u16string(1, char16_t(0xD800)), "EF BF BD"},                    // lone high
        {std::u16string(1, char16_t(0xDC00)), "EF BF BD"},                    // lone low
        {std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "EF BF BD EF BF BD"},  // reversed pair
        {std::u16string{char16_t(0xD800), u'x'}, "EF BF BD 78"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToUtf8(c.units), Hex(c.bytes)) << c.bytes;
        EXPECT_EQ(Utf8ByteCount(c.units), Hex(c.bytes).size()) << c.bytes;
    }
}

// The fast paths must agree with the decoder on any input, valid or not.
TEST(Text, CountsAgreeWithConversionOnRandomBytes) {
    std::mt19937 rng(7);
    // Many values sit on the edges of UTF-8 byte ranges, such as 0x7F and 0x80 or 0x9F and 0xA0.
    // Drawing from these alone hits boundary cases far more often than drawing from all 256
    // values.
    const unsigned char alphabet[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xDF,
                                      0xE0, 0xE1, 0xE4, 0xEC, 0xED, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
    for (int round = 0; round < 3000; ++round) {
        std::string s(rng() % 40, '\0');
        for (auto& ch : s) ch = static_cast<char>(alphabet[rng() % sizeof alphabet]);
        const std::u16string u = ToUtf16(s);
        ASSERT_EQ(Utf16Length(s), u.size());
        // The result need not equal s: a stray 0x80 comes back as EF BF BD. It is therefore
        // checked by size and by decoding it again, not against the input.
        const std::string back = ToUtf8(u);
        ASSERT_EQ(Utf8ByteCount(u), back.size());
        ASSERT_EQ(ToUtf16(back), u);  // the cleaned text is stable
        // The start may equal the length, and the count goes no further than what remains, so each
        // pair is a valid request and Utf16Substr has no reason to throw.
        const size_t start = u.empty() ? 0 : rng() % (u.size() + 1);
        const size_t count = rng() % (u.size() - start + 1);
        // The right side cuts the units directly, and a pair cut in half becomes U+FFFD when
        // converted. Decoding both sides compares the text they stand for and not the exact bytes
        // kept for ill-formed input.
        ASSERT_EQ(ToUtf16(Utf16Substr(s, start, count)), ToUtf16(ToUtf8(u.substr(start, count))));
    }
}

// Long runs of well-formed text with a few faults, so the word-at-a-time path is taken and
// left at every offset.
TEST(Text, LengthOfMostlyValidText) {
    std::mt19937 rng(11);
    // Includes the code points on both sides of each change in encoded length: U+07FF takes two
    // bytes, U+0800 three, U+FFFD three and U+10000 four.
    const char32_t samples[] = {U'a', U' ', U'\u00E9', U'\u07FF', U'\u0800', U'\u4E2D', U'\u9FA5',
                                U'\uD7FF', U'\uE000', U'\uFFFD', U'\U00010000', U'\U0001F600', U'\U0010FFFF'};
    // Sequences that look right to a structural check only.
    const char* bad[] = {"\xED\xA0\x80", "\xED\xBF\xBF", "\xE0\x80\x80", "\xE0\x9F\xBF", "\xC0\x80", "\xC1\xBF",
                         "\xF4\x90\x80\x80", "\xF0\x80\x80\x80", "\xF5\x80\x80\x80", "\xFF"};
    for (int round = 0; round < 2000; ++round) {
        std::string s;
        const int chars = static_cast<int>(rng() % 80);
        for (int k = 0; k < chars; ++k) {
            // About one piece in 25 is ill-formed, which leaves long valid runs between the
            // faults.
            if (rng() % 25 == 0) s += bad[rng() % std::size(bad)];
            else AppendUtf8(s, samples[rng() % std::size(samples)]);
        }
        const int faults = static_cast<int>(rng() % 3);
        // Erasing can empty the string, and the modulo below would then divide by zero, so
        // emptiness is tested before each fault.
        for (int k = 0; k < faults && !s.empty(); ++k) {
            const size_t at = rng() % s.size();
            // Removes a byte, inserts a continuation byte (0x80 to 0xBF), or overwrites one with a
            // value from 0xC0 to 0xFF. This cuts sequences short, makes them too long, or starts
            // them in the wrong place.
            switch (rng() % 3) {
                case 0: s.erase(at, 1); break;
                case 1: s.insert(at, 1, static_cast<char>(0x80 + rng() % 0x40)); break;
                default: s[at] = static_cast<char>(0xC0 + rng() % 0x40); break;
            }
        }
        ASSERT_EQ(Utf16Length(s), ToUtf16(s).size()) << round;
    }
}

TEST(Text, IndexHelpers) {
    const std::string s = "a\xE4\xB8\xAD\xF0\x9F\x98\x80z";  // a 中 😀 z : units a,中,hi,lo,z
    EXPECT_EQ(Utf16Length(s), 5u);
    // Byte offset for each unit index. Both halves of the emoji (2 and 3) map to its first byte,
    // 4. Index 5 is the end, at byte 9, and 6 is held to that same value.
    const size_t bytes[] = {0, 1, 4, 4, 8, 9, 9};
    for (size_t i = 0; i < std::size(bytes); ++i) EXPECT_EQ(Utf16IndexToByte(s, i), bytes[i]) << i;
    EXPECT_EQ(ByteToUtf16Index(s, 0), 0u);
    EXPECT_EQ(ByteToUtf16Index(s, 2), 1u);  // inside 中
    EXPECT_EQ(ByteToUtf16Index(s, 8), 4u);
    // An offset past the end is held to the length in units, 5.
    EXPECT_EQ(ByteToUtf16Index(s, 100), 5u);
    EXPECT_EQ(Utf16At(s, 1), u'\u4E2D');
    // 0x1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, added to 0xD800 give the first
    // half, and its lower ten bits, 0x200, added to 0xDC00 give the second.
    EXPECT_EQ(Utf16At(s, 2), char16_t(0xD83D));
    EXPECT_EQ(Utf16At(s, 3), char16_t(0xDE00));
    // Reading a unit is strict where the index helpers clamp: the length itself is already out of
    // range.
    EXPECT_THROW(Utf16At(s, 5), IndexOutOfRangeException);
}

TEST(Text, Substring) {
    const std::string s = "a\xE4\xB8\xAD\xF0\x9F\x98\x80z";
    EXPECT_EQ(Utf16Substr(s, 1, 1), "\xE4\xB8\xAD");
    EXPECT_EQ(Utf16Substr(s, 1), "\xE4\xB8\xAD\xF0\x9F\x98\x80z");
    EXPECT_EQ(Utf16Substr(s, 2, 2), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf16Substr(s, 2, 1), "\xEF\xBF\xBD");  // half a pair
    // Starting on the second half of the emoji leaves an unpaired unit, which becomes U+FFFD
    // before the "z".
    EXPECT_EQ(Utf16Substr(s, 3), "\xEF\xBF\xBDz");
    // A start equal to the length is allowed and gives empty text; only 6 is rejected below.
    EXPECT_EQ(Utf16Substr(s, 5), "");
    EXPECT_EQ(Utf16Substr(s, 5, 0), "");
    try {
        Utf16Substr(s, 6);
        FAIL();
    } catch (const ArgumentOutOfRangeException& e) {
        EXPECT_EQ(e.ParamName(), "startIndex");
    }
    // The start, 4, is valid on its own, but 4 + 2 exceeds the 5 units, so the exception has to
    // name the length.
    try {
        Utf16Substr(s, 4, 2);
        FAIL();
    } catch (const ArgumentOutOfRangeException& e) {
        EXPECT_EQ(e.ParamName(), "length");
        EXPECT_STREQ(e.what(), "Index and length must refer to a location within the string.");
    }
}

TEST(Text, WhiteSpaceSetExhaustive) {
    std::set<char32_t> listed = {0x20, 0x85, 0xA0, 0x1680, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    for (char32_t c = 0x09; c <= 0x0D; ++c) listed.insert(c);
    for (char32_t c = 0x2000; c <= 0x200A; ++c) listed.insert(c);
    // The counter is wider than the characters tested. A char16_t would wrap from 0xFFFF to 0 and
    // the loop would not end.
    for (char32_t c = 0; c < 0x10000; ++c) {
        const bool expected = listed.count(c) != 0;
        ASSERT_EQ(IsWhiteSpace(static_cast<char16_t>(c)), expected) << std::hex << uint32_t(c);
        // A lone surrogate has no UTF-8 form, so the trimming checks below cannot be made for it.
        if (IsSurrogate(static_cast<char16_t>(c))) continue;
        // Trim agrees with the set for every character, whatever its UTF-8 length.
        std::string one;
        AppendUtf8(one, c);
        ASSERT_EQ(TrimView(one).empty(), expected) << std::hex << uint32_t(c);
        // The "x" must survive, which shows that trimming from the end removes exactly one encoded
        // character: for U+3000 three bytes go and one stays.
        ASSERT_EQ(TrimEndView("x" + one), expected ? "x" : "x" + one) << std::hex << uint32_t(c);
    }
    EXPECT_FALSE(IsWhiteSpace(char32_t(0x1F600)));
}

TEST(Text, Trim) {
    const std::string nbsp = "\xC2\xA0", ideo = "\xE3\x80\x80", nel = "\xC2\x85";
    EXPECT_EQ(Trim(" \t\r\n" + nbsp + "a b" + ideo + nel + " "), "a b");
    EXPECT_EQ(TrimStart("  a  "), "a  ");
    EXPECT_EQ(TrimEnd("  a  "), "  a");
    EXPECT_EQ(Trim(""), "");
    EXPECT_EQ(Trim(" \xE3\x80"), "\xE3\x80");  // a truncated sequence is not white space
    // The literal is split because a hex escape takes in all hex digits that follow, and "a" is
    // one.
    EXPECT_EQ(Trim("\xE2\x80\x8B" "a"), "\xE2\x80\x8B" "a");  // U+200B is not in the set
}

TEST(Text, CharacterClasses) {
    struct Case {
        char16_t c;
        bool letter, digit;
    };
    // A digit here means a decimal digit of any script. Superscript two and the Roman numeral one
    // have numeric values but are neither digit nor letter, and half of a surrogate pair is
    // neither as well.
    const Case cases[] = {
        {u'A', true, false},      {u'z', true, false},      {u'5', false, true},     {u'_', false, false},
        {u'\u00E9', true, false}, {u'\u00AA', true, false}, {u'\u00B2', false, false},  // ª is Lo, ² is No
        {u'\u03A9', true, false}, {u'\u4E2D', true, false}, {u'\u30FC', true, false},  // Ω, 中, ー (Lm)
        {u'\u0663', false, true}, {u'\uFF10', false, true}, {u'\u2160', false, false},  // ٣, ０, Ⅰ (Nl)
        {u'\uAC00', true, false}, {char16_t(0xD800), false, false}, {u'\u3000', false, false},
    };
    for (const auto& c : cases) {
        // The cast to int makes the message show the code as a hex number; C++20 removes stream
        // output of a char16_t to a narrow stream.
        EXPECT_EQ(IsLetter(c.c), c.letter) << std::hex << int(c.c);
        EXPECT_EQ(IsDigit(c.c), c.digit) << std::hex << int(c.c);
        EXPECT_EQ(IsLetterOrDigit(c.c), c.letter || c.digit) << std::hex << int(c.c);
    }
    EXPECT_TRUE(IsSurrogate(0xD800) && IsSurrogate(0xDFFF) && !IsSurrogate(0xD7FF) && !IsSurrogate(0xE000));
    EXPECT_TRUE(IsHighSurrogate(0xDBFF) && !IsHighSurrogate(0xDC00));
    EXPECT_TRUE(IsLowSurrogate(0xDC00) && !IsLowSurrogate(0xDBFF));
}

TEST(Text, InvariantCase) {
    struct Case {
        char16_t c, upper, lower;
    };
    // The mapping is from one unit to one unit, so a character whose upper case needs two, like
    // U+00DF, stays as it is. It cannot always be undone: U+0131 goes up to "I", but "I" does not
    // come back down to it.
    const Case cases[] = {
        {u'a', u'A', u'a'},           {u'Z', u'Z', u'z'},           {u'1', u'1', u'1'},
        {u'\u00E9', u'\u00C9', u'\u00E9'},  // é
        {u'\u00FF', u'\u0178', u'\u00FF'},  // ÿ -> Ÿ
        {u'\u00DF', u'\u00DF', u'\u00DF'},  // ß has no one-unit upper case
        {u'\u0131', u'I', u'\u0131'},       // dotless i
        {u'\u0130', u'\u0130', u'i'},       // dotted capital I
        {u'\u03C2', u'\u03A3', u'\u03C2'},  // final sigma
        {u'\u044F', u'\u042F', u'\u044F'},  // я
        {u'\u1F80', u'\u1F88', u'\u1F80'},  // Greek with ypogegrammeni
        {u'\uFF41', u'\uFF21', u'\uFF41'},  // fullwidth a
        {u'\u4E2D', u'\u4E2D', u'\u4E2D'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToUpperInvariant(c.c), c.upper) << std::hex << int(c.c);
        EXPECT_EQ(ToLowerInvariant(c.c), c.lower) << std::hex << int(c.c);
    }
    // In UTF-8 text the two-byte letters are mapped as well as ASCII, and the four-byte emoji
    // passes through unchanged.
    EXPECT_EQ(ToUpperInvariant("hello \xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80"), "HELLO \xC3\x89T\xC3\x89 \xF0\x9F\x98\x80");
    EXPECT_EQ(ToLowerInvariant("ABC\xD0\xAF"), "abc\xD1\x8F");
    EXPECT_EQ(ToUpperInvariant(std::u16string_view(u"ab")), u"AB");
    EXPECT_TRUE(EqualsIgnoreCase("TrUe", "true"));
    EXPECT_FALSE(EqualsIgnoreCase("true", "truex"));
}

TEST(Text, StartsEndsSplit) {
    EXPECT_TRUE(StartsWith("abc", "ab"));
    EXPECT_TRUE(StartsWith("abc", ""));
    EXPECT_FALSE(StartsWith("ab", "abc"));
    EXPECT_TRUE(EndsWith("abc", "bc"));
    EXPECT_FALSE(EndsWith("abc", "Bc"));

    using V = std::vector<std::string>;
    // The number of pieces is one more than the number of separators, so neighbouring or trailing
    // separators leave empty pieces and empty text gives one empty piece.
    EXPECT_EQ(Split("a,,b", ','), (V{"a", "", "b"}));
    EXPECT_EQ(Split(" a , b ", ','), (V{" a ", " b "}));  // pieces are not trimmed
    EXPECT_EQ(Split("", ','), (V{""}));
    EXPECT_EQ(Split(",", ','), (V{"", ""}));
    EXPECT_EQ(Split("a::b::", "::"), (V{"a", "b", ""}));
    // An empty separator returns the text whole, unlike a Regex split on an empty pattern, which
    // cuts between the characters.
    EXPECT_EQ(Split("abc", ""), (V{"abc"}));
}
