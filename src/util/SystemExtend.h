#pragma once
// Helpers over system values: Chinese numerals, abridged numbers, integer parsing with a
// default, Levenshtein similarity, byte-order marks, characters that disturb JSON text, named
// placeholders, separated fields and path normalisation.

#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/corelib/Delegate.h"
#include "platform/corelib/Value.h"

namespace torvex {
class Font;
}

namespace vask::util {

// Exactly an optional text (none kept apart from ""), so plain texts pick the string_view forms.
template <typename O>
concept OptionalText = std::same_as<std::remove_cvref_t<O>, std::optional<std::string>>;

class SystemExtend {
public:
    // Maps a placeholder name to its value (none writes nothing).
    using Replacer = std::function<corelib::Value(std::string_view name)>;

    // The value converted to T by the general conversion (numbers, text, booleans,
    // characters); T's empty value, or `def`, for none or a failed conversion.
    template <typename T>
    static T Cast(const corelib::Value& obj, T def) {
        if (obj.IsNone()) return def;
        try {
            return obj.As<T>();
        } catch (const std::exception&) {
            return def;
        }
    }
    template <typename T>
    static T Cast(const corelib::Value& obj) {
        return Cast<T>(obj, T{});
    }

    // False for none; true for a class-level function; otherwise true while the callback's
    // owner exists and is not a destroyed engine object.
    template <typename Sig>
    static bool IsAvailable(const corelib::Delegate<Sig>& d) {
        return d.IsAvailable();
    }

    // The number as a Chinese numeral ("零", "十五", "一百零一", "负二十一亿…").
    static std::string ToCnString(std::int32_t num);
    // Plain decimal up to 1,000,000; then the count of 万 (up to 1e9, 1e10 for the 64-bit
    // form) or of 亿, truncated. Negative numbers are always plain.
    static std::string ToAbridge(std::int32_t num);
    static std::string ToAbridge(std::int64_t num);

    // Decimal 32-bit integer with optional blanks around and one sign; `def` otherwise.
    static std::int32_t ParseToInt(std::string_view str, std::int32_t def = 0);
    template <OptionalText O>
    static std::int32_t ParseToInt(const O& str, std::int32_t def = 0) {
        return str ? ParseToInt(std::string_view(*str), def) : def;
    }

    // 1 - editDistance / longerLength over UTF-16 units; 1 for two empty texts, 0 when exactly
    // one is empty.
    static float LevenshteinDistancePercent(std::string_view str1, std::string_view str2);

    // Drops one leading U+FEFF.
    static std::string TrimBOM(std::string_view str);
    template <OptionalText O>
    static std::optional<std::string> TrimBOM(const O& str) {
        return str ? std::optional<std::string>(TrimBOM(std::string_view(*str))) : std::nullopt;
    }

    // Any of " ' , | { } [ ] \ # : . ? < > ( ) * &.
    static bool ContainsJsonChar(std::string_view str);
    // Each of " ' , | { } [ ] \ becomes a blank.
    static std::string ReplaceJsonChar(std::string_view str);

    // Count of "{digits}" and "{}" placeholders.
    static std::int32_t GetFormatParamCount(std::string_view str);

    // Field `pos` (from 0) between separators, or `def`.
    static std::string GetSplitString(std::string_view str, char16_t sep, std::int32_t pos,
                                      std::string_view def);
    static std::string GetSplitString(std::string_view str, std::string_view sep, std::int32_t pos,
                                      std::string_view def);

    // Replaces "{name}" and "{name:format}" by replace(name): numbers and dates in the format,
    // other values as plain text.
    static std::string StrFormatReplace(std::string_view str, const Replacer& replace);
    template <OptionalText O>
    static std::optional<std::string> StrFormatReplace(const O& str, const Replacer& replace) {
        return str ? std::optional<std::string>(StrFormatReplace(std::string_view(*str), replace)) : std::nullopt;
    }

    // True when a unit is the zero character or white space, or, with a live font, when the
    // font cannot draw it at that size or its advance is below size / 8. False for none or
    // empty text. Main thread only.
    static bool HasInvisibleChar(const std::optional<std::string>& str, const torvex::Font* font, std::int32_t size);

    // Backslashes become slashes; leading and trailing slashes go.
    static std::string PathNorm(std::string_view str);
    template <OptionalText O>
    static std::optional<std::string> PathNorm(const O& str) {
        return str ? std::optional<std::string>(PathNorm(std::string_view(*str))) : std::nullopt;
    }
};

}  // namespace vask::util
