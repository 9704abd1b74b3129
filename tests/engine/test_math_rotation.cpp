// Quaternions and 4x4 matrices.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/math/Mat4.h"
#include "platform/engine/math/Quat.h"
#include "platform/engine/math/Random.h"
#include "engine/test_math_expect.h"

using namespace torvex;

namespace {

// The tolerance is absolute and applies to each component separately, so the default suits values
// of about unit size. Tests on larger coordinates pass a wider one, such as 1e-3 in
// InverseRoundTrip.
void ExpectVecNear(const Vec3& a, const Vec3& b, float tol = 1e-5f) {
    torvex::testing::ExpectComponentsNear<3>(a, b, tol);
}

// Same rotation (q or -q) within tolerance.
void ExpectSameRotation(const Quat& a, const Quat& b, float tol = 1e-5f) {
    // For unit quaternions the dot product is the cosine of half the angle between them, and its
    // sign is dropped because q and -q turn vectors alike. A tolerance of 1e-5 on that cosine
    // accepts about half a degree: acos(0.99999) is 0.0045 rad, doubled is 0.009 rad. A quaternion
    // that is not of unit length also fails here.
    EXPECT_NEAR(std::fabs(Quat::Dot(a, b)), 1.0f, tol)
        << "(" << a.x << " " << a.y << " " << a.z << " " << a.w << ") vs (" << b.x << " " << b.y
        << " " << b.z << " " << b.w << ")";
}

// Difference of two angles in degrees, modulo 360.
float AngleDiff(float a, float b) { return std::fabs(math::DeltaAngle(a, b)); }

TEST(MathQuat, EulerAppliesZThenXThenY) {
    ExpectVecNear(Quat::Euler(0, 90, 0) * Vec3::Forward(), Vec3::Right());  // yaw: +z toward +x
    // A positive turn about x tips forward downwards, which also fixes that it carries up to
    // forward. The two-axis checks below build on these single-axis directions.
    ExpectVecNear(Quat::Euler(90, 0, 0) * Vec3::Forward(), Vec3::Down());
    ExpectVecNear(Quat::Euler(0, 0, 90) * Vec3::Right(), Vec3::Up());
    // x before y: up -> forward (x) -> right (y). The other order would leave forward.
    ExpectVecNear(Quat::Euler(90, 90, 0) * Vec3::Up(), Vec3::Right());
    // z before y: right -> up (z) -> up (y). The other order would give back.
    ExpectVecNear(Quat::Euler(0, 90, 90) * Vec3::Right(), Vec3::Up());
    // z before x: right -> up (z) -> forward (x).
    ExpectVecNear(Quat::Euler(90, 0, 90) * Vec3::Right(), Vec3::Forward());
    // The product reads from right to left, so z = 50 acts first, then x = 40, then y = 30. Three
    // different nonzero angles are used so that a swapped order cannot pass by symmetry.
    const Quat composed = Quat::Euler(0, 30, 0) * Quat::Euler(40, 0, 0) * Quat::Euler(0, 0, 50);
    ExpectSameRotation(Quat::Euler(40, 30, 50), composed);
    ExpectSameRotation(Quat::Euler(Vec3(40, 30, 50)), composed);
}

TEST(MathQuat, EulerRoundTripsOverATable) {
    // Each row gives the angles fed in and the triple expected back. A negative angle gains a full
    // turn, so -30 becomes 330. When x lies beyond 90, it comes back as 180 - x and the other two
    // gain 180: (120, 30, 60) becomes (60, 210, 240).
    const struct {
        Vec3 in;
        Vec3 out;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{10, 20, 30}, {10, 20, 30}},
        {{45, 0, 0}, {45, 0, 0}},
        {{0, 270, 0}, {0, 270, 0}},
        {{350, 10, 200}, {350, 10, 200}},
        {{80, 45, 120}, {80, 45, 120}},
        {{-30, -60, -90}, {330, 300, 270}},
        {{0, 0, 359.5f}, {0, 0, 359.5f}},
        {{0, 720, 0}, {0, 0, 0}},
        {{-10, 0, 0}, {350, 0, 0}},
        // x beyond 90 comes back as the equivalent triple with x in -90..90.
        {{100, 0, 0}, {80, 180, 180}},
        {{180, 0, 0}, {0, 180, 180}},
        {{120, 30, 60}, {60, 210, 240}},
    };
    for (const auto& c : cases) {
        const Vec3 e = Quat::Euler(c.in).EulerAngles();
        // The difference is taken modulo 360, so a result of 359.9999 still matches an expected 0.
        EXPECT_LT(AngleDiff(e.x, c.out.x), 2e-3f) << c.in.x << " " << c.in.y << " " << c.in.z;
        EXPECT_LT(AngleDiff(e.y, c.out.y), 2e-3f) << c.in.x << " " << c.in.y << " " << c.in.z;
        EXPECT_LT(AngleDiff(e.z, c.out.z), 2e-3f) << c.in.x << " " << c.in.y << " " << c.in.z;
        // The modulo comparison above would accept -30 in place of 330, so the half-open range 0
        // to 360 needs its own check.
        for (float a : {e.x, e.y, e.z}) {
            EXPECT_GE(a, 0.0f);
            EXPECT_LT(a, 360.0f);
        }
        // Rebuilding the rotation from the returned angles checks them against the input without
        // relying on the expected column of the table.
        ExpectSameRotation(Quat::Euler(e), Quat::Euler(c.in));
    }
}

// With x at 90 or -90 the y and z turns share one vertical axis, so only their combination can be
// recovered. The answer is expected to put it all in y and leave z at 0. For (90, 30, 20), z works
// against y and leaves y = 30 - 20 = 10; for (-90, 10, 50) they add up to 60.
TEST(MathQuat, EulerGimbalCasesKeepTheRotation) {
    const Vec3 cases[] = {{90, 30, 0}, {90, 30, 20}, {-90, 10, 50}, {270, 0, 45}, {90, 0, 0}};
    for (const Vec3& c : cases) {
        const Quat q = Quat::Euler(c);
        const Vec3 e = q.EulerAngles();
        EXPECT_LT(AngleDiff(e.z, 0.0f), 1e-3f);
        // The value of y is not compared directly. With z held at 0, only the right y rebuilds the
        // same rotation.
        ExpectSameRotation(Quat::Euler(e), q, 1e-5f);
    }
    // With z already 0 there is nothing to fold into y, so x and y themselves must come back.
    const Vec3 e = Quat::Euler(90, 30, 0).EulerAngles();
    EXPECT_NEAR(e.x, 90.0f, 1e-3f);
    EXPECT_NEAR(e.y, 30.0f, 1e-3f);
}

TEST(MathQuat, EulerRoundTripOfRandomRotations) {
    // The fixed seed makes a failing run repeatable.
    Random rng(7);
    for (int i = 0; i < 200; ++i) {
        // Angles up to two full turns either way exercise the wrapping as well as the conversion.
        // C++ leaves the order of the three draws open, so which draw lands on which axis may
        // differ between compilers; the check holds for any assignment.
        const Quat q = Quat::Euler(rng.Range(-720.0f, 720.0f), rng.Range(-720.0f, 720.0f),
                                   rng.Range(-720.0f, 720.0f));
        ExpectSameRotation(Quat::Euler(q.EulerAngles()), q, 2e-5f);
    }
}

TEST(MathQuat, AngleAxisAndBack) {
    ExpectSameRotation(Quat::AngleAxis(90, Vec3::Up()), Quat::Euler(0, 90, 0));
    // The axis may have any nonzero length; a length of 5 must not change the angle.
    ExpectSameRotation(Quat::AngleAxis(90, Vec3(0, 5, 0)), Quat::Euler(0, 90, 0));
    ExpectSameRotation(Quat::AngleAxis(-45, Vec3::Right()), Quat::Euler(-45, 0, 0));
    // A zero axis gives no direction to turn about, so the result is no turn at all.
    EXPECT_TRUE(Quat::AngleAxis(30, Vec3::Zero()).Equals(Quat::Identity()));
    float angle = 0;
    Vec3 axis;
    // Both results come back through the reference arguments, the angle in degrees and the axis at
    // unit length, here about (0.7071, 0.7071, 0).
    Quat::AngleAxis(120, Vec3(1, 1, 0)).ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 120.0f, 1e-3f);
    ExpectVecNear(axis, Vec3(1, 1, 0).Normalized());
    Quat::Identity().ToAngleAxis(angle, axis);
    // Only the angle is checked, since a turn of zero has no particular axis.
    EXPECT_EQ(angle, 0.0f);
}

TEST(MathQuat, FromToRotation) {
    // The last three pairs are exact opposites. Their cross product is zero and gives no axis, so
    // these rows need a perpendicular axis found some other way. Other rows use lengths other than
    // 1, because only the directions should matter.
    const struct {
        Vec3 from, to;
    } cases[] = {{Vec3::Forward(), Vec3::Right()}, {Vec3::Forward(), Vec3::Up()},
                 {Vec3(1, 0, 0), Vec3(0, 1, 0)},   {Vec3(0, 0, 5), Vec3(0, 3, 0)},
                 {Vec3(1, 2, 3), Vec3(-3, 1, 2)},  {Vec3::Forward(), Vec3::Back()},
                 {Vec3::Up(), Vec3::Down()},       {Vec3(1, 1, 0), Vec3(-1, -1, 0)}};
    for (const auto& c : cases) {
        const Quat q = Quat::FromToRotation(c.from, c.to);
        // A rotation keeps length, so both sides are normalized before they are compared.
        ExpectVecNear(q * c.from.Normalized(), c.to.Normalized());
        // Shortest arc: the turn equals the angle between the directions.
        EXPECT_NEAR(Quat::Angle(Quat::Identity(), q), Vec3::Angle(c.from, c.to), 1e-2f);
    }
    // Forward to a direction turns about the vertical for a level target.
    float angle = 0;
    Vec3 axis;
    Quat::FromToRotation(Vec3::Forward(), Vec3::Right()).ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 90.0f, 1e-3f);
    ExpectVecNear(axis, Vec3::Up());
    // A half turn about x would also take forward to back, but its dot product with a half turn
    // about y is 0. This line therefore pins the vertical axis for that pair.
    ExpectSameRotation(Quat::FromToRotation(Vec3::Forward(), Vec3::Back()), Quat::Euler(0, 180, 0));
    EXPECT_TRUE(Quat::FromToRotation(Vec3::Zero(), Vec3::Up()).Equals(Quat::Identity()));
    // Parallel directions of different length need no turn.
    EXPECT_TRUE(Quat::FromToRotation(Vec3::Up(), Vec3(0, 2, 0)) == Quat::Identity());
}

TEST(MathQuat, LookRotation) {
    EXPECT_TRUE(Quat::LookRotation(Vec3::Forward()) == Quat::Identity());
    ExpectSameRotation(Quat::LookRotation(Vec3::Right()), Quat::Euler(0, 90, 0));
    ExpectSameRotation(Quat::LookRotation(Vec3::Back()), Quat::Euler(0, 180, 0));
    // Neither the direction nor the up vector has to be of unit length.
    ExpectSameRotation(Quat::LookRotation(Vec3(0, 0, 3), Vec3(0, 7, 0)), Quat::Identity());
    EXPECT_TRUE(Quat::LookRotation(Vec3::Zero()).Equals(Quat::Identity()));

    // A diagonal target: forward lands on it, right stays level, up leans toward world up.
    const Vec3 dirs[] = {{1, 0, 1}, {1, 1, 1}, {-2, -1, 0.5f}, {0.3f, 0.9f, -0.1f}};
    for (const Vec3& d : dirs) {
        const Quat q = Quat::LookRotation(d);
        ExpectVecNear(q * Vec3::Forward(), d.Normalized());
        // A level right vector means there is no sideways tilt. A view rolled by 180 degrees would
        // be level too, which is why the next check asks for up to point above the horizon.
        EXPECT_NEAR((q * Vec3::Right()).y, 0.0f, 1e-5f);
        EXPECT_GT((q * Vec3::Up()).y, 0.0f);
        // Unit length matters because ExpectSameRotation reads the dot product as a cosine.
        EXPECT_NEAR(Quat::Dot(q, q), 1.0f, 1e-5f);
    }
    // A custom up.
    const Quat side = Quat::LookRotation(Vec3::Forward(), Vec3::Right());
    // Taking right as up rolls the frame a quarter turn about forward, and forward itself must not
    // move.
    ExpectVecNear(side * Vec3::Up(), Vec3::Right());
    ExpectVecNear(side * Vec3::Forward(), Vec3::Forward());
    // Up parallel to forward: still faces the direction.
    ExpectVecNear(Quat::LookRotation(Vec3::Down()) * Vec3::Forward(), Vec3::Down());
    // The direction is now parallel to the default up, so the cross product of the two is zero.
    // Only the facing is checked; the roll is left open.
    ExpectVecNear(Quat::LookRotation(Vec3(0, 4, 0)) * Vec3::Forward(), Vec3::Up());
}

TEST(MathQuat, MultiplyInverseAndInterpolate) {
    const Quat a = Quat::Euler(10, 20, 30);
    const Quat b = Quat::Euler(-40, 75, 5);
    const Vec3 v(1, 2, 3);
    // This fixes the meaning of the product: b acts first, then a.
    ExpectVecNear((a * b) * v, a * (b * v));
    ExpectVecNear(a.Inverse() * (a * v), v);
    ExpectSameRotation(a * Quat::Inverse(a), Quat::Identity());
    EXPECT_NEAR(Quat::Angle(Quat::Identity(), Quat::Euler(0, 90, 0)), 90.0f, 1e-3f);
    // Exact zero is a strict demand. A dot product one float step below 1 would already give 2 x
    // acos(0.99999994), about 0.04 degrees.
    EXPECT_EQ(Quat::Angle(a, a), 0.0f);
    // The negated quaternion has a dot product of -1 with a. Without dropping the sign, that would
    // read as 2 x acos(-1) = 360 degrees.
    EXPECT_NEAR(Quat::Angle(a, Quat(-a.x, -a.y, -a.z, -a.w)), 0.0f, 1e-3f);

    const Quat y90 = Quat::Euler(0, 90, 0);
    ExpectSameRotation(Quat::Slerp(Quat::Identity(), y90, 0.5f), Quat::Euler(0, 45, 0));
    // Slerp limits the fraction to 1 and stops at the target, while the unclamped form carries on
    // to 2 x 90 = 180 degrees.
    ExpectSameRotation(Quat::Slerp(Quat::Identity(), y90, 2.0f), y90);
    ExpectSameRotation(Quat::SlerpUnclamped(Quat::Identity(), y90, 2.0f), Quat::Euler(0, 180, 0));
    // Halfway, a normalized straight blend and the arc agree by symmetry, so 45 is right for both.
    // At a quarter such a blend would give about 21.6 degrees instead of 22.5, so other fractions
    // cannot share expected values.
    ExpectSameRotation(Quat::Lerp(Quat::Identity(), y90, 0.5f), Quat::Euler(0, 45, 0));
    // The shorter way round even when b is given as -b.
    const Quat negY90(-y90.x, -y90.y, -y90.z, -y90.w);
    // Without flipping the sign of one end, the midpoint would be a turn of -135 degrees, the
    // middle of the long way round.
    ExpectSameRotation(Quat::Slerp(Quat::Identity(), negY90, 0.5f), Quat::Euler(0, 45, 0));
    ExpectSameRotation(Quat::Lerp(Quat::Identity(), negY90, 0.5f), Quat::Euler(0, 45, 0));
    ExpectSameRotation(Quat::RotateTowards(Quat::Identity(), y90, 30), Quat::Euler(0, 30, 0));
    // The last argument is the largest step in degrees; a step longer than the 90 that remain ends
    // on the target.
    ExpectSameRotation(Quat::RotateTowards(Quat::Identity(), y90, 300), y90);

    // A zero quaternion has no direction to scale up, so identity stands in for it.
    EXPECT_TRUE(Quat::Normalize(Quat(0, 0, 0, 0)).Equals(Quat::Identity()));
    const Quat n = Quat(0, 0, 0, 2).Normalized();
    EXPECT_TRUE(n.Equals(Quat::Identity()));
    // The operator compares rotations, so opposite signs count as equal.
    EXPECT_TRUE(Quat(0, 0, 0, -1) == Quat::Identity());
    EXPECT_TRUE(a != b);
}

TEST(MathMat4, TrsAndMultiply) {
    const Vec3 t(1, 2, 3);
    const Quat r = Quat::Euler(0, 90, 0);
    const Vec3 s(2, 3, 4);
    const Mat4 m = Mat4::TRS(t, r, s);
    const Vec3 p(1, 1, 1);
    // Scale acts first, then rotation, then translation. Here (1, 1, 1) becomes (2, 3, 4), the
    // quarter turn makes it (4, 3, -2), and the offset gives (5, 5, 1).
    ExpectVecNear(m.MultiplyPoint3x4(p), t + r * Vec3::Scale(s, p));
    ExpectVecNear(m.MultiplyPoint(p), t + r * Vec3::Scale(s, p));
    // A direction takes scale and rotation but no translation, so the result is (4, 3, -2).
    ExpectVecNear(m.MultiplyVector(p), r * Vec3::Scale(s, p));
    ExpectVecNear(m.GetPosition(), t);
    const Mat4 composed = Mat4::Translate(t) * Mat4::Rotate(r) * Mat4::Scale(s);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(composed[i], m[i], 1e-6f) << i;
    EXPECT_TRUE(Mat4::Identity().IsIdentity());
    EXPECT_FALSE(m.IsIdentity());
    EXPECT_EQ(m(0, 3), 1.0f);
    EXPECT_EQ(m[12], 1.0f);  // index = row + 4 * column
    const Vec4 h = m * Vec4(p, 1.0f);
    ExpectVecNear(h.Xyz(), m.MultiplyPoint3x4(p));
    EXPECT_EQ(h.w, 1.0f);
}

TEST(MathMat4, InverseRoundTrip) {
    // The rows include a mirroring scale with a negative determinant, and one whose factors run
    // from 0.01 to 100 although the determinant is still 1.
    const struct {
        Vec3 t;
        Vec3 euler;
        Vec3 s;
    } cases[] = {{{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
                 {{5, -3, 2}, {10, 20, 30}, {1, 1, 1}},
                 {{100, 200, -50}, {80, 45, 120}, {2, 0.5f, 3}},
                 {{-1, 0, 7}, {0, 180, 0}, {-1, 1, 1}},
                 {{0.25f, 0.5f, 0.75f}, {33, 250, 12}, {0.01f, 100, 1}}};
    for (const auto& c : cases) {
        const Mat4 m = Mat4::TRS(c.t, Quat::Euler(c.euler), c.s);
        const Mat4 inv = m.Inverse();
        const Mat4 id = m * inv;
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 4; ++col)
                EXPECT_NEAR(id(r, col), r == col ? 1.0f : 0.0f, 2e-4f) << r << "," << col;
        const Vec3 p(3, -4, 5);
        ExpectVecNear(inv.MultiplyPoint3x4(m.MultiplyPoint3x4(p)), p, 1e-3f);
        // A rotation has determinant 1 and translation does not count, so only the scale factors
        // remain: 2 x 0.5 x 3 = 3 in the third row.
        EXPECT_NEAR(m.Determinant(), c.s.x * c.s.y * c.s.z, 1e-3f);
    }
    // A flattened axis makes the determinant 0, so there is no inverse; the zero matrix is the
    // expected answer rather than an exception.
    EXPECT_TRUE(Mat4::Scale(Vec3(1, 0, 1)).Inverse().Equals(Mat4::Zero()));
}

TEST(MathMat4, TransposeRowsColumnsAndIndex) {
    Mat4 m;
    // Each element holds its own flat index, which makes the column-by-column layout visible: row
    // 1 reads 1, 5, 9, 13 and column 1 reads 4, 5, 6, 7.
    for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(i);
    const Mat4 t = m.Transposed();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(t(r, c), m(c, r));
    EXPECT_TRUE(m.GetRow(1).Equals(Vec4(1, 5, 9, 13)));
    EXPECT_TRUE(m.GetColumn(1).Equals(Vec4(4, 5, 6, 7)));
    m.SetRow(0, Vec4(9, 9, 9, 9));
    EXPECT_EQ(m(0, 2), 9.0f);
    m.SetColumn(3, Vec4(1, 2, 3, 4));
    EXPECT_EQ(m(2, 3), 3.0f);
    EXPECT_THROW((void)m[16], corelib::IndexOutOfRangeException);
    EXPECT_THROW((void)m.GetRow(4), corelib::IndexOutOfRangeException);
    // Writing is bounds-checked as well as reading, and negative indices are covered along with
    // those past the end.
    EXPECT_THROW(m.SetColumn(-1, Vec4()), corelib::IndexOutOfRangeException);
}

TEST(MathMat4, PixelOrthoHasATopLeftOrigin) {
    // The arguments run left, right, bottom, top, near, far. Passing 600 as bottom and 0 as top
    // flips y: 0 maps to 1, and 300 maps to 2 x (300 - 600) / (0 - 600) - 1 = 0.
    const Mat4 p = Mat4::Ortho(0, 800, 600, 0, -1, 1);
    ExpectVecNear(p.MultiplyPoint(Vec3(0, 0, 0)), Vec3(-1, 1, 0));
    ExpectVecNear(p.MultiplyPoint(Vec3(800, 600, 0)), Vec3(1, -1, 0));
    ExpectVecNear(p.MultiplyPoint(Vec3(400, 300, 0)), Vec3(0, 0, 0));
    ExpectVecNear(p.MultiplyPoint(Vec3(800, 0, 0)), Vec3(1, 1, 0));
    const Mat4 unit = Mat4::Ortho(0, 1, 0, 1, -1, 1);  // unit square, bottom-left origin
    ExpectVecNear(unit.MultiplyPoint(Vec3(0, 0, 0)), Vec3(-1, -1, 0));
    ExpectVecNear(unit.MultiplyPoint(Vec3(1, 1, 0)), Vec3(1, 1, 0));
}

TEST(MathMat4, PerspectiveDividesByDepth) {
    const Mat4 p = Mat4::Perspective(90, 2, 1, 100);
    // The view looks along -z, so visible points have negative z. The near distance 1 maps to
    // depth -1 and the far distance 100 to depth 1.
    ExpectVecNear(p.MultiplyPoint(Vec3(0, 0, -1)), Vec3(0, 0, -1));
    ExpectVecNear(p.MultiplyPoint(Vec3(0, 0, -100)), Vec3(0, 0, 1), 1e-4f);
    // At depth 2 with a 90 degree field of view, y = 2 reaches the top edge; x is halved by aspect.
    const Vec3 edge = p.MultiplyPoint(Vec3(4, 2, -2));
    // Half the height at depth 2 is 2, and an aspect of 2 makes half the width 4, so x = 4 lies on
    // the right edge.
    EXPECT_NEAR(edge.x, 1.0f, 1e-5f);
    EXPECT_NEAR(edge.y, 1.0f, 1e-5f);
}

}  // namespace
