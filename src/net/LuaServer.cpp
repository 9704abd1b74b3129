#include "net/LuaServer.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace vask {

using netclient::TypedValue;

namespace {

// Truncation toward zero, saturating at the 64-bit limits; NaN gives 0.
int64_t SaturatingTrunc(double n) {
    if (std::isnan(n)) return 0;
    if (n >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (n < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(n);
}

}  // namespace

TypedValue LuaServer::LuaNumber(double n) {
    const int64_t i = SaturatingTrunc(n);
    if (static_cast<double>(i) != n) return TypedValue::Double(n);
    if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) return TypedValue::Long(i);
    return TypedValue::Int(static_cast<int32_t>(i));
}

}  // namespace vask
