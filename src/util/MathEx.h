#pragma once
// Sums, fractional parts, the side of a 2D vector, a point-in-triangle test and Catmull-Rom
// paths.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/engine/math/Vec.h"

namespace vask::util {

class MathEx {
public:
    using Vec2 = torvex::Vec2;

    // Sum with 32-bit wrap-around; 0 for an empty array.
    static std::int32_t Sum(std::span<const std::int32_t> values);
    // Sum in index order.
    static float Sum(std::span<const float> values);
    // f minus f truncated toward zero (keeps the sign of f).
    static float FlotPart(float f);
    // Sign of ver1.x * ver2.y - ver1.y * ver2.x; 0 also for NaN.
    static int InVectorDre(Vec2 ver1, Vec2 ver2);
    // Inside a triangle given clockwise (y up); edges count with containLine.
    static bool PointInTrangle(Vec2 point, Vec2 t1, Vec2 t2, Vec2 t3, bool containLine);
    // Control points of a Catmull-Rom path through `path` (at least 2 points): the path with
    // one extrapolated point at each end, or the wrapped neighbours for a closed path.
    static std::vector<Vec2> PathControlPointGenerator(std::span<const Vec2> path);
    // Point at t (0..1) of the path given by its control points (at least 4).
    static Vec2 Interp(std::span<const Vec2> pts, float t);
};

}  // namespace vask::util
