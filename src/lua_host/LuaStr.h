#pragma once
// The Lua module STR: lengths and positions in UTF-16 units, UTF-8 byte counts, byte-order
// marks, similarity, characters the fonts cannot show, text/bytes/Base64 conversions, removal
// of characters outside the Basic Multilingual Plane, a Chinese-only test, "\u" decoding and
// text encodings.

#include <cstddef>
#include <string>
#include <string_view>

namespace luart {
class LuaState;
}

namespace vask {

class LuaStr {
public:
    // Opens the global table STR and adds its 16 functions.
    static void Register(luart::LuaState& state);

    // The UTF-8 byte count of `count` UTF-16 units of `utf8` from unit `start` (the range must
    // lie within the text); half of a surrogate pair counts as the 3 bytes of U+FFFD.
    static size_t Utf8ByteCount(std::string_view utf8, size_t start, size_t count);
    // The text without its characters outside the Basic Multilingual Plane.
    static std::string FilterEmoji(std::string_view utf8);
    // Whole text of characters U+4E00..U+9FA5 (zero or more), allowing one final "\n".
    static bool IsCnString(std::string_view utf8);
};

}  // namespace vask
