#pragma once
// Hexadecimal text to a 32-bit integer.

#include <cstdint>
#include <string_view>

namespace vask::util {

class VConvert {
public:
    // Hexadecimal digits in either case after an optional "0x"/"0X"; eight digits with the top
    // bit set give the negative number with those bits. Empty or unreadable text gives 0.
    static int32_t Base16ToInt32(std::string_view text);
};

}  // namespace vask::util
