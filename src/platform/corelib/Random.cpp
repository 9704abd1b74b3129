/*
 * Turns a seed into one 64-bit state and advances that state for every number drawn. The
 * constructor and Seed both spread their input through SplitMix and replace a zero state with 1.
 * NextDouble and Next share NextBits, so a given seed repeats its sequence only if the calls come
 * in the same order.
 */
#include "platform/corelib/Random.h"

#include <chrono>
#include <random>

namespace corelib {

namespace {

std::uint64_t SplitMix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace

Random::Random() {
    std::random_device device;
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    state_ = SplitMix((static_cast<std::uint64_t>(device()) << 32) ^ device() ^ now);
    if (state_ == 0) state_ = 1;
}

Random& Random::Shared() {
    static Random shared;
    return shared;
}

void Random::Seed(std::int32_t seed) {
    state_ = SplitMix(static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed)));
    if (state_ == 0) state_ = 1;  // xorshift never leaves zero
}

std::uint64_t Random::NextBits() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
}

// Keeps the top 53 bits, as many as a double holds exactly, so the largest result is 1 - 2^-53 and
// never rounds up to 1.
double Random::NextDouble() { return static_cast<double>(NextBits() >> 11) * 0x1.0p-53; }

std::int32_t Random::Next() {
    // 31 random bits, the all-ones value excluded so the range is [0, 2^31 - 1).
    for (;;) {
        const auto v = static_cast<std::int32_t>(NextBits() >> 33);
        if (v != 0x7FFFFFFF) return v;
    }
}

}  // namespace corelib
