/*
 * Checks number and 2D geometry helpers against small hand-worked cases. The curve tests form a
 * chain: PathControlPointGenerator adds one point at each end of a path, and Interp runs along the
 * padded list, using those outer points only to shape the curve. Exact comparison is kept for
 * integers and exact results, with float tolerances where rounding may enter.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/corelib/Exceptions.h"
#include "util/MathEx.h"

using torvex::Vec2;
using vask::util::MathEx;

namespace {

// Integer sums wrap modulo 2^32, where plain signed overflow would be undefined in C++: INT_MAX +
// INT_MAX is 2^32 - 2, which wraps to -2.
TEST(MathEx, SumWrapsInt32) {
    const struct {
        std::vector<int32_t> values;
        int32_t expect;
    } cases[] = {
        {{}, 0}, {{1, 2, 3}, 6}, {{INT_MAX, 1}, INT_MIN}, {{INT_MIN, -1}, INT_MAX}, {{INT_MAX, INT_MAX}, -2},
    };
    for (const auto& c : cases) EXPECT_EQ(MathEx::Sum(std::span<const int32_t>(c.values)), c.expect);
    const std::vector<float> f = {0.5f, 0.25f, -1.0f};
    EXPECT_FLOAT_EQ(MathEx::Sum(std::span<const float>(f)), -0.25f);
    EXPECT_EQ(MathEx::Sum(std::span<const float>()), 0.0f);
}

TEST(MathEx, FlotPartKeepsSign) {
    EXPECT_FLOAT_EQ(MathEx::FlotPart(2.75f), 0.75f);
    // The fraction is taken by truncating toward zero; rounding down would give 0.75 here.
    EXPECT_FLOAT_EQ(MathEx::FlotPart(-1.25f), -0.25f);
    EXPECT_EQ(MathEx::FlotPart(3.0f), 0.0f);
}

// The result is the sign of the turn from the first vector to the second: 1 for counter-clockwise
// with y up, -1 for clockwise, 0 for parallel.
TEST(MathEx, InVectorDre) {
    EXPECT_EQ(MathEx::InVectorDre({1, 0}, {0, 1}), 1);
    EXPECT_EQ(MathEx::InVectorDre({0, 1}, {1, 0}), -1);
    EXPECT_EQ(MathEx::InVectorDre({2, 2}, {1, 1}), 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN is neither above nor below zero, so it has to end as 0.
    EXPECT_EQ(MathEx::InVectorDre({nan, 0}, {0, 1}), 0);
}

// Only clockwise triangles, with y up, can contain a point; containLine does not lift that rule.
// It decides whether points on the outline, such as a corner, count as inside.
TEST(MathEx, PointInTrangle) {
    const struct {
        Vec2 p, a, b, c;
        bool containLine;
        bool expect;
    } cases[] = {
        {{0.25f, 0.25f}, {0, 0}, {0, 1}, {1, 0}, false, true},
        {{0.25f, 0.25f}, {0, 0}, {1, 0}, {0, 1}, false, false},  // counter-clockwise
        {{0.25f, 0.25f}, {0, 0}, {1, 0}, {0, 1}, true, false},
        {{0, 0}, {0, 0}, {0, 1}, {1, 0}, false, false},
        {{0, 0}, {0, 0}, {0, 1}, {1, 0}, true, true},
        {{2, 2}, {0, 0}, {0, 1}, {1, 0}, true, false},
    };
    for (const auto& c : cases) EXPECT_EQ(MathEx::PointInTrangle(c.p, c.a, c.b, c.c, c.containLine), c.expect);
}

TEST(MathEx, CatmullRomControlPoints) {
    const std::vector<Vec2> open = {{0, 0}, {1, 0}, {2, 1}};
    const auto pts = MathEx::PathControlPointGenerator(open);
    ASSERT_EQ(pts.size(), 5u);
    // On an open path the end points are mirrored outward: (0, 0) - ((1, 0) - (0, 0)) is (-1, 0),
    // and at the other end (2, 1) + (1, 1) is (3, 2).
    EXPECT_TRUE(pts[0].Equals(Vec2(-1, 0)));
    EXPECT_TRUE(pts[1].Equals(open[0]));
    EXPECT_TRUE(pts[3].Equals(open[2]));
    EXPECT_TRUE(pts[4].Equals(Vec2(3, 2)));

    // Equal first and last points mark a loop, so the added points are taken from the other side
    // of the joint instead of being mirrored.
    const std::vector<Vec2> closed = {{0, 0}, {1, 0}, {1, 1}, {0, 0}};
    const auto c = MathEx::PathControlPointGenerator(closed);
    ASSERT_EQ(c.size(), 6u);
    EXPECT_TRUE(c[0].Equals(closed[2]));
    EXPECT_TRUE(c[5].Equals(closed[1]));

    EXPECT_THROW(MathEx::PathControlPointGenerator(std::vector<Vec2>{{1, 1}}), corelib::ArgumentException);
}

TEST(MathEx, InterpEndsAreSecondAndSecondToLast) {
    const std::vector<Vec2> path = {{0, 0}, {1, 2}, {3, 3}, {4, 0}, {6, 1}};
    const auto pts = MathEx::PathControlPointGenerator(path);
    const Vec2 start = MathEx::Interp(pts, 0.0f);
    const Vec2 end = MathEx::Interp(pts, 1.0f);
    EXPECT_FLOAT_EQ(start.x, pts[1].x);
    EXPECT_FLOAT_EQ(start.y, pts[1].y);
    EXPECT_FLOAT_EQ(end.x, pts[pts.size() - 2].x);
    EXPECT_FLOAT_EQ(end.y, pts[pts.size() - 2].y);
    // Section boundaries pass through the path's points: t = 1/4 of 4 sections is path[1].
    const Vec2 q = MathEx::Interp(pts, 0.25f);
    EXPECT_NEAR(q.x, 1.0f, 1e-5f);
    EXPECT_NEAR(q.y, 2.0f, 1e-5f);
    // Halfway through a straight, evenly spaced run is its midpoint.
    const std::vector<Vec2> line = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    // These four points are passed without padding, so there is a single section, from (1, 0) to
    // (2, 0).
    const Vec2 mid = MathEx::Interp(line, 0.5f);
    EXPECT_FLOAT_EQ(mid.x, 1.5f);
    EXPECT_FLOAT_EQ(mid.y, 0.0f);
}

TEST(MathEx, InterpRejectsTooFewPointsAndNegativeT) {
    const std::vector<Vec2> three = {{0, 0}, {1, 0}, {2, 0}};
    // A section needs four points, so three leave nothing to interpolate.
    EXPECT_THROW(MathEx::Interp(three, 0.5f), corelib::ArgumentException);
    const std::vector<Vec2> four = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    EXPECT_THROW(MathEx::Interp(four, -0.5f), corelib::ArgumentOutOfRangeException);
    // NaN must be refused as well, though a plain t < 0 test would let it through.
    EXPECT_THROW(MathEx::Interp(four, std::numeric_limits<float>::quiet_NaN()), corelib::ArgumentOutOfRangeException);
}

}  // namespace
