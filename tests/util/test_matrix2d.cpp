/*
 * Pins down a 3x3 matrix for 2D transforms: how translation, rotation and scale combine, how cells
 * are stored and checked, and how points, rectangles and projections come out. Points are treated
 * as column vectors, so translation sits in m02 and m12 and the right-hand factor of a product
 * applies first. In a cell's name the row comes before the column, while the flat index runs down
 * the columns. Several tests demand exact floats, so a mathematically equal formula may still fail
 * them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/corelib/Exceptions.h"
#include "util/Matrix2D.h"

using torvex::Rect;
using torvex::Vec2;
using torvex::Vec3;
using vask::util::Matrix2D;

namespace {

// A right angle gives a cosine near 6e-8 and a sine just under 1, not 0 and 1. The comparison is
// exact, so changing how the terms are computed shows up here.
TEST(Matrix2D, RotationTermsOfRightAngles) {
    const struct {
        float degrees;
        float c, s;
    } cases[] = {
        {0.0f, 1.0f, 0.0f},
        {90.0f, 5.96046448e-8f, 0.99999994f},
        {-90.0f, 5.96046448e-8f, -0.99999994f},
    };
    for (const auto& k : cases) {
        float c = 0, s = 0;
        Matrix2D::RotationTerms(k.degrees, c, s);
        EXPECT_EQ(c, k.c) << k.degrees;
        EXPECT_EQ(s, k.s) << k.degrees;
    }
    const Matrix2D m = Matrix2D::TR(1.0f, 2.0f, 90.0f);
    EXPECT_EQ(m.m00, 5.96046448e-8f);
    // The sine is negative in m01 and positive in m10, so positive angles turn the x axis toward
    // the y axis.
    EXPECT_EQ(m.m01, -0.99999994f);
    EXPECT_EQ(m.m10, 0.99999994f);
    EXPECT_EQ(m.m11, 5.96046448e-8f);
    EXPECT_EQ(m.m02, 1.0f);
    EXPECT_EQ(m.m12, 2.0f);
    EXPECT_EQ(m.GetRow(2).x, 0.0f);
    EXPECT_EQ(m.m22, 1.0f);
}

TEST(Matrix2D, SetTRSMapsUnitSquare) {
    Matrix2D m;
    // The arguments are position, size, then angle: (1, 1) maps to (10 + 4, 20 + 8) = (14, 28).
    m.SetTRS(10.0f, 20.0f, 4.0f, 8.0f, 0.0f);
    const Vec2 a = m.MultiplyPoint2x3(0.0f, 0.0f);
    const Vec2 b = m.MultiplyPoint2x3(Vec2(1.0f, 1.0f));
    EXPECT_TRUE(a.Equals(Vec2(10, 20)));
    EXPECT_TRUE(b.Equals(Vec2(14, 28)));
    EXPECT_EQ(m.MultiplyRect(Rect(0, 0, 1, 1)), Rect(10, 20, 4, 8));
    Rect r(0, 0, 1, 1);
    // The pointer overloads change their argument in place, where the others return the result.
    m.MultiplyRect(&r);
    EXPECT_EQ(r, Rect(10, 20, 4, 8));
    Vec2 p(1, 0);
    m.MultiplyPoint2x3(&p);
    EXPECT_TRUE(p.Equals(Vec2(14, 20)));

    // Rotated by 90 degrees with scale: the width runs along y.
    const Matrix2D r90 = Matrix2D::TRS(Vec2(0, 0), 90.0f, Vec2(2, 3));
    // Scale applies before rotation, so 2 multiplies the whole first column and 3 the second.
    EXPECT_FLOAT_EQ(r90.m00, 2.0f * 5.96046448e-8f);
    EXPECT_FLOAT_EQ(r90.m01, -3.0f * 0.99999994f);
    EXPECT_FLOAT_EQ(r90.m10, 2.0f * 0.99999994f);
    const Vec2 q = r90.MultiplyVector(Vec2(1, 0));
    EXPECT_NEAR(q.x, 0.0f, 1e-6f);
    EXPECT_NEAR(q.y, 2.0f, 1e-6f);
}

TEST(Matrix2D, IndexingIsRowPlusThreeTimesColumn) {
    Matrix2D m;
    // Each cell holds its own flat index, so a value read back shows where it came from: m(1, 2)
    // is 1 + 3 * 2 = 7.
    for (int i = 0; i < 9; ++i) m[i] = static_cast<float>(i);
    EXPECT_EQ(m.m00, 0.0f);
    EXPECT_EQ(m.m10, 1.0f);
    EXPECT_EQ(m.m20, 2.0f);
    EXPECT_EQ(m.m01, 3.0f);
    EXPECT_EQ(m.m02, 6.0f);
    EXPECT_EQ(m.m22, 8.0f);
    EXPECT_EQ(m(1, 2), m.m12);
    EXPECT_TRUE(m.GetColumn(1).Equals(Vec3(3, 4, 5)));
    EXPECT_TRUE(m.GetRow(1).Equals(Vec3(1, 4, 7)));
    m.SetRow(0, Vec3(9, 9, 9));
    EXPECT_EQ(m.m01, 9.0f);
    m.SetColumn(2, Vec3(-1, -2, -3));
    EXPECT_EQ(m.m12, -2.0f);

    // Fails if nothing is thrown; another exception type is not caught here and fails the test as
    // well.
    const auto expectBad = [](auto&& f) {
        try {
            f();
            ADD_FAILURE() << "no error";
        } catch (const corelib::IndexOutOfRangeException& e) {
            EXPECT_STREQ(e.what(), "Invalid matrix index!");
        }
    };
    expectBad([&] { (void)m[9]; });
    expectBad([&] { (void)m[-1]; });
    // Row 3 of column 0 would be flat index 3, a valid cell, so row and column have to be checked
    // separately.
    expectBad([&] { (void)m(3, 0); });
    expectBad([&] { (void)m(0, -1); });
    expectBad([&] { (void)m.GetRow(3); });
    expectBad([&] { m.SetColumn(-1, Vec3()); });
}

TEST(Matrix2D, Equality) {
    EXPECT_TRUE(Matrix2D::zero() == Matrix2D::zero());
    Matrix2D a = Matrix2D::identity();
    Matrix2D b = a;
    // The smallest step above zero already makes two matrices unequal, since == has no tolerance.
    b.m12 = std::nextafter(0.0f, 1.0f);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    a.m01 = nan;
    b = a;
    // Cells that are both NaN count as equal, unlike with the float == operator.
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(Matrix2D::identity().isIdentity());
    Matrix2D near = Matrix2D::identity();
    // Unlike ==, isIdentity allows a small error: about 1e-7 passes and 0.001 does not.
    near.m00 = 1.0f + 1e-7f;
    EXPECT_TRUE(near.isIdentity());
    near.m00 = 1.001f;
    EXPECT_FALSE(near.isIdentity());
    EXPECT_EQ(Matrix2D::TS(1, 2, 3, 4).GetHashCode(), Matrix2D::TS(1, 2, 3, 4).GetHashCode());
}

TEST(Matrix2D, MultiplyPointDividesByWeight) {
    Matrix2D m = Matrix2D::TS(1, 1, 2, 2);
    m.m22 = 2.0f;
    // Scaling and moving (1, 1) gives (3, 3), and the weight m22 = 2 halves it to (1.5, 1.5).
    const Vec2 p = m.MultiplyPoint(1, 1);
    EXPECT_FLOAT_EQ(p.x, 1.5f);
    EXPECT_FLOAT_EQ(p.y, 1.5f);
    Matrix2D flat = Matrix2D::TS(1, 1, 2, 2);
    // A zero last row makes the weight 0; the result must then be the zero vector instead of a
    // division by zero.
    flat.SetRow(2, Vec3(0, 0, 0));
    EXPECT_TRUE(flat.MultiplyPoint(Vec2(5, 5)).Equals(Vec2::Zero()));
}

TEST(Matrix2D, ProductsAndProjections) {
    const Matrix2D t = Matrix2D::TS(5, 6, 1, 1);
    const Matrix2D s = Matrix2D::Scale(Vec2(2, 3));
    // Scales first, then moves: (1, 1) becomes (2, 3), then (7, 9). The other order would give
    // (12, 21).
    const Matrix2D ts = t * s;
    EXPECT_TRUE(ts.MultiplyPoint2x3(1, 1).Equals(Vec2(7, 9)));
    EXPECT_EQ(Matrix2D::identity() * ts, ts);
    const Vec3 v = ts * Vec3(1, 1, 1);
    EXPECT_TRUE(v.Equals(Vec3(7, 9, 1)));
    EXPECT_EQ(ts.transpose().m20, 5.0f);
    EXPECT_FLOAT_EQ(ts.determinant(), 6.0f);

    // The ranges 0 to 10 and 0 to 20 are each mapped onto -1 to 1.
    const Matrix2D o = Matrix2D::Ortho(0, 10, 0, 20);
    EXPECT_TRUE(o.MultiplyPoint2x3(10, 20).Equals(Vec2(1, 1)));
    EXPECT_TRUE(o.MultiplyPoint2x3(0, 0).Equals(Vec2(-1, -1)));
    const Matrix2D p = Matrix2D::Perspective(90.0f, 2.0f);
    // Half of 90 degrees has cotangent 1, which goes in m11; m00 is that divided by the aspect
    // ratio 2.
    EXPECT_NEAR(p.m11, 1.0f, 1e-6f);
    EXPECT_NEAR(p.m00, 0.5f, 1e-6f);
    EXPECT_EQ(p.m22, 0.0f);
}

TEST(Matrix2D, FromMatrix4x4TakesRowsAndColumns013) {
    torvex::Mat4 m4;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m4(r, c) = static_cast<float>(r * 10 + c);
    const Matrix2D m(m4);
    EXPECT_EQ(m.m00, 0.0f);
    EXPECT_EQ(m.m01, 1.0f);
    EXPECT_EQ(m.m02, 3.0f);
    EXPECT_EQ(m.m10, 10.0f);
    EXPECT_EQ(m.m12, 13.0f);
    EXPECT_EQ(m.m20, 30.0f);
    EXPECT_EQ(m.m21, 31.0f);
    EXPECT_EQ(m.m22, 33.0f);
}

TEST(Matrix2D, ToStringRowOrder) {
    // Text runs row by row, although the flat index runs by column, with no newline at the end.
    EXPECT_EQ(Matrix2D::identity().ToString("F1"), "1.0\t0.0\t0.0\n0.0\t1.0\t0.0\n0.0\t0.0\t1.0");
}

}  // namespace
