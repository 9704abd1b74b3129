#pragma once
// Shared expectation for the math tests: every component within a tolerance.

#include <gtest/gtest.h>

namespace torvex::testing {

// Works for any value with operator[](int) over `count` components (vectors, colours).
template <int Count, class T>
void ExpectComponentsNear(const T& a, const T& b, float tol) {
    for (int i = 0; i < Count; ++i) EXPECT_NEAR(a[i], b[i], tol) << "component " << i;
}

}  // namespace torvex::testing
