// The ten operations stepped frame by frame under the fake clock.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/Log.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Image.h"
#include "platform/lua/LuaFunction.h"
#include "platform/lua/LuaState.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenPath.h"
#include "support/SteppedPlayer.h"

namespace tween {
namespace {

using torvex::Color;
using torvex::Ref;
using torvex::SceneObject;
using torvex::Vec3;

// Runs each tween operation on real scene objects and steps a player by hand, so results can be
// checked at exact moments. A test starts a tween with key and value pairs, calls Frames to
// advance the clock and then reads the transform, the colour or the log. The step of a quarter
// second is exact in binary, so four frames make precisely one second, which is also the duration
// when no "seconds" is given. The fixture collects messages above plain log level, because bad
// arguments and failing callbacks are reported there instead of being thrown.
constexpr float kStep = 0.25f;

// Boxes the struct together with its type, so an operation can tell a vector from a number or a
// colour in the argument list.
corelib::Value V(Vec3 v) { return corelib::Value::FromStruct(corelib::Type::Of<Vec3>(), v); }
corelib::Value C(Color c) { return corelib::Value::FromStruct(corelib::Type::Of<Color>(), c); }

class TweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        Register();
        log_ = torvex::EngineLog::mainThreadMessage().Subscribe([this](const torvex::LogEntry& e) {
            // Plain log entries are dropped, so Logged only ever matches warnings and more severe
            // messages.
            if (e.type != torvex::LogType::Log) log_lines_.push_back(e.message);
        });
    }
    // The subscribed lambda holds a pointer to this fixture, so it has to go before the fixture
    // does. The time scale is global and one test sets it to 0, which would freeze scaled tweens
    // in later tests.
    void TearDown() override {
        torvex::EngineLog::mainThreadMessage().Unsubscribe(log_);
        torvex::Time::SetTimeScale(1.0f);
    }
    void Frames(int n) { sp_.Frames(n, kStep); }
    static Ref<SceneObject> Obj(Vec3 at = {}) {
        auto o = SceneObject::Create("target");
        o->transform()->SetLocalPosition(at);
        return o;
    }
    static Vec3 Pos(const Ref<SceneObject>& o) { return o->transform()->localPosition(); }
    // Searches everything collected since SetUp by substring, so a match may come from an earlier
    // step of the same test.
    bool Logged(std::string_view part) const {
        for (const auto& l : log_lines_)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    vask::test::SteppedPlayer sp_;
    uint64_t log_ = 0;
    std::vector<std::string> log_lines_;
};

// Compares each axis with a small tolerance, as interpolated values and angles carry float
// rounding.
void ExpectVec(Vec3 got, Vec3 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-4) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4) << what;
}

// Each operation over one second (linear): right after the call, half way, at the end.
TEST_F(TweenTest, EveryOperationSamplesAndEndValues) {
    // The three expected readings are taken before any frame, after two frames and after four.
    struct Case {
        Operation op;
        corelib::Value value;
        Vec3 atCall, half, end;
    };
    // The To operations leave the object alone at the call, while the From operations jump to the
    // given value at once and travel back to where the object was. A plain number for a scale
    // applies to all three axes, so 3.0 goes from 1 through 2 to 3.
    const Case cases[] = {
        {Operation::MoveTo, V({4, 8, 0}), {0, 0, 0}, {2, 4, 0}, {4, 8, 0}},
        {Operation::MoveFrom, V({4, 8, 0}), {4, 8, 0}, {2, 4, 0}, {0, 0, 0}},
        {Operation::ScaleTo, corelib::Value(3.0), {1, 1, 1}, {2, 2, 2}, {3, 3, 3}},
        {Operation::ScaleFrom, corelib::Value(3.0), {3, 3, 3}, {2, 2, 2}, {1, 1, 1}},
        {Operation::RotateTo, V({0, 90, 0}), {0, 0, 0}, {0, 45, 0}, {0, 90, 0}},
        {Operation::RotateFrom, V({0, 90, 0}), {0, 90, 0}, {0, 45, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const std::string what(OperationName(c.op));
        auto o = Obj();
        auto read = [&] {
            auto* tr = o->transform();
            if (c.op == Operation::ScaleTo || c.op == Operation::ScaleFrom) return tr->localScale();
            if (c.op == Operation::RotateTo || c.op == Operation::RotateFrom) return tr->localEulerAngles();
            return tr->localPosition();
        };
        // Curve 21 is linear, which makes the half-way value the mean of both ends.
        auto t = tween::Run(c.op, o.Get(), {"value", c.value, "seconds", 1.0, "curve", 21.0});
        ASSERT_TRUE(t) << what;
        ExpectVec(read(), c.atCall, what + " at the call");
        Frames(2);
        ExpectVec(read(), c.half, what + " half way");
        Frames(2);
        ExpectVec(read(), c.end, what + " at the end");
        // One frame past the end shows that the finished component has been removed and that
        // nothing moves the object afterwards.
        Frames(1);
        EXPECT_FALSE(o->GetComponent<Tween>()) << what << ": the finished tween is gone";
        ExpectVec(read(), c.end, what + " after the end");
    }
}

TEST_F(TweenTest, ColourOfAGraphicFirstElseOfTheRenderersOwnMaterial) {
    auto shader = torvex::Graphic::defaultGraphicMaterial()->shader();
    ASSERT_TRUE(shader);
    // Both renderers below use this material. It has to stay white while one of them is tinted,
    // otherwise every user of the material would change colour.
    auto shared = torvex::Material::Create(shader);
    shared->SetColor(Color::White());

    auto both = SceneObject::Create("both");
    auto image = both->AddComponent<torvex::Image>();
    auto renderer = both->AddComponent<torvex::Renderer>();
    renderer->SetSharedMaterial(shared);
    // The child has a graphic of its own, to show that a colour tween does not reach down the
    // hierarchy.
    auto child = SceneObject::Create("child");
    child->transform()->SetParent(both->transform());
    auto childImage = child->AddComponent<torvex::Image>();

    auto only = SceneObject::Create("renderer only");
    auto r2 = only->AddComponent<torvex::Renderer>();
    r2->SetSharedMaterial(shared);

    ASSERT_TRUE(ColorTo(both.Get(), {"value", C({0, 0, 0, 0}), "seconds", 1.0}));
    // With From, the renderer turns transparent black immediately and fades back to its white, so
    // it passes 0.5 at the same moment as the image fading the other way.
    ASSERT_TRUE(ColorFrom(only.Get(), {"value", C({0, 0, 0, 0}), "seconds", 1.0}));
    EXPECT_EQ(r2->color().r, 0.0f) << "From sets the colour at the call";
    Frames(2);
    EXPECT_NEAR(image->color().r, 0.5f, 1e-5);
    EXPECT_NEAR(image->color().a, 0.5f, 1e-5);
    EXPECT_NEAR(r2->color().g, 0.5f, 1e-5);
    Frames(2);
    EXPECT_EQ(image->color(), Color(0, 0, 0, 0));
    EXPECT_EQ(childImage->color(), Color::White()) << "children are not coloured";
    EXPECT_EQ(renderer->color(), Color::White()) << "the graphic takes the colour, not the renderer";
    EXPECT_EQ(r2->color(), Color::White());
    EXPECT_EQ(shared->color(), Color::White()) << "the shared material is not coloured";

    auto bare = SceneObject::Create("bare");
    // With nothing to colour, the call returns an empty result and logs a warning that names the
    // object.
    EXPECT_FALSE(ColorTo(bare.Get(), {"value", C({0, 0, 0, 0})}));
    EXPECT_TRUE(Logged("bare has neither a canvas graphic nor a renderer"));
}

TEST_F(TweenTest, ColourFromOnARendererTintsOnlyItsOwnCopy) {
    auto shared = torvex::Material::Create(torvex::Graphic::defaultGraphicMaterial()->shader());
    auto a = SceneObject::Create("a")->AddComponent<torvex::Renderer>();
    auto b = SceneObject::Create("b")->AddComponent<torvex::Renderer>();
    a->SetSharedMaterial(shared);
    b->SetSharedMaterial(shared);
    // Only the red channel is given, so green, blue and alpha keep their value of 1. Half a second
    // is two frames, so red has reached 0 at the check.
    ASSERT_TRUE(ColorTo(a->sceneObject(), {"vr", 0.0, "seconds", 0.5}));
    Frames(2);
    EXPECT_EQ(a->color(), Color(0, 1, 1, 1)) << "one channel only";
    EXPECT_EQ(b->color(), Color::White());
}

TEST_F(TweenTest, ShakesDieAwayAndEndAtTheOriginalValue) {
    for (Operation op : {Operation::ShakePosition, Operation::ShakeScale}) {
        const std::string what(OperationName(op));
        auto o = Obj({1, 2, 3});
        auto read = [&] { return op == Operation::ShakeScale ? o->transform()->localScale() : Pos(o); };
        const Vec3 base = read();
        ASSERT_TRUE(tween::Run(op, o.Get(), {"value", V({2, 2, 0}), "seconds", 1.0, "localspace", true}));
        // The bounds alone would also hold for an object that never moved, so the test needs an
        // offset in at least one of the three frames.
        bool moved = false;
        for (int i = 1; i <= 3; ++i) {
            Frames(1);
            // The largest offset allowed shrinks in a straight line with time: 1.5 after the first
            // frame, then 1.0, then 0.5.
            const float left = 2.0f * (1.0f - i * kStep);
            const Vec3 v = read();
            EXPECT_LE(std::fabs(v.x - base.x), left + 1e-5) << what << " frame " << i;
            EXPECT_LE(std::fabs(v.y - base.y), left + 1e-5) << what << " frame " << i;
            EXPECT_EQ(v.z, base.z) << what << ": no amount on z";
            moved = moved || v.x != base.x || v.y != base.y;
        }
        EXPECT_TRUE(moved) << what;
        // The fourth frame completes the second, and the value must equal the original exactly,
        // with no leftover offset.
        Frames(1);
        EXPECT_EQ(read(), base) << what;
    }
}

TEST_F(TweenTest, WaitThenRun) {
    auto o = Obj();
    // The wait takes up the first two frames. The third is a quarter of the run, so x = 1, and
    // three more reach 4.
    ASSERT_TRUE(MoveTo(o.Get(), {"vx", 4.0, "seconds", 1.0, "wait", 0.5}));
    Frames(2);
    EXPECT_EQ(Pos(o).x, 0.0f);
    Frames(1);
    EXPECT_FLOAT_EQ(Pos(o).x, 1.0f);
    Frames(3);
    EXPECT_FLOAT_EQ(Pos(o).x, 4.0f);
}

TEST_F(TweenTest, PaceGivesTheDurationFromTheDistance) {
    auto o = Obj();
    // Pace wins over "seconds" when both are given: a distance of 8 at 4 units per second takes 2
    // s, not 0.5. After one second the object is therefore half way.
    auto t = MoveTo(o.Get(), {"value", V({8, 0, 0}), "pace", 4.0, "seconds", 0.5});
    ASSERT_TRUE(t);
    Frames(4);
    EXPECT_FLOAT_EQ(Pos(o).x, 4.0f);
    EXPECT_FLOAT_EQ(t->duration(), 2.0f);
    Frames(4);
    EXPECT_FLOAT_EQ(Pos(o).x, 8.0f);
}

TEST_F(TweenTest, LoopModes) {
    bool done = false;
    auto none = Obj(), loop = Obj(), ping = Obj();
    ASSERT_TRUE(MoveTo(none.Get(), {"vx", 4.0, "repeat", "none"}));
    ASSERT_TRUE(MoveTo(loop.Get(), {"vx", 4.0, "repeat", "loop"}));
    // A repeat mode may also be given by number, and 2 runs forwards and backwards in turn.
    ASSERT_TRUE(MoveTo(ping.Get(), {"vx", 4.0, "repeat", 2.0}));
    // A quarter second into the second run, the loop has started over at 1, while the ping-pong is
    // on its way back at 4 - 1 = 3.
    Frames(5);  // 1.25 s
    EXPECT_FLOAT_EQ(Pos(none).x, 4.0f);
    EXPECT_FLOAT_EQ(Pos(loop).x, 1.0f);
    EXPECT_FLOAT_EQ(Pos(ping).x, 3.0f);
    Frames(4);  // 2.25 s
    EXPECT_FLOAT_EQ(Pos(loop).x, 1.0f);
    EXPECT_FLOAT_EQ(Pos(ping).x, 1.0f);
    EXPECT_FALSE(none->GetComponent<Tween>());
    EXPECT_TRUE(loop->GetComponent<Tween>());
    EXPECT_TRUE(ping->GetComponent<Tween>());
    // The total becomes 4.25 s. Two whole runs pass within one frame, and both tweens must still
    // land a quarter into a forward run, at 1.
    sp_.Frame(2.0f);  // a frame longer than a run keeps the phase
    EXPECT_FLOAT_EQ(Pos(loop).x, 1.0f);
    EXPECT_FLOAT_EQ(Pos(ping).x, 1.0f);
    (void)done;
}

TEST_F(TweenTest, LocalAndWorldSpace) {
    auto parent = Obj({10, 0, 0});
    auto world = Obj(), local = Obj();
    // With false the child keeps its local position, so its world x starts at the parent's 10.
    world->transform()->SetParent(parent->transform(), false);
    local->transform()->SetParent(parent->transform(), false);
    ASSERT_TRUE(MoveTo(world.Get(), {"value", V({4, 0, 0})}));
    ASSERT_TRUE(MoveTo(local.Get(), {"value", V({4, 0, 0}), "localspace", true}));
    // The world move goes from 10 to 4 and is at 7 half way. The local move goes from 0 to 4,
    // which ends at world x 14.
    Frames(2);
    EXPECT_FLOAT_EQ(world->transform()->position().x, 7.0f);
    EXPECT_FLOAT_EQ(local->transform()->localPosition().x, 2.0f);
    Frames(2);
    EXPECT_FLOAT_EQ(world->transform()->position().x, 4.0f);
    EXPECT_FLOAT_EQ(local->transform()->position().x, 14.0f);
}

TEST_F(TweenTest, RealTimeRunsAtTimeScaleZero) {
    auto scaled = Obj(), real = Obj();
    ASSERT_TRUE(MoveTo(scaled.Get(), {"vx", 4.0}));
    ASSERT_TRUE(MoveTo(real.Get(), {"vx", 4.0, "realtime", true}));
    // The scale changes after both tweens have started, so it must be read while they run, not
    // just once at the call.
    torvex::Time::SetTimeScale(0.0f);
    Frames(2);
    EXPECT_EQ(Pos(scaled).x, 0.0f);
    EXPECT_FLOAT_EQ(Pos(real).x, 2.0f);
}

TEST_F(TweenTest, DestroyingTheTweenOrItsObjectStopsItSilently) {
    luart::LuaState lua;
    lua.DoString("done = 0; steps = 0; function onDone() done = done + 1 end; function onStep() steps = steps + 1 end",
                 "test");
    auto fn = corelib::Value::FromLuaFunction(lua.GetFunction("onDone"));
    auto step = corelib::Value::FromLuaFunction(lua.GetFunction("onStep"));
    auto o = Obj(), gone = Obj();
    auto t = MoveTo(o.Get(), {"vx", 4.0, "whendone", fn, "whenstep", step});
    ASSERT_TRUE(MoveTo(gone.Get(), {"vx", 4.0, "whendone", fn}));
    Frames(1);
    const float at = Pos(o).x;
    EXPECT_FLOAT_EQ(at, 1.0f);
    // One tween is destroyed directly and the other through its object. Neither may run its
    // completion callback, since it did not finish.
    torvex::Destroy(t.Get());
    torvex::Destroy(gone.Get());
    // Six more frames go well past the planned end, so a tween still alive would have moved the
    // object and counted more steps. The step count stays at the one from the first frame.
    Frames(6);
    EXPECT_EQ(Pos(o).x, at) << "no write after the destroy";
    lua_getglobal(lua.L(), "done");
    EXPECT_EQ(lua_tonumber(lua.L(), -1), 0.0);
    lua_getglobal(lua.L(), "steps");
    EXPECT_EQ(lua_tonumber(lua.L(), -1), 1.0);
    lua_pop(lua.L(), 2);
}

TEST_F(TweenTest, StopAll) {
    auto o = Obj();
    // An object without tweens and a null object are both accepted and count as 0.
    EXPECT_EQ(StopAll(o.Get()), 0);
    EXPECT_EQ(StopAll(nullptr), 0);
    ASSERT_TRUE(MoveTo(o.Get(), {"vx", 4.0}));
    ASSERT_TRUE(ScaleTo(o.Get(), {"value", 2.0}));
    Frames(1);
    const Vec3 p = Pos(o), s = o->transform()->localScale();
    EXPECT_EQ(StopAll(o.Get()), 2);
    // A stopped tween is not counted again, even though no frame has passed since the first call.
    EXPECT_EQ(StopAll(o.Get()), 0) << "already stopping";
    Frames(3);
    EXPECT_EQ(Pos(o), p);
    EXPECT_EQ(o->transform()->localScale(), s);
    EXPECT_FALSE(o->GetComponent<Tween>());
}

TEST_F(TweenTest, LocalYMoveLeavesXAndZAlone) {
    auto parent = Obj({0, 50, 0});
    auto o = Obj();
    o->transform()->SetParent(parent->transform(), false);
    o->transform()->SetLocalPosition({5, -100, 7});
    // The target 0 is local: the parent sits at y = 50, and a move in world space would end at
    // local y = -50 instead.
    auto t = MoveLocalY(o.Get(), 0.0f, 0.75f, 30);
    ASSERT_TRUE(t);
    Frames(1);
    const float y1 = Pos(o).y;
    // One frame of 0.25 s out of 0.75 s is a progress of one third, put through curve 30.
    EXPECT_NEAR(y1, -100.0f + 100.0f * (ease::EaseOutElastic(0, 1, 1.0f / 3.0f)), 1e-3);
    // The tween must write y alone on each frame. If it restored the x and z it saw at the start,
    // these values would be lost.
    o->transform()->SetLocalPosition({9, y1, -2});  // someone else moves x and z
    Frames(2);
    EXPECT_EQ(Pos(o), Vec3(9, 0, -2));
}

TEST_F(TweenTest, PathComponent) {
    auto o = Obj();
    // No component, no object and a component without a list all give nullopt, so callers have one
    // case to check.
    EXPECT_EQ(PathNodes(o.Get()), std::nullopt);
    EXPECT_EQ(PathNodes(nullptr), std::nullopt);
    auto path = o->AddComponent<TweenPath>();
    EXPECT_EQ(PathNodes(o.Get()), std::nullopt) << "a path without a node list";
    path->SetNodes({{1, 2, 3}, {4, 5, 6}});
    auto copy = PathNodes(o.Get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, (std::vector<Vec3>{{1, 2, 3}, {4, 5, 6}}));
    // PathNodes hands out a copy, so growing it leaves the component's list at two nodes.
    copy->push_back({0, 0, 0});
    EXPECT_EQ(path->nodes()->size(), 2u);
    // Instantiate must carry the node list over to the clone.
    auto clone = torvex::Instantiate(o.Get());
    EXPECT_EQ(PathNodes(clone.Get())->size(), 2u);
}

TEST_F(TweenTest, UnknownKeysAndWrongValuesAreIgnoredWithAWarning) {
    auto o = Obj();
    // Arguments are read in pairs, and a bad pair is skipped without losing the ones after it. The
    // number 7.0 stands where the ninth argument, a key, should be, so it is reported as "#9". The
    // final "wait" has no partner.
    auto t = MoveTo(o.Get(), {"bogus", 1.0, "seconds", "two", "vx", 2.0, "scale", V({1, 1, 1}), 7.0, 1.0,
                              "curve", "easeOutBounce", "vr", 1.0, "wait"});
    ASSERT_TRUE(t);
    EXPECT_TRUE(Logged("tween MoveTo: ignored the argument \"bogus\": unknown key"));
    EXPECT_TRUE(Logged("tween MoveTo: ignored the argument \"seconds\": a number expected, got String"));
    EXPECT_TRUE(Logged("ignored the argument \"scale\": unknown key"));
    EXPECT_TRUE(Logged("ignored the argument \"#9\": the key is not a text"));
    EXPECT_TRUE(Logged("ignored the argument \"vr\": unknown key")) << "colour channels are not position keys";
    EXPECT_TRUE(Logged("ignored the argument \"wait\": no value follows it"));
    // The refused text leaves the default of one second in place, while the valid curve name after
    // it still takes effect as number 24.
    EXPECT_EQ(t->settings().seconds, 1.0f);
    EXPECT_EQ(t->settings().curve, 24);
    Frames(4);
    EXPECT_EQ(Pos(o), Vec3(2, 0, 0));

    // The same key may appear twice, and each faulty value gets its own warning.
    ScaleTo(o.Get(), {"curve", 40.0, "curve", "bouncy", "repeat", "twice", "value", true});
    EXPECT_TRUE(Logged("ignored the argument \"curve\": no curve has the number 40"));
    EXPECT_TRUE(Logged("ignored the argument \"curve\": no curve is named \"bouncy\""));
    EXPECT_TRUE(Logged("ignored the argument \"repeat\": no repeat mode is named \"twice\""));
    EXPECT_TRUE(Logged("ignored the argument \"value\": a Vec3, a Vec2 or a number expected, got Bool"));
}

TEST_F(TweenTest, LuaCallbacksWithTheirArgumentsAndAFailingOneIsLogged) {
    luart::LuaState lua;
    lua.DoString(R"(
        seen = {}
        function note(what) seen[#seen + 1] = tostring(what) end
        function fail() error("boom") end
    )", "test");
    auto note = corelib::Value::FromLuaFunction(lua.GetFunction("note"));
    auto fail = corelib::Value::FromLuaFunction(lua.GetFunction("fail"));
    auto o = Obj();
    // The start and completion callbacks share one function and are told apart by their arguments,
    // so "go,7" proves both the order and the values. The step callback fails on purpose, which
    // must be logged without ending the tween.
    ASSERT_TRUE(MoveTo(o.Get(), {"vx", 1.0, "seconds", 0.5, "whenstart", note, "startarg", "go", "whenstep", fail,
                                 "whendone", note, "donearg", 7.0}));
    // Two frames finish the half second, and the third shows that nothing more is recorded.
    Frames(3);
    EXPECT_EQ(Pos(o).x, 1.0f) << "the tween goes on after a failed callback";
    EXPECT_TRUE(Logged("tween MoveTo: the step callback failed"));
    EXPECT_TRUE(Logged("boom"));
    lua.DoString("result = table.concat(seen, ',')", "test");
    lua_getglobal(lua.L(), "result");
    EXPECT_STREQ(lua_tostring(lua.L(), -1), "go,7");
    lua_pop(lua.L(), 1);
}

TEST_F(TweenTest, ACallbackThatStopsItsTweenEndsItThere) {
    luart::LuaState lua;
    auto o = Obj();
    auto stop = std::make_shared<int>(0);
    // The body looks up stopNow when it is called, so the global can be registered afterwards.
    lua.DoString("function stop() stopNow() end", "test");
    lua_pushlightuserdata(lua.L(), o.Get());
    // Lua takes a plain function pointer, so the lambda cannot capture the object. Its raw pointer
    // travels as an upvalue instead, which is valid as long as the local reference keeps the
    // object alive.
    lua_pushcclosure(
        lua.L(),
        [](lua_State* L) -> int {
            StopAll(static_cast<SceneObject*>(lua_touserdata(L, lua_upvalueindex(1))));
            return 0;
        },
        1);
    lua_setglobal(lua.L(), "stopNow");
    ASSERT_TRUE(MoveTo(o.Get(), {"vx", 4.0, "whenstart", corelib::Value::FromLuaFunction(lua.GetFunction("stop"))}));
    // The stop arrives from within the tween's own start callback, before the first write. The
    // tween has to notice this when the callback returns, or x would leave 0.
    Frames(4);
    EXPECT_EQ(Pos(o).x, 0.0f) << "stopped inside its start callback: nothing written";
}

}  // namespace
}  // namespace tween
