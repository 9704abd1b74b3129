/*
 * Checks the corelib Regex class, which takes UTF-8 patterns and text but reports positions and
 * lengths in UTF-16 units. The matching, replacing and splitting rules sit in tables of cases: a
 * loop builds a Regex for each row, runs it, and prints the row's pattern when the result differs.
 * Separate tests read single matches and their groups, check that bad start positions and bad
 * patterns throw, and use one Regex object together with the static IsMatch from several threads
 * at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Regex.h"

using namespace corelib;

namespace {

constexpr auto kNone = RegexOptions::None;
constexpr auto kSingle = RegexOptions::Singleline;
constexpr auto kMulti = RegexOptions::Multiline;
constexpr auto kIgnore = RegexOptions::IgnoreCase;
// The range runs from U+4E00 to U+9FA5. Since {0,} accepts zero characters, the empty text
// matches, and "$" still lets one final line feed through.
const char* const kCn = "^[一-龥]{0,}$";

// Reduces matches to their texts, in order, so that a whole result list can be compared in one
// assertion when positions do not matter.
std::vector<std::string> Values(const std::vector<RegexMatch>& matches) {
    std::vector<std::string> out;
    for (const auto& m : matches) out.push_back(m.value);
    return out;
}

}  // namespace

// IsMatch searches anywhere in the text, so "ABC" with IgnoreCase is found inside "xabcx". Rows
// about the whole text therefore carry their own anchors.
TEST(Regex, IsMatchRules) {
    struct Case {
        const char* pattern;
        RegexOptions options;
        const char* text;
        bool expected;
    };
    const Case cases[] = {
        // "$" also before one final line feed, and only there.
        {"^abc$", kNone, "abc", true},
        {"^abc$", kNone, "abc\n", true},
        {"^abc$", kNone, "abc\n\n", false},
        {"abc$", kNone, "abc\nx", false},
        {"abc$", kNone, "abc\r\n", false},
        {"abc\\z", kNone, "abc\n", false},
        {"^abc$", kMulti, "x\nabc\ny", true},
        // Unicode classes.
        {"^\\d+$", kNone, "١٢٣", true},  // Arabic-Indic digits
        {"^\\d+$", kNone, "１２", true},  // full-width digits
        {"^\\d$", kNone, "a", false},
        {"^\\w+$", kNone, "héllo中文_9", true},
        {"^\\w$", kNone, "-", false},
        {"^\\s$", kNone, "\xE3\x80\x80", true},  // ideographic space
        // Dot and single-line.
        {"a.b", kNone, "a\nb", false},
        {"a.b", kSingle, "a\nb", true},
        {"a.b", kNone, "a\rb", true},
        {"ABC", kIgnore, "xabcx", true},
        {"ÄÖ", kIgnore, "äö", true},
        {"ABC", kNone, "abc", false},
        // Escapes of the class library.
        {"\\u4e2d", kNone, "中", true},
        {"\\x41", kNone, "A", true},
        // The Chinese-only test.
        {kCn, kNone, "", true},
        {kCn, kNone, "中文", true},
        {kCn, kNone, "一龥", true},  // both ends of the range
        {kCn, kNone, "中文\n", true},
        {kCn, kNone, "中文\n\n", false},
        {kCn, kNone, "中a", false},
        {kCn, kNone, "〇", false},     // U+3007, below the range
        {kCn, kNone, "龦", false},     // U+9FA6, above it
        {kCn, kNone, "𠀀", false},    // U+20000, outside the BMP
        // Characters outside the BMP are one character to the engine.
        {"^.$", kNone, "😀", true},
        {"^..$", kNone, "😀", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Regex(c.pattern, c.options).IsMatch(c.text), c.expected)
            << "pattern " << c.pattern << " text \"" << c.text << "\"";
        // The static form takes the text first and the pattern second. Both are strings, so
        // swapped arguments would still compile and only give wrong answers.
        EXPECT_EQ(Regex::IsMatch(c.text, c.pattern, c.options), c.expected) << "cached " << c.pattern;
    }
}

// The start position counts UTF-16 units and may equal the length, as the "$" row at 3 on "abc"
// shows. It moves where the search begins but does not cut the text: anchors and look-behind still
// see what lies before it.
TEST(Regex, IsMatchFromStart) {
    struct Case {
        const char* pattern;
        RegexOptions options;
        const char* text;
        int start;
        bool expected;
    };
    const Case cases[] = {
        {kCn, kNone, "中文", 0, true},
        {kCn, kNone, "中文", 1, false},  // "^" is the start of the text, not of the search
        {kCn, kNone, "中文", 2, false},
        {"文", kNone, "中文", 1, true},
        {"中", kNone, "中文", 1, false},
        {"^b", kMulti, "a\nb", 2, true},
        {"(?<=a)b", kNone, "ab", 1, true},  // look-behind sees before the start
        {"a", kNone, "😀a", 1, true},        // inside a surrogate pair: moves past it
        {"$", kNone, "abc", 3, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Regex(c.pattern, c.options).IsMatch(c.text, c.start), c.expected)
            << c.pattern << " @" << c.start;

    Regex r("a");
    EXPECT_THROW(r.IsMatch("abc", -1), ArgumentOutOfRangeException);
    EXPECT_THROW(r.IsMatch("abc", 4), ArgumentOutOfRangeException);
    // The text is three bytes in UTF-8 but one unit long, so 2 is past the end. A check against
    // the byte length would let it through.
    EXPECT_THROW(r.IsMatch("中", 2), ArgumentOutOfRangeException);  // one UTF-16 unit long
    // The pattern accepts empty text, so only the range check can make this call fail.
    EXPECT_THROW(Regex(kCn).IsMatch("", 1), ArgumentOutOfRangeException);
}

TEST(Regex, EmojiAndWordTags) {
    Regex emoji("<([0-9]?[0-9])>", kSingle);
    // "😀" is two UTF-16 units; "你好" two more.
    auto matches = emoji.Matches("你好<1>😀<22><123><>\n<7>");
    // Fatal on purpose: the loop below indexes three matches and would read past the end of a
    // shorter result.
    ASSERT_EQ(matches.size(), 3u);
    struct Expect { int index, length; const char* value; const char* digits; int digitsIndex; };
    // Units count as follows: the two Chinese characters are 0-1, "<1>" is 2-4, the emoji 5-6,
    // "<22>" 7-10. "<123>" (11-15) has too many digits and "<>" (16-17) has none, the line feed is
    // 18, so "<7>" starts at 19 and its digit at 20.
    const Expect expected[] = {{2, 3, "<1>", "1", 3}, {7, 4, "<22>", "22", 8}, {19, 3, "<7>", "7", 20}};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& m = matches[i];
        EXPECT_TRUE(m.success);
        EXPECT_EQ(m.index, expected[i].index) << i;
        EXPECT_EQ(m.length, expected[i].length) << i;
        EXPECT_EQ(m.value, expected[i].value) << i;
        // Group 0 is the whole match, so a pattern with one capture gives two entries.
        ASSERT_EQ(m.groups.size(), 2u);
        EXPECT_EQ(m.groups[1].value, expected[i].digits) << i;
        EXPECT_EQ(m.groups[1].index, expected[i].digitsIndex) << i;
    }

    // One to three digits are accepted, so "[1234]" and "[]" are both passed over.
    Regex word("\\[([0-9]?[0-9]?[0-9])\\]", kSingle);
    EXPECT_EQ(Values(word.Matches("go [7] and [123], not [1234], [] or [x] but [0]")),
              (std::vector<std::string>{"[7]", "[123]", "[0]"}));
    // The bracket at index 1 is followed by another bracket instead of a digit, so that attempt
    // fails and the match begins at index 2.
    RegexMatch first = word.Match("x[[42]]");
    ASSERT_TRUE(first.success);
    EXPECT_EQ(first.index, 2);
    EXPECT_EQ(first.groups[1].value, "42");
}

TEST(Regex, MatchGroupsAndFailures) {
    RegexMatch m = Regex("(a)|(b)").Match("xb");
    ASSERT_TRUE(m.success);
    // A group that took no part keeps its slot, with index 0 and an empty value. Index 0 is also a
    // real position, so only the success flag tells the two apart.
    EXPECT_FALSE(m.groups[1].success);
    EXPECT_EQ(m.groups[1].index, 0);
    EXPECT_EQ(m.groups[1].value, "");
    EXPECT_TRUE(m.groups[2].success);
    EXPECT_EQ(m.groups[2].index, 1);

    // The named group counts in the numbering, so the unnamed group after it answers to "2". An
    // unknown name gives a null pointer, which a caller has to test before use.
    RegexMatch named = Regex("(?<year>\\d{4})-(\\d\\d)").Match("on 2024-05");
    ASSERT_NE(named.Group("year"), nullptr);
    EXPECT_EQ(named.Group("year")->value, "2024");
    EXPECT_EQ(named.Group("2")->value, "05");
    EXPECT_EQ(named.Group("nope"), nullptr);

    RegexMatch none = Regex("z").Match("abc");
    EXPECT_FALSE(none.success);
    EXPECT_EQ(none.index, 0);
    EXPECT_EQ(none.length, 0);
    EXPECT_EQ(none.value, "");

    // The search skips the "a" at 0. The index found is still measured from the start of the text,
    // hence 3 and not 2.
    RegexMatch later = Regex("a").Match("abca", 1);
    EXPECT_EQ(later.index, 3);
    // Counts the groups written in the pattern, optional ones included, without the whole match.
    // It is thus one less than the size of a match's group list.
    EXPECT_EQ(Regex("(a)(b)?").GroupCount(), 2);
}

// After an empty match the search has to move on by one character, or it would find the same place
// for ever. "a*" on "aab" takes "aa" at 0, then an empty match at 2 before the "b", and another at
// 3, the end.
TEST(Regex, MatchesStepPastEmptyMatches) {
    struct Case {
        const char* pattern;
        const char* text;
        std::vector<int> indexes;
    };
    const Case cases[] = {
        {"x*", "abc", {0, 1, 2, 3}},
        {"a*", "aab", {0, 2, 3}},
        {"", "😀a", {0, 2, 3}},  // never inside the pair
        {"b", "abcb", {1, 3}},
        {"z", "abc", {}},
    };
    for (const auto& c : cases) {
        std::vector<int> got;
        for (const auto& m : Regex(c.pattern).Matches(c.text)) got.push_back(m.index);
        EXPECT_EQ(got, c.indexes) << c.pattern << " on " << c.text;
    }
}

TEST(Regex, Replace) {
    struct Case {
        const char* pattern;
        const char* text;
        const char* replacement;
        const char* expected;
    };
    // In "abc" with "b" matched, $` is "a", $' is "c" and $_ is the whole text. For "$10" only
    // group 1 exists, so it is read as $1 followed by a plain 0, giving "ab0c".
    const Case cases[] = {
        {"(\\w+)@(\\w+)", "me@host", "$2 at $1", "host at me"},
        {"(\\w+)@(\\w+)", "me@host", "${2}!${1}", "host!me"},
        {"(?<user>\\w+)@", "me@host", "[${user}]", "[me]host"},
        {"b", "abc", "[$&]", "a[b]c"},
        {"b", "abc", "[$`|$']", "a[a|c]c"},
        {"b", "abc", "[$_]", "a[abc]c"},
        {"(a)(b)", "ab", "$+", "b"},
        {"b", "abc", "$$", "a$c"},
        {"b", "abc", "$9", "a$9c"},          // no such group: kept
        {"b", "abc", "${zz}", "a${zz}c"},
        {"(b)", "abc", "$10", "ab0c"},       // longest number that names a group
        {"(b)", "abc", "$", "a$c"},
        {"(x)?b", "abc", "[$1]", "a[]c"},    // group that did not take part
        {"x*", "abc", "-", "-a-b-c-"},
        {"", "😀", "-", "-😀-"},
        {"z", "abc", "-", "abc"},
        {"\\d", "a1b22", "#", "a#b##"},
        {"中", "中文中", "zh", "zh文zh"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Regex(c.pattern).Replace(c.text, c.replacement), c.expected)
            << c.pattern << " / " << c.replacement;
}

TEST(Regex, Split) {
    struct Case {
        const char* pattern;
        const char* text;
        std::vector<std::string> expected;
    };
    // Captured groups are placed between the pieces. An empty pattern also matches at both ends,
    // so "abc" gains an empty piece in front and one behind. Without a match the whole text is the
    // single piece, even when it is empty.
    const Case cases[] = {
        {",", "a,b,,c", {"a", "b", "", "c"}},
        {"(,)", "a,b", {"a", ",", "b"}},
        {"(x)|(,)", "a,b", {"a", ",", "b"}},  // only groups that took part
        {"", "abc", {"", "a", "b", "c", ""}},
        {"z", "abc", {"abc"}},
        {"z", "", {""}},
        {"\\s+", "中 文\t字", {"中", "文", "字"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Regex(c.pattern).Split(c.text), c.expected) << c.pattern;
}

// A pattern is compiled in the constructor, so a bad one fails there and not at the first match.
// The exception text has to contain the pattern itself.
TEST(Regex, BadPatternIsArgumentError) {
    for (const char* pattern : {"(", "[a-", "a{2,1}", "\\"}) {
        try {
            Regex r(pattern);
            FAIL() << "accepted " << pattern;
        } catch (const ArgumentException& e) {
            EXPECT_NE(std::string(e.what()).find(pattern), std::string::npos) << e.what();
        }
        // The static route must throw as well; returning false would look like an ordinary
        // mismatch.
        EXPECT_THROW(Regex::IsMatch("x", pattern), ArgumentException);
    }
    try {
        Regex r("(ab");
        FAIL() << "accepted (ab";
    } catch (const ArgumentException& e) {
        EXPECT_NE(std::string(e.what()).find("missing closing parenthesis"), std::string::npos) << e.what();
    }
}

TEST(Regex, SharedUseFromThreads) {
    Regex shared("^(\\d+)-(\\w+)$");
    std::vector<std::thread> threads;
    // One counter per thread, so no two threads write the same element. They are read only after
    // every thread has been joined.
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                std::string text = std::to_string(i) + "-t" + std::to_string(t);
                RegexMatch m = shared.Match(text);
                if (!m.success || m.groups[1].value != std::to_string(i)) ++failures[static_cast<std::size_t>(t)];
                // More patterns than the cache holds, so entries are evicted while in use.
                std::string pattern = "^" + std::to_string(i % 40) + "-";
                // The pattern starts with i % 40 and the text with i, so they agree only for i
                // below 40. For i = 45 the pattern "^5-" is tried on "45-t0" and must not match.
                if (Regex::IsMatch(text, pattern) != (i % 40 == i)) ++failures[static_cast<std::size_t>(t)];
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures, std::vector<int>(8, 0));
}
