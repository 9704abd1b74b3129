#pragma once
// Animation curves: keys with in/out tangents (and optional Bezier weights), evaluated as cubic
// Hermite segments; before the first and after the last key the wrap modes apply.

#include <cstdint>
#include <vector>

namespace torvex {

// Wrap mode numbers as stored in blobs (4 bits each). Unknown numbers behave as Clamp.
enum class CurveWrap : std::uint8_t {
    Default = 0,       // clamp
    Clamp = 1,         // hold the end key's value
    Loop = 2,          // repeat the key range
    PingPong = 4,      // repeat it forward and backward
    ClampForever = 8,  // hold the end key's value
};

// Which tangents of a key use their weight.
enum class KeyWeight : std::uint8_t { None = 0, In = 1, Out = 2, Both = 3 };

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;
    // Stored only; has no effect on evaluation.
    std::int32_t tangentMode = 0;
    // Bezier weights (fraction of the segment length), used when weightedMode says so.
    float inWeight = 1.0f / 3.0f;
    float outWeight = 1.0f / 3.0f;
    KeyWeight weightedMode = KeyWeight::None;

    constexpr Keyframe() = default;
    constexpr Keyframe(float t, float v) : time(t), value(v) {}
    constexpr Keyframe(float t, float v, float inT, float outT)
        : time(t), value(v), inTangent(inT), outTangent(outT) {}
};

class Curve {
public:
    Curve() = default;
    // Keys are sorted by time (stable); an empty list is allowed.
    explicit Curve(std::vector<Keyframe> keys);

    // Straight line from (t0, v0) to (t1, v1); Constant holds v; EaseInOut has flat ends.
    static Curve Linear(float t0, float v0, float t1, float v1);
    static Curve Constant(float t0, float t1, float v);
    static Curve EaseInOut(float t0, float v0, float t1, float v1);

    // 0 without keys; the key's value with one key. An infinite tangent on either side of a
    // segment makes it a step that holds the left key's value.
    float Evaluate(float t) const;

    const std::vector<Keyframe>& Keys() const { return keys_; }
    void SetKeys(std::vector<Keyframe> keys);
    std::size_t Length() const { return keys_.size(); }
    // Inserts in time order; returns its index, or -1 when a key already has that time.
    int AddKey(const Keyframe& k);
    int AddKey(float time, float value) { return AddKey(Keyframe(time, value)); }
    // Out of range throws corelib::ArgumentOutOfRangeException.
    void RemoveKey(int index);

    CurveWrap preWrap = CurveWrap::Clamp;
    CurveWrap postWrap = CurveWrap::Clamp;

private:
    float EvaluateInside(float t) const;
    std::vector<Keyframe> keys_;
};

}  // namespace torvex
