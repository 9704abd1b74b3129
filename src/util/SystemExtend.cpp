/*
 * Stateless helpers that turn numbers into Chinese text, compare and split strings, fill named
 * placeholders and clean up text. Input is UTF-8; functions that look only for ASCII marks scan
 * its bytes, while those that compare or classify characters convert to UTF-16 first. Bad input
 * mostly leads to a default, an unchanged copy or plain text. GetSplitString and StrFormatReplace
 * delegate to the local SplitField and FormatValue.
 */
#include "util/SystemExtend.h"

#include <algorithm>
#include <vector>

#include "platform/corelib/Clock.h"
#include "platform/corelib/DateFormat.h"
#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Format.h"
#include "platform/corelib/Parse.h"
#include "platform/corelib/Text.h"
#include "platform/engine/assets/Font.h"
#include "platform/engine/gui/FontGlyphs.h"

namespace vask::util {
namespace {

constexpr const char* kCnDigits[10] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};

}  // namespace

std::string SystemExtend::ToCnString(std::int32_t num) {
    if (num == 0) return "零";
    // Magnitude in unsigned arithmetic, so the most negative value has one too.
    std::uint32_t mag = num < 0 ? 0u - static_cast<std::uint32_t>(num) : static_cast<std::uint32_t>(num);
    // Lowest place first. Ten places hold the largest magnitude, 2147483648, and unused ones stay
    // 0, which lets the test for 万 read places 4 to 7 even in shorter numbers.
    int digits[10] = {};
    int n = 0;
    while (mag != 0) {
        digits[n++] = static_cast<int>(mag % 10);
        mag /= 10;
    }
    // Pieces written from the lowest place upward, read in reverse.
    std::vector<const char*> written;
    // True while the last piece written is a digit with no 万 or 亿 after it; it decides whether a
    // zero is spoken.
    bool lastIsDigit = false;
    for (int p = 0; p < n; ++p) {
        if (digits[p] != 0) {
            written.push_back(kCnDigits[digits[p]]);
            lastIsDigit = true;
        } else {
            // A run of zeros gives a single 零, and only above a digit already written: 1001
            // becomes 一千零一, while 100 is just 一百.
            if (lastIsDigit) written.push_back("零");
            lastIsDigit = false;
        }
        // The unit of the next place is written before that place's digit because the pieces are
        // read backwards. For 101 the pieces are 一, 零, 百, 一, read as 一百零一.
        const int q = p + 1;
        if (q >= n) continue;
        switch (q) {
            case 1: case 5: case 9:
                if (digits[q] != 0) written.push_back("十");
                break;
            case 2: case 6:
                if (digits[q] != 0) written.push_back("百");
                break;
            case 3: case 7:
                if (digits[q] != 0) written.push_back("千");
                break;
            case 4:
                // 万 covers places 4 to 7 and is left out when all four are zero, so 100000000 is
                // 一亿.
                if (digits[4] != 0 || digits[5] != 0 || digits[6] != 0 || digits[7] != 0) {
                    written.push_back("万");
                    // Keeps a zero directly above the unit silent: 101234 starts with 十万, not 十零万.
                    lastIsDigit = false;
                }
                break;
            case 8:
                // Needs no zero test: a number that gets here has nine or ten digits, so place 8
                // or 9 is not zero.
                written.push_back("亿");
                lastIsDigit = false;
                break;
            default:
                break;
        }
    }
    std::string out = num < 0 ? "负" : "";
    std::string numeral;
    for (auto it = written.rbegin(); it != written.rend(); ++it) numeral += *it;
    static const std::string kOneTen = std::string("一") + "十";
    // Only a leading 一十 is shortened: 15 is 十五, but 115 stays 一百一十五. The sign is held apart in
    // `out`, so -15 is shortened too.
    if (corelib::StartsWith(numeral, kOneTen)) numeral.erase(0, std::string_view("一").size());
    return out + numeral;
}

std::string SystemExtend::ToAbridge(std::int32_t num) {
    // Limits are inclusive: 1000000 stays plain, 1000001 becomes 100万.
    if (num <= 1000000) return std::to_string(num);
    if (num <= 1000000000) return std::to_string(num / 10000) + "万";
    return std::to_string(num / 100000000) + "亿";
}

std::string SystemExtend::ToAbridge(std::int64_t num) {
    if (num <= 1000000) return std::to_string(num);
    // The limit for 万 is ten times that of the 32-bit form, so the argument's type affects the
    // text: 2000000000 is 20亿 there and 200000万 here.
    if (num <= 10000000000LL) return std::to_string(num / 10000) + "万";
    return std::to_string(num / 100000000) + "亿";
}

std::int32_t SystemExtend::ParseToInt(std::string_view str, std::int32_t def) {
    std::int32_t v = 0;
    return corelib::TryParseInt32(str, v) ? v : def;
}

float SystemExtend::LevenshteinDistancePercent(std::string_view str1, std::string_view str2) {
    const std::u16string a = corelib::ToUtf16(str1);
    const std::u16string b = corelib::ToUtf16(str2);
    // Two empty texts must leave here, as the final division would be 0 / 0.
    if (a.empty() && b.empty()) return 1.0f;
    if (a.empty() || b.empty()) return 0.0f;
    // Two rows of the (len1 + 1) x (len2 + 1) table.
    std::vector<std::size_t> prev(b.size() + 1), cur(b.size() + 1);
    // Row 0: reaching the first j units of b from an empty text takes j insertions.
    for (std::size_t j = 0; j <= b.size(); ++j) prev[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        cur[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            // The cheapest of deleting from a, inserting from b, and keeping or substituting the
            // unit.
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
        }
        std::swap(prev, cur);
    }
    // The swap after each row leaves the finished one in `prev`. "kitten" and "sitting" have
    // distance 3 and longer length 7, giving about 0.571.
    const std::size_t d = prev[b.size()];
    const std::size_t longer = std::max(a.size(), b.size());
    return 1.0f - static_cast<float>(d) / static_cast<float>(longer);
}

std::string SystemExtend::TrimBOM(std::string_view str) {
    static constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (corelib::StartsWith(str, kBom)) str.remove_prefix(kBom.size());
    return std::string(str);
}

bool SystemExtend::ContainsJsonChar(std::string_view str) {
    // This set is wider than the one ReplaceJsonChar blanks, so its output can still test true
    // here, for example "a:b".
    return str.find_first_of("\"',|{}[]\\#:.?<>()*&") != std::string_view::npos;
}

std::string SystemExtend::ReplaceJsonChar(std::string_view str) {
    std::string out(str);
    for (char& c : out) {
        switch (c) {
            case '"': case '\'': case ',': case '|': case '{': case '}': case '[': case ']': case '\\':
                c = ' ';
                break;
            default:
                break;
        }
    }
    return out;
}

std::int32_t SystemExtend::GetFormatParamCount(std::string_view str) {
    if (str.empty()) return 0;
    std::int32_t count = 0;
    bool inside = false;
    for (char16_t u : corelib::ToUtf16(str)) {
        if (inside && u == u'}') {
            ++count;
            inside = false;
        } else if (inside) {
            // A non-digit, even a second "{", ends the candidate: "{1:F2}" and "{{0}}" count
            // nothing. Repeats count again, so "{0}{0}" gives 2.
            inside = corelib::IsDigit(u);
        } else {
            inside = u == u'{';
        }
    }
    return count;
}

namespace {

// Field `pos` of `str` split at `sep` (non-empty), or none.
std::optional<std::string> SplitField(std::string_view str, std::string_view sep, std::int32_t pos) {
    std::size_t start = 0;
    for (std::int32_t field = 0;; ++field) {
        const std::size_t at = str.find(sep, start);
        // The last field has no separator after it and runs to the end of the text.
        if (field == pos) return std::string(str.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return std::nullopt;
        start = at + sep.size();
    }
}

// A number or date in the given format; any other value, or a format the value rejects, as
// plain text.
std::string FormatValue(const corelib::Value& value, std::string_view format) {
    try {
        if (value.IsNumber()) return corelib::FormatNumber(corelib::ToFormatArg(value), format);
        if (const auto* date = value.TryGet<corelib::DateTimeValue>(); date && !format.empty()) {
            // Ticks are divided by 10000 to give milliseconds, dropping the remainder: 25000 ticks
            // past the epoch are 2 ms.
            const std::int64_t ms = (date->ticks - corelib::kUnixEpochTicks) / 10000;
            return corelib::FormatDate(corelib::CivilFromUnixMilliseconds(ms), format);
        }
    } catch (const corelib::FormatException&) {
    }
    // Also reached by a date with an empty format and after a caught FormatException; other
    // exceptions go on to the caller.
    return value.ToStringValue();
}

}  // namespace

std::string SystemExtend::GetSplitString(std::string_view str, char16_t sep, std::int32_t pos,
                                         std::string_view def) {
    if (sep == 0) return std::string(def);
    const std::u16string one(1, sep);
    return GetSplitString(str, std::string_view(corelib::ToUtf8(std::u16string_view(one))), pos, def);
}

std::string SystemExtend::GetSplitString(std::string_view str, std::string_view sep, std::int32_t pos,
                                         std::string_view def) {
    // Empty text gives the default even for field 0, whereas an empty field within other text
    // counts as found: field 0 of ",a" is "".
    if (str.empty() || pos < 0 || sep.empty()) return std::string(def);
    auto field = SplitField(str, sep, pos);
    return field ? std::move(*field) : std::string(def);
}

std::string SystemExtend::StrFormatReplace(std::string_view str, const Replacer& replace) {
    if (!replace || str.empty()) return std::string(str);
    // Braces and colons are ASCII, so byte positions serve as unit positions.
    constexpr std::size_t kNone = std::string_view::npos;
    std::string out;
    out.reserve(str.size());
    // `copyStart` marks the first byte not yet copied. In "Hi {n:F1}!" the marks are open 3, colon
    // 5 and end 8, giving name "n" and format "F1"; copying resumes at 9.
    std::size_t copyStart = 0, open = kNone, colon = kNone;
    for (std::size_t i = 0; i < str.size(); ++i) {
        const char c = str[i];
        if (c == ':') {
            colon = i;
        } else if (c == '{') {
            // A later "{" replaces an earlier one, so "{a{b}" keeps "{a" as text and replaces
            // "{b}".
            open = i;
        } else if (c == '}' && open != kNone) {
            out.append(str.substr(copyStart, open - copyStart));
            // A colon from before the brace is still remembered, and this comparison rules it out.
            if (colon != kNone && colon > open) {
                const auto name = str.substr(open + 1, colon - open - 1);
                const auto format = str.substr(colon + 1, i - colon - 1);
                out += FormatValue(replace(name), format);
            } else {
                out += replace(str.substr(open + 1, i - open - 1)).ToStringValue();
            }
            copyStart = i + 1;
            // Without an open brace the next "}" is ordinary text.
            open = kNone;
        }
    }
    // Copies the tail, including a "{" that was never closed.
    out.append(str.substr(copyStart));
    return out;
}

std::string SystemExtend::PathNorm(std::string_view str) {
    std::string out(str);
    // Comes before the trimming so that leading and trailing backslashes go as well. Runs of
    // slashes inside the path stay.
    std::replace(out.begin(), out.end(), '\\', '/');
    const auto first = out.find_first_not_of('/');
    if (first == std::string::npos) return {};
    const auto last = out.find_last_not_of('/');
    return out.substr(first, last - first + 1);
}

bool SystemExtend::HasInvisibleChar(const std::optional<std::string>& str, const torvex::Font* font,
                                    std::int32_t size) {
    if (!str || str->empty()) return false;
    // With a null or destroyed font only the zero and white-space test applies.
    torvex::FontGlyphs* glyphs = font && font->IsAlive() ? &torvex::FontGlyphs::Of(font) : nullptr;
    for (char16_t u : corelib::ToUtf16(*str)) {
        if (u == 0 || corelib::IsWhiteSpace(u)) return true;
        if (!glyphs) continue;
        torvex::GlyphInfo info;
        if (!glyphs->GetGlyphMetrics(u, size, torvex::FontStyle::Normal, info)) return true;
        // At size 16, an advance below 2 counts as invisible.
        if (info.advance < static_cast<float>(size) * 0.125f) return true;
    }
    return false;
}

}  // namespace vask::util
