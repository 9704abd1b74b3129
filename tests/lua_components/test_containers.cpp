// Script containers: load on creation, reloads, delayed calls; pages and their table fields;
// the scene's canvas camera; the animation interface.

#include <string>
#include <vector>

#include "lua_components/LuaComponentsTestUtil.h"
#include "lua_components/LuaContainer.h"
#include "lua_host/LuaBindCustom.h"
#include "platform/engine/ui/Camera.h"
#include "platform/engine/ui/Canvas.h"

namespace vask::test {
namespace {

// Checks how script containers and pages get their Lua tables, how delayed calls keep and release
// their functions, which camera a scene gives its canvas, and how Lua drives an animation adapter.
// MakeContainer wakes a container whose fields are already set; waking calls the Lua function
// loader, which logs the name and text and assigns luaTable. That assignment runs bindHook, which
// assigns the table once more and uses the __in mark to stop the second round. Tests must start
// the host with this script and pass the hooks to LuaCmp.Init before making a container that
// should load.
constexpr const char* kEntry = R"(
Game = { OnCatchLuaException = function() reported = (reported or 0) + 1 end }
loads = {}
events = {}
hits = {}
Scripts = { screen = {}, other = {} }
function Scripts.screen:OnEnable() events[#events + 1] = "OnEnable" end
function Scripts.screen:Start() events[#events + 1] = "Start" end
function Scripts.screen:Show() events[#events + 1] = "Show" end
function Scripts.screen:Init(a, b) events[#events + 1] = "Init " .. tostring(a) .. " " .. tostring(b) end
function loader(c, name, text)
    loads[#loads + 1] = name .. ":" .. tostring(text)
    if name == "broken" then error("load hook broke") end
    c.luaTable = setmetatable({}, { __index = Scripts[name] })
end
function bindHook(t, c)
    if t.__in then return end
    t.__in = true
    c.luaTable = t
    t.__in = nil
end
)";

// Start of the container's load messages; the tests append the reason, so each one matches its own
// cause.
constexpr const char* kLoadPrefix = "LuaContainer.Load(string scriptName, string script = null)";

class ContainerTest : public LuaComponentsTest {
protected:
    // A container of class T with its script fields set before it wakes.
    template <class T = LuaContainer>
    T* MakeContainer(const char* global, const std::string& script, const std::string& text = "",
                     const std::function<void(T&)>& before = nullptr) {
        // The object stays inactive while the component is added, so the container does not wake
        // until its script name and text are in place.
        auto go = torvex::SceneObject::Create(global);
        go->SetActive(false);
        T* c = go->AddComponent<T>().Get();
        c->mScriptName = script;
        c->mScript = text;
        // Runs while the container is still asleep and before its global is set, so a callback
        // that needs it in Lua must set a global of its own.
        if (before) before(*c);
        // One test runs without a host; there is then no state to set a global in.
        if (LuaManager::mainState()) SetGlobal(global, c);
        // Waking happens inside this call, load hook included, so callers can check the table as
        // soon as they have the pointer.
        go->SetActive(true);
        return c;
    }
    std::string Error(const std::string& chunk) {
        return testsupport::LuaErrorOf([&] { Run(chunk); });
    }
    // The host keeps handles of its own once it reported an error and ran a frame; a count of
    // registry references starts after that.
    void WarmErrorReports() {
        Error("error('warm')");
        Frame();
        // The forced error was itself counted by the Lua handler, so the counter is cleared and a
        // test that expects one report reads 1.
        Run("reported = nil");
    }
};

TEST_F(ContainerTest, LoadsOnCreationAndItsTableSeesOnEnableThenStart) {
    StartHost(kEntry);
    // The bind hook is the first argument and the load hook the third.
    Run("LuaCmp.Init(bindHook, nil, loader, nil)");
    LuaContainer* box = MakeContainer("box", "screen");
    EXPECT_FALSE(box->NoTable());
    EXPECT_EQ(Eval("table.concat(loads, ',')"), "screen:nil");  // an empty script text is nil
    Frame();
    // The table is bound while the container wakes, early enough to hear OnEnable; Start follows
    // with the frame.
    EXPECT_EQ(Eval("table.concat(events, ',')"), "OnEnable,Start");
    EXPECT_EQ(Eval("box.scriptName"), "screen");

    MakeContainer("texted", "other", "return 1");
    EXPECT_EQ(Eval("loads[2]"), "other:return 1");
    LuaContainer* empty = MakeContainer("empty", "");
    EXPECT_TRUE(empty->NoTable());
    // An empty script name calls no hook: the count stays at the two loads made above.
    EXPECT_EQ(Eval("#loads"), "2");
    EXPECT_EQ(Eval("empty.scriptName"), "nil");
}

TEST_F(ContainerTest, WithoutTheLoadHookItLogsAndLoadsLater) {
    StartHost(kEntry);
    LuaContainer* box = MakeContainer("box", "screen");
    // The missing hook is logged, not raised, and the name is kept, so the later Load() without
    // arguments can use it.
    EXPECT_EQ(log->CountContaining(std::string(kLoadPrefix) + ".onLuaCmpLoad not set"), 1u);
    EXPECT_TRUE(box->NoTable());
    Run("LuaCmp.Init(bindHook, nil, loader, nil); box:Load()");
    EXPECT_FALSE(box->NoTable());
    Run("box:Load()");  // bound: nothing
    EXPECT_EQ(Eval("#loads"), "1");
}

TEST_F(ContainerTest, WithoutAMainStateItLogs) {
    // StartHost is not called in this test, so the container wakes with no Lua state to load into.
    LuaContainer* box = MakeContainer("box", "screen");
    EXPECT_EQ(log->CountContaining(std::string(kLoadPrefix) + ", the LuaMain.mainState not ready"), 1u);
    EXPECT_TRUE(box->NoTable());
}

TEST_F(ContainerTest, AFailingHookIsLoggedAndReportedAndTheContainerStaysLoadable) {
    StartHost(kEntry);
    Run("LuaCmp.Init(bindHook, nil, loader, nil)");
    // The hook raises before it assigns luaTable, so the container stays without a table, but it
    // keeps the script name it tried.
    LuaContainer* box = MakeContainer("box", "broken");
    EXPECT_TRUE(box->NoTable());
    EXPECT_GE(log->CountContaining("load hook broke"), 1u);
    EXPECT_EQ(Eval("reported"), "1");
    EXPECT_EQ(Eval("box.scriptName"), "broken");
    // A failed load does not block the next one; the new name replaces the old.
    Run("box:Load('screen')");
    EXPECT_FALSE(box->NoTable());
    EXPECT_EQ(Eval("box.scriptName"), "screen");
}

TEST_F(ContainerTest, LoadWithANameReloadsABoundContainer) {
    StartHost(kEntry);
    Run("LuaCmp.Init(bindHook, nil, loader, nil)");
    MakeContainer("box", "screen");
    // A name forces a new load even on a bound container, where Load() without one does nothing.
    // The old table is kept in first to show that a different one took its place.
    Run("first = box.luaTable; box:Load('other', 'text')");
    EXPECT_EQ(Eval("table.concat(loads, ',')"), "screen:nil,other:text");
    EXPECT_EQ(Eval("box.scriptName"), "other");
    EXPECT_EQ(Eval("rawequal(first, box.luaTable)"), "false");
    // Finding the text at position 0 means the message starts with it.
    EXPECT_EQ(Error("LuaContainer.Load()").find("invalid arguments to method: LuaContainer.Load"), 0u);
    EXPECT_EQ(Error("box.scriptName = 'x'").empty(), false);
}

TEST_F(ContainerTest, AContainerBoundBeforeItWakesIsNotLoaded) {
    StartHost(kEntry);
    Run("LuaCmp.Init(bindHook, nil, loader, nil)");
    // The table is assigned while the container sleeps. On waking it already has one, so the load
    // hook is not called and the table stays as it was.
    LuaContainer* box = MakeContainer<LuaContainer>("box", "screen", "", [&](LuaContainer& c) {
        SetGlobal("early", &c);
        Run("early.luaTable = { mine = true }");
    });
    EXPECT_EQ(Eval("#loads"), "0");
    EXPECT_EQ(Eval("early.luaTable.mine"), "true");
    EXPECT_FALSE(box->NoTable());
}

// ---- delayed calls ------------------------------------------------------------------------

TEST_F(ContainerTest, InvokeAtOnceLaterByNameAndItsErrors) {
    StartHost(kEntry);
    // No script name, so no load hook is needed; the container only serves as the owner of the
    // calls.
    LuaContainer* box = MakeContainer("box", "");
    int pings = 0;
    box->RegisterMethod("Ping", [&pings] { ++pings; });
    // The same name as a native string value and not a Lua string; Invoke must take both forms.
    luart::PushNativeString(S().L(), "Ping");
    lua_setglobal(S().L(), "nativePing");
    WarmErrorReports();
    // The baseline is taken after the warm-up, so what the host keeps for error reports does not
    // show up as a leak.
    const int refs = RegistryRefs();

    // A delay of 0 runs the function before Invoke returns, and with no arguments passed on.
    Run("box:Invoke(function(...) hits[#hits + 1] = 'now ' .. select('#', ...) end, 0)");
    EXPECT_EQ(Eval("table.concat(hits, ',')"), "now 0");
    Run("box:Invoke(function(a, b) hits[#hits + 1] = 'later ' .. a .. b end, 0.5, 'x', 2)");
    // 0.25 s is short of the 0.5 s delay, so nothing runs; the next step brings the total to 0.55
    // s and the call is made with its two arguments.
    Frame(0.25f);
    EXPECT_EQ(Eval("#hits"), "1");
    Frame(0.3f);
    EXPECT_EQ(Eval("table.concat(hits, ',')"), "now 0,later x2");
    EXPECT_EQ(RegistryRefs(), refs);  // both handles were let go

    Run("box:Invoke('Ping', 0); box:Invoke(nativePing, 0)");
    Frame();
    EXPECT_EQ(pings, 2);

    // Three calls that match no form: the delay is missing, the callee is a number, the receiver
    // is no container.
    EXPECT_EQ(Error("box:Invoke(function() end)").find("invalid arguments to method: Scene.Invoke"), 0u);
    EXPECT_EQ(Error("box:Invoke(5, 0)").find("invalid arguments to method: Scene.Invoke"), 0u);
    EXPECT_EQ(Error("LuaContainer.Invoke(5, function() end, 0)").find("invalid arguments to method: Scene.Invoke"), 0u);
    // Here the form fits but the delay is not a number. It is argument 3 because self counts as
    // the first.
    const std::string delay = Error("box:Invoke(function() end, 'soon')");
    EXPECT_NE(delay.find("bad argument #3"), std::string::npos) << delay;
    EXPECT_NE(delay.find("number expected, got string"), std::string::npos) << delay;
    // The rejected calls left no reference behind, though some of them were handed a function.
    EXPECT_EQ(RegistryRefs(), refs);
}

TEST_F(ContainerTest, DelayedCallsAreDroppedWithTheRoutinesAndNeverLeakTheirHandle) {
    StartHost(kEntry);
    LuaContainer* box = MakeContainer("box", "");
    WarmErrorReports();
    const int refs = RegistryRefs();

    Run("box:Invoke(function() hits[#hits + 1] = 'dropped' end, 0.5)");
    // A waiting call holds its function in the registry, so the count rises until the call is made
    // or dropped.
    EXPECT_GT(RegistryRefs(), refs);
    box->SetEnabled(false);  // stops the component's routines
    // A step of 0.6 s is past the delay, so the call would have run by now if it were still
    // waiting.
    Frame(0.6f);
    EXPECT_EQ(Eval("#hits"), "0");
    EXPECT_EQ(RegistryRefs(), refs);

    // The component must be enabled again before it can run another delayed call.
    box->SetEnabled(true);
    Run("box:Invoke(function() error('late call broke') end, 0.5)");
    Frame(0.6f);
    EXPECT_GE(log->CountContaining("late call broke"), 1u);
    // A late failure has no caller to reach, so it goes to the log and to the Lua handler, once.
    EXPECT_EQ(Eval("reported"), "1");
    EXPECT_EQ(RegistryRefs(), refs);

    // At once, a failure reaches the caller, and the handle still goes.
    EXPECT_NE(Error("box:Invoke(function() error('now broke') end, 0)").find("now broke"), std::string::npos);
    EXPECT_EQ(RegistryRefs(), refs);
}

// ---- pages --------------------------------------------------------------------------------

class TestAdapter : public AnimationAdapter {
public:
    bool isForward() const override { return true; }
    void Reset() override { calls.push_back("Reset"); }
    void Play() override { calls.push_back("Play()"); }
    // Writes down its arguments, so a test can tell which form Lua reached: Play(2, true) is
    // logged as "Play(2,true)", and the form without arguments as "Play()".
    void Play(int32_t index, bool forward) override {
        calls.push_back("Play(" + std::to_string(index) + "," + (forward ? "true" : "false") + ")");
    }
    void Play(const std::string& name, bool forward) override {
        calls.push_back("Play(" + name + "," + (forward ? "true" : "false") + ")");
    }
    void Pause() override { calls.push_back("Pause()"); }
    void Stop() override { calls.push_back("Stop()"); }
    bool isPlaying() const override { return false; }
    bool isPause() const override { return false; }
    // The calls in the order they came; the test compares the whole list.
    std::vector<std::string> calls;
};

TEST_F(ContainerTest, PageFieldsComeWithAHookedBindOnly) {
    StartHost(kEntry);
    Run("LuaCmp.Init(bindHook, nil, loader, nil)");
    TestAdapter* adapter = nullptr;
    // Mutex, life time and adapter must be in place before the page wakes, since waking binds the
    // table and the bind copies them into it.
    LuaPage* page = MakeContainer<LuaPage>("page", "screen", "", [&](LuaPage& p) {
        p.mMutex = 3;
        p.mLifeTime = 1.5f;
        adapter = p.sceneObject()->AddComponent<TestAdapter>().Get();
    });
    SetGlobal("adapter", adapter);
    // rawget skips the metatable, so the value is known to sit in the page's own table.
    EXPECT_EQ(Eval("rawget(page.luaTable, 'mMutex')"), "3");
    EXPECT_EQ(Eval("rawget(page.luaTable, 'mLifeTime')"), "1.5");
    EXPECT_EQ(Eval("rawequal(rawget(page.luaTable, 'mAnim'), adapter)"), "true");
    EXPECT_EQ(Eval("page.mutex .. ' ' .. page.lifeTime"), "3 1.5");

    // Later changes stay out of the table; a new hooked bind writes them.
    Run("page.mutex = 4");
    EXPECT_EQ(Eval("rawget(page.luaTable, 'mMutex')"), "3");
    // Any new table will do: the bind hook is still set, so the assignment writes the current
    // values, 4 among them.
    Run("page.luaTable = {}");
    EXPECT_EQ(Eval("rawget(page.luaTable, 'mMutex')"), "4");

    // Without the bind hook: no fields.
    Run("LuaCmp.Init(nil, nil, loader, nil); page.luaTable = {}");
    EXPECT_EQ(Eval("rawget(page.luaTable, 'mMutex')"), "nil");
    EXPECT_EQ(Eval("rawget(page.luaTable, 'mAnim')"), "nil");

    // anima: a stored adapter, cleared by nil, then looked up on the object again.
    auto elsewhere = torvex::SceneObject::Create("elsewhere");
    SetGlobal("other", elsewhere->AddComponent<TestAdapter>().Get());
    Run("page.anima = other");
    EXPECT_EQ(Eval("rawequal(page.anima, other)"), "true");
    Run("page.anima = nil");
    // The stored field is checked directly because reading page.anima falls back to the adapter on
    // the page's own object.
    EXPECT_EQ(page->mAnima.Get(), nullptr);
    EXPECT_EQ(Eval("rawequal(page.anima, adapter)"), "true");
    EXPECT_NE(Error("page.anima = page").find("AnimationAdapter expected"), std::string::npos);

    // The page calls reach the table.
    Run("page.luaTable = setmetatable({}, { __index = Scripts.screen })");
    std::vector<corelib::Value> data{corelib::Value(1.0), corelib::Value(std::string("two"))};
    // Each element becomes an argument of its own: the two values reach the table as a and b,
    // which gives "Init 1 two".
    page->Init(&data);
    page->Show();
    page->Hide();  // no such function: nothing
    // The last two entries are Init and Show, so Hide added none after them.
    EXPECT_EQ(Eval("events[#events - 1] .. '|' .. events[#events]"), "Init 1 two|Show");
    EXPECT_EQ(Eval("page.Load ~= nil and page.Invoke ~= nil and page.luaTable ~= nil"), "true");
}

// ---- scenes -------------------------------------------------------------------------------

struct CameraCase {
    // Also becomes the name of the test case, so it must be unique and made of letters and digits.
    const char* name;
    bool worldCamera;  // the canvas has one already (camera 0)
    int mainMask;      // culling mask of the main camera (camera 0); 0: no main camera
    std::vector<std::pair<bool, int>> others;  // enabled, culling mask, in creation order (cameras 1..)
    int expected;      // index of the camera the canvas ends with, -1 for none
};

class SceneCamera : public LuaComponentsTest, public ::testing::WithParamInterface<CameraCase> {};

TEST_P(SceneCamera, RootCanvasGetsItsCamera) {
    const CameraCase& c = GetParam();
    // Must be the bit number used by kDraws5 and kNot5, or the masks in the table say nothing
    // about the canvas.
    constexpr int kLayer = 5;
    std::vector<torvex::Camera*> cams;
    auto mainGo = torvex::SceneObject::Create("main camera");
    torvex::Camera* main = mainGo->AddComponent<torvex::Camera>().Get();
    main->SetCullingMask(c.mainMask);
    if (c.mainMask != 0) mainGo->SetTag("MainCamera");
    // The main camera takes index 0 and the others follow in creation order; expected indexes this
    // list.
    cams.push_back(main);
    for (const auto& [enabled, mask] : c.others) {
        torvex::Camera* cam = torvex::SceneObject::Create("camera")->AddComponent<torvex::Camera>().Get();
        cam->SetCullingMask(mask);
        cam->SetEnabled(enabled);
        cams.push_back(cam);
    }
    // A mask of 0 stands for "no main camera": the component exists but has no tag and is
    // disabled, so it cannot be picked as an ordinary camera either.
    if (c.mainMask == 0) main->SetEnabled(false);

    auto go = torvex::SceneObject::Create("scene root");
    // The scene chooses its camera on waking, so the layer, the canvas and any world camera must
    // be set while the object is inactive.
    go->SetActive(false);
    go->SetLayer(kLayer);
    torvex::Canvas* canvas = go->AddComponent<torvex::Canvas>().Get();
    if (c.worldCamera) canvas->SetWorldCamera(main);
    go->AddComponent<LuaScene>();
    go->SetActive(true);
    EXPECT_EQ(canvas->worldCamera(), c.expected < 0 ? nullptr : cams[c.expected]);
}

// Layer n is bit n of a culling mask, so layer 5 is 1 << 5 = 32; kNot5 has every bit but that one.
constexpr int kDraws5 = 1 << 5;
constexpr int kNot5 = ~(1 << 5);
// The third case tries each reason to pass over a camera: camera 1 draws the layer but is
// disabled, camera 2 is enabled but does not draw it, camera 3 fits, and camera 4 draws everything
// but comes later. In the first case camera 0 stays although it does not draw the layer, because
// the canvas already had it.
const CameraCase kCameraCases[] = {
    {"WorldCameraKept", true, kNot5, {{true, kDraws5}}, 0},
    {"MainCameraDrawsTheLayer", false, -1, {{true, kDraws5}}, 0},
    {"FirstEnabledCameraThatDraws", false, kNot5, {{false, kDraws5}, {true, kNot5}, {true, kDraws5}, {true, -1}}, 3},
    {"NoneDrawsItKeepsTheMain", false, kNot5, {{true, kNot5}}, 0},
    {"NoMainCamera", false, 0, {{true, kDraws5}}, 1},
    {"NoCameraAtAll", false, 0, {}, -1},
};
INSTANTIATE_TEST_SUITE_P(LuaScene, SceneCamera, ::testing::ValuesIn(kCameraCases),
                         [](const ::testing::TestParamInfo<CameraCase>& info) { return std::string(info.param.name); });

// ---- the animation interface ---------------------------------------------------------------

TEST_F(ContainerTest, AnimationAdapterDefaultsVariablesAndOverloads) {
    StartHost(kEntry);
    auto* a = torvex::SceneObject::Create("anim")->AddComponent<TestAdapter>().Get();
    SetGlobal("a", a);
    EXPECT_EQ(Eval("tostring(a.canForward) .. tostring(a.canReverse) .. tostring(a.playActive) .. "
                   "tostring(a.reverseInactive) .. ' ' .. a.timeout"),
              "truetruefalsefalse 5");
    // Values under 1 are raised to 1, so 0.2 reads back as 1.
    Run("a.timeout = 0.2");
    EXPECT_EQ(Eval("a.timeout"), "1");
    Run("a.playActive = true; a.canForward = false");
    // The flags share one number: canReverse and playActive are left set, 2 and 4 between them,
    // which makes 6.
    EXPECT_EQ(static_cast<uint32_t>(a->mPlayTag), 6u);

    Run("a:Play(); a:Play(2, true); a:Play('intro', false); a:Pause(); a:Stop(); a:Reset()");
    const std::vector<std::string> expected{"Play()", "Play(2,true)", "Play(intro,false)", "Pause()", "Stop()", "Reset"};
    EXPECT_EQ(a->calls, expected);
    // Both calls accept an extra argument and give the adapter's plain answer.
    EXPECT_EQ(Eval("tostring(a:IsPlaying(1)) .. tostring(a:IsPause('x')) .. tostring(a.isForward)"), "falsefalsetrue");
    // A name or index needs the direction as well, and the first argument must be a number or a
    // string; other shapes match no form of Play.
    EXPECT_EQ(Error("a:Play('intro')").find("invalid arguments to method: AnimationAdapter.Play"), 0u);
    EXPECT_EQ(Error("a:Play(true, 1)").find("invalid arguments to method: AnimationAdapter.Play"), 0u);
    EXPECT_NE(Error("a.isPlaying = true").find("read-only"), std::string::npos);

    Run("a.onFinished = function() end");
    // Lua's function arrives as a native callback, and assigning nil empties it again.
    EXPECT_TRUE(a->onFinished != nullptr);
    Run("a.onFinished = nil");
    EXPECT_TRUE(a->onFinished == nullptr);
}

TEST_F(ContainerTest, HubRowsSitInTheirPlaces) {
    const auto& order = LuaBindCustom::Order();
    // Positions count from 0. The rows are checked before the host starts, as registering in SetUp
    // is enough to fill them.
    EXPECT_EQ(order[1], "LuaCmp.Register");
    EXPECT_EQ(order[2], "LuaContainer.Register");
    EXPECT_EQ(order[5], "LuaPage.Register");
    for (const char* row : {"LuaCmp.Register", "LuaContainer.Register", "LuaPage.Register"})
        EXPECT_TRUE(LuaBindCustom::IsSet(row)) << row;
    StartHost(kEntry);
    // A scene is a LuaContainer to Lua; a page has the members of its bases.
    auto* scene = torvex::SceneObject::Create("scene")->AddComponent<LuaScene>().Get();
    SetGlobal("scene", scene);
    // anima belongs to pages, so a scene gives nil for it; scriptName is nil because none was set.
    EXPECT_EQ(Eval("scene.scriptName == nil and scene.Load ~= nil and scene.anima == nil"), "true");
}

}  // namespace
}  // namespace vask::test
