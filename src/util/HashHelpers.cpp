#include "util/HashHelpers.h"

#include <cmath>

#include "platform/corelib/Exceptions.h"

namespace vask::util {

int32_t HashHelpers::GetPrime(int32_t min) {
    if (min < 0) throw corelib::ArgumentException("Arg_HTCapacityOverflow");
    for (int32_t p : Primes) {
        if (p >= min) return p;
    }
    // 64-bit so the step past the last odd number cannot overflow.
    for (int64_t i = static_cast<int64_t>(min) | 1; i < 0x7FFFFFFF; i += 2) {
        const auto candidate = static_cast<int32_t>(i);
        if (IsPrime(candidate) && (candidate - 1) % 101 != 0) return candidate;
    }
    return min;
}

int32_t HashHelpers::ExpandPrime(int32_t size) {
    if (size < 1) return size;
    const uint32_t doubled = static_cast<uint32_t>(size) * 2u;
    if (doubled > 0x7FEFFFFCu) return MaxPrimeArrayLength;
    return GetPrime(static_cast<int32_t>(doubled));
}

bool HashHelpers::IsPrime(int32_t candidate) {
    // Below 9 the limit is under 3 (negative numbers included): no divisor is tried.
    if (candidate < 9) return true;
    const auto limit = static_cast<int32_t>(std::sqrt(static_cast<double>(candidate)));
    for (int32_t divisor = 3; divisor <= limit; divisor += 2) {
        if (candidate % divisor == 0) return false;
    }
    return true;
}

}  // namespace vask::util
