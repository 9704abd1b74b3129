/*
 * Pins down when component callbacks, routines, frame services and delayed calls run within a
 * frame, and when destroyed objects start to read as null. Most tests add a Tracer or a small
 * local component, run frames of a known length and compare the shared Trace() list or a counter
 * with the expected result. Since Trace() is shared, tests clear it just before the part they
 * check. Frame services outlive a player, so a test that adds them must also remove them, which
 * the Services guard does when its scope ends.
 */
#include <algorithm>
#include <thread>

#include "engine/engine_fixture.h"
#include "platform/engine/Time.h"

namespace torvex::test {
namespace {

using Lifecycle = EngineTest;

// Adds services that trace their names, and removes them when the test ends (the services
// outlive players).
struct Services {
    // Tests may also push ids of services they added themselves, to have them removed at the end.
    std::vector<uint64_t> ids;
    void Add(FramePhase phase, const std::string& name, int order = 0) {
        // The name is captured by value because the service runs in later frames, when the
        // argument may be gone.
        ids.push_back(FrameServices::Add(phase, name, order, [name] { Trace().push_back(name); }));
    }
    ~Services() {
        for (uint64_t id : ids) FrameServices::Remove(id);
    }
};

std::vector<std::string> Only(const std::string& prefix) {
    std::vector<std::string> out;
    // rfind with position 0 can match only at the start of the string, which makes this a prefix
    // test without searching the rest.
    for (auto& s : Trace())
        if (s.rfind(prefix, 0) == 0) out.push_back(s);
    return out;
}

// No frame is run here: both callbacks happen before AddComponent returns, while Start waits for a
// frame.
TEST_F(Lifecycle, AwakeAndEnableRunInsideAddComponentOnActiveObject) {
    auto o = SceneObject::Create("a");
    auto t = o->AddComponent<Tracer>();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"t.Awake", "t.OnEnable"}));
    EXPECT_TRUE(t->HasAwoken());
    EXPECT_FALSE(t->HasStarted());
}

TEST_F(Lifecycle, InactiveObjectDefersAwakeUntilActivation) {
    auto o = SceneObject::Create("a");
    o->SetActive(false);
    auto t = o->AddComponent<Tracer>();
    EXPECT_TRUE(Trace().empty());
    o->SetActive(true);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"t.Awake", "t.OnEnable"}));
}

TEST_F(Lifecycle, StartRunsOnceBeforeFirstUpdate) {
    auto o = SceneObject::Create("a");
    o->AddComponent<Tracer>();
    // Drops the Awake and OnEnable entries that AddComponent has just traced.
    Trace().clear();
    Frame();
    Frame();
    auto seq = Trace();
    auto start = std::find(seq.begin(), seq.end(), "t.Start");
    auto update = std::find(seq.begin(), seq.end(), "t.Update");
    ASSERT_NE(start, seq.end());
    // If no Update had been traced, this would still hold, as the iterator would be at the end;
    // the count of two below rules that out.
    EXPECT_LT(start, update);
    EXPECT_EQ(std::count(seq.begin(), seq.end(), "t.Start"), 1);
    EXPECT_EQ(std::count(seq.begin(), seq.end(), "t.Update"), 2);
}

TEST_F(Lifecycle, ComponentAddedDuringUpdateStartsBeforeItsFirstUpdate) {
    struct Adder : ScriptComponent {
        bool done = false;
        void Update() override {
            if (done) return;
            done = true;
            // The label is set after AddComponent returns, so Awake and OnEnable are still traced
            // under the default label and the "late." filter leaves them out.
            sceneObject()->AddComponent<Tracer>()->label = "late";
        }
    };
    auto o = SceneObject::Create("a");
    o->AddComponent<Adder>();
    Frame();
    Frame();
    // The component is added during Update of the first frame and gets nothing more in that frame,
    // not even LateUpdate. All four entries come from the second frame, with Start first.
    EXPECT_EQ(Only("late."), (std::vector<std::string>{"late.Start", "late.FixedUpdate", "late.Update", "late.LateUpdate"}));
}

TEST_F(Lifecycle, DisabledBehaviourGetsNoFrameOccasions) {
    auto o = SceneObject::Create("a");
    auto t = o->AddComponent<Tracer>();
    // Lets Start run before the component is disabled, so that enabling it again traces OnEnable
    // alone.
    Frame();
    t->SetEnabled(false);
    Trace().clear();
    Frame();
    EXPECT_EQ(Trace(), std::vector<std::string>{});
    t->SetEnabled(true);
    EXPECT_EQ(Trace(), std::vector<std::string>{"t.OnEnable"});
    EXPECT_TRUE(t->isActiveAndEnabled());
}

// Deactivating the parent leaves the child's own flag set, so the child comes back with the
// parent. Parents are told before children in both directions.
TEST_F(Lifecycle, DeactivationDisablesTheWholeSubtree) {
    auto parent = SceneObject::Create("p");
    auto child = SceneObject::Create("c");
    child->transform()->SetParent(parent->transform());
    auto tp = parent->AddComponent<Tracer>();
    tp->label = "p";
    auto tc = child->AddComponent<Tracer>();
    tc->label = "c";
    Trace().clear();
    parent->SetActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    EXPECT_EQ(Trace(), (std::vector<std::string>{"p.OnDisable", "c.OnDisable"}));
    Trace().clear();
    parent->SetActive(true);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"p.OnEnable", "c.OnEnable"}));
}

// The subtree must be marked active before any callback runs. If objects were activated one by
// one, the parent's Awake would still find its child inactive.
TEST_F(Lifecycle, ActivationSeesTheWholeSubtreeActive) {
    struct Probe : ScriptComponent {
        Ref<SceneObject> other;
        bool seen = false;
        void Awake() override { seen = other->activeInHierarchy(); }
    };
    auto parent = SceneObject::Create("p");
    auto child = SceneObject::Create("c");
    child->transform()->SetParent(parent->transform());
    // Holds back the probe's Awake until the parent is activated, which leaves time to set the
    // reference that Awake reads.
    parent->SetActive(false);
    auto probe = parent->AddComponent<Probe>();
    probe->other = child;
    parent->SetActive(true);
    EXPECT_TRUE(probe->seen);
}

// An engine component: a Behaviour that is not a script component and overrides only some
// occasions.
class EngineProbe : public Behaviour {
public:
    void OnEnable() override { Trace().push_back("e.OnEnable"); }
    void OnDisable() override { Trace().push_back("e.OnDisable"); }
    void OnRectTransformDimensionsChange() override { Trace().push_back("e.Rect"); }
    void OnTransformParentChanged() override { Trace().push_back("e.Parent"); }
    void Update() override { Trace().push_back("e.Update"); }
    void OnPostRender(Component*) override { Trace().push_back("e.PostRender"); }
};

TEST_F(Lifecycle, EngineComponentReceivesTheOccasionsItOverrides) {
    auto parent = SceneObject::Create("p");
    auto o = SceneObject::Create("a");
    Ref<RectTransform> rt = o->AddComponent<RectTransform>();
    auto e = o->AddComponent<EngineProbe>();
    EXPECT_FALSE(e->IsScriptComponent());
    // The mask comes from the methods that the class overrides: EngineProbe has six overrides and
    // so six bits.
    EXPECT_EQ(e->occasions(), kOccasionEnable | kOccasionDisable | kOccasionRectChanged | kOccasionParentChanged |
                                  kOccasionUpdate | kOccasionPostRender);
    EXPECT_EQ(Trace(), std::vector<std::string>{"e.OnEnable"});
    Trace().clear();

    rt->SetSizeDelta({10.0f, 20.0f});
    rt->SetSizeDelta({10.0f, 20.0f});  // the same rect: no occasion
    EXPECT_EQ(Trace(), std::vector<std::string>{"e.Rect"});
    Trace().clear();

    Frame();  // the start phase takes it, then its first Update
    Frame();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"e.Update", "e.Update"}));
    EXPECT_TRUE(e->HasStarted());
    Trace().clear();

    // While disabled, the component gets neither the Update of the next frame nor the size change,
    // so OnEnable directly follows OnDisable in the trace.
    e->SetEnabled(false);
    Frame();
    rt->SetSizeDelta({30.0f, 20.0f});  // disabled: no rect occasion
    e->SetEnabled(true);
    o->transform()->SetParent(parent->transform());
    Player::DeliverPostRender(*e);
    // The component itself stays enabled, yet it gets OnDisable because its object is no longer
    // active in the hierarchy.
    parent->SetActive(false);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"e.OnDisable", "e.OnEnable", "e.Parent", "e.PostRender",
                                                 "e.OnDisable"}));
    Trace().clear();
    parent->SetActive(true);
    // Destroying an active component disables it first, which gives the last OnDisable.
    DestroyImmediate(o);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"e.OnEnable", "e.OnDisable"}));
}

TEST_F(Lifecycle, OccasionBitsFollowTheOverrides) {
    struct OnlyLate : Behaviour {
        void LateUpdate() override {}
    };
    struct Derived : Tracer {};  // inherits Tracer's overrides
    EXPECT_EQ(ComponentClassOf<OnlyLate>().occasions, kOccasionLateUpdate);
    // Tracer also traces Awake, Start and OnDestroy, but these have no bit in the mask.
    EXPECT_EQ(ComponentClassOf<Derived>().occasions,
              kOccasionUpdate | kOccasionLateUpdate | kOccasionFixedUpdate | kOccasionEnable | kOccasionDisable);
    EXPECT_EQ(ComponentClassOf<Transform>().occasions, 0u);
}

struct DestroyCase {
    const char* name;
    bool immediate;
    float delay;
    int framesUntilGone;  // after the destroy call, frames run before the object reads as none
};

// EngineTest supplies the player and the log, WithParamInterface the case.
class DestroyTiming : public EngineTest, public ::testing::WithParamInterface<DestroyCase> {};

// In the delayed case one frame of 0.1 s has passed when Destroy is called, so the object is due
// at 0.35 s. It still lives after the frames that reach 0.2 s and 0.3 s and is gone after the one
// that reaches 0.4 s, the third.
TEST_P(DestroyTiming, DestroyedEqualsNoneAtTheRightTime) {
    const DestroyCase& c = GetParam();
    auto o = SceneObject::Create("victim");
    auto t = o->AddComponent<Tracer>();
    Ref<Transform> tr(o->transform());
    Frame(0.1f);
    if (c.immediate) DestroyImmediate(o);
    else Destroy(o, c.delay);
    for (int i = 0; i < c.framesUntilGone; ++i) {
        EXPECT_TRUE(o != nullptr) << "frame " << i;
        EXPECT_TRUE(Alive(t));
        EXPECT_TRUE(SceneObject::Find("victim"));
        Frame(0.1f);
    }
    EXPECT_TRUE(o == nullptr);
    EXPECT_TRUE(t == nullptr);
    EXPECT_TRUE(tr == nullptr);
    EXPECT_FALSE(Alive(o));
    EXPECT_FALSE(SceneObject::Find("victim"));
    // Access through a reference to a destroyed object throws, so code that keeps one must compare
    // it with nullptr first.
    EXPECT_THROW((void)o->name(), MissingReferenceError);
    EXPECT_EQ(std::count(Trace().begin(), Trace().end(), "t.OnDestroy"), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, DestroyTiming,
                         ::testing::Values(DestroyCase{"immediate", true, 0.0f, 0},
                                           DestroyCase{"endOfFrame", false, 0.0f, 1},
                                           DestroyCase{"delayed", false, 0.25f, 3}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Lifecycle, DestroyingAComponentLeavesTheObject) {
    auto o = SceneObject::Create("a");
    auto t = o->AddComponent<Tracer>();
    // The transform counts as a component, hence two with a single Tracer. Destroy takes effect
    // during the frame, so the count stays at two until then.
    EXPECT_EQ(o->componentCount(), 2);
    Destroy(t);
    EXPECT_EQ(o->componentCount(), 2);
    Frame();
    EXPECT_TRUE(t == nullptr);
    EXPECT_TRUE(o != nullptr);
    EXPECT_EQ(o->componentCount(), 1);
}

// The request is refused with an error in the log; it does not throw.
TEST_F(Lifecycle, TransformCannotBeDestroyedAlone) {
    auto o = SceneObject::Create("a");
    DestroyImmediate(o->transform());
    EXPECT_TRUE(Alive(o->transform()));
    EXPECT_EQ(CountLog(LogType::Error), 1u);
}

TEST_F(Lifecycle, ExceptionInOccasionIsLoggedAndTheLoopGoesOn) {
    struct Thrower : ScriptComponent {
        void Update() override { throw corelib::InvalidOperationException("boom"); }
    };
    auto a = SceneObject::Create("a");
    a->AddComponent<Thrower>();
    auto b = SceneObject::Create("b");
    b->AddComponent<Tracer>()->label = "b";
    a->AddComponent<Thrower>();
    Frame();
    Frame();
    EXPECT_EQ(std::count(Trace().begin(), Trace().end(), "b.Update"), 2);
    // Two throwers over two frames give four entries: the first failure stops neither the second
    // thrower on the same object nor the tracer on the other.
    ASSERT_EQ(CountLog(LogType::Exception), 4u);
    auto it = std::find_if(log_.begin(), log_.end(), [](auto& e) { return e.type == LogType::Exception; });
    EXPECT_EQ(it->message, "InvalidOperationException: boom");
    EXPECT_TRUE(it->context != nullptr);
}

// The first frame runs Start and brings each routine to its first wait. The trace is then cleared,
// so the second frame shows one full cycle without Start.
TEST_F(Lifecycle, FrameOrder) {
    struct Phases : ScriptComponent {
        void Start() override {
            Trace().push_back("Start");
            StartRoutine(NextFrames());
            StartRoutine(EndOfFrames());
            StartRoutine(FixedSteps());
        }
        void FixedUpdate() override { Trace().push_back("FixedUpdate"); }
        void Update() override { Trace().push_back("Update"); }
        void LateUpdate() override { Trace().push_back("LateUpdate"); }
        void OnDestroy() override { Trace().push_back("OnDestroy"); }
        Routine NextFrames() {
            for (;;) {
                // Yielding nullptr waits for the next frame, where the routine goes on after the
                // Update services and before LateUpdate.
                co_yield nullptr;
                Trace().push_back("routine");
            }
        }
        Routine EndOfFrames() {
            for (;;) {
                co_yield WaitEndOfFrame{};
                Trace().push_back("endOfFrame");
            }
        }
        Routine FixedSteps() {
            for (;;) {
                co_yield WaitFixedStep{};
                Trace().push_back("fixedRoutine");
            }
        }
    };
    auto o = SceneObject::Create("a");
    auto c = o->AddComponent<Phases>();
    Services services;
    services.Add(FramePhase::Messages, "messages");
    services.Add(FramePhase::FixedStep, "fixedStep");
    services.Add(FramePhase::Input, "input");
    services.Add(FramePhase::CanvasGraphics, "graphics");
    // Added after "graphics" but expected before it: the phase decides, and the order of addition
    // counts only within a phase.
    services.Add(FramePhase::CanvasLayout, "layout");
    services.Add(FramePhase::Render, "render");
    services.Add(FramePhase::Gui, "gui");
    services.Add(FramePhase::Destroys, "destroys");
    services.Add(FramePhase::Release, "release");
    // Within a phase: negative orders before the engine's work, then ascending, then by addition.
    services.Add(FramePhase::Update, "update+5", 5);
    services.Add(FramePhase::Update, "update+0", 0);
    services.Add(FramePhase::Update, "update-1", -1);
    services.Add(FramePhase::Update, "update+0b", 0);
    // The negative order puts it ahead of the routines that wait for the end of the frame.
    services.Add(FramePhase::EndOfFrame, "endOfFrame-1", -1);
    Frame(0.02f);
    Trace().clear();
    // Destroyed before the frame, the object still takes part in all of it; its OnDestroy comes
    // only after the end-of-frame routines.
    Destroy(o);
    Frame(0.02f);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"messages", "FixedUpdate", "fixedStep", "fixedRoutine", "input",
                                                 "update-1", "Update", "update+0", "update+0b", "update+5", "routine",
                                                 "LateUpdate", "layout", "graphics", "render", "gui", "endOfFrame-1",
                                                 "endOfFrame", "OnDestroy", "destroys", "release"}));
    EXPECT_EQ(FrameServices::Names(FramePhase::Update),
              (std::vector<std::string>{"update-1", "update+0", "update+0b", "update+5"}));
}

TEST(FrameServicesTest, AServiceAddedBeforeAPlayerRunsInItsPhaseAfterIt) {
    Trace().clear();
    Services services;
    services.Add(FramePhase::LateUpdate, "service");
    services.Add(FramePhase::FixedStep, "step");
    for (int run = 0; run < 2; ++run) {
        Player player;  // every player resets the engine, not the services
        SceneObject::Create("t")->AddComponent<Tracer>();
        Trace().clear();
        // A new player resets the engine, so the step is set for each one. A frame of 0.04 s then
        // holds two fixed steps, and the "step" service runs after each of them, not once per
        // frame.
        Time::SetFixedDeltaTime(0.02f);
        player.Frame(0.04f);
        EXPECT_EQ(Trace(), (std::vector<std::string>{"t.Start", "t.FixedUpdate", "step", "t.FixedUpdate", "step",
                                                     "t.Update", "t.LateUpdate", "service"}))
            << "player " << run;
    }
}

TEST(FrameServicesTest, AFailingOrRemovedServiceLeavesTheOthers) {
    std::vector<LogEntry> log;  // outlives the player, which may log while it goes
    Player player;
    EngineLog::mainThreadMessage().Subscribe([&](const LogEntry& e) { log.push_back(e); });
    int calls = 0;
    uint64_t second = 0;
    Services services;
    services.ids.push_back(FrameServices::Add(FramePhase::Render, "thrower", [] { throw std::runtime_error("boom"); }));
    // Captures the id by reference because it is known only after the next Add. In the second
    // frame the service is already gone, and removing it again does nothing.
    services.ids.push_back(FrameServices::Add(FramePhase::Render, "remover", [&] { FrameServices::Remove(second); }));
    second = FrameServices::Add(FramePhase::Render, "removed", [&] { ++calls; });
    services.ids.push_back(FrameServices::Add(FramePhase::Render, "counter", [&] { ++calls; }));
    player.Frame(0.02f);
    player.Frame(0.02f);
    // Both calls come from "counter", one per frame. "remover" runs earlier in the same phase, so
    // "removed" is dropped before its first turn; if removal waited for the next frame, the total
    // would be 3.
    EXPECT_EQ(calls, 2);
    // "thrower" fails once in each frame and stays registered after its failure.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].message, "The frame service \"thrower\" (Render) failed: boom");
    EXPECT_FALSE(FrameServices::Remove(second));
    EXPECT_THROW(FrameServices::Add(FramePhase::Render, "empty", {}), corelib::ArgumentNullException);
}

// Frame time adds up and is spent in steps of 0.02 s, and the rest carries over. The 0.05 s frame
// makes two steps and leaves 0.01 s, so the later 0.03 s frame has 0.04 s to spend and makes two
// more, for a total of 5.
TEST_F(Lifecycle, FixedStepsFollowTheAccumulator) {
    struct Count : ScriptComponent {
        int n = 0;
        void FixedUpdate() override { ++n; }
    };
    Time::SetFixedDeltaTime(0.02f);
    auto c = SceneObject::Create("a")->AddComponent<Count>();
    struct Step {
        float dt;
        int total;
    };
    // Start runs in the first frame, before its fixed steps.
    for (Step s : {Step{0.01f, 0}, Step{0.01f, 1}, Step{0.05f, 3}, Step{0.0f, 3}, Step{0.03f, 5}}) {
        Frame(s.dt);
        EXPECT_EQ(c->n, s.total) << "dt " << s.dt;
    }
    // At scale zero no scaled time passes, so the accumulator gets nothing and no fixed step runs,
    // while the unscaled delta still shows the real step.
    Time::SetTimeScale(0.0f);
    Frame(0.1f);
    EXPECT_EQ(c->n, 5);
    EXPECT_EQ(Time::deltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.1f);
}

TEST_F(Lifecycle, TimeValuesAdvancePerFrame) {
    Time::SetTimeScale(0.5f);
    Frame(0.2f);
    Frame(0.2f);
    EXPECT_EQ(Time::frameCount(), 2);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.1f);
    EXPECT_NEAR(Time::time(), 0.2, 1e-6);
    EXPECT_NEAR(Time::unscaledTime(), 0.4, 1e-6);
    // Negative scales are rejected; zero is allowed and stops scaled time.
    EXPECT_THROW(Time::SetTimeScale(-1.0f), corelib::ArgumentOutOfRangeException);
}

TEST_F(Lifecycle, SendMessageFromAnotherThreadArrivesNextFrame) {
    struct Receiver : ScriptComponent {
        std::vector<std::string> got;
        void Awake() override {
            RegisterMethod("OnAnswer", [this](const std::string& s) { got.push_back(s); });
        }
    };
    auto o = SceneObject::Create("LuaSDK");
    auto r = o->AddComponent<Receiver>();
    // The message is only queued by the other thread. After the join it has been sent, yet the
    // receiver has nothing until the frame delivers it on the main thread.
    std::thread([] { Player::SendMessage("LuaSDK", "OnAnswer", "42"); }).join();
    EXPECT_TRUE(r->got.empty());
    Frame();
    EXPECT_EQ(r->got, std::vector<std::string>{"42"});
    // An unknown object name is no error for the sender: the warning is logged when the message is
    // delivered.
    Player::SendMessage("Nobody", "OnAnswer", "x");
    Frame();
    EXPECT_EQ(CountLog(LogType::Warning), 1u);
}

// What arrives depends on the parameter of the registered method. One that takes a Value gets it
// unchanged, one that takes a string accepts text or no value (read as empty) and throws for a
// number, and one without a parameter ignores the argument.
TEST_F(Lifecycle, CallsByNameCarryAValueOfAnyKind) {
    struct Receiver : ScriptComponent {
        std::vector<std::string> got;
        void Awake() override {
            RegisterMethod("OnValue", [this](const corelib::Value& v) { got.push_back(v.DebugString()); });
            RegisterMethod("OnText", [this](const std::string& s) { got.push_back("text:" + s); });
            RegisterMethod("OnNothing", [this] { got.push_back("nothing"); });
        }
    };
    auto o = SceneObject::Create("Receiver");
    auto r = o->AddComponent<Receiver>();
    struct Call {
        const char* method;
        corelib::Value arg;
        const char* got;  // nullptr: the call throws
    };
    const Call calls[] = {
        {"OnValue", corelib::Value(5), "Int32(5)"},
        {"OnValue", corelib::Value("five"), "String(\"five\")"},
        {"OnValue", corelib::Value(), "None"},
        {"OnText", corelib::Value("five"), "text:five"},
        {"OnText", corelib::Value(), "text:"},
        {"OnText", corelib::Value(5), nullptr},
        {"OnNothing", corelib::Value(2.5), "nothing"},
    };
    for (const Call& c : calls) {
        r->got.clear();
        if (!c.got) {
            EXPECT_THROW(r->CallMethod(c.method, c.arg), corelib::ArgumentException) << c.method;
            continue;
        }
        EXPECT_TRUE(r->CallMethod(c.method, c.arg)) << c.method;
        EXPECT_EQ(r->got, std::vector<std::string>{c.got}) << c.method;
    }
    // An unregistered name returns false, which tells it apart from an argument of the wrong kind,
    // which throws.
    EXPECT_FALSE(r->CallMethod("Missing", corelib::Value(1)));

    // An object value goes through a message and a delayed call and arrives as the object.
    r->got.clear();
    Player::SendMessage("Receiver", "OnValue", corelib::Value::FromObject(o.Lock()));
    // Due at 0.05 s. The first two frames reach 0.04 s, so only the message has arrived by then;
    // the third reaches 0.06 s and makes the call.
    r->Invoke("OnValue", 0.05f, corelib::Value(1.5));
    Frame(0.02f);
    Frame(0.02f);
    EXPECT_EQ(r->got.size(), 1u);
    Frame(0.02f);
    ASSERT_EQ(r->got.size(), 2u);
    EXPECT_NE(r->got[0].find("EngineObject"), std::string::npos) << r->got[0];
    EXPECT_EQ(r->got[1], "Double(1.5)");
}

TEST_F(Lifecycle, InvokeByNameAfterScaledDelay) {
    struct Inv : ScriptComponent {
        int calls = 0;
        void Awake() override { RegisterMethod("Tick", [this] { ++calls; }); }
    };
    auto c = SceneObject::Create("a")->AddComponent<Inv>();
    // The frames reach 0.1, 0.2 and 0.3 s, so the call comes in the third, the first at or past
    // 0.25 s.
    c->Invoke("Tick", 0.25f);
    EXPECT_TRUE(c->IsInvoking("Tick"));
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(c->calls, 0);
    Frame(0.1f);
    EXPECT_EQ(c->calls, 1);
    EXPECT_FALSE(c->IsInvoking("Tick"));
    c->InvokeRepeating("Tick", 0.0f, 0.1f);
    Frame(0.1f);
    Frame(0.1f);
    c->CancelInvoke("Tick");
    Frame(0.1f);
    // One call from Invoke and two from the repeating call, one in each frame before the cancel;
    // the frame after it adds none.
    EXPECT_EQ(c->calls, 3);
    // Invoke accepts a name that was never registered; the error is logged when the call falls
    // due.
    c->Invoke("Missing", 0.0f);
    Frame(0.1f);
    EXPECT_EQ(CountLog(LogType::Error), 1u);
}

}  // namespace
}  // namespace torvex::test
