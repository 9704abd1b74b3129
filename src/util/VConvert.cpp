/*
 * Hands hexadecimal text to corelib's parser; refused text becomes 0, just as "0" does.
 */
#include "util/VConvert.h"

#include "platform/corelib/Parse.h"

namespace vask::util {

int32_t VConvert::Base16ToInt32(std::string_view text) {
    int32_t result = 0;
    if (text.empty() || !corelib::TryParseHexInt32(text, result)) return 0;
    return result;
}

}  // namespace vask::util
