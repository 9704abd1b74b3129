#pragma once
// Backslash escapes of ten characters and the decoding of "\u" sequences.

#include <array>
#include <string>
#include <string_view>

namespace vask::util {

class StringUtil {
public:
    // Backslash, double quote, apostrophe, line feed, carriage return, tab, vertical tab, bell,
    // backspace, form feed.
    static constexpr std::array<char, 10> EscapeChars = {'\\', '"', '\'', '\n', '\r', '\t', '\v', '\a', '\b', '\f'};

    // Writes each of EscapeChars as a backslash and a letter (or itself for \ " ').
    static std::string Escape(std::string_view str);
    // Inverse of Escape, plus "\u" sequences through ParseUnicode; other pairs stay.
    static std::string Unescape(std::string_view str);
    // Replaces each backslash, "u" and four characters by the character with that hexadecimal
    // code (four non-hexadecimal characters raise FormatException); a cut-short sequence is
    // copied unchanged.
    static std::string ParseUnicode(std::string_view str);
};

}  // namespace vask::util
