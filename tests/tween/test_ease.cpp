// The ease curves against an independent double-precision evaluation, and their exact values.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "platform/tween/Ease.h"

namespace tween {
namespace {

// Checks the float ease curves by computing the same shapes again in double precision. Reference
// gives the fraction of the change reached at a progress t, and the first test scales it to a
// start and an end and compares it with the function that Curve returns for the same number. The
// later tests pin results that must be exact, then the mapping between numbers, names and curves,
// and how Sample treats number 32.
constexpr double kPi = std::numbers::pi;

double Clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Four parabolas with the same steepness, joined at 1, 2 and 2.5 parts of 2.75. For t = 0.5 the
// second applies: 7.5625 * (0.5 - 0.5454...)^2 + 0.75 = 0.765625.
double OutBounce(double t) {
    if (t < 1 / 2.75) return 7.5625 * t * t;
    if (t < 2 / 2.75) return 7.5625 * (t - 1.5 / 2.75) * (t - 1.5 / 2.75) + 0.75;
    if (t < 2.5 / 2.75) return 7.5625 * (t - 2.25 / 2.75) * (t - 2.25 / 2.75) + 0.9375;
    return 7.5625 * (t - 2.625 / 2.75) * (t - 2.625 / 2.75) + 0.984375;
}

// A sine with period 0.3, delayed by a quarter period, so Wave(0) is -1. That lets the out-elastic
// form begin at 1 * -1 + 1 = 0.
double Wave(double u) { return std::sin((u - 0.075) * 2 * kPi / 0.3); }

// Each curve as a fraction of the change, from progress t (start 0, change 1).
double Reference(int type, double t) {
    // The in-out curves run their first half for u below 1 and the second from there on. Case 2 at
    // t = 0.25 has u = 0.5 and gives 0.125; at t = 0.75 it has u = 1.5 and gives 0.875.
    const double u = 2 * t;  // the in-out split
    const bool first = u < 1;
    const double s = 1.70158, s2 = 1.70158 * 1.525;
    switch (type) {
        case 0: return t * t;
        case 1: return -t * (t - 2);
        case 2: return first ? 0.5 * u * u : -0.5 * ((u - 1) * (u - 3) - 1);
        case 3: return t * t * t;
        case 4: return std::pow(t - 1, 3) + 1;
        case 5: return first ? 0.5 * u * u * u : 0.5 * (std::pow(u - 2, 3) + 2);
        case 6: return std::pow(t, 4);
        case 7: return -(std::pow(t - 1, 4) - 1);
        case 8: return first ? 0.5 * std::pow(u, 4) : -0.5 * (std::pow(u - 2, 4) - 2);
        case 9: return std::pow(t, 5);
        case 10: return std::pow(t - 1, 5) + 1;
        case 11: return first ? 0.5 * std::pow(u, 5) : 0.5 * (std::pow(u - 2, 5) + 2);
        case 12: return 1 - std::cos(t * kPi / 2);
        case 13: return std::sin(t * kPi / 2);
        case 14: return -0.5 * (std::cos(kPi * t) - 1);
        // Not pinned at the ends: t = 0 gives 2^-10, not 0, and the next case stops the same
        // amount short of 1. ExactValues relies on both.
        case 15: return std::pow(2.0, 10 * (t - 1));
        case 16: return 1 - std::pow(2.0, -10 * t);
        case 17: return first ? 0.5 * std::pow(2.0, 10 * (u - 1)) : 0.5 * (2 - std::pow(2.0, -10 * (u - 1)));
        // The circular curves take the root of a negative number for some progress outside 0..1.
        // Here t = 1.5 gives sqrt(1 - 2.25), which is NaN.
        case 18: return -(std::sqrt(1 - t * t) - 1);
        case 19: return std::sqrt(1 - (t - 1) * (t - 1));
        case 20: return first ? -0.5 * (std::sqrt(1 - u * u) - 1) : 0.5 * (std::sqrt(1 - (u - 2) * (u - 2)) + 1);
        case 21: return Clamp01(t);
        case 22: {
            const double v = Clamp01(t);
            return (std::sin(v * kPi * (0.2 + 2.5 * v * v * v)) * std::pow(1 - v, 2.2) + v) * (1 + 1.2 * (1 - v));
        }
        // The in-bounce is the out-bounce mirrored in time and value, and the in-out form squeezes
        // one of each into half the range. At t = 0.25 case 25 gives (1 - 0.765625) * 0.5 =
        // 0.1171875.
        case 23: return 1 - OutBounce(1 - t);
        case 24: return OutBounce(t);
        case 25: return t < 0.5 ? (1 - OutBounce(1 - u)) * 0.5 : OutBounce(u - 1) * 0.5 + 0.5;
        case 26: return t * t * ((s + 1) * t - s);
        case 27: return (t - 1) * (t - 1) * ((s + 1) * (t - 1) + s) + 1;
        case 28:
            return first ? 0.5 * u * u * ((s2 + 1) * u - s2) : 0.5 * ((u - 2) * (u - 2) * ((s2 + 1) * (u - 2) + s2) + 2);
        case 29:
            // The elastic formulas miss an end slightly: this one would give about -0.0005 at t =
            // 0. The ends are therefore returned directly.
            if (t == 0) return 0;
            if (t == 1) return 1;
            return -std::pow(2.0, 10 * (t - 1)) * Wave(t - 1);
        case 30:
            if (t == 0) return 0;
            if (t == 1) return 1;
            return std::pow(2.0, -10 * t) * Wave(t) + 1;
        case 31:
            if (t == 0) return 0;
            if (u == 2) return 1;
            return first ? -0.5 * std::pow(2.0, 10 * (u - 1)) * Wave(u - 1)
                         : 0.5 * std::pow(2.0, -10 * (u - 1)) * Wave(u - 1) + 1;
    }
    // A number without a case yields NaN, and the comparison would then demand NaN from the curve,
    // so a new curve needs its formula here.
    return NAN;
}

TEST(EaseCurves, EveryCurveMatchesTheDoublePrecisionFormulas) {
    // One rising and one falling range, with changes of 8 and -8, so a curve that mishandles the
    // sign of the change is caught.
    const float starts[][2] = {{2.0f, 10.0f}, {5.0f, -3.0f}};
    const float progress[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, -0.5f, 1.5f};
    for (int type = 0; type <= kLastCurve; ++type) {
        CurveFn f = Curve(type);
        ASSERT_NE(f, nullptr) << type;
        for (const auto& se : starts) {
            const float b = se[0], e = se[1];
            const double c = static_cast<double>(e) - b;
            for (float t : progress) {
                // For type 0 from 2 to 10 at t = 0.25 this is 2 + 8 * 0.0625 = 2.5.
                const double want = b + c * Reference(type, t);
                const float got = f(b, e, t);
                const std::string where = std::string(EaseTypeName(type)) + " at " + std::to_string(t) + " from " +
                                          std::to_string(b) + " to " + std::to_string(e);
                // NaN compares unequal to everything, so EXPECT_NEAR would fail even when both
                // sides are NaN.
                if (std::isnan(want)) {
                    EXPECT_TRUE(std::isnan(got)) << where;
                    continue;
                }
                // Far outside 0..1 the exponential curves grow by 2^5; the error grows with them.
                const double scale = std::max(1.0, std::fabs(want - b) / std::fabs(c));
                // The tolerance is 0.00008 for a change of 8. Type 15 at t = 1.5 reaches 32 times
                // the change, so it is allowed 0.00256.
                EXPECT_NEAR(got, want, 1e-5 * std::fabs(c) * scale) << where;
            }
        }
    }
}

TEST(EaseCurves, ExactValues) {
    using namespace ease;
    // The offset 8/1024 is a power of two, so the float sum can be compared exactly.
    EXPECT_EQ(EaseInExpo(2.0f, 10.0f, 0.0f), 2.0f + 8.0f / 1024.0f);
    EXPECT_EQ(EaseOutExpo(2.0f, 10.0f, 1.0f), 10.0f - 8.0f / 1024.0f);
    EXPECT_EQ(Linear(2.0f, 10.0f, -0.5f), 2.0f);
    EXPECT_EQ(Linear(2.0f, 10.0f, 1.5f), 10.0f);
    EXPECT_EQ(EaseInQuad(2.0f, 10.0f, 1.5f), 2.0f + 2.25f * 8.0f);
    for (auto f : {EaseInElastic, EaseOutElastic, EaseInOutElastic}) {
        EXPECT_EQ(f(2.0f, 10.0f, 0.0f), 2.0f);
        EXPECT_EQ(f(2.0f, 10.0f, 1.0f), 10.0f);
        EXPECT_EQ(f(-7.25f, 3.5f, 0.0f), -7.25f);
        EXPECT_EQ(f(-7.25f, 3.5f, 1.0f), 3.5f);
    }
    // Clerp treats its values as degrees and takes the short way round without wrapping the
    // result. From 350 to 10 is +20, so half way is 360 rather than 0; from 10 to 350 is -20,
    // which gives 0.
    EXPECT_EQ(Clerp(350.0f, 10.0f, 0.5f), 360.0f);
    EXPECT_EQ(Clerp(10.0f, 350.0f, 0.5f), 0.0f);
    EXPECT_EQ(Clerp(0.0f, 90.0f, 0.5f), 45.0f);
    EXPECT_EQ(Clerp(0.0f, 90.0f, 2.0f), 180.0f);  // not clamped
    for (float a : {1.0f, -3.5f, 100.0f}) {
        EXPECT_EQ(Punch(a, 0.0f), 0.0f);
        EXPECT_EQ(Punch(a, 1.0f), 0.0f);
    }
    // At 0.1 the decay is 2^-1, which halves the amplitude of 2 to 1, leaving sin(120 degrees),
    // about 0.866.
    EXPECT_NEAR(Punch(2.0f, 0.1f), 2.0 * std::pow(2.0, -1.0) * std::sin(0.1 * 2 * kPi / 0.3), 1e-6);
}

TEST(EaseCurves, NumbersAndNames) {
    // Number 32 has a name but no curve function, because a punch takes an amplitude instead of a
    // start and an end. Callers of Curve must handle nullptr.
    EXPECT_EQ(Curve(32), nullptr);
    EXPECT_EQ(Curve(-1), nullptr);
    EXPECT_EQ(Curve(33), nullptr);
    EXPECT_EQ(EaseTypeName(0), "easeInQuad");
    EXPECT_EQ(EaseTypeName(21), "linear");
    EXPECT_EQ(EaseTypeName(30), "easeOutElastic");
    EXPECT_EQ(EaseTypeName(32), "punch");
    EXPECT_EQ(EaseTypeName(33), "");
    // Name and number must convert both ways for each type; the lookup is case sensitive, as the
    // next line shows.
    for (int i = 0; i < kEaseTypeCount; ++i) EXPECT_EQ(EaseTypeFromName(EaseTypeName(i)), i);
    EXPECT_EQ(EaseTypeFromName("EaseOutElastic"), std::nullopt);
    // 32 in a tween: a punch of the change, back at the start at both ends.
    EXPECT_EQ(Sample(32, 4.0f, 6.0f, 0.0f), 4.0f);
    EXPECT_EQ(Sample(32, 4.0f, 6.0f, 1.0f), 4.0f);
    // The amplitude is the change, 6 - 4 = 2, and the punch is added to the start value.
    EXPECT_EQ(Sample(32, 4.0f, 6.0f, 0.1f), 4.0f + ease::Punch(2.0f, 0.1f));
    EXPECT_EQ(Sample(30, 4.0f, 6.0f, 0.3f), ease::EaseOutElastic(4.0f, 6.0f, 0.3f));
}

}  // namespace
}  // namespace tween
