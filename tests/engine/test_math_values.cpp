// Colours, rectangles, bounds, random numbers, curves and gradients.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <set>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/math/Bounds.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Curve.h"
#include "platform/engine/math/Gradient.h"
#include "platform/engine/math/Random.h"
#include "platform/engine/math/Rect.h"
#include "engine/test_math_expect.h"

using namespace torvex;

namespace {

// Compares red, green, blue and alpha, so a wrong alpha fails as well as a wrong colour.
void ExpectColorNear(const Color& a, const Color& b, float tol = 1e-5f) {
    torvex::testing::ExpectComponentsNear<4>(a, b, tol);
}

TEST(MathColor, ToBytesRoundsHalfToEven) {
    // The input is limited to 0..1, scaled by 255 and rounded. The value 0.9 gives 229.5 and goes
    // to the even 230, while 0.41 gives 104.55, which is no tie. NaN becomes 0, and infinity
    // becomes 255.
    const struct {
        float in;
        int out;
    } cases[] = {{0.0f, 0},   {1.0f, 255}, {0.5f, 128},  // 127.5 -> 128
                 {0.3f, 76},  // 76.5 -> 76 (not 77)
                 {0.7f, 178}, // 178.5 -> 178
                 {0.1f, 26},  // 25.5 -> 26
                 {0.9f, 230}, {0.41f, 105}, {1.0f / 255.0f, 1}, {0.001f, 0}, {-0.5f, 0},
                 {1.5f, 255}, {std::numeric_limits<float>::quiet_NaN(), 0},
                 {std::numeric_limits<float>::infinity(), 255}};
    for (const auto& c : cases) EXPECT_EQ(Rgba8::FromUnit(c.in), c.out) << c.in;
    EXPECT_EQ(Rgba8(Color(0.3f, 0.5f, 1.0f, 0.0f)), Rgba8(76, 128, 255, 0));
}

TEST(MathColor, BytesToColourAndBack) {
    const Color c(Rgba8(255, 128, 0, 51));
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 128.0f / 255.0f);
    EXPECT_EQ(c.b, 0.0f);
    EXPECT_FLOAT_EQ(c.a, 0.2f);
    // The loop covers all byte values, as the trip through float must lose none of them. The
    // counter is an int because a byte would wrap from 255 to 0 and the loop would not end.
    for (int v = 0; v < 256; ++v) {
        const auto b = static_cast<std::uint8_t>(v);
        EXPECT_EQ(Rgba8(Color(Rgba8(b, b, b, b))), Rgba8(b, b, b, b)) << v;
    }
}

TEST(MathColor, ArithmeticLerpAndHex) {
    ExpectColorNear(Color(0.5f, 1, 0.2f, 1) * Color(0.5f, 0.5f, 1, 0.5f), Color(0.25f, 0.5f, 0.2f, 0.5f));
    // Both colours are opaque, so alpha stays at 1 while the other channels move.
    ExpectColorNear(Color::Lerp(Color::Black(), Color::White(), 0.25f), Color(0.25f, 0.25f, 0.25f, 1));
    ExpectColorNear(Color::Lerp(Color::Black(), Color::White(), 3.0f), Color::White());
    // The unclamped form may leave 0..1, so its results can be negative.
    ExpectColorNear(Color::LerpUnclamped(Color::Clear(), Color(1, 1, 1, 1), -1.0f), Color(-1, -1, -1, -1));
    EXPECT_TRUE(Color(1, 0, 0) == Color::Red());
    EXPECT_EQ(Color::Red().a, 1.0f);
    EXPECT_EQ(Color(0.1f, 0.7f, 0.3f).MaxColorComponent(), 0.7f);
    // The byte blend cuts the fraction off: 127.5 gives 127 and 1.5 gives 1. FromUnit above rounds
    // instead, so blending bytes and blending colours can differ by one.
    EXPECT_EQ(Rgba8::Lerp(Rgba8(0, 0, 0, 0), Rgba8(255, 10, 3, 100), 0.5f), Rgba8(127, 5, 1, 50));
    EXPECT_EQ(Rgba8::Lerp(Rgba8(0, 0, 0, 0), Rgba8(255, 255, 255, 255), 2.0f), Rgba8(255, 255, 255, 255));
    EXPECT_EQ(Rgba8(255, 0, 16, 128).ToHex(), "ff001080");
    EXPECT_EQ(Rgba8(0, 0, 0, 0).ToHex(), "00000000");
    // Red sits in the lowest byte and alpha in the highest, so the hex number reads in the reverse
    // order of ToHex.
    EXPECT_EQ(Rgba8(1, 2, 3, 4).Packed(), 0x04030201u);
    Color k;
    k[3] = 0.5f;
    EXPECT_EQ(k.a, 0.5f);
    EXPECT_THROW((void)k[4], corelib::IndexOutOfRangeException);
}

TEST(MathRect, EdgesContainsAndOverlaps) {
    const Rect r(1, 2, 10, 20);
    EXPECT_EQ(r.XMax(), 11.0f);
    EXPECT_EQ(r.YMax(), 22.0f);
    EXPECT_TRUE(r.Center().Equals(Vec2(6, 12)));
    EXPECT_TRUE(r.Min().Equals(Vec2(1, 2)));
    EXPECT_TRUE(r.Max().Equals(Vec2(11, 22)));
    // This builder takes the four edges, whereas the constructor takes a corner and a size: 11 - 1
    // = 10 and 22 - 2 = 20.
    EXPECT_EQ(Rect::MinMaxRect(1, 2, 11, 22), r);
    // The low edges belong to the rectangle and the high edges do not, so a point on the border
    // between two neighbours falls into just one of them.
    const struct {
        Vec2 p;
        bool in;
    } points[] = {{{1, 2}, true}, {{6, 12}, true}, {{11, 12}, false}, {{6, 22}, false},
                  {{0.99f, 12}, false}, {{10.99f, 21.99f}, true}};
    for (const auto& c : points) EXPECT_EQ(r.Contains(c.p), c.in) << c.p.x << "," << c.p.y;
    EXPECT_TRUE(r.Contains(Vec3(5, 5, 100)));

    // This covers the same area as r but is described from the far corner with negative sizes. The
    // plain tests treat it as holding nothing; passing true puts the edges in order first.
    const Rect flipped(11, 22, -10, -20);
    EXPECT_FALSE(flipped.Contains(Vec2(6, 12)));
    EXPECT_TRUE(flipped.Contains(Vec2(6, 12), true));

    EXPECT_TRUE(r.Overlaps(Rect(10, 21, 5, 5)));
    EXPECT_FALSE(r.Overlaps(Rect(11, 2, 5, 5)));  // touching edges only
    EXPECT_FALSE(r.Overlaps(Rect(-10, -10, 5, 5)));
    EXPECT_FALSE(r.Overlaps(flipped));
    EXPECT_TRUE(r.Overlaps(flipped, true));

    Rect e = r;
    // Moving one edge keeps the opposite one in place: x goes from 1 to 0 while the right edge
    // stays at 11, so the width grows from 10 to 11.
    e.SetXMin(0);
    EXPECT_EQ(e, Rect(0, 2, 11, 20));
    e.SetYMax(30);
    EXPECT_EQ(e.height, 28.0f);
    // The size is kept and the corner moves to half of it on the negative side: -11 / 2 and -28 /
    // 2.
    e.SetCenter(Vec2(0, 0));
    EXPECT_EQ(e, Rect(-5.5f, -14, 11, 28));
    // The far corner stays at (5.5, 14), so the size becomes 5.5 + 6 = 11.5 by 14 + 15 = 29.
    e.SetMin(Vec2(-6, -15));
    EXPECT_EQ(e, Rect(-6, -15, 11.5f, 29));
}

TEST(MathBounds, EncapsulateContainsIntersects) {
    // The constructor takes the centre and the full size, while the extents field holds half of
    // that size.
    Bounds b(Vec3(0, 0, 0), Vec3(2, 4, 6));
    EXPECT_TRUE(b.extents.Equals(Vec3(1, 2, 3)));
    EXPECT_TRUE(b.Min().Equals(Vec3(-1, -2, -3)));
    EXPECT_TRUE(b.Size().Equals(Vec3(2, 4, 6)));
    EXPECT_TRUE(b.Contains(Vec3(1, 2, 3)));   // the surface counts
    EXPECT_FALSE(b.Contains(Vec3(1.01f, 0, 0)));
    // The box grows only as far as needed: x now runs from -1 to 5, so the centre moves to 2 while
    // y and z are unchanged.
    b.Encapsulate(Vec3(5, 0, 0));
    EXPECT_TRUE(b.Min().Equals(Vec3(-1, -2, -3)));
    EXPECT_TRUE(b.Max().Equals(Vec3(5, 2, 3)));
    EXPECT_TRUE(b.center.Equals(Vec3(2, 0, 0)));
    // The added box spans 9 to 11 in y, which raises only the top of the bounds.
    b.Encapsulate(Bounds(Vec3(0, 10, 0), Vec3(2, 2, 2)));
    EXPECT_TRUE(b.Max().Equals(Vec3(5, 11, 3)));
    const Bounds a(Vec3(0, 0, 0), Vec3(2, 2, 2));
    // Touching counts as intersecting here, unlike Rect::Overlaps.
    EXPECT_TRUE(a.Intersects(Bounds(Vec3(2, 0, 0), Vec3(2, 2, 2))));  // touching faces
    EXPECT_FALSE(a.Intersects(Bounds(Vec3(2.5f, 0, 0), Vec3(2, 2, 2))));
    Bounds g = a;
    // The amount is added to the full size, which is 1 on each side.
    g.Expand(2);
    EXPECT_TRUE(g.Size().Equals(Vec3(4, 4, 4)));
    Bounds s;
    s.SetMinMax(Vec3(1, 1, 1), Vec3(3, 5, 7));
    EXPECT_TRUE(s.center.Equals(Vec3(2, 3, 4)));
}

TEST(MathRandom, SeedFixesTheSequence) {
    // xorshift128 from the seed's state fill (reference values of the documented generator).
    const struct {
        // Each seed is paired with its first four outputs in order. Any change to the seeding or
        // to the generator shows up here, and it would also change results that are reproduced
        // from a seed.
        std::int32_t seed;
        std::uint32_t first[4];
    } cases[] = {{0, {1900725526u, 1900725046u, 559298752u, 107093222u}},
                 {42, {4076870683u, 2922739962u, 1700172395u, 2620808347u}},
                 {-1, {110471304u, 1451848272u, 305508131u, 3111582328u}}};
    for (const auto& c : cases) {
        Random r(c.seed);
        for (std::uint32_t expect : c.first) EXPECT_EQ(r.NextUInt(), expect) << c.seed;
    }
    Random a(123), b(123), other(124);
    bool differs = false;
    for (int i = 0; i < 20; ++i) {
        const float va = a.Value();
        EXPECT_EQ(va, b.Value());
        // One differing draw among the twenty is enough, since two seeds may agree on a single
        // value by chance.
        differs |= va != other.Value();
    }
    EXPECT_TRUE(differs);
}

TEST(MathRandom, StateCanBeSavedAndRestored) {
    Random r(9);
    // One draw first moves the generator on, so the saved state is no longer the one that seeding
    // gives.
    r.NextUInt();
    const RandomState saved = r.GetState();
    const float x = r.Range(0.0f, 100.0f);
    const std::int32_t n = r.Range(0, 1000);
    r.SetState(saved);
    // The draws are repeated in the order they were first made, because each one advances the
    // state.
    EXPECT_EQ(r.Range(0.0f, 100.0f), x);
    EXPECT_EQ(r.Range(0, 1000), n);
    // Shifts and exclusive-ors of zeros give only zeros, so this state would produce 0 for good.
    // SetState is expected to put the state of seed 0 in its place.
    r.SetState(RandomState{});  // all zero would stick at zero
    EXPECT_EQ(r.GetState(), Random(0).GetState());
    // Seeding again must wipe out all that was drawn or restored before.
    r.Seed(9);
    Random fresh(9);
    EXPECT_EQ(r.NextUInt(), fresh.NextUInt());
}

TEST(MathRandom, RangesAndDisc) {
    Random r(2024);
    std::set<int> seen;
    bool hitLow = false, hitHigh = false;
    for (int i = 0; i < 2000; ++i) {
        // The upper end of the integer form is excluded, so only 0, 1 and 2 can appear.
        const int n = r.Range(0, 3);
        EXPECT_GE(n, 0);
        EXPECT_LT(n, 3);
        seen.insert(n);
        const int down = r.Range(3, 0);  // reversed: (0, 3]
        EXPECT_GT(down, 0);
        EXPECT_LE(down, 3);
        // The span is 2^32 - 1, which does not fit in an int, so the width has to be worked out in
        // an unsigned or wider type.
        const int wide = r.Range(INT_MIN, INT_MAX);
        EXPECT_LT(wide, INT_MAX);
        const float f = r.Range(-2.0f, 2.0f);
        // The float form may return either of its ends, unlike the integer form.
        EXPECT_GE(f, -2.0f);
        EXPECT_LE(f, 2.0f);
        const float v = r.Value();
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
        // These flags show that the values reach both ends of 0..1. Missing a band of 0.01 in 2000
        // even draws has a chance of about 2 in a billion.
        hitLow |= v < 0.01f;
        hitHigh |= v > 0.99f;
        const Vec2 d = r.InsideUnitCircle();
        // The small slack allows for rounding at the rim.
        EXPECT_LE(d.SqrMagnitude(), 1.0f + 1e-6f);
        EXPECT_LE(r.InsideUnitSphere().SqrMagnitude(), 1.0f);
        EXPECT_NEAR(r.OnUnitSphere().Magnitude(), 1.0f, 1e-5f);
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
    EXPECT_TRUE(hitLow && hitHigh);
    // An empty range returns its bound, where taking a remainder by the width would divide by
    // zero.
    EXPECT_EQ(r.Range(5, 5), 5);
    EXPECT_EQ(r.Range(1.5f, 1.5f), 1.5f);
    // The disc is covered evenly: about a quarter of the points within radius 0.5.
    Random disc(5);
    int inner = 0;
    // The comparison adds 0 or 1. Half the radius holds a quarter of the area, so about 1000 of
    // 4000 points should count, with a normal spread of about 27. A radius drawn evenly, without
    // allowing for area, would give about 2000.
    for (int i = 0; i < 4000; ++i) inner += disc.InsideUnitCircle().Magnitude() < 0.5f;
    EXPECT_GT(inner, 850);
    EXPECT_LT(inner, 1150);
}

TEST(MathRandom, GlobalInstanceIsShared) {
    Random::Global().Seed(77);
    const float first = Random::Global().Value();
    // Seeding affects all users of the shared generator, so a test that draws from it should seed
    // it first, as here.
    Random::Global().Seed(77);
    EXPECT_EQ(Random::Global().Value(), first);
    EXPECT_EQ(&Random::Global(), &Random::Global());
    // The shared generator follows the same sequence as a separate one with the same seed.
    EXPECT_EQ(first, Random(77).Value());
}

// The camera-shake curve: six keys with flat tangents.
Curve ShakeCurve() {
    // The values swing from side to side and shrink: 0.4, -0.33, 0.17, -0.12. The curve starts and
    // ends at 0, so times outside 0..1 give no offset.
    return Curve({Keyframe(0, 0), Keyframe(0.13f, 0.4f), Keyframe(0.33f, -0.33f),
                  Keyframe(0.5f, 0.17f), Keyframe(0.71f, -0.12f), Keyframe(1, 0)});
}

TEST(MathCurve, FlatTangentsGiveSmoothSteps) {
    const Curve c = ShakeCurve();
    // Between flat keys the share of the step covered is 3u^2 - 2u^3, where u is the position
    // between the two keys. Time 0.23 is halfway from 0.13 to 0.33, so the value is 0.4 - 0.73 / 2
    // = 0.035. Times outside the keys give the value of the nearest end.
    const struct {
        float t, v;
    } cases[] = {{0, 0},       {0.13f, 0.4f}, {0.33f, -0.33f}, {1, 0},   {-1, 0}, {1.5f, 0},
                 {0.065f, 0.2f},                 // midpoint: 0.4 x (3/4 - 2/8)
                 {0.0325f, 0.4f * 0.15625f},     // quarter: 3/16 - 2/64
                 {0.23f, 0.4f + (-0.73f) * 0.5f}};
    for (const auto& k : cases) EXPECT_NEAR(c.Evaluate(k.t), k.v, 1e-5f) << k.t;
}

TEST(MathCurve, BuildersAndEdgeCounts) {
    const Curve lin = Curve::Linear(0, 0, 2, 10);
    // The slope is 10 / 2 = 5, so 0.5 gives 2.5; past the last key the value holds at 10.
    EXPECT_NEAR(lin.Evaluate(0.5f), 2.5f, 1e-5f);
    EXPECT_NEAR(lin.Evaluate(1.9f), 9.5f, 1e-5f);
    EXPECT_NEAR(lin.Evaluate(3.0f), 10.0f, 1e-5f);
    const Curve ease = Curve::EaseInOut(0, 0, 1, 1);
    EXPECT_NEAR(ease.Evaluate(0.5f), 0.5f, 1e-6f);
    // Easing lags behind a straight line at first: a quarter of the time covers 0.15625 of the
    // way, not 0.25.
    EXPECT_NEAR(ease.Evaluate(0.25f), 0.15625f, 1e-6f);
    EXPECT_EQ(Curve::Constant(0, 1, 4).Evaluate(0.3f), 4.0f);
    EXPECT_EQ(Curve().Evaluate(0.5f), 0.0f);
    // A single key sets the value for all times, while a curve with no keys gives 0.
    EXPECT_EQ(Curve({Keyframe(3, 7)}).Evaluate(-100), 7.0f);
    // Keys are sorted on the way in.
    const Curve unsorted({Keyframe(1, 10), Keyframe(0, 0)});
    EXPECT_EQ(unsorted.Keys().front().time, 0.0f);
    EXPECT_NEAR(unsorted.Evaluate(0.5f), 5.0f, 1e-5f);
    // An infinite tangent makes a step.
    const Curve step({Keyframe(0, 1, 0, std::numeric_limits<float>::infinity()), Keyframe(1, 5)});
    EXPECT_EQ(step.Evaluate(0.99f), 1.0f);
    EXPECT_EQ(step.Evaluate(1.0f), 5.0f);
}

TEST(MathCurve, WrapModes) {
    Curve c = Curve::Linear(0, 0, 1, 1);
    // Loop moves -0.25 up by a whole period to 0.75, while PingPong mirrors it to 0.25. At 1.25
    // the two trade results. The last row passes the raw number 3, which is expected to act as a
    // clamp.
    const struct {
        CurveWrap wrap;
        float before, after;  // values at -0.25 and 1.25
    } cases[] = {{CurveWrap::Clamp, 0, 1},
                 {CurveWrap::Default, 0, 1},
                 {CurveWrap::ClampForever, 0, 1},
                 {CurveWrap::Loop, 0.75f, 0.25f},
                 {CurveWrap::PingPong, 0.25f, 0.75f},
                 {static_cast<CurveWrap>(3), 0, 1}};
    for (const auto& k : cases) {
        c.preWrap = k.wrap;
        c.postWrap = k.wrap;
        EXPECT_NEAR(c.Evaluate(-0.25f), k.before, 1e-5f) << static_cast<int>(k.wrap);
        EXPECT_NEAR(c.Evaluate(1.25f), k.after, 1e-5f) << static_cast<int>(k.wrap);
    }
    // The two ends wrap independently: -3 holds the first value while 7.5 loops to 0.5.
    c.preWrap = CurveWrap::Clamp;
    c.postWrap = CurveWrap::Loop;
    EXPECT_NEAR(c.Evaluate(-3.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(c.Evaluate(7.5f), 0.5f, 1e-5f);
    // The numbers are pinned as well as the names, so renumbering the enum fails here.
    EXPECT_EQ(static_cast<int>(CurveWrap::Loop), 2);
    EXPECT_EQ(static_cast<int>(CurveWrap::PingPong), 4);
    EXPECT_EQ(static_cast<int>(CurveWrap::ClampForever), 8);
}

TEST(MathCurve, WeightedTangents) {
    Keyframe a(0, 0, 0, 2);
    Keyframe b(1, 1, -1, 0);
    // The curve holds copies of the keys, so the later changes to a and b leave this one as the
    // unweighted reference.
    const Curve plain({a, b});
    // Weights of one third are the plain Hermite segment; nudged weights stay close to it.
    a.weightedMode = KeyWeight::Out;
    // The weights lie just to either side of one third, so the curve should barely move away from
    // the reference.
    a.outWeight = 0.3333f;
    b.weightedMode = KeyWeight::In;
    b.inWeight = 0.3334f;
    const Curve near({a, b});
    for (float t : {0.1f, 0.3f, 0.5f, 0.8f}) EXPECT_NEAR(near.Evaluate(t), plain.Evaluate(t), 1e-3f) << t;
    // Handles of weight 1 and 0: time runs as 1 - (1 - u)^3 and the value as
    // 6(1 - u)^2 u + 3(1 - u) u^2 + u^3 (control values 0, 2, 1, 1).
    a.outWeight = 1.0f;
    // A weight is the share of the time span that its handle covers. The out handle at weight 1
    // sits at time 1 with value 0 + 2 x 1 = 2; the in handle at weight 0 sits on its own key, with
    // value 1.
    b.inWeight = 0.0f;
    const Curve heavy({a, b});
    EXPECT_EQ(heavy.Evaluate(0), 0.0f);
    EXPECT_EQ(heavy.Evaluate(1), 1.0f);
    // The time has to be solved for u before the value can be read: (1 - u)^3 = 0.5 gives u =
    // 0.2063, and the value formula then gives 0.88988.
    EXPECT_NEAR(heavy.Evaluate(0.5f), 0.889882f, 1e-4f);
    EXPECT_NEAR(heavy.Evaluate(0.2f), 0.385322f, 1e-4f);
    EXPECT_NEAR(plain.Evaluate(0.2f), 0.392f, 1e-5f);
    // A weight on the side that is not flagged changes nothing.
    Keyframe c(0, 0, 0, 2);
    c.outWeight = 0.9f;
    c.weightedMode = KeyWeight::In;
    // The match must be exact, so the unflagged weight may not even cause a rounding difference.
    EXPECT_EQ(Curve({c, Keyframe(1, 1, -1, 0)}).Evaluate(0.4f), plain.Evaluate(0.4f));
}

TEST(MathCurve, EditingKeys) {
    Curve c;
    // AddKey returns the index at which the key ends up after sorting, so the key at time 0 also
    // gets index 0 and pushes the first one back.
    EXPECT_EQ(c.AddKey(1, 10), 0);
    EXPECT_EQ(c.AddKey(0, 0), 0);
    EXPECT_EQ(c.AddKey(0.5f, 5), 1);
    // A time that is already taken is refused with -1, and the length checked next shows that no
    // key was added.
    EXPECT_EQ(c.AddKey(0.5f, 99), -1);
    EXPECT_EQ(c.Length(), 3u);
    c.RemoveKey(1);
    EXPECT_EQ(c.Length(), 2u);
    // Two keys are left, so index 2 is the first one out of range.
    EXPECT_THROW(c.RemoveKey(2), corelib::ArgumentOutOfRangeException);
    EXPECT_THROW(c.RemoveKey(-1), corelib::ArgumentOutOfRangeException);
}

TEST(MathGradient, DefaultIsOpaqueWhite) {
    const Gradient g;
    for (float t : {-1.0f, 0.0f, 0.4f, 1.0f, 2.0f}) EXPECT_TRUE(g.Evaluate(t).Equals(Color::White()));
    EXPECT_EQ(g.mode, GradientMode::Blend);
}

TEST(MathGradient, BlendMode) {
    Gradient g;
    // Colour and alpha have separate key lists with their own times, and they are blended
    // separately.
    g.SetKeys({{Color::Red(), 0.0f}, {Color::Blue(), 1.0f}}, {{1.0f, 0.0f}, {0.0f, 1.0f}});
    ExpectColorNear(g.Evaluate(0.25f), Color(0.75f, 0, 0.25f, 0.75f));
    ExpectColorNear(g.Evaluate(-1.0f), Color(1, 0, 0, 1));
    ExpectColorNear(g.Evaluate(5.0f), Color(0, 0, 1, 0));
    // Keys inside the range hold their value outside them.
    g.SetKeys({{Color::Green(), 0.2f}, {Color::Red(), 0.6f}}, {{0.5f, 0.5f}});
    ExpectColorNear(g.Evaluate(0.1f), Color(0, 1, 0, 0.5f));
    // The time 0.4 is (0.4 - 0.2) / (0.6 - 0.2) = half of the way from green to red. The single
    // alpha key holds at all times.
    ExpectColorNear(g.Evaluate(0.4f), Color(0.5f, 0.5f, 0, 0.5f));
    ExpectColorNear(g.Evaluate(0.9f), Color(1, 0, 0, 0.5f));
    // Key alpha is ignored; colour keys are sorted.
    g.SetKeys({{Color(0, 0, 1, 0), 1.0f}, {Color(1, 1, 1, 0), 0.0f}}, {{1.0f, 0.0f}});
    // White now comes first although it was passed second. The alpha of 1 comes from the alpha
    // list, not from the 0 stored in both colours.
    ExpectColorNear(g.Evaluate(0.5f), Color(0.5f, 0.5f, 1, 1));
}

TEST(MathGradient, FixedModeTakesTheNextKey) {
    Gradient g;
    // The mode is set before the keys, and SetKeys has to leave it alone.
    g.mode = GradientMode::Fixed;
    g.SetKeys({{Color::Red(), 0.3f}, {Color::Green(), 0.6f}, {Color::Blue(), 1.0f}},
              {{1.0f, 0.5f}, {0.2f, 1.0f}});
    // The first key at or after the time applies, so 0.3 is still red and 0.31 is already green.
    // Alpha changes on its own times: it is 1 up to 0.5 and 0.2 from there on.
    const struct {
        float t;
        Color c;
    } cases[] = {{0.0f, {1, 0, 0, 1}},  {0.3f, {1, 0, 0, 1}},  {0.31f, {0, 1, 0, 1}},
                 {0.5f, {0, 1, 0, 1}},  {0.51f, {0, 1, 0, 0.2f}}, {0.6f, {0, 1, 0, 0.2f}},
                 {0.7f, {0, 0, 1, 0.2f}}, {1.0f, {0, 0, 1, 0.2f}}};
    for (const auto& k : cases) ExpectColorNear(g.Evaluate(k.t), k.c);
    EXPECT_EQ(static_cast<int>(GradientMode::Fixed), 1);
}

TEST(MathGradient, KeyCountsAreChecked) {
    Gradient g;
    // Eight keys are the most that are accepted, and they may all share one time.
    std::vector<GradientColorKey> eight(8, GradientColorKey{Color::Red(), 0.5f});
    std::vector<GradientAlphaKey> one{{0.5f, 0.0f}};
    g.SetKeys(eight, one);
    EXPECT_EQ(g.ColorKeys().size(), 8u);
    // Taken before the failing calls so that the end can show they changed nothing. The rejected
    // keys are blue and the current ones red, so a partial update would be visible.
    const auto before = g.Evaluate(0.5f);
    std::vector<GradientColorKey> nine(9, GradientColorKey{Color::Blue(), 0.5f});
    EXPECT_THROW(g.SetKeys(nine, one), corelib::ArgumentException);
    // Each list needs at least one key, so an empty one is refused for colour and for alpha alike.
    EXPECT_THROW(g.SetKeys({}, one), corelib::ArgumentException);
    EXPECT_THROW(g.SetKeys(eight, {}), corelib::ArgumentException);
    EXPECT_TRUE(g.Evaluate(0.5f).Equals(before));
    // Times are clamped into 0..1.
    g.SetKeys({{Color::Red(), -2.0f}, {Color::Blue(), 3.0f}}, one);
    EXPECT_EQ(g.ColorKeys().front().time, 0.0f);
    EXPECT_EQ(g.ColorKeys().back().time, 1.0f);
}

}  // namespace
