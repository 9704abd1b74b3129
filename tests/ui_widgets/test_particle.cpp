// The UI particle emitter stepped with the player's frames and seeded generators: emission,
// bursts, delays, stops, nesting, the over-life modules and the emission shapes.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/corelib/Random.h"
#include "platform/engine/ComponentClasses.h"
#include "platform/engine/FrameServices.h"
#include "platform/engine/assets/ObjectTemplate.h"
#include "platform/engine/math/Random.h"
#include "ui_widgets/UIParticle.h"
#include "widgets_fixture.h"

namespace vask {
namespace {

using torvex::Ref;
using torvex::SceneObject;
using torvex::Vec3;
using P = UIParticle;
using Style = UIParticle::ValueStyle;
using Shape = UIParticle::ShapeStyle;

// The constructor alone makes a constant of `a`; the style turns it into a random value between
// `a` and `b`. The result is shared because the emitter's fields hold their records by shared_ptr.
std::shared_ptr<P::VarFloat> Two(float a, float b) {
    auto v = std::make_shared<P::VarFloat>(a);
    v->style = Style::RandomTwoConstants;
    v->max = b;
    return v;
}

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Fixture that steps emitters frame by frame through sp_, with fixed random seeds and optional
// per-frame callbacks that are removed after each test.
class ParticleTest : public test::WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        // There are two separate generators, and both need a fixed seed for the draws to repeat
        // from run to run.
        torvex::Random::Global().Seed(7);
        corelib::Random::Shared().Seed(11);
    }
    void TearDown() override {
        // The callbacks capture locals of the test body by reference, and those are gone by now,
        // so they must be removed before the base class tears down.
        for (uint64_t id : services_) torvex::FrameServices::Remove(id);
        WidgetsTest::TearDown();
    }
    // An emitter on a new object below `parent` (the canvas when none), set up by `configure`
    // before its first frame.
    Ref<P> Emitter(const char* name = "fx", torvex::Transform* parent = nullptr) {
        auto o = Box(name, {10, 10}, {}, parent);
        return o->AddComponent<P>();
    }
    // Runs `fn` in the update phase of every frame (before the late steps).
    void EachUpdate(std::function<void()> fn) {
        // The id is kept because it is the only handle by which TearDown can remove the callback.
        services_.push_back(torvex::FrameServices::Add(torvex::FramePhase::Update, "test driver", 50, std::move(fn)));
    }
    std::vector<uint64_t> services_;
};

TEST_F(ParticleTest, DefaultsHoldAboutTenAfterASecondAndTheCapHolds) {
    auto fx = Emitter();
    auto capped = Emitter("capped");
    capped->SetMaxParticles(3);
    // 50 steps of 0.02 s make one second. At about ten births a second the count may be off by one
    // at either end, depending on which step a birth falls in.
    sp_.Frames(50, 0.02f);
    EXPECT_GE(fx->particleCount(), 9);
    EXPECT_LE(fx->particleCount(), 11);
    EXPECT_TRUE(fx->isPlaying()) << "plays on awake";
    EXPECT_EQ(capped->particleCount(), 3);
    // A negative cap is stored as 0.
    capped->SetMaxParticles(-4);
    EXPECT_EQ(capped->maxParticles(), 0);
}

TEST_F(ParticleTest, StartDelayFreezesEverything) {
    auto fx = Emitter();
    fx->SetStartDelay(2.0f);
    // Steps of 0.125 s are exact in binary, so the sums below reach the delay without rounding
    // error.
    sp_.Frame(0.125f);  // started, still in the delay
    // Emitting by hand works during the delay, which gives two particles to watch while automatic
    // births are held back.
    fx->Emit(2, false);
    ASSERT_EQ(fx->particleCount(), 2);
    const auto before = fx->Particles();
    sp_.Frames(14, 0.125f);  // 1.875 s
    ASSERT_EQ(fx->particleCount(), 2) << "nothing is born in the delay";
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(fx->Particles()[i].lifetime(), before[i].lifetime()) << "no ageing";
        EXPECT_EQ(fx->Particles()[i].position, before[i].position) << "no movement";
    }
    // Three more steps bring the time to 2.25 s, past the delay of 2 s. lifetime() is the time
    // left, so ageing makes it smaller.
    sp_.Frames(3, 0.125f);
    EXPECT_GT(fx->particleCount(), 0);
    EXPECT_LT(fx->Particles()[0].lifetime(), before[0].lifetime());
}

TEST_F(ParticleTest, BurstsFireOncePerCycleAndTheIndexWrapsInTheLastStep) {
    auto fx = Emitter();
    // With no steady rate, a life of 100 s and a cap far above 25, nothing but bursts adds
    // particles and nothing removes them, so the count is the sum of all bursts so far.
    fx->SetEmissionRateConst(0);
    fx->mStartLifeTime = std::make_shared<P::VarFloat>(100.0f);
    fx->mBurstsTime = {0.0f, 0.5f};
    fx->mBurstsParticles = {5, 5};
    fx->SetMaxParticles(1000);
    std::vector<int> counts;
    // 17 steps cover two full cycles of eight steps and the first step of a third. Step 1 gives 5,
    // step 5 (d = 0.5) makes 10, step 9 (d = 1) starts the next cycle with 15, and step 17 (d = 2)
    // reaches 25.
    for (int i = 0; i < 17; ++i) {
        sp_.Frame(0.125f);
        counts.push_back(fx->particleCount());
    }
    // Steps at d = 0, 0.125, ...: bursts at phase 0 and at the first phase >= 0.5 of each cycle.
    const std::vector<int> want = {5, 5, 5, 5, 10, 10, 10, 10, 15, 15, 15, 15, 20, 20, 20, 20, 25};
    EXPECT_EQ(counts, want);
}

TEST_F(ParticleTest, StopKeepsLiveParticlesUntilOneStepAfterTheirLifetime) {
    auto fx = Emitter();
    fx->mStartLifeTime = std::make_shared<P::VarFloat>(0.5f);
    sp_.Frame(0.125f);
    fx->Stop(false);
    // Clear drops whatever the first frame emitted, so exactly the three particles emitted by hand
    // remain. Emit works on a stopped emitter too.
    fx->Clear(false);
    fx->Emit(3, false);
    EXPECT_TRUE(fx->isStopped());
    // Four steps of 0.125 s use up the 0.5 s exactly, which is why the lifetime can be compared
    // with 0 without a tolerance. A particle at 0 still counts until the next step removes it.
    for (int step = 1; step <= 4; ++step) {
        sp_.Frame(0.125f);
        EXPECT_EQ(fx->particleCount(), 3) << "step " << step;
    }
    EXPECT_EQ(fx->Particles()[0].lifetime(), 0.0f);
    sp_.Frame(0.125f);
    EXPECT_EQ(fx->particleCount(), 0) << "removed one step after reaching 0";
}

TEST_F(ParticleTest, NonLoopingAutoDestroyGoesAfterItsDurationOnceEmpty) {
    auto fx = Emitter();
    // This reference turns false once the object is destroyed, which is how the loop sees the
    // frame in which it goes.
    Ref<SceneObject> go(fx->sceneObject());
    fx->loop = false;
    fx->SetAutoDestroy(true);
    fx->mStartLifeTime = std::make_shared<P::VarFloat>(0.25f);
    int gone = -1;
    // 40 frames of 0.05 s are 2 s, well past the expected end. If the object survives them all,
    // gone stays -1 and the first check below fails.
    for (int frame = 1; frame <= 40 && gone < 0; ++frame) {
        sp_.Frame(0.05f);
        if (!go) gone = frame;
    }
    // The duration (1 s) passes at frame 21; the last particles born then live 0.25 s more.
    EXPECT_GT(gone, 21);
    // 0.25 s of life is five frames of 0.05 s, so the end is expected around frame 26; the bound
    // leaves a few frames of room.
    EXPECT_LT(gone, 30);
}

TEST_F(ParticleTest, RandomSizeOverLifeStaysPerParticleAndRandomizedForcesVary) {
    auto fx = Emitter();
    fx->hasSizeByLife = true;
    // The size factor is drawn between 0.5 and 2 once per particle and kept for its life, so
    // particle 0 must show the same size in each later step.
    fx->mSizeByLife = Two(0.5f, 2.0f);
    fx->hasForceByLife = true;
    fx->forceByLife()[0] = Two(-10.0f, 10.0f);
    sp_.Frames(2, 0.05f);
    ASSERT_GE(fx->particleCount(), 1);
    const float size = fx->Particles()[0].animatedSize();
    float vx = fx->Particles()[0].velocity.x;
    std::vector<float> fixedKicks;
    for (int i = 0; i < 5; ++i) {
        sp_.Frame(0.05f);
        EXPECT_EQ(fx->Particles()[0].animatedSize(), size);
        // The change of velocity over one step stands for the force. It stays equal from step to
        // step because the particle keeps its draw; the tolerance below covers the rounding of the
        // subtraction.
        fixedKicks.push_back(fx->Particles()[0].velocity.x - vx);
        vx = fx->Particles()[0].velocity.x;
    }
    for (float k : fixedKicks) EXPECT_NEAR(k, fixedKicks[0], 1e-4) << "the same force in every step";
    bool sizesDiffer = false;
    // About 0.35 s have passed, enough for a few births at the default rate, so there are other
    // particles to compare with.
    for (const auto& p : fx->Particles()) sizesDiffer |= p.animatedSize() != size;
    EXPECT_TRUE(sizesDiffer) << "each particle draws its own";

    // From here on the force is drawn anew in each step. vx still holds the velocity after the
    // last step, so the first kick also measures one step only.
    fx->forceRandomize = true;
    std::vector<float> kicks;
    for (int i = 0; i < 5; ++i) {
        sp_.Frame(0.05f);
        kicks.push_back(fx->Particles()[0].velocity.x - vx);
        vx = fx->Particles()[0].velocity.x;
    }
    bool varies = false;
    for (float k : kicks) varies |= std::fabs(k - kicks[0]) > 1e-3f;
    EXPECT_TRUE(varies);
}

TEST_F(ParticleTest, EmitWithChildrenGivesEachItsRoom) {
    auto top = Emitter("top");
    auto child = Emitter("child", top->transform());
    // Only the child is capped. Its limit of 2 must not reduce what is passed on, so the
    // grandchild still gets the full 5.
    child->SetMaxParticles(2);
    auto grandchild = Emitter("grandchild", child->transform());
    auto plain = Box("plain", {1, 1}, {}, top->transform());
    auto hidden = Emitter("below plain", plain->transform());
    // No emitter may play by itself, or its own births would mix with the counts below. This has
    // to be set before the first frame starts them.
    for (const auto& e : {top, child, grandchild, hidden}) e->SetPlayOnAwake(false);
    sp_.Frame(0.01f);
    top->Emit(5, true);
    EXPECT_EQ(top->particleCount(), 5);
    EXPECT_EQ(child->particleCount(), 2);
    EXPECT_EQ(grandchild->particleCount(), 5);
    EXPECT_EQ(hidden->particleCount(), 0) << "the chain stops at an object without an emitter";
    top->Clear(true);
    EXPECT_EQ(grandchild->particleCount(), 0);
    // Play follows the same chain as Emit and Clear: it reaches the grandchild through the child
    // but not the emitter below the plain object.
    top->Play(true);
    EXPECT_TRUE(grandchild->isPlaying());
    EXPECT_FALSE(hidden->isPlaying());
}

TEST_F(ParticleTest, ACurveWithoutItsCurveTurnsConstant) {
    P::VarFloat v(3.0f);
    v.style = Style::Curve;
    // Evaluate changes the record: with no curve to read it returns the constant and also sets the
    // style to Const, so later calls take the constant path.
    EXPECT_EQ(v.Evaluate(0.5f), 3.0f);
    EXPECT_EQ(v.style, Style::Const);
    P::VarFloat two(1.0f);
    two.style = Style::RandomTwoCurves;
    // One of the two curves is not enough. The present one would give 0.5 at time 0.5, but the
    // result is the constant 1.
    two.minCurve = torvex::Curve::Linear(0, 0, 1, 1);
    EXPECT_EQ(two.EvaluateRandom(0.5f), 1.0f);
    EXPECT_EQ(two.style, Style::Const);
    P::VarColor c(torvex::Color(1, 0, 0, 1));
    c.style = Style::Curve;
    EXPECT_EQ(c.Evaluate(0.2f), torvex::Color(1, 0, 0, 1));
    EXPECT_EQ(c.style, Style::Const);
    P::VarFloat odd(2.0f);
    odd.style = static_cast<Style>(9);
    EXPECT_EQ(odd.Evaluate(0.0f), 2.0f);
    EXPECT_EQ(odd.style, static_cast<Style>(9)) << "an unknown style is kept";
}

TEST_F(ParticleTest, ParentSimulateWithChildrenAndTheChildsOwnStepMakeOneStepAFrame) {
    auto top = Emitter("top");
    auto child = Emitter("child", top->transform());
    child->SetEmissionRateConst(0);
    child->mStartLifeTime = std::make_shared<P::VarFloat>(10.0f);
    sp_.Frame(0.1f);
    child->Emit(1, false);
    // The child is not paused, so it could be stepped twice a frame: once by the parent's Simulate
    // in the update phase and once by its own late step.
    top->Pause(false);  // its own late step skips; the driver steps it with its children
    EachUpdate([&] { top->Simulate(0.1f, true); });
    const float before = child->Particles()[0].lifetime();
    sp_.Frames(3, 0.1f);
    // Three frames of 0.1 s must take 0.3 s off the lifetime; a double step would take 0.6 s.
    EXPECT_NEAR(child->Particles()[0].lifetime(), before - 0.3f, 1e-5);
}

TEST_F(ParticleTest, TheSameSeedsGiveTheSameParticles) {
    auto run = [&] {
        // Both generators are set back at the start of each run, since the first run has moved
        // them on.
        torvex::Random::Global().Seed(42);
        corelib::Random::Shared().Seed(43);
        auto fx = Emitter("seeded");
        fx->mShape = std::make_shared<P::EmitShape>();
        fx->mShape->emitFrom = 3;
        fx->mShape->SetRadius(20);
        fx->mStartSize = Two(1, 3);
        fx->hasVelocityByLife = true;
        fx->velocityByLife()[1] = Two(-5, 5);
        sp_.Frames(20, 0.03f);
        auto out = fx->Particles();
        // The emitter is destroyed before the next run; otherwise it would go on drawing from the
        // shared generators and shift the second run's sequence. The particles were copied out
        // before.
        torvex::DestroyImmediate(fx->sceneObject());
        return out;
    };
    const auto a = run();
    const auto b = run();
    ASSERT_EQ(a.size(), b.size());
    // Two empty lists would match as well, so at least one particle is required.
    ASSERT_FALSE(a.empty());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].position.x, b[i].position.x);
        EXPECT_EQ(a[i].position.y, b[i].position.y);
        EXPECT_EQ(a[i].size(), b[i].size());
        EXPECT_EQ(a[i].randomSeed(), b[i].randomSeed());
    }
}

TEST_F(ParticleTest, MissingOverLifeEntriesReadAsZeroOrNoLimit) {
    auto fx = Emitter();
    fx->SetEmissionRateConst(0);
    // With no start speed, any movement comes from the over-life modules alone.
    fx->mStartSpeed = std::make_shared<P::VarFloat>(0.0f);
    fx->hasVelocityByLife = true;
    fx->mVelocityByLife = {std::make_shared<P::VarFloat>(3.0f)};  // y and z missing
    fx->hasForceByLife = true;
    fx->mForceByLife.clear();
    fx->hasLimitVelocityByLife = true;
    // A null entry and a missing one both mean no limit, here for x and z, while y is limited to
    // 0.
    fx->mLimitVelocityByLife = {nullptr, std::make_shared<P::VarFloat>(0.0f)};
    // Both bursts are due in the first step, but the second has no count and adds nothing, so
    // exactly one particle exists.
    fx->mBurstsTime = {0.0f, 0.0f};
    fx->mBurstsParticles = {1};  // the second burst has no count
    sp_.Frames(3, 0.1f);
    ASSERT_EQ(fx->particleCount(), 1);
    const auto& p = fx->Particles()[0];
    EXPECT_EQ(p.animatedVelocity.x, 3.0f);
    EXPECT_EQ(p.animatedVelocity.y, 0.0f);
    EXPECT_TRUE(Finite(p.position));
    EXPECT_GT(p.position.x, 0.0f) << "no limit on x";
    // velocityByLife() lengthens the stored array to three entries, so a caller can index x, y and
    // z after calling it.
    EXPECT_EQ(fx->velocityByLife().size(), 3u) << "the getter fills a short array";
}

TEST_F(ParticleTest, AZeroStepLeavesNoNaN) {
    auto fx = Emitter();
    fx->SetInheritVelocity(1.0f);
    fx->hasSwirl = true;
    fx->swirlRadius = 1e6f;
    fx->SetEmissionRateConst(0);
    fx->mBurstsTime = {0.0f};
    fx->mBurstsParticles = {5};
    sp_.Frame(0.1f);
    // With a time scale of 0 each further step has a length of zero.
    torvex::Time::SetTimeScale(0.0f);
    for (int i = 0; i < 4; ++i) {
        // The emitter moves although no time passes, so a velocity worked out as distance over
        // time would divide by zero and spread infinities or NaN into the particles.
        fx->transform()->SetLocalPosition({10.0f * static_cast<float>(i + 1), 0, 0});  // the emitter moves
        fx->Emit(2, false);
        sp_.Frame(0.1f);
    }
    // More than the first burst's five shows that particles emitted by hand during the zero steps
    // are among those checked.
    ASSERT_GT(fx->particleCount(), 5);
    for (const auto& p : fx->Particles()) {
        EXPECT_TRUE(Finite(p.position));
        EXPECT_TRUE(Finite(p.velocity));
        EXPECT_TRUE(Finite(p.animatedVelocity));
    }
}

TEST_F(ParticleTest, RelativeSpaceKeepsEmittedParticlesWhenTheEmitterMoves) {
    auto fx = Emitter();
    // Positions are now kept in the root's space, so moving the emitter must not move particles
    // already born.
    fx->SetRelative(root_->transform());
    fx->mStartSpeed = std::make_shared<P::VarFloat>(0.0f);
    fx->SetEmissionRateConst(0);
    sp_.Frame(0.1f);
    fx->Emit(1, false);
    const Vec3 at = fx->Particles()[0].position;
    fx->transform()->SetLocalPosition({50, 0, 0});
    sp_.Frame(0.1f);
    EXPECT_EQ(fx->Particles()[0].position, at);
    // Seen from the emitter, which went 50 to the right, a particle left at x = 0 lies at -50.
    EXPECT_NEAR(fx->relativeToLocal().MultiplyPoint3x4(at).x, -50.0f, 1e-4);
}

// ---- shapes ---------------------------------------------------------------------------------

P::Particle Emitted(const P::EmitShape& shape) {
    // The shape writes into a fresh particle, so whatever it does not set keeps its default. That
    // is how the tests below tell an untouched velocity.
    P::Particle p;
    shape.Emit(p);
    return p;
}

TEST(EmitShape, SphereFromTheCentreAndHemisphereUpward) {
    torvex::Random::Global().Seed(3);
    P::EmitShape sphere;
    sphere.SetRadius(5);
    sphere.center = {1, 2, 3};
    // With the default emitFrom the position is the centre itself and the radius has no effect.
    // Either way of choosing the direction has to give a unit vector.
    for (bool random : {false, true}) {
        sphere.randomDirection = random;
        for (int i = 0; i < 200; ++i) {
            const auto p = Emitted(sphere);
            EXPECT_EQ(p.position, (Vec3{1, 2, 3}));
            EXPECT_NEAR(p.velocity.Magnitude(), 1.0f, 1e-4);
        }
    }
    P::EmitShape hemi;
    hemi.style = Shape::HemiSphere;
    hemi.SetRadius(5);
    for (uint8_t from : {0, 3, 4}) {
        hemi.emitFrom = from;
        for (int i = 0; i < 500; ++i) {
            const auto p = Emitted(hemi);
            EXPECT_GE(p.velocity.y, 0.0f);
            const float m = p.position.Magnitude();
            // emitFrom 4 places the birth on the surface, at distance 5 exactly; 0 and 3 only have
            // to stay within the radius. The margin covers rounding.
            EXPECT_TRUE(from == 4 ? std::fabs(m - 5.0f) < 1e-3f : m <= 5.0f + 1e-3f) << m;
        }
    }
    hemi.emitFrom = 4;
    hemi.rotation = torvex::Quat::Euler({180, 0, 0});
    bool below = false;
    // Half a turn about x points the upper half downward. If the rotation came before the fold to
    // y >= 0, no velocity could be negative.
    for (int i = 0; i < 50; ++i) below |= Emitted(hemi).velocity.y < 0.0f;
    EXPECT_TRUE(below) << "the rotation comes after";
}

TEST(EmitShape, ConeOfNoAngleAndNoLengthGivesNoDirection) {
    torvex::Random::Global().Seed(5);
    P::EmitShape cone;
    cone.style = Shape::Cone;
    cone.SetRadius(2);
    for (int i = 0; i < 50; ++i) {
        const auto p = Emitted(cone);
        // Without angle or length there is no direction to follow, so the velocity stays zero and
        // births lie in the base disc of radius 2 at height 0.
        EXPECT_EQ(p.velocity, Vec3{});
        EXPECT_LE(std::hypot(p.position.x, p.position.z), 2.0f + 1e-4);
        EXPECT_EQ(p.position.y, 0.0f);
    }
    // With 30 degrees and a base radius of 2, the surface is 2 wide at height 0 and 2 + 10 * 0.577
    // = 7.77 wide at height 10.
    cone.SetAngle(30);
    cone.SetLength(10);
    cone.emitFrom = 4;
    for (int i = 0; i < 50; ++i) {
        const auto p = Emitted(cone);
        EXPECT_GE(p.position.y, 0.0f);
        EXPECT_LE(p.position.y, 10.0f);
        // On the lateral surface: radius grows with the height by tan(angle).
        EXPECT_NEAR(std::hypot(p.position.x, p.position.z), 2.0f + p.position.y * std::tan(30 * 0.017453292f), 1e-3);
        EXPECT_NEAR(p.velocity.Magnitude(), 1.0f, 1e-4);
    }
}

TEST(EmitShape, BoxSurfaceSnapsAThirdToTheEndsOfAFlatBox) {
    torvex::Random::Global().Seed(9);
    P::EmitShape box;
    box.style = Shape::Box;
    // Only x has an extent, from -50 to 50. A surface birth is pushed to a face of one of the
    // three axes; when that is y or z, both flat, x stays anywhere along the line, so about one in
    // three ends at exactly 50 or -50.
    box.box = {100, 0, 0};
    box.emitFrom = 4;
    constexpr int kBirths = 30000;
    int ends = 0;
    for (int i = 0; i < kBirths; ++i) {
        const auto p = Emitted(box);
        // ASSERT stops at the first bad birth, where EXPECT could print thousands of failures.
        ASSERT_GE(p.position.x, -50.0f);
        ASSERT_LE(p.position.x, 50.0f);
        if (std::fabs(p.position.x) == 50.0f) ++ends;
        ASSERT_EQ(p.velocity, (Vec3{0, 1, 0}));
    }
    // Chi-square of ends against the rest with expectations 1/3 and 2/3, one degree of
    // freedom: below 10.83 unless p < 0.001.
    const double e1 = kBirths / 3.0, e2 = kBirths * 2.0 / 3.0;
    const double rest = kBirths - ends;
    // For 30000 births the expectations are 10000 and 20000. 268 ends too many or too few give
    // 71824 / 10000 + 71824 / 20000 = 10.77 and pass; 269 give 10.85 and fail.
    const double chi = (ends - e1) * (ends - e1) / e1 + (rest - e2) * (rest - e2) / e2;
    EXPECT_LT(chi, 10.83) << ends << " of " << kBirths;
}

TEST(EmitShape, FlatEllipsoidAndTheClampingSetters) {
    torvex::Random::Global().Seed(1);
    P::EmitShape e;
    e.style = Shape::Ellipsoid;
    // The box holds full extents, so the half axes are 20, 10 and 0.
    e.box = {40, 20, 0};
    for (uint8_t from : {3, 4}) {
        e.emitFrom = from;
        for (int i = 0; i < 200; ++i) {
            const auto p = Emitted(e);
            EXPECT_EQ(p.position.z, 0.0f);
            if (from == 4) {
                // Ellipse equation with the half axes 20 and 10: the point (20, 0) gives 1, and so
                // does any other point on the rim. z is left out because its half axis is 0.
                const float r = (p.position.x / 20) * (p.position.x / 20) + (p.position.y / 10) * (p.position.y / 10);
                EXPECT_NEAR(r, 1.0f, 1e-4);
            }
        }
    }
    P::EmitShape s;
    // The setters clamp: the angle to 0 to 90 degrees, the radius to at least 0.01 and the length
    // to at least 0.
    s.SetAngle(120);
    EXPECT_EQ(s.angle(), 90.0f);
    s.SetAngle(-5);
    EXPECT_EQ(s.angle(), 0.0f);
    s.SetRadius(0);
    EXPECT_EQ(s.radius(), 0.01f);
    s.SetLength(-3);
    EXPECT_EQ(s.length(), 0.0f);
    P::EmitShape other;
    other.style = static_cast<Shape>(12);
    other.center = {4, 0, 0};
    const auto p = Emitted(other);
    EXPECT_EQ(p.position, (Vec3{4, 0, 0})) << "an unknown shape sets nothing but the centre";
    EXPECT_EQ(p.velocity, Vec3{});
}

}  // namespace
}  // namespace vask

namespace vask {
namespace {

TEST_F(ParticleTest, TemplatesCarryEmittersWithTheirRecords) {
    // The template names its component by class name, so the class has to be registered before
    // Build can create it.
    torvex::ComponentClasses::Register<UIParticle>();
    const char* text = R"(vask-template 2
object 1 "Burst"
  sizeDelta (10, 10)
  component 2 "UIParticle"
    loop = false
    mAutoDestroy = true
    mEmitRateConst = 0
    mBurstsTime = [0.0, 0.25]
    mBurstsParticles = [4, 2]
    mStartSize = {style = 2, min = 1, max = 3}
    mStartColor = {min = (1, 0, 0, 1)}
    mShape = {style = 3, emitFrom = 4, box = (100, 0, 0), randomDirection = true}
    hasVelocityByLife = true
    mVelocityByLife = [{min = 1}, {min = 2}, {min = 3}]
  end
end
)";
    auto root = torvex::ObjectTemplate::Build(text, {});
    ASSERT_TRUE(root);
    auto fx = root->GetComponent<UIParticle>();
    ASSERT_TRUE(fx);
    EXPECT_FALSE(fx->loop);
    // The sizes are asserted before the elements are read, so a template that loads too few
    // entries ends the test instead of reading past the end.
    ASSERT_EQ(fx->mBurstsParticles.size(), 2u);
    EXPECT_EQ(fx->mBurstsParticles[1], 2);
    // Styles are written as numbers in the template: 2 in mStartSize reads as RandomTwoConstants,
    // and 3 in mShape as Box.
    EXPECT_EQ(fx->mStartSize->style, Style::RandomTwoConstants);
    EXPECT_EQ(fx->mStartSize->max, 3.0f);
    ASSERT_TRUE(fx->mShape);
    EXPECT_EQ(fx->mShape->style, Shape::Box);
    EXPECT_EQ(fx->mShape->box.x, 100.0f);
    ASSERT_EQ(fx->mVelocityByLife.size(), 3u);
    EXPECT_EQ(fx->mVelocityByLife[2]->min, 3.0f);

    auto copy = torvex::Instantiate(root.Get(), root_->transform());
    auto live = copy->GetComponent<UIParticle>();
    ASSERT_TRUE(live);
    // The records are held by shared_ptr, so a plain member copy would share them and a change to
    // one emitter would reach the other.
    EXPECT_NE(live->mShape.get(), fx->mShape.get()) << "a copy owns its records";
    sp_.Frame(0.1f);
    // The rate is 0 and only the burst at time 0 is due in the first step, so 4 particles exist;
    // the 2 of the burst at 0.25 s come later.
    EXPECT_EQ(live->particleCount(), 4);
    EXPECT_EQ(live->Particles()[0].color, torvex::Color(1, 0, 0, 1));
    torvex::DestroyImmediate(root);
}

}  // namespace
}  // namespace vask
