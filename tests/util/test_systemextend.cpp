/*
 * Checks the text, number, conversion, delegate and path helpers of SystemExtend against literal
 * inputs and results. The larger tests keep their rows in a local table and run them through one
 * loop, streaming the input into the failure message so that a broken row can be told from its
 * neighbours. No test leaves state behind for another, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "util/SystemExtend.h"

using vask::util::SystemExtend;

namespace {

// Ten to nineteen drop the leading 一 only when nothing stands before them: 10 is 十, but 110 is
// 一百一十. A run of inner zeros is read as a single 零, so 1001 gives 一千零一 and 100010000 gives 一亿零一万.
TEST(SystemExtend, ToCnString) {
    // INT_MIN has its own row because its magnitude, 2147483648, does not fit in an int, so the
    // value cannot simply be negated before it is spelled out.
    const std::pair<int, const char*> cases[] = {
        {0, "零"},
        {7, "七"},
        {10, "十"},
        {11, "十一"},
        {15, "十五"},
        {20, "二十"},
        {101, "一百零一"},
        {110, "一百一十"},
        {1001, "一千零一"},
        {1010, "一千零一十"},
        {10001, "一万零一"},
        {10010, "一万零一十"},
        {100000, "十万"},
        {100500, "十万零五百"},
        {110000, "十一万"},
        {1000000, "一百万"},
        {100000000, "一亿"},
        {100000001, "一亿零一"},
        {100010000, "一亿零一万"},
        {1000000000, "十亿"},
        {2147483647, "二十一亿四千七百四十八万三千六百四十七"},
        {-15, "负十五"},
        {INT_MIN, "负二十一亿四千七百四十八万三千六百四十八"},
    };
    for (const auto& [num, text] : cases) EXPECT_EQ(SystemExtend::ToCnString(num), text) << num;
}

// The limits are exclusive and the division drops the remainder: 1000000 stays as digits, while
// 1009999 / 10000 gives 100万. Negative numbers are never shortened in these rows.
TEST(SystemExtend, ToAbridge) {
    const std::pair<int32_t, const char*> cases32[] = {
        {0, "0"},
        {1000000, "1000000"},
        {1000001, "100万"},
        {1009999, "100万"},
        {1000000000, "100000万"},
        {1000000001, "10亿"},
        {2147483647, "21亿"},
        {-5000000, "-5000000"},
        {INT_MIN, "-2147483648"},
    };
    for (const auto& [num, text] : cases32) EXPECT_EQ(SystemExtend::ToAbridge(num), text) << num;
    // The pair's first type selects the overload, so the two tables must stay apart. The 64-bit
    // form moves to 亿 later: 1000000001 is 100000万 here but 10亿 in 32 bits, and the change comes
    // only above 10000000000.
    const std::pair<int64_t, const char*> cases64[] = {
        {1000000, "1000000"},
        {1000001, "100万"},
        {1000000001, "100000万"},
        {10000000000LL, "1000000万"},
        {10000000001LL, "100亿"},
        {-5000000000LL, "-5000000000"},
    };
    for (const auto& [num, text] : cases64) EXPECT_EQ(SystemExtend::ToAbridge(num), text) << num;
}

// The whole text has to be one integer in range, with outer spaces and a single sign allowed.
// Otherwise the default comes back: 2147483648 is one above INT_MAX and yields 9, not a wrapped
// number.
TEST(SystemExtend, ParseToInt) {
    const struct {
        std::optional<std::string> text;
        int32_t def;
        int32_t expect;
    } cases[] = {
        {"42", 0, 42},       {" -7 ", 0, -7},         {"+3", 0, 3},       {"2147483647", 0, INT_MAX},
        {"2147483648", 9, 9}, {"-2147483648", 0, INT_MIN}, {"1.5", -1, -1}, {"abc", 0, 0},
        {"", 5, 5},           {std::nullopt, 6, 6},    {"--1", 0, 0},      {"1 2", 3, 3},
    };
    for (const auto& c : cases) EXPECT_EQ(SystemExtend::ParseToInt(c.text, c.def), c.expect) << c.text.value_or("<none>");
}

// The score is 1 minus the edits divided by the longer length: kitten to sitting takes 3 edits
// over 7 units, about 0.571. Two empty texts score 1, a case where that division would be 0 / 0. A
// swap counts as two edits, so ab and ba score 0.
TEST(SystemExtend, LevenshteinDistancePercent) {
    // The last row pins down the unit of counting: comparing UTF-8 bytes would give 0.75 and whole
    // code points 0, where UTF-16 units give 0.5.
    const struct {
        const char* a;
        const char* b;
        float expect;
    } cases[] = {
        {"", "", 1.0f},
        {"abc", "", 0.0f},
        {"", "x", 0.0f},
        {"same", "same", 1.0f},
        {"abcd", "abed", 0.75f},
        {"kitten", "sitting", 1.0f - 3.0f / 7.0f},
        {"ab", "ba", 0.0f},
        {"中文", "中", 0.5f},  // counted in UTF-16 units
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x81", 0.5f},  // one of two surrogate units differs
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(SystemExtend::LevenshteinDistancePercent(c.a, c.b), c.expect) << c.a << " / " << c.b;
    }
}

TEST(SystemExtend, TrimBOM) {
    // The literal is split because a hex escape takes in every hex digit that follows, and a, b
    // and c are hex digits.
    EXPECT_EQ(SystemExtend::TrimBOM("\xEF\xBB\xBF" "abc"), "abc");
    // Only one leading mark is removed; a second one counts as content.
    EXPECT_EQ(SystemExtend::TrimBOM("\xEF\xBB\xBF\xEF\xBB\xBF" "a"), "\xEF\xBB\xBF" "a");
    EXPECT_EQ(SystemExtend::TrimBOM("a\xEF\xBB\xBF"), "a\xEF\xBB\xBF");
    EXPECT_EQ(SystemExtend::TrimBOM(""), "");
    EXPECT_EQ(SystemExtend::TrimBOM(std::optional<std::string>()), std::nullopt);
}

TEST(SystemExtend, JsonChars) {
    for (char c : std::string("\"',|{}[]\\#:.?<>()*&")) {
        EXPECT_TRUE(SystemExtend::ContainsJsonChar(std::string("ab") + c)) << c;
    }
    EXPECT_FALSE(SystemExtend::ContainsJsonChar("plain text-_=+!@$%^~中"));
    // Fewer characters are replaced than ContainsJsonChar reports: # : . ? < > ( ) * & stay, so a
    // replaced text can still test true there. Each replaced character becomes one space, which
    // keeps the length.
    EXPECT_EQ(SystemExtend::ReplaceJsonChar("a\"b'c,d|e{f}g[h]i\\j#k:l.m?n<o>p(q)r*s&t"),
              "a b c d e f g h i j#k:l.m?n<o>p(q)r*s&t");
}

// A placeholder is a brace pair holding nothing or only decimal digits. A doubled opening brace
// cancels it, as in {{0}, but a doubled closing brace does not.
TEST(SystemExtend, GetFormatParamCount) {
    const std::pair<const char*, int> cases[] = {
        {"", 0}, {"{0} and {1}", 2}, {"{}", 1}, {"{x}", 0}, {"{12}", 1}, {"{{0}", 0}, {"{0", 0}, {"}{0}}", 1},
        {"{\xD9\xA3}", 1},  // an Arabic-Indic digit is a decimal digit
    };
    for (const auto& [text, n] : cases) EXPECT_EQ(SystemExtend::GetFormatParamCount(text), n) << text;
}

// Positions count from zero, and one outside the pieces gives the default. An empty piece is still
// a piece, so a,,c at 1 gives an empty text, yet an empty input has no piece 0 and gives the
// default.
TEST(SystemExtend, GetSplitString) {
    const struct {
        const char* text;
        int pos;
        const char* expect;
    } cases[] = {
        {"a,b,c", 0, "a"}, {"a,b,c", 1, "b"}, {"a,b,c", 2, "c"}, {"a,b,c", 3, "def"},
        {"a,b,c", -1, "def"}, {"a,,c", 1, ""}, {"a,", 1, ""}, {"", 0, "def"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SystemExtend::GetSplitString(c.text, u',', c.pos, "def"), c.expect) << c.text << " " << c.pos;
        EXPECT_EQ(SystemExtend::GetSplitString(c.text, std::string_view(","), c.pos, "def"), c.expect);
    }
    EXPECT_EQ(SystemExtend::GetSplitString("a::b::c", std::string_view("::"), 2, "d"), "c");
    // An empty separator, or the null character in the next check, splits nothing and returns the
    // default even for position 0.
    EXPECT_EQ(SystemExtend::GetSplitString("a,b", std::string_view(""), 0, "d"), "d");
    EXPECT_EQ(SystemExtend::GetSplitString("a,b", u'\0', 0, "d"), "d");
    EXPECT_EQ(SystemExtend::GetSplitString("甲、乙", u'\u3001', 1, "d"), "乙");
}

TEST(SystemExtend, StrFormatReplace) {
    // The transparent comparator lets find take the string_view directly, without building a
    // string for each lookup.
    std::map<std::string, corelib::Value, std::less<>> values;
    values.emplace("lv", corelib::Value(3));
    values.emplace("hp", corelib::Value(2.5));
    values.emplace("name", corelib::Value("Ann"));
    values.emplace("on", corelib::Value(true));
    // 2024-01-02 03:04:05 UTC
    values.emplace("day", corelib::Value(corelib::DateTimeValue{corelib::kUnixEpochTicks + 1704164645LL * 10000000LL,
                                                                 corelib::DateTimeKind::Utc}));
    // An unknown name returns an empty Value, which is written as no text: x{missing}y becomes xy.
    // The lambda refers to the map, so the map must outlive it.
    const SystemExtend::Replacer replace = [&](std::string_view name) {
        auto it = values.find(name);
        return it == values.end() ? corelib::Value() : it->second;
    };
    // A name starts at the last opening brace before the closing one, so {{lv} keeps its first
    // brace and gives {3. An unclosed brace is copied as it is, and a numeric format on a string
    // or bool has no effect.
    const std::pair<const char*, const char*> cases[] = {
        {"Lv{lv} {hp:F1}", "Lv3 2.5"},
        {"{a", "{a"},
        {"x{missing}y", "xy"},
        {"{name}!", "Ann!"},
        {"{{lv}", "{3"},
        {"x:{lv}", "x:3"},
        {"{lv:D3}", "003"},
        {"{hp:}", "2.5"},
        {"{name:F2}", "Ann"},
        {"{on:F2}", "True"},
        {"{day:yyyyMMdd HHmm}", "20240102 0304"},
        {"{day:H:mm}", ""},  // the last colon splits: name "day:H", not present
        {"}{lv}}", "}3}"},
        {"", ""},
    };
    for (const auto& [text, expect] : cases) EXPECT_EQ(SystemExtend::StrFormatReplace(text, replace), expect) << text;
    // With no replacer the placeholders stay in the text, unlike an unknown name, which removes
    // them.
    EXPECT_EQ(SystemExtend::StrFormatReplace("{lv}", SystemExtend::Replacer()), "{lv}");
    EXPECT_EQ(SystemExtend::StrFormatReplace(std::optional<std::string>(), replace), std::nullopt);
}

TEST(SystemExtend, Cast) {
    using corelib::Value;
    EXPECT_EQ(SystemExtend::Cast<int32_t>(Value()), 0);
    EXPECT_EQ(SystemExtend::Cast<int32_t>(Value(), 7), 7);
    EXPECT_EQ(SystemExtend::Cast<int32_t>(Value("42")), 42);
    EXPECT_EQ(SystemExtend::Cast<int32_t>(Value("x"), -1), -1);
    EXPECT_EQ(SystemExtend::Cast<int32_t>(Value(2.5)), 2);  // rounds half to even
    // 2 to the power 40 does not fit in 32 bits, so the default is returned instead of the
    // truncated low bits.
    EXPECT_EQ(SystemExtend::Cast<int32_t>(Value(int64_t{1} << 40), 9), 9);
    EXPECT_EQ(SystemExtend::Cast<double>(Value(int32_t{3})), 3.0);
    EXPECT_EQ(SystemExtend::Cast<std::string>(Value(int32_t{5})), "5");
    EXPECT_TRUE(SystemExtend::Cast<bool>(Value("true")));
}

// Lets a test report the owner as destroyed while a shared_ptr still holds its memory, the two
// states IsAvailable has to tell apart.
struct Owner : corelib::Object {
    bool alive = true;
    bool IsAlive() const noexcept override { return alive; }
    int Answer() { return 42; }
};
int FreeAnswer() { return 7; }

TEST(SystemExtend, IsAvailable) {
    using D = corelib::Delegate<int()>;
    EXPECT_FALSE(SystemExtend::IsAvailable(D()));
    EXPECT_TRUE(SystemExtend::IsAvailable(D(&FreeAnswer)));
    auto owner = std::make_shared<Owner>();
    // The delegate does not keep its owner alive, which the check after reset relies on.
    const D bound = D::Bind(owner, &Owner::Answer);
    EXPECT_TRUE(SystemExtend::IsAvailable(bound));
    owner->alive = false;  // destroyed, still held
    EXPECT_FALSE(SystemExtend::IsAvailable(bound));
    // Switched back on so that the last check can fail only because the owner was freed.
    owner->alive = true;
    owner.reset();
    EXPECT_FALSE(SystemExtend::IsAvailable(bound));
}

// Backslashes become slashes and outer slashes are stripped, however many there are. Doubled
// slashes inside the path are kept, and an absent path stays absent instead of turning into an
// empty one.
TEST(SystemExtend, PathNorm) {
    EXPECT_EQ(SystemExtend::PathNorm("\\a\\b\\"), "a/b");
    EXPECT_EQ(SystemExtend::PathNorm("//a/b//c//"), "a/b//c");
    EXPECT_EQ(SystemExtend::PathNorm("///"), "");
    EXPECT_EQ(SystemExtend::PathNorm(std::optional<std::string>()), std::nullopt);
}

}  // namespace
