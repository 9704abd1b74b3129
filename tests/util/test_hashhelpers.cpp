/*
 * Tests the choice of prime sizes for hash tables: a fixed ascending table, a search above its
 * end, and growth by doubling. Expected primes come from a slow check written here, so the class
 * is not measured against itself.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/corelib/Exceptions.h"
#include "util/HashHelpers.h"

namespace {

using vask::util::HashHelpers;

bool PrimeByBruteForce(int64_t n) {
    if (n < 2) return false;
    // 64-bit arithmetic keeps d * d from overflowing for n near the top of the int32 range.
    for (int64_t d = 2; d * d <= n; ++d)
        if (n % d == 0) return false;
    return true;
}

TEST(HashHelpers, TableIsAscendingPrimes) {
    ASSERT_EQ(HashHelpers::Primes.size(), 72u);
    for (size_t i = 0; i < HashHelpers::Primes.size(); ++i) {
        EXPECT_TRUE(PrimeByBruteForce(HashHelpers::Primes[i])) << HashHelpers::Primes[i];
        if (i > 0) {
            EXPECT_LT(HashHelpers::Primes[i - 1], HashHelpers::Primes[i]);
        }
    }
}

TEST(HashHelpers, GetPrime) {
    struct Case {
        // The result is the next table entry, not the next prime: 4 gives 7 because 5 is not in
        // the table.
        int32_t min, expected;
    } cases[] = {{0, 3}, {3, 3}, {4, 7}, {8, 11}, {7199368, 7199369}, {7199369, 7199369}};
    for (const auto& c : cases) EXPECT_EQ(HashHelpers::GetPrime(c.min), c.expected) << c.min;
    EXPECT_EQ(HashHelpers::GetMinPrime(), 3);
}

TEST(HashHelpers, GetPrimeAboveTableSkipsPrimesOneAboveMultipleOf101) {
    for (int32_t min : {7199370, 10000000, 123456789}) {
        // Starts at the first odd number not below min, so 10000000 starts at 10000001.
        int64_t expected = min | 1;
        while (!(PrimeByBruteForce(expected) && (expected - 1) % 101 != 0)) expected += 2;
        EXPECT_EQ(HashHelpers::GetPrime(min), expected) << min;
    }
    // 7,199,370 .. : a prime p with p - 1 divisible by 101 must be passed over.
    int64_t p = 7199371;
    while (!(PrimeByBruteForce(p) && (p - 1) % 101 == 0)) p += 2;
    EXPECT_NE(HashHelpers::GetPrime(static_cast<int32_t>(p)), p);
}

TEST(HashHelpers, GetPrimeNearTheTopDoesNotOverflow) {
    // 2147483647 is prime but the scan stops before it, so the input comes back.
    EXPECT_EQ(HashHelpers::GetPrime(2147483647), 2147483647);
    // The first odd candidate is 2147483647, which the scan excludes, so the input is returned
    // although it is even.
    EXPECT_EQ(HashHelpers::GetPrime(2147483646), 2147483646);
}

TEST(HashHelpers, GetPrimeRejectsNegative) {
    try {
        HashHelpers::GetPrime(-1);
        FAIL() << "no exception";
    } catch (const corelib::ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Arg_HTCapacityOverflow");
    }
}

TEST(HashHelpers, ExpandPrime) {
    struct Case {
        // Doubles and rounds up with the table, as 17 gives 34 and then 37. Doubling 1073741824
        // passes the int32 range, and such sizes get the fixed upper limit. Zero and negative
        // sizes come back unchanged.
        int32_t size, expected;
    } cases[] = {{-5, -5},           {0, 0},
                 {3, 7},             {7, 17},
                 {17, 37},           {37, 89},
                 {89, 197},          {1073741822, 2146435069},
                 {1073741824, 2146435069}, {2147483647, 2146435069}};
    for (const auto& c : cases) EXPECT_EQ(HashHelpers::ExpandPrime(c.size), c.expected) << c.size;
}

TEST(HashHelpers, IsPrimeOnOddNumbers) {
    for (int32_t n = 3; n < 2000; n += 2) EXPECT_EQ(HashHelpers::IsPrime(n), PrimeByBruteForce(n)) << n;
    // 1 is accepted, unlike in the slow check, so callers can't rely on a strict answer there.
    EXPECT_TRUE(HashHelpers::IsPrime(1));
}

}  // namespace
