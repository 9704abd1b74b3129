#pragma once
// Capacity rule of the library's hash tables: primes from a fixed table, above it found by
// trial division.

#include <array>
#include <cstdint>

namespace vask::util {

class HashHelpers {
public:
    static constexpr std::array<int32_t, 72> Primes = {
        3,       7,       11,      17,      23,      29,      37,      47,      59,      71,      89,
        107,     131,     163,     197,     239,     293,     353,     431,     521,     631,     761,
        919,     1103,    1327,    1597,    1931,    2333,    2801,    3371,    4049,    4861,    5839,
        7013,    8419,    10103,   12143,   14591,   17519,   21023,   25229,   30293,   36353,   43627,
        52361,   62851,   75431,   90523,   108631,  130363,  156437,  187751,  225307,  270371,  324449,
        389357,  467237,  560689,  672827,  807403,  968897,  1162687, 1395263, 1674319, 2009191, 2411033,
        2893249, 3471899, 4166287, 4999559, 5999471, 7199369};

    // The largest capacity the library uses.
    static constexpr int32_t MaxPrimeArrayLength = 0x7FEFFFFD;

    // Smallest usable prime not below `min`; a negative `min` raises ArgumentException
    // "Arg_HTCapacityOverflow".
    static int32_t GetPrime(int32_t min);
    static int32_t GetMinPrime() { return Primes[0]; }
    // The next capacity after `size`: about twice it, capped at MaxPrimeArrayLength.
    static int32_t ExpandPrime(int32_t size);
    // Trial division by the odd numbers up to the square root; meant for odd candidates.
    static bool IsPrime(int32_t candidate);
};

}  // namespace vask::util
