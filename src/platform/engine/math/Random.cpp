/*
 * Produces pseudo-random words, numbers and points from one four-word state. Every draw goes
 * through NextUInt, so a given seed or restored state repeats its results only if the same calls
 * follow in the same order.
 */
#include "platform/engine/math/Random.h"

namespace torvex {

Random& Random::Global() {
    static Random instance;
    return instance;
}

void Random::Seed(std::int32_t seed) {
    constexpr std::uint32_t kMul = 1812433253u;
    state_.s0 = static_cast<std::uint32_t>(seed);
    // Adding 1 keeps the state from being all zero: seed 0 gives s0 = 0 but s1 = 1.
    state_.s1 = state_.s0 * kMul + 1u;
    state_.s2 = state_.s1 * kMul + 1u;
    state_.s3 = state_.s2 * kMul + 1u;
}

void Random::SetState(const RandomState& s) {
    if (s == RandomState{}) {
        Seed(0);
        return;
    }
    state_ = s;
}

std::uint32_t Random::NextUInt() {
    // Mixes the oldest word into the newest while the other words move down one place.
    const std::uint32_t t = state_.s0 ^ (state_.s0 << 11);
    state_.s0 = state_.s1;
    state_.s1 = state_.s2;
    state_.s2 = state_.s3;
    state_.s3 = state_.s3 ^ (state_.s3 >> 19) ^ t ^ (t >> 8);
    return state_.s3;
}

float Random::Value() {
    // 23 random bits over 2^23 - 1 steps: 0 and 1 are both reachable.
    return static_cast<float>(NextUInt() & 0x7FFFFFu) / 8388607.0f;
}

float Random::Range(float min, float max) {
    const float t = Value();
    // Exact at both ends: t = 0 gives min, t = 1 gives max.
    return min * (1.0f - t) + max * t;
}

std::int32_t Random::Range(std::int32_t min, std::int32_t max) {
    // Returns without drawing, so equal bounds do not advance the sequence.
    if (min == max) return min;
    const std::uint64_t r = NextUInt();
    if (min < max) {
        const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
        // Multiplying and shifting maps the word to 0..span-1 without a modulo; the word
        // 0x80000000 with bounds 0 and 10 gives 5. The 64-bit arithmetic holds even the full int32
        // span.
        return static_cast<std::int32_t>(static_cast<std::int64_t>(min) +
                                         static_cast<std::int64_t>((r * span) >> 32));
    }
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(min) - max);
    return static_cast<std::int32_t>(static_cast<std::int64_t>(min) -
                                     static_cast<std::int64_t>((r * span) >> 32));
}

Vec2 Random::InsideUnitCircle() {
    const float angle = Range(0.0f, 2.0f * math::kPi);
    // The root spreads points evenly by area, since half the radius covers only a quarter of the
    // disc.
    const float radius = math::Sqrt(Value());
    return {radius * math::Cos(angle), radius * math::Sin(angle)};
}

Vec3 Random::InsideUnitSphere() {
    // Rejection from the cube; each try succeeds with probability pi/6, so the loop ends fast.
    for (;;) {
        const Vec3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (p.SqrMagnitude() <= 1.0f) return p;
    }
}

Vec3 Random::OnUnitSphere() {
    // Equal height bands of a sphere have equal area, so a uniform z is uniform over the surface.
    const float z = Range(-1.0f, 1.0f);
    const float angle = Range(0.0f, 2.0f * math::kPi);
    const float r = math::Sqrt(math::Max(0.0f, 1.0f - z * z));
    return {r * math::Cos(angle), r * math::Sin(angle), z};
}

}  // namespace torvex
