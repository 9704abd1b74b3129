#pragma once
// Number rules of the recycling grid: "approximately zero", float-to-integer conversions that
// saturate instead of overflowing, and rounding with halves to the even neighbour.

#include <cmath>
#include <cstdint>
#include <limits>

namespace vask::wrapmath {

// Below 8 times the smallest positive (subnormal) float.
inline bool ApproxZero(float v) noexcept {
    return std::fabs(v) < 8.0f * std::numeric_limits<float>::denorm_min();
}

inline int32_t ClampInt(double v) noexcept {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}
inline int32_t ClampInt(int64_t v) noexcept {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

inline int32_t FloorToInt(double v) noexcept { return ClampInt(std::floor(v)); }
inline int32_t CeilToInt(double v) noexcept { return ClampInt(std::ceil(v)); }
// Halves to the even neighbour.
inline int32_t RoundToInt(double v) noexcept { return ClampInt(std::nearbyint(v)); }

}  // namespace vask::wrapmath
