#pragma once
// Seedable pseudo-random generator: Marsaglia's xorshift128 over four 32-bit words. A seed s fills
// the state as w0 = s, w(i+1) = w(i) * 1812433253 + 1. One process-wide instance (Global()) serves
// the engine's shared generator; it is meant for the main thread. Objects of their own are
// independent.

#include <cstdint>

#include "platform/engine/math/Vec.h"

namespace torvex {

struct RandomState {
    std::uint32_t s0 = 0;
    std::uint32_t s1 = 0;
    std::uint32_t s2 = 0;
    std::uint32_t s3 = 0;
    friend bool operator==(const RandomState&, const RandomState&) = default;
};

class Random {
public:
    // Seeded from 0.
    Random() { Seed(0); }
    explicit Random(std::int32_t seed) { Seed(seed); }

    // The shared generator.
    static Random& Global();

    void Seed(std::int32_t seed);
    RandomState GetState() const { return state_; }
    // An all-zero state would stay zero forever; it is replaced by the state of seed 0.
    void SetState(const RandomState& s);

    // The next raw 32-bit word.
    std::uint32_t NextUInt();
    // Uniform in [0, 1], both ends included.
    float Value();
    // Uniform in [min, max], both ends included (either order).
    float Range(float min, float max);
    // Uniform in [min, max) when min < max, (max, min] when min > max; min when they are equal.
    std::int32_t Range(std::int32_t min, std::int32_t max);
    // Uniform point of the unit disc.
    Vec2 InsideUnitCircle();
    // Uniform point of the unit ball, and of the unit sphere's surface.
    Vec3 InsideUnitSphere();
    Vec3 OnUnitSphere();

private:
    RandomState state_;
};

}  // namespace torvex
