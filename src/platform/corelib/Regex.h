#pragma once
// Regular expressions with the class library's rules, over PCRE2 in 16-bit mode.
//
// Text in and out is UTF-8; every index and length counts UTF-16 code units of that text.
// Rules kept from the class library:
//  - \d, \w, \s, \b are Unicode classes;
//  - "$" (without Multiline) matches at the end and also just before one final "\n";
//  - "." matches anything but "\n" unless Singleline;
//  - a start position does not move "^": it still means the start of the whole text, so a
//    pattern that begins with "^" matches from a start > 0 only under Multiline after a "\n";
//  - "\uFFFF" and "\xFF" escapes.
// The syntax is PCRE2's where the two differ (no class subtraction, fixed-length lookbehind,
// groups numbered in order of appearance, named ones included).
//
// A Regex is immutable and may be used from several threads at once.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/corelib/Flags.h"

namespace corelib {

enum class RegexOptions : uint32_t {
    None = 0,
    IgnoreCase = 1,
    Multiline = 2,   // "^" and "$" also at line starts and ends
    Singleline = 16  // "." also matches "\n"
};

CORELIB_FLAG_OPERATORS(RegexOptions)
constexpr bool HasOption(RegexOptions set, RegexOptions option) {
    return (static_cast<uint32_t>(set) & static_cast<uint32_t>(option)) != 0;
}

// One capture. A group that did not take part has success false, index 0, length 0, value "".
struct RegexGroup {
    bool success = false;
    int index = 0;   // UTF-16 units from the start of the text
    int length = 0;  // UTF-16 units
    std::string value;
    std::string name;  // the group's name, or its number as text
};

struct RegexMatch {
    bool success = false;
    int index = 0;
    int length = 0;
    std::string value;
    // groups[0] is the whole match; then every group of the pattern by number.
    std::vector<RegexGroup> groups;

    // The group with that name (or number as text); null when the pattern has none.
    const RegexGroup* Group(std::string_view name) const;
};

class Regex {
public:
    // A bad pattern raises ArgumentException with the engine's reason.
    explicit Regex(std::string_view pattern, RegexOptions options = RegexOptions::None);

    const std::string& Pattern() const noexcept;
    RegexOptions Options() const noexcept;
    // Number of capture groups, not counting the whole match.
    int GroupCount() const noexcept;

    bool IsMatch(std::string_view text) const;
    // Searches from a UTF-16 position; 0 <= start <= length, else ArgumentOutOfRangeException.
    bool IsMatch(std::string_view text, int start) const;
    // The leftmost match; success false when there is none.
    RegexMatch Match(std::string_view text) const;
    RegexMatch Match(std::string_view text, int start) const;
    // All non-overlapping matches, left to right. After an empty match the search goes on one
    // character further.
    std::vector<RegexMatch> Matches(std::string_view text) const;

    // Replaces every match. In the replacement: $n / ${n} / ${name} a group, $$ a "$",
    // $& the match, $` the text before it, $' the text after it, $+ the last group, $_ the
    // whole text. A reference to no group stays as written.
    std::string Replace(std::string_view text, std::string_view replacement) const;

    // The pieces between matches; the text of every group that took part in a match is put
    // between the pieces. No match gives the whole text as the one piece.
    std::vector<std::string> Split(std::string_view text) const;

    // One-off test; compiled patterns are kept in a small shared cache.
    static bool IsMatch(std::string_view text, std::string_view pattern,
                        RegexOptions options = RegexOptions::None);

    struct Compiled;

private:
    std::shared_ptr<const Compiled> compiled_;
};

}  // namespace corelib
