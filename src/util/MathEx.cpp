/*
 * Provides stateless numeric and 2D geometry helpers. PointInTrangle builds on the side test of
 * InVectorDre. PathControlPointGenerator adds the two outer points that Interp needs, so its
 * output can be passed straight to Interp.
 */
#include "util/MathEx.h"

#include <cmath>

#include "platform/corelib/Exceptions.h"

namespace vask::util {

std::int32_t MathEx::Sum(std::span<const std::int32_t> values) {
    std::uint32_t sum = 0;
    // Added as unsigned, since signed overflow is undefined: 2147483647 + 1 gives -2147483648.
    for (std::int32_t v : values) sum += static_cast<std::uint32_t>(v);
    return static_cast<std::int32_t>(sum);
}

float MathEx::Sum(std::span<const float> values) {
    float sum = 0.0f;
    for (float v : values) sum += v;
    return sum;
}

float MathEx::FlotPart(float f) { return f - std::trunc(f); }

int MathEx::InVectorDre(Vec2 ver1, Vec2 ver2) {
    const float v = ver1.x * ver2.y - ver1.y * ver2.x;
    if (v > 0.0f) return 1;
    if (v < 0.0f) return -1;
    return 0;
}

// The point must lie on the same side of all three edges, so corner order matters. For (0,0),
// (0,1), (1,0), the point (0.25,0.25) gives 0.25, 0.5 and 0.25, all positive.
bool MathEx::PointInTrangle(Vec2 point, Vec2 t1, Vec2 t2, Vec2 t3, bool containLine) {
    const auto inside = [containLine](int q) { return containLine ? q >= 0 : q > 0; };
    return inside(InVectorDre(point - t1, t2 - t1)) && inside(InVectorDre(point - t2, t3 - t2)) &&
           inside(InVectorDre(point - t3, t1 - t3));
}

std::vector<MathEx::Vec2> MathEx::PathControlPointGenerator(std::span<const Vec2> path) {
    const std::size_t n = path.size();
    if (n < 2) throw corelib::ArgumentException("A path needs at least 2 points.", "path");
    std::vector<Vec2> out(n + 2);
    for (std::size_t i = 0; i < n; ++i) out[i + 1] = path[i];
    out[0] = path[0] + (path[0] - path[1]);
    out[n + 1] = path[n - 1] + (path[n - 1] - path[n - 2]);
    // Equal end points mark a closed path, so the tangents at the seam use the neighbours across
    // it.
    if (path[0] == path[n - 1]) {
        out[0] = path[n - 2];
        out[n + 1] = path[1];
    }
    return out;
}

MathEx::Vec2 MathEx::Interp(std::span<const Vec2> pts, float t) {
    if (pts.size() < 4) throw corelib::ArgumentException("A path needs at least 4 control points.", "pts");
    // Written negated so that NaN is rejected too.
    if (!(t >= 0.0f)) throw corelib::ArgumentOutOfRangeException("t");
    const int count = static_cast<int>(std::min<std::size_t>(pts.size(), 0x7FFFFFFF));
    const int k = count - 3;
    const float tk = t * static_cast<float>(k);
    const float fl = std::floor(tk);
    // Capped at the last segment: with 5 points, t = 1 gives tk = 2, i = 1 and u = 1, the end of
    // that segment.
    const int i = fl >= static_cast<float>(count - 4) ? count - 4 : static_cast<int>(fl);
    const float u = tk - static_cast<float>(i);
    const Vec2 a = pts[static_cast<std::size_t>(i)];
    const Vec2 b = pts[static_cast<std::size_t>(i) + 1];
    const Vec2 c = pts[static_cast<std::size_t>(i) + 2];
    const Vec2 d = pts[static_cast<std::size_t>(i) + 3];
    return 0.5f * ((-a + 3.0f * b - 3.0f * c + d) * (u * u * u) + (2.0f * a - 5.0f * b + 4.0f * c - d) * (u * u) +
                   (-a + c) * u + 2.0f * b);
}

}  // namespace vask::util
