/*
 * Builds and samples curves of time-sorted keys. The factories and the constructor pass their keys
 * through SetKeys, which sorts them, and AddKey inserts at the sorted place; the binary searches
 * here depend on that order. Evaluate deals with empty and single-key curves and folds an outside
 * time back into the key range. EvaluateInside then finds the surrounding pair of keys and blends
 * them with a Hermite polynomial, or with WeightedSegment when a handle weight differs from one
 * third.
 */
#include "platform/engine/math/Curve.h"

#include <algorithm>
#include <cmath>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/math/MathF.h"

namespace torvex {

namespace {

// With both weights at one third the Bezier time curve reduces to x(u) = u and the value curve
// equals the Hermite form, so this value marks segments that need no search.
constexpr float kDefaultWeight = 1.0f / 3.0f;

bool ByTime(const Keyframe& a, const Keyframe& b) { return a.time < b.time; }

bool UsesOutWeight(const Keyframe& k) {
    return (static_cast<unsigned>(k.weightedMode) & static_cast<unsigned>(KeyWeight::Out)) != 0;
}

bool UsesInWeight(const Keyframe& k) {
    return (static_cast<unsigned>(k.weightedMode) & static_cast<unsigned>(KeyWeight::In)) != 0;
}

float CubicBezier(float p0, float p1, float p2, float p3, float u) {
    const float v = 1.0f - u;
    return v * v * v * p0 + 3.0f * v * v * u * p1 + 3.0f * v * u * u * p2 + u * u * u * p3;
}

// Segment from a to b at s in 0..1, with Bezier handles of length wa and wb (fractions of the
// segment's duration). The time curve is monotonic for weights in 0..1, so bisection finds the
// parameter whose time is s.
float WeightedSegment(const Keyframe& a, const Keyframe& b, float dt, float s, float wa, float wb) {
    // Written as a negated comparison so that a NaN s also returns here, before the search.
    if (!(s > 0.0f)) return a.value;
    if (!(s < 1.0f)) return b.value;
    // Keeping both weights in 0..1 keeps the time curve monotonic, which the bisection relies on.
    wa = math::Clamp01(wa);
    wb = math::Clamp01(wb);
    const float x1 = wa;
    const float x2 = 1.0f - wb;
    float lo = 0.0f;
    float hi = 1.0f;
    float u = s;
    // Each pass halves the bracket, so 40 passes narrow it to about the limit of float precision
    // at a fixed cost.
    for (int i = 0; i < 40; ++i) {
        u = (lo + hi) * 0.5f;
        if (CubicBezier(0.0f, x1, x2, 1.0f, u) < s) {
            lo = u;
        } else {
            hi = u;
        }
    }
    // A handle is a share of the duration, so its height is slope * dt * weight. The end handle
    // reaches back from b, hence the subtraction.
    const float y1 = a.value + a.outTangent * dt * wa;
    const float y2 = b.value - b.inTangent * dt * wb;
    return CubicBezier(a.value, y1, y2, b.value, u);
}

}  // namespace

Curve::Curve(std::vector<Keyframe> keys) { SetKeys(std::move(keys)); }

void Curve::SetKeys(std::vector<Keyframe> keys) {
    std::stable_sort(keys.begin(), keys.end(), ByTime);
    keys_ = std::move(keys);
}

Curve Curve::Linear(float t0, float v0, float t1, float v1) {
    // Two equal times would divide by zero, so the slope becomes 0.
    const float slope = t1 == t0 ? 0.0f : (v1 - v0) / (t1 - t0);
    return Curve({Keyframe(t0, v0, slope, slope), Keyframe(t1, v1, slope, slope)});
}

Curve Curve::Constant(float t0, float t1, float v) {
    return Curve({Keyframe(t0, v, 0.0f, 0.0f), Keyframe(t1, v, 0.0f, 0.0f)});
}

Curve Curve::EaseInOut(float t0, float v0, float t1, float v1) {
    // Flat tangents leave just the two value terms, so progress is 3s^2 - 2s^3; a quarter of the
    // way in time gives 0.15625 of the change.
    return Curve({Keyframe(t0, v0, 0.0f, 0.0f), Keyframe(t1, v1, 0.0f, 0.0f)});
}

int Curve::AddKey(const Keyframe& k) {
    auto it = std::lower_bound(keys_.begin(), keys_.end(), k, ByTime);
    // lower_bound gives the first key not earlier than k, so one comparison is enough to detect a
    // duplicate. SetKeys makes no such check and keeps keys that share a time.
    if (it != keys_.end() && it->time == k.time) return -1;
    it = keys_.insert(it, k);
    return static_cast<int>(it - keys_.begin());
}

void Curve::RemoveKey(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= keys_.size())
        throw corelib::ArgumentOutOfRangeException("index");
    keys_.erase(keys_.begin() + index);
}

float Curve::Evaluate(float t) const {
    if (keys_.empty()) return 0.0f;
    if (keys_.size() == 1 || std::isnan(t)) return keys_.front().value;
    const float first = keys_.front().time;
    const float last = keys_.back().time;
    const float length = last - first;
    if (t < first || t > last) {
        const CurveWrap wrap = t < first ? preWrap : postWrap;
        if (length > 0.0f && wrap == CurveWrap::Loop) {
            // With keys at 1 and 3, t = 4.5 becomes 1 + Repeat(3.5, 2) = 2.5 here, while the
            // ping-pong branch gives 1 + 0.5 = 1.5.
            t = first + math::Repeat(t - first, length);
        } else if (length > 0.0f && wrap == CurveWrap::PingPong) {
            t = first + math::PingPong(t - first, length);
        } else {
            return t < first ? keys_.front().value : keys_.back().value;
        }
    }
    return EvaluateInside(t);
}

float Curve::EvaluateInside(float t) const {
    // First key after t; the segment runs from the key before it.
    const auto it = std::upper_bound(keys_.begin(), keys_.end(), t,
                                     [](float v, const Keyframe& k) { return v < k.time; });
    // Among keys with the same time the search passes all of them, so the last one starts the
    // segment. At exactly the final time it reaches the end and the last value is returned.
    if (it == keys_.begin()) return keys_.front().value;
    if (it == keys_.end()) return keys_.back().value;
    const Keyframe& a = *(it - 1);
    const Keyframe& b = *it;
    const float dt = b.time - a.time;
    if (!(dt > 0.0f)) return b.value;
    // This has to come before the blend, where an infinite tangent times a zero factor would give
    // NaN.
    if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;
    const float s = (t - a.time) / dt;
    const float wa = UsesOutWeight(a) ? a.outWeight : kDefaultWeight;
    const float wb = UsesInWeight(b) ? b.inWeight : kDefaultWeight;
    if (wa != kDefaultWeight || wb != kDefaultWeight) return WeightedSegment(a, b, dt, s, wa, wb);
    // Cubic Hermite; the tangents are per unit of time, so they scale with the segment.
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h11 = s3 - s2;
    return h00 * a.value + h10 * a.outTangent * dt + h01 * b.value + h11 * b.inTangent * dt;
}

}  // namespace torvex
