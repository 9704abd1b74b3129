/*
 * Converts a boxed number by reading the union member its kind selects: the double for floating
 * kinds, the unsigned one for UInt64, the signed one otherwise. Also narrows Lua values into byte
 * array items.
 */
#include "platform/lua/NativeTypes.h"

#include <cstdio>

#include "platform/lua/Stack.h"

namespace luart {

double BoxedNumber::ToDouble() const noexcept {
    if (IsFloating()) return d_;
    if (kind_ == NumberKind::UInt64) return static_cast<double>(u_);
    return static_cast<double>(i_);
}

int64_t BoxedNumber::ToInt64() const noexcept {
    if (IsFloating()) return TruncateToInt64(d_);
    // Values from 2^63 up turn negative: 18446744073709551615 becomes -1.
    if (kind_ == NumberKind::UInt64) return static_cast<int64_t>(u_);
    return i_;
}

uint64_t BoxedNumber::ToUInt64() const noexcept {
    if (IsFloating()) return static_cast<uint64_t>(TruncateToInt64(d_));
    if (kind_ == NumberKind::UInt64) return u_;
    return static_cast<uint64_t>(i_);
}

std::string BoxedNumber::ToString() const {
    if (kind_ == NumberKind::UInt64) return std::to_string(u_);
    if (!IsFloating()) return std::to_string(i_);
    return NumberText(d_);
}

void ByteArray::SetItem(lua_State* L, int i, int valueIdx) {
    // The cast keeps the low eight bits, so 300 is stored as 44.
    bytes_[i] = static_cast<uint8_t>(CheckInt32(L, valueIdx));
}

}  // namespace luart
