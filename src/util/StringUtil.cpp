#include "util/StringUtil.h"

#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Text.h"

namespace vask::util {

namespace {

// Escape letter of a character, 0 for characters that are not escaped.
constexpr std::array<char, 128> MakeEscapeLetters() {
    // Value-initialised, so each character not set below keeps 0, the mark for "not escaped".
    std::array<char, 128> t{};
    t['\\'] = '\\';
    t['"'] = '"';
    t['\''] = '\'';
    t['\n'] = 'n';
    t['\r'] = 'r';
    t['\t'] = 't';
    t['\v'] = 'v';
    t['\a'] = 'a';
    t['\b'] = 'b';
    t['\f'] = 'f';
    return t;
}
constexpr std::array<char, 128> kEscapeLetter = MakeEscapeLetters();

char EscapeLetter(char c) {
    // Where char is signed, bytes from 0x80 up are negative and would index before the table; as
    // unsigned they fail the range test and get 0, so multi-byte UTF-8 passes through Escape
    // untouched.
    const auto u = static_cast<unsigned char>(c);
    return u < 128 ? kEscapeLetter[u] : '\0';
}

// The character an escape letter stands for; 0 when the pair stays as it is.
char UnescapedChar(char letter) {
    switch (letter) {
        case '"': return '"';
        case '\'': return '\'';
        case '\\': return '\\';
        case 'a': return '\a';
        case 'b': return '\b';
        case 'f': return '\f';
        case 'n': return '\n';
        case 'r': return '\r';
        case 't': return '\t';
        case 'v': return '\v';
        default: return '\0';
    }
}

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

}  // namespace

std::string StringUtil::Escape(std::string_view str) {
    size_t first = 0;
    while (first < str.size() && EscapeLetter(str[first]) == '\0') ++first;
    if (first == str.size()) return std::string(str);
    std::string out;
    out.reserve(str.size() + str.size() / 2 + 1);
    out.append(str.substr(0, first));
    for (size_t i = first; i < str.size(); ++i) {
        const char letter = EscapeLetter(str[i]);
        if (letter == '\0') {
            out.push_back(str[i]);
        } else {
            out.push_back('\\');
            out.push_back(letter);
        }
    }
    return out;
}

std::string StringUtil::Unescape(std::string_view str) {
    const size_t first = str.find('\\');
    // A lone backslash at the very end has no partner, so the text is already final.
    if (first == std::string_view::npos || first + 1 == str.size()) return std::string(str);
    std::string out;
    out.reserve(str.size());
    out.append(str.substr(0, first));
    bool unicode = false;
    size_t i = first;
    while (i < str.size()) {
        const char c = str[i];
        if (c != '\\' || i + 1 == str.size()) {
            out.push_back(c);
            ++i;
            continue;
        }
        const char next = str[i + 1];
        const char replacement = UnescapedChar(next);
        if (replacement != '\0') {
            out.push_back(replacement);
        } else {
            if (next == 'u') unicode = true;
            out.push_back(c);
            out.push_back(next);
        }
        // Both characters are consumed together, so the second backslash of a pair can't open
        // another: two backslashes and "n" give one backslash and "n", not a line feed.
        i += 2;
    }
    return unicode ? ParseUnicode(out) : out;
}

std::string StringUtil::ParseUnicode(std::string_view str) {
    if (str.find('\\') == std::string_view::npos) return std::string(str);
    // Sequences count UTF-16 units, so work on the UTF-16 form.
    const std::u16string units = corelib::ToUtf16(str);
    std::u16string out;
    out.reserve(units.size());
    std::u16string pending;  // "\", "\u" or "\u" plus up to three characters
    for (const char16_t c : units) {
        if (c == u'\\') {
            out += pending;
            pending.assign(1, c);
        } else if (pending.size() == 1 && c == u'u') {
            pending.push_back(c);
        } else if (pending.size() >= 2) {
            pending.push_back(c);
            if (pending.size() == 6) {
                int code = 0;
                for (size_t k = 2; k < 6; ++k) {
                    const int d = HexDigit(pending[k]);
                    if (d < 0) throw corelib::FormatException("Could not find any recognizable digits.");
                    code = code * 16 + d;
                }
                // Each sequence adds one UTF-16 unit, so the two halves of a surrogate pair lie
                // side by side before the conversion to UTF-8 below.
                out.push_back(static_cast<char16_t>(code));
                pending.clear();
            }
        } else {
            // Pending is empty here or holds a lone backslash not followed by "u".
            out += pending;
            pending.clear();
            out.push_back(c);
        }
    }
    out += pending;
    return corelib::ToUtf8(out);
}

}  // namespace vask::util
