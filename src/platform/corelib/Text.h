#pragma once
// Text helpers. Text is UTF-8 std::string; "characters" are UTF-16 code units. Ill-formed
// UTF-8 decodes to U+FFFD (one per maximal ill-formed subpart), and a lone surrogate encodes
// as U+FFFD (3 bytes), so every count here agrees with ToUtf16()/ToUtf8().

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corelib {

inline constexpr char16_t kReplacementChar = u'\uFFFD';
inline constexpr size_t npos = static_cast<size_t>(-1);

// --- Conversion -------------------------------------------------------------------------
std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);
std::string ToUtf8(char16_t unit);
// Appends the UTF-8 form of a code point (surrogates and values above U+10FFFF -> U+FFFD).
void AppendUtf8(std::string& out, char32_t codePoint);

// --- Counting and indexing over UTF-8 in UTF-16 units ------------------------------------
// Number of UTF-16 units of the decoded text.
size_t Utf16Length(std::string_view utf8);
// UTF-8 byte count of UTF-16 text (lone surrogate = 3 bytes).
size_t Utf8ByteCount(std::u16string_view utf16);
// Byte offset where UTF-16 unit `unitIndex` starts. An index inside a surrogate pair gives the
// start of the pair's 4-byte sequence. Indexes at or past the end give utf8.size().
size_t Utf16IndexToByte(std::string_view utf8, size_t unitIndex);
// UTF-16 index of the unit that starts at (or covers) byte `byteOffset`; past the end gives
// Utf16Length(utf8).
size_t ByteToUtf16Index(std::string_view utf8, size_t byteOffset);
// The unit at `index`; throws IndexOutOfRangeException when index >= Utf16Length.
char16_t Utf16At(std::string_view utf8, size_t index);
// Substring by UTF-16 units, like the class library's Substring (start may equal the length;
// start/count out of range throw ArgumentOutOfRangeException). A surrogate pair cut in half
// leaves a lone surrogate, which becomes U+FFFD in the result.
std::string Utf16Substr(std::string_view utf8, size_t start, size_t count = npos);

// --- Character classes -------------------------------------------------------------------
constexpr bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }
constexpr bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
constexpr char32_t CombineSurrogates(char16_t high, char16_t low) {
    return 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
}

// The class library's white-space set: U+0009-000D, 0020, 0085, 00A0, 1680, 2000-200A, 2028,
// 2029, 202F, 205F, 3000.
constexpr bool IsWhiteSpace(char16_t c) {
    if (c < 0x100) return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0;
    return c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}
constexpr bool IsWhiteSpace(char32_t c) { return c < 0x10000 && IsWhiteSpace(static_cast<char16_t>(c)); }

// Unicode general categories over the BMP: letters are Lu, Ll, Lt, Lm, Lo; digits are Nd.
bool IsLetter(char16_t c);
bool IsDigit(char16_t c);
bool IsLetterOrDigit(char16_t c);
constexpr bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
constexpr bool IsAsciiHexDigit(char16_t c) {
    return IsAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Invariant simple case mapping (one unit to one unit).
char16_t ToUpperInvariant(char16_t c);
char16_t ToLowerInvariant(char16_t c);
std::string ToUpperInvariant(std::string_view utf8);
std::string ToLowerInvariant(std::string_view utf8);
std::u16string ToUpperInvariant(std::u16string_view utf16);
std::u16string ToLowerInvariant(std::u16string_view utf16);

// --- Trimming, comparing, splitting --------------------------------------------------------
// White space is the set above, whatever its UTF-8 length. Ill-formed bytes are not white.
std::string_view TrimView(std::string_view utf8);
std::string_view TrimStartView(std::string_view utf8);
std::string_view TrimEndView(std::string_view utf8);
std::string Trim(std::string_view utf8);
std::string TrimStart(std::string_view utf8);
std::string TrimEnd(std::string_view utf8);

// Ordinal comparisons.
constexpr bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}
constexpr bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}
// Ordinal comparison ignoring invariant case (compares units after ToUpperInvariant).
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// Pieces between separators, empty pieces kept, nothing trimmed ("a,,b" -> "a", "", "b";
// "" -> one empty piece). An empty separator gives the whole text as one piece.
std::vector<std::string> Split(std::string_view text, std::string_view separator);
std::vector<std::string> Split(std::string_view text, char separator);

}  // namespace corelib
