// Scalar helpers and vectors.
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <climits>
#include <cmath>
#include <limits>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/math/MathF.h"
#include "platform/engine/math/Vec.h"

using namespace torvex;
namespace m = torvex::math;

namespace {

// NaN compares unequal even to itself, so tests that expect it back must use isnan.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One input and the integer expected from it.
struct RoundCase {
    float in;
    int out;
};

TEST(MathScalar, RoundToIntGoesHalfToEven) {
    // Ties go to the even neighbour, so 2.5 and 1.5 both give 2. The value 2.49999 is no tie and
    // simply rounds down. Inputs outside the int range stop at its ends, and NaN gives 0.
    const RoundCase cases[] = {{0.5f, 0},   {1.5f, 2},   {2.5f, 2},    {3.5f, 4},   {-0.5f, 0},
                               {-1.5f, -2}, {-2.5f, -2}, {2.49999f, 2}, {2.6f, 3},  {-2.6f, -3},
                               {1e10f, INT_MAX}, {-1e10f, INT_MIN}, {kNaN, 0}};
    for (const auto& c : cases) EXPECT_EQ(m::RoundToInt(c.in), c.out) << c.in;
    EXPECT_EQ(m::RoundHalfEven(2.5f), 2.0f);
    EXPECT_EQ(m::Round(-3.5f), -4.0f);
    // From 2^23 = 8388608 upwards a float has no fraction bits, so this is the last tie a float
    // can hold. Its neighbours are 8388607 and 8388608, and the even one wins.
    EXPECT_EQ(m::RoundHalfEven(8388607.5f), 8388608.0f);
    EXPECT_EQ(m::RoundHalfEven(16777216.0f), 16777216.0f);
    EXPECT_TRUE(std::isnan(m::RoundHalfEven(kNaN)));
    // Whatever rounding mode the thread is left in.
    const int saved = std::fegetround();
    // Under this mode the library functions that follow the current mode, such as rint, would turn
    // both 2.5 and 2.4 into 3. The expected 2 shows that the result must not depend on the mode.
    std::fesetround(FE_UPWARD);
    EXPECT_EQ(m::RoundToInt(2.5f), 2);
    EXPECT_EQ(m::RoundToInt(2.4f), 2);
    std::fesetround(FE_DOWNWARD);
    // Following the downward mode would give 3 here. The -2.6 below gives -3 either way.
    EXPECT_EQ(m::RoundToInt(3.5f), 4);
    EXPECT_EQ(m::RoundToInt(-2.6f), -3);
    // The mode belongs to the whole thread, so leaving it changed would affect the tests that run
    // afterwards.
    std::fesetround(saved);
}

TEST(MathScalar, TruncationIsDefinedEverywhere) {
    // Casting an out-of-range or NaN double to int is undefined in C++, so the function has to
    // settle those cases before it casts. Both int limits are exact as doubles and must pass
    // through unchanged.
    const struct {
        double in;
        int out;
    } cases[] = {{2.7, 2},
                 {-2.7, -2},
                 {0.0, 0},
                 {std::numeric_limits<double>::quiet_NaN(), 0},
                 {3e9, INT_MAX},
                 {-3e9, INT_MIN},
                 {2147483647.0, INT_MAX},
                 {-2147483648.0, INT_MIN},
                 {2147483520.0, 2147483520},
                 {std::numeric_limits<double>::infinity(), INT_MAX},
                 {-std::numeric_limits<double>::infinity(), INT_MIN}};
    for (const auto& c : cases) EXPECT_EQ(m::TruncToInt(c.in), c.out) << c.in;
    EXPECT_EQ(m::TruncToInt64(1e30), std::numeric_limits<std::int64_t>::max());
    // The value is beyond 32 bits and is cut towards zero, so the fraction goes and the result
    // does not step down to -12345678902.
    EXPECT_EQ(m::TruncToInt64(-12345678901.9), -12345678901LL);
    // Floor differs from a cast below zero: a cast would turn -0.5 into 0.
    EXPECT_EQ(m::FloorToInt(-0.5f), -1);
    EXPECT_EQ(m::CeilToInt(0.2f), 1);
}

TEST(MathScalar, Approximately) {
    // The allowed difference is the larger of two limits: a millionth of the bigger magnitude, and
    // a tiny floor that takes over near zero. Around 1 the limit is 1e-6, so a difference of 1e-7
    // passes and 1e-5 does not.
    const struct {
        float a, b;
        bool same;
    } cases[] = {
        {1.0f, 1.0f + 1e-7f, true},
        {1.0f, 1.00001f, false},
        {0.0f, 1e-44f, true},   // below 8 x the smallest float (1.12e-44)
        {0.0f, 2e-44f, false},
        {0.0f, m::kSmallestFloat, true},
        {1e6f, 1e6f + 0.5f, true},   // 1e-6 x 1e6 = 1
        {1e6f, 1e6f + 1.5f, false},
        {-1.0f, 1.0f, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m::Approximately(c.a, c.b), c.same) << c.a << " " << c.b;
        // Swapping the arguments must not change the answer, so the magnitude has to be taken from
        // both values and not from the first alone.
        EXPECT_EQ(m::Approximately(c.b, c.a), c.same) << c.b << " " << c.a;
    }
}

TEST(MathScalar, SmoothDampGuardsAZeroStep) {
    float v = 3.0f;
    // The arguments are the current value, the target, the velocity, the smoothing time and the
    // step. With a step of zero, the value and the velocity must both stay as they were.
    EXPECT_EQ(m::SmoothDamp(1.0f, 10.0f, v, 0.1f, 0.0f), 1.0f);
    EXPECT_EQ(v, 3.0f);
    // At the target with no time passing: no 0/0 velocity.
    v = 0.0f;
    EXPECT_EQ(m::SmoothDamp(5.0f, 5.0f, v, 0.1f, 0.0f), 5.0f);
    EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(m::SmoothDamp(5.0f, 7.0f, v, 0.1f, -0.5f), 5.0f);
    // NaN fails ordinary comparisons, so a guard written as "step <= 0" would let it through. It
    // has to be treated like a zero or negative step.
    EXPECT_EQ(m::SmoothDamp(5.0f, 7.0f, v, 0.1f, kNaN), 5.0f);
    EXPECT_EQ(v, 0.0f);
    // A zero smoothing time is taken as 0.0001 s: finite, lands on the target.
    v = 0.0f;
    // The time of 0.0001 gives omega = 2 / 0.0001 = 20000 and x = 20000 x 0.02 = 400, so almost
    // nothing of the distance is left after one step.
    const float r = m::SmoothDamp(0.0f, 10.0f, v, 0.0f, 0.02f);
    EXPECT_TRUE(std::isfinite(r));
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(r, 10.0f, 1e-3f);
}

TEST(MathScalar, SmoothDampApproachesWithoutOvershoot) {
    float pos = 0.0f;
    float v = 0.0f;
    float last = pos;
    for (int i = 0; i < 60; ++i) {
        // The velocity carries over from call to call through the reference, so one variable has
        // to serve the whole motion. Sixty steps cover one second, ten times the smoothing time.
        pos = m::SmoothDamp(pos, 10.0f, v, 0.1f, 1.0f / 60.0f);
        // The value may only move towards the target, and the next check stops it from passing it.
        EXPECT_GE(pos, last);
        EXPECT_LE(pos, 10.0f);
        last = pos;
    }
    EXPECT_NEAR(pos, 10.0f, 0.01f);
    // Worked value of one step: omega = 20, x = 0.4, decay = 1 / 1.49184.
    v = 0.0f;
    // The distance left is (1 + 0.4) / 1.49184 = 0.93844, so the value reaches 1 - 0.93844 =
    // 0.06156. The velocity must be reset first, because the loop above left its own in v.
    EXPECT_NEAR(m::SmoothDamp(0.0f, 1.0f, v, 0.1f, 0.02f), 0.06156f, 1e-4f);
    // Starting from rest, the new velocity is omega x x x decay = 20 x 0.4 / 1.49184 = 5.3625.
    EXPECT_NEAR(v, 5.3625f, 1e-3f);
    // A speed limit slows the first step.
    float vl = 0.0f;
    // This overload takes the speed limit before the step. Without a limit the step would scale
    // with the distance and cover 100 x 0.06156 = 6.156, far above the bound checked here.
    const float limited = m::SmoothDamp(0.0f, 100.0f, vl, 0.1f, 1.0f, 0.02f);
    EXPECT_GT(limited, 0.0f);
    EXPECT_LT(limited, 0.05f);
}

// The first two fields are inputs; the other two are the results expected from Repeat and PingPong
// for them.
struct WrapCase {
    float t, length, repeat, pingPong;
};

TEST(MathScalar, RepeatAndPingPong) {
    // Repeat starts again at 0 when t reaches the length, while PingPong touches the length and
    // turns back, so t = 2 with length 2 gives 0 and 2. Negative input must land in range too:
    // -0.5 gives 2 - 0.5 = 1.5 for Repeat and 0.5 for PingPong. A plain fmod would keep the minus
    // sign.
    const WrapCase cases[] = {
        {0.0f, 2.0f, 0.0f, 0.0f},  {1.0f, 2.0f, 1.0f, 1.0f},   {2.0f, 2.0f, 0.0f, 2.0f},
        {3.0f, 2.0f, 1.0f, 1.0f},  {4.0f, 2.0f, 0.0f, 0.0f},   {5.0f, 2.0f, 1.0f, 1.0f},
        {-1.0f, 2.0f, 1.0f, 1.0f}, {-0.5f, 2.0f, 1.5f, 0.5f},  {7.5f, 3.0f, 1.5f, 1.5f},
        {-0.25f, 1.0f, 0.75f, 0.25f}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(m::Repeat(c.t, c.length), c.repeat) << c.t << " " << c.length;
        EXPECT_FLOAT_EQ(m::PingPong(c.t, c.length), c.pingPong) << c.t << " " << c.length;
    }
}

TEST(MathScalar, AnglesAndSteps) {
    // The result is the shorter way round, above -180 and up to 180. From 0 to 190 is therefore
    // -170, while an exact half turn comes out as +180.
    const struct {
        float from, to, delta;
    } deltas[] = {{10, 350, -20}, {350, 10, 20}, {0, 180, 180}, {0, 190, -170}, {0, 720, 0},
                  {-90, 90, 180}, {45, -45, -90}};
    for (const auto& d : deltas) EXPECT_FLOAT_EQ(m::DeltaAngle(d.from, d.to), d.delta);
    // The blend runs 350 + 0.5 x 20 and is not wrapped back to 0, so callers can get angles of 360
    // or more.
    EXPECT_FLOAT_EQ(m::LerpAngle(350.0f, 10.0f, 0.5f), 360.0f);
    EXPECT_FLOAT_EQ(m::LerpAngle(0.0f, 90.0f, 2.0f), 90.0f);
    EXPECT_FLOAT_EQ(m::MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
    // A step longer than the distance left ends on the target.
    EXPECT_FLOAT_EQ(m::MoveTowards(0.0f, 2.0f, 3.0f), 2.0f);
    EXPECT_FLOAT_EQ(m::MoveTowards(0.0f, -10.0f, 3.0f), -3.0f);
    // The short way from 350 to 10 leads up through 360, so the value rises.
    EXPECT_FLOAT_EQ(m::MoveTowardsAngle(350.0f, 10.0f, 5.0f), 355.0f);
    EXPECT_EQ(m::Sign(0.0f), 1.0f);
    // Zero counts as positive, and negative zero does too, so a check of the sign bit would fail
    // here.
    EXPECT_EQ(m::Sign(-0.0f), 1.0f);
    EXPECT_EQ(m::Sign(-2.0f), -1.0f);
    // Equal ends would divide by zero; the answer is fixed at 0.
    EXPECT_EQ(m::InverseLerp(2.0f, 2.0f, 5.0f), 0.0f);
    EXPECT_EQ(m::InverseLerp(0.0f, 10.0f, 5.0f), 0.5f);
    EXPECT_EQ(m::InverseLerp(0.0f, 10.0f, 20.0f), 1.0f);
    // The ends may run downwards: (2.5 - 10) / (0 - 10) = 0.75.
    EXPECT_EQ(m::InverseLerp(10.0f, 0.0f, 2.5f), 0.75f);
    EXPECT_EQ(m::Lerp(0.0f, 10.0f, 1.5f), 10.0f);
    EXPECT_EQ(m::LerpUnclamped(0.0f, 10.0f, 1.5f), 15.0f);
    EXPECT_EQ(m::Clamp01(-1.0f), 0.0f);
    EXPECT_EQ(m::Clamp(5, 0, 3), 3);
    EXPECT_EQ(m::SmoothStep(0.0f, 1.0f, 0.5f), 0.5f);
    EXPECT_EQ(m::Sqrt(2.0f), static_cast<float>(std::sqrt(2.0)));
}

TEST(MathScalar, PowersOfTwo) {
    // An exact middle goes up: 6 lies 2 from both 4 and 8 and gives 8. Otherwise the nearer power
    // wins: 1500 is 476 from 1024 and 548 from 2048, while 1600 is nearer to 2048. Zero and
    // negative input gives 0 and does not count as a power of two.
    const struct {
        int in, next, closest;
        bool is;
    } cases[] = {{0, 0, 0, false},      {1, 1, 1, true},       {3, 4, 4, false},
                 {5, 8, 4, false},      {6, 8, 8, false},      {16, 16, 16, true},
                 {17, 32, 16, false},   {1000, 1024, 1024, false}, {1500, 2048, 1024, false},
                 {1600, 2048, 2048, false}, {-4, 0, 0, false}, {1 << 30, 1 << 30, 1 << 30, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(m::NextPowerOfTwo(c.in), c.next) << c.in;
        EXPECT_EQ(m::ClosestPowerOfTwo(c.in), c.closest) << c.in;
        EXPECT_EQ(m::IsPowerOfTwo(c.in), c.is) << c.in;
    }
    // The next power would be 2^31, which does not fit in an int, so the call throws. The closest
    // power has an answer that fits and stops at 2^30 instead.
    EXPECT_THROW(m::NextPowerOfTwo((1 << 30) + 1), corelib::ArgumentOutOfRangeException);
    EXPECT_EQ(m::ClosestPowerOfTwo(INT_MAX), 1 << 30);
}

TEST(MathVector, EqualityIsApproximate) {
    EXPECT_TRUE(Vec2(1, 2) == Vec2(1, 2 + 1e-6f));
    EXPECT_FALSE(Vec2(1, 2) == Vec2(1, 2 + 2e-5f));
    EXPECT_TRUE(Vec2(1, 2) != Vec2(1, 2 + 2e-5f));
    // The operator accepts this difference and Equals does not, so the two must not be swapped for
    // each other.
    EXPECT_FALSE(Vec2(1, 2).Equals(Vec2(1, 2 + 1e-6f)));
    EXPECT_TRUE(Vec3(1, 2, 3) == Vec3(1 + 5e-6f, 2, 3 - 5e-6f));
    EXPECT_FALSE(Vec3(1, 2, 3) == Vec3(1, 2, 3.0001f));
    EXPECT_TRUE(Vec4(1, 2, 3, 4) == Vec4(1, 2, 3, 4 + 1e-6f));
}

TEST(MathVector, NormalizeHasASmallMagnitudeRule) {
    EXPECT_TRUE(Vec2(3, 4).Normalized().Equals(Vec2(0.6f, 0.8f)));
    EXPECT_TRUE(Vec2(1e-6f, 0).Normalized().Equals(Vec2::Zero()));
    // A length of exactly 1e-5 still counts as zero; normalizing starts above it, as the next line
    // shows.
    EXPECT_TRUE(Vec2(1e-5f, 0).Normalized().Equals(Vec2::Zero()));
    EXPECT_TRUE(Vec2(2e-5f, 0).Normalized() == Vec2(1, 0));
    EXPECT_TRUE(Vec3(0, 0, 0).Normalized().Equals(Vec3::Zero()));
    EXPECT_TRUE(Vec3(0, 0, -7).Normalized().Equals(Vec3(0, 0, -1)));
    Vec3 v(2, 0, 0);
    // Normalize changes the vector in place, while Normalized returns the result and leaves its
    // source alone.
    v.Normalize();
    EXPECT_TRUE(v.Equals(Vec3(1, 0, 0)));
    EXPECT_FLOAT_EQ(Vec3(1, 2, 2).Magnitude(), 3.0f);
    EXPECT_FLOAT_EQ(Vec3(1, 2, 2).SqrMagnitude(), 9.0f);
}

TEST(MathVector, ProductsDistancesAndAngles) {
    // The order of the arguments sets the direction: right x up gives forward, and swapping them
    // would give back.
    EXPECT_TRUE(Vec3::Cross(Vec3::Right(), Vec3::Up()).Equals(Vec3::Forward()));
    EXPECT_TRUE(Vec3::Cross(Vec3::Up(), Vec3::Forward()).Equals(Vec3::Right()));
    EXPECT_EQ(Vec3::Dot(Vec3(1, 2, 3), Vec3(4, -5, 6)), 12.0f);
    EXPECT_EQ(Vec2::Dot(Vec2(1, 2), Vec2(3, 4)), 11.0f);
    EXPECT_FLOAT_EQ(Vec3::Distance(Vec3(1, 1, 1), Vec3(1, 4, 5)), 5.0f);
    EXPECT_FLOAT_EQ(Vec2::Distance(Vec2(0, 0), Vec2(3, 4)), 5.0f);
    // A zero vector has no direction, and its angle is taken as 0. The squared length of (1e-20,
    // 0) is about 1e-40, below the normal float range, so that row guards the division by the
    // lengths.
    const struct {
        Vec2 a, b;
        float deg;
    } angles[] = {{{1, 0}, {0, 1}, 90}, {{1, 0}, {-1, 0}, 180}, {{1, 0}, {1, 1}, 45},
                  {{0, 0}, {1, 0}, 0},  {{1, 0}, {1e-20f, 0}, 0}, {{2, 0}, {5, 0}, 0}};
    for (const auto& c : angles) EXPECT_NEAR(Vec2::Angle(c.a, c.b), c.deg, 1e-4f);
    // Counter-clockwise is positive with y pointing up, so turning from +x to -y is -90.
    EXPECT_NEAR(Vec2::SignedAngle(Vec2(1, 0), Vec2(0, -1)), -90.0f, 1e-4f);
    EXPECT_NEAR(Vec3::Angle(Vec3::Up(), Vec3(0, 1, 1)), 45.0f, 1e-4f);
    EXPECT_TRUE(Vec3::Scale(Vec3(1, 2, 3), Vec3(2, 3, 4)).Equals(Vec3(2, 6, 12)));
    EXPECT_TRUE((Vec2(1, 2) * Vec2(3, 4)).Equals(Vec2(3, 8)));
    EXPECT_TRUE(Vec3::Min(Vec3(1, 5, 3), Vec3(2, 4, 3)).Equals(Vec3(1, 4, 3)));
    EXPECT_TRUE(Vec2::Max(Vec2(1, 5), Vec2(2, 4)).Equals(Vec2(2, 5)));
    // Only the direction of the second vector matters: 4 x 2 / (2 x 2) = 2, and 2 x (0, 2, 0) =
    // (0, 4, 0).
    EXPECT_TRUE(Vec3::Project(Vec3(3, 4, 0), Vec3(0, 2, 0)).Equals(Vec3(0, 4, 0)));
    // Projecting onto a zero vector would divide by a squared length of 0; the result is zero
    // instead.
    EXPECT_TRUE(Vec3::Project(Vec3(3, 4, 0), Vec3::Zero()).Equals(Vec3::Zero()));
}

TEST(MathVector, LerpAndMoveTowards) {
    EXPECT_TRUE(Vec3::Lerp(Vec3(0, 0, 0), Vec3(10, 20, 30), 0.5f).Equals(Vec3(5, 10, 15)));
    EXPECT_TRUE(Vec3::Lerp(Vec3(0, 0, 0), Vec3(10, 20, 30), 2.0f).Equals(Vec3(10, 20, 30)));
    EXPECT_TRUE(Vec3::LerpUnclamped(Vec3(0, 0, 0), Vec3(1, 2, 3), 2.0f).Equals(Vec3(2, 4, 6)));
    EXPECT_TRUE(Vec2::Lerp(Vec2(0, 0), Vec2(1, 1), -1.0f).Equals(Vec2(0, 0)));
    // The distance is 5, so a step of 1 covers a fifth of (3, 4).
    EXPECT_TRUE(Vec2::MoveTowards(Vec2(0, 0), Vec2(3, 4), 1.0f) == Vec2(0.6f, 0.8f));
    EXPECT_TRUE(Vec2::MoveTowards(Vec2(0, 0), Vec2(3, 4), 10.0f).Equals(Vec2(3, 4)));
    // With no distance left there is no direction to divide out, so the target has to be returned
    // before that division.
    EXPECT_TRUE(Vec3::MoveTowards(Vec3(1, 1, 1), Vec3(1, 1, 1), 1.0f).Equals(Vec3(1, 1, 1)));
    EXPECT_TRUE(Vec3::MoveTowards(Vec3(0, 0, 0), Vec3(0, 0, 2), 2.0f).Equals(Vec3(0, 0, 2)));
    Vec2 vel;
    // An infinite limit means no speed cap, and it has to be spelled out because the step comes
    // after it. A step of zero leaves position and velocity unchanged, as in the scalar version.
    const Vec2 still = Vec2::SmoothDamp(Vec2(1, 2), Vec2(5, 5), vel, 0.1f, m::kInfinity, 0.0f);
    EXPECT_TRUE(still.Equals(Vec2(1, 2)));
    EXPECT_TRUE(vel.Equals(Vec2::Zero()));
}

TEST(MathVector, ConversionsIndexAndHash) {
    // The conversion from Vec2 is implicit and sets z to 0, which also lets the sum below mix the
    // two types. The way back drops z.
    const Vec3 v3 = Vec2(1, 2);
    EXPECT_TRUE(v3.Equals(Vec3(1, 2, 0)));
    EXPECT_TRUE(Vec2(Vec3(4, 5, 6)).Equals(Vec2(4, 5)));
    EXPECT_TRUE((Vec3(1, 1, 1) + Vec2(1, 2)).Equals(Vec3(2, 3, 1)));
    EXPECT_TRUE(Vec4(Vec3(1, 2, 3), 4).Xyz().Equals(Vec3(1, 2, 3)));
    Vec3 v(1, 2, 3);
    v[2] = 9;
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v.z, 9.0f);
    EXPECT_THROW((void)v[3], corelib::IndexOutOfRangeException);
    EXPECT_THROW((void)Vec2()[-1], corelib::IndexOutOfRangeException);
    EXPECT_THROW((void)Vec4()[4], corelib::IndexOutOfRangeException);

    const auto bits = [](float f) { return std::bit_cast<std::int32_t>(f); };
    // The expected hash is x ^ (y << 2) ^ (z >> 2) on the raw float bits. The left shift goes
    // through unsigned so that no signed value overflows. The right shift stays signed and copies
    // the sign bit down, which the negative z is there to show.
    const std::int32_t expect = bits(1.0f) ^
                                static_cast<std::int32_t>(static_cast<std::uint32_t>(bits(2.0f)) << 2) ^
                                (bits(-3.0f) >> 2);
    EXPECT_EQ(Vec3(1, 2, -3).Hash(), expect);
    // The two zeros compare equal but differ in the sign bit, so the hash has to bring them
    // together before it mixes the bits.
    EXPECT_EQ(Vec3(-0.0f, 0, 0).Hash(), Vec3(0, 0, 0).Hash());
}

}  // namespace
