#pragma once
// The class library's pseudo-random generator: 64-bit xorshift* over a splitmix64-expanded
// seed. One class-wide instance (Shared()) starts from an unpredictable seed when first used;
// tests seed it. Main thread only for the shared instance; objects of their own are independent.

#include <cstdint>

namespace corelib {

class Random {
public:
    // From an unpredictable seed.
    Random();
    explicit Random(std::int32_t seed) { Seed(seed); }

    // The class-wide generator.
    static Random& Shared();

    void Seed(std::int32_t seed);
    // Uniform in [0, 1).
    double NextDouble();
    // Uniform in [0, 2147483647).
    std::int32_t Next();

private:
    std::uint64_t NextBits();
    std::uint64_t state_ = 1;
};

}  // namespace corelib
