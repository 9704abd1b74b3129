// Windows: the settings published into the bound table, the operations, the floating rule for
// global presses and the Lua variables.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/UIGlobalEvent.h"
#include "lua_host/LuaValueTypeExtend.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/CanvasGroup.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/SortingLayer.h"
#include "support/LuaTestSupport.h"
#include "support/SteppedPlayer.h"
#include "ui_input/LuaFixture.h"
#include "ui_input/WindowScripts.h"
#include "ui_input/LuaWin.h"

namespace vask {
namespace {

using torvex::PointerEventData;
using torvex::Ref;
using torvex::SceneObject;

// The smallest concrete adapter. Its answers are constants, since the tests only care whether a
// window finds this component and hands it to Lua.
class TestAdapter : public AnimationAdapter {
public:
    bool isForward() const override { return true; }
    void Reset() override {}
    void Play() override {}
    void Pause() override {}
    void Stop() override {}
    bool isPlaying() const override { return false; }
    bool isPause() const override { return false; }
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        UIGlobalEvent::ResetForTest();
        lua_.Run(test::kWindowScripts, "setup");
    }
    // The global press event is shared by the whole process. Clearing it here, while lua_ still
    // exists, keeps a window left floating from being called by a later test's press.
    void TearDown() override { UIGlobalEvent::ResetForTest(); }
    void Run(const std::string& chunk) { lua_.Run(chunk, "windows"); }
    std::string Eval(const std::string& expr) {
        Run("__r = tostring(" + expr + ")");
        return testsupport::GlobalString(lua_.L(), "__r");
    }
    std::string Take() { return Eval("take()"); }
    std::string Error(const std::string& chunk) {
        return testsupport::LuaErrorOf([&] { Run(chunk); });
    }
    // A window on a new object, set as the Lua global `global`.
    LuaWin* Make(const char* global, const char* objName = "win", SceneObject* parent = nullptr) {
        auto go = SceneObject::Create(objName);
        if (parent) go->transform()->SetParent(parent->transform(), false);
        LuaWin* w = go->AddComponent<LuaWin>().Get();
        luart::PushObject(lua_.L(), w);
        lua_setglobal(lua_.L(), global);
        return w;
    }
    // A press whose pressed object is `pressed` (none: nullptr), hitting layer and order.
    void Press(SceneObject* pressed, int layer = 0, int order = 0) {
        auto data = std::make_shared<PointerEventData>();
        data->pointerPress = Ref<SceneObject>(pressed);
        data->pointerPressRaycast.sortingLayer = layer;
        data->pointerPressRaycast.sortingOrder = order;
        UIGlobalEvent::onGlobalPointerDown().Raise(data.get());
    }
    int Top() { return lua_gettop(lua_.L()); }

    vask::test::SteppedPlayer sp_;
    vask::test::UiInputLua lua_;
};

TEST_F(WindowTest, TheTwelveKeysArePublishedByRawSetsWhenTheTableIsBound) {
    LuaWin* w = Make("w");
    // Set before the table is bound, because the bind is what copies these settings into it.
    w->mAutoHide = false;
    w->mIsFixed = true;
    w->mNoCover = true;
    w->mMutex = -3;
    w->mSort = 7;
    w->mLifeTime = 2.5f;
    w->mSizeStyle = LuaWin::SizeStyle::Custom;
    w->mRect = torvex::Rect(1, 2, 3, 4);
    auto* adapter = w->sceneObject()->AddComponent<TestAdapter>().Get();
    // A __newindex that would see every write: raw sets pass by it.
    Run("seen = 0 t = setmetatable({}, { __newindex = function(t, k, v) seen = seen + 1 rawset(t, k, v) end })"
        " w.luaTable = t");
    // The keys are present in t although __newindex never ran, which only raw sets can bring
    // about.
    EXPECT_EQ(Eval("seen"), "0");
    // table.concat accepts just strings and numbers, so booleans and the rect go through tostring.
    // The size style is published as its number, 3 for Custom.
    EXPECT_EQ(Eval("table.concat({tostring(t.mAutoHide), tostring(t.mIsFloat), tostring(t.mFloatLower), "
                   "tostring(t.mIsFixed), tostring(t.mIsBackLayer), tostring(t.mNoCover), t.mMutex, t.mSort, "
                   "t.mLifeTime, t.mSizeStyle, tostring(t.mRect)}, ' ')"),
              "false false false true false true -3 7 2.5 3 Rect(1, 2, 3, 4)");
    // The second half is needed: if both sides were nil, the comparison alone would pass.
    EXPECT_EQ(Eval("t.mAnima == w.anima and t.mAnima ~= nil"), "true");
    (void)adapter;
    // mIsFloat was left false, so binding a table does not by itself subscribe to global presses.
    EXPECT_FALSE(w->listening());

    // Without an adapter: nil.
    Make("w2", "win2");
    Run("t2 = {} w2.luaTable = t2");
    // Only mAnima is missing; the absent adapter does not stop the other keys.
    EXPECT_EQ(Eval("t2.mAnima == nil and t2.mRect ~= nil"), "true");
}

TEST_F(WindowTest, AFailingKeyKeepsTheEarlierKeysRestoresTheStackAndSkipsTheNotification) {
    LuaWin* w = Make("w");
    w->mIsFloat = true;
    int raised = 0;
    auto sub = std::make_shared<int>(0);
    w->onBindLua.Add(corelib::Delegate<void()>::Keyed([&raised] { ++raised; }, corelib::DelegateKey::Of(nullptr, sub.get())));
    // Pushing mRect to Lua now ends in this raising function, which breaks the bind part way
    // through the keys.
    Run("function Rect.New() error('no rect today') end");
    LuaValueTypeExtend::Register(lua_.state());
    const int top = Top();
    const std::string err = Error("t = {} w.luaTable = t");
    EXPECT_NE(err.find("no rect today"), std::string::npos) << err;
    EXPECT_EQ(Top(), top);
    // The keys written before mRect stay in the table: isFloat as set above, the rest with the
    // window's defaults, such as a life time of 10.
    EXPECT_EQ(Eval("table.concat({tostring(t.mAutoHide), tostring(t.mIsFloat), t.mLifeTime, t.mSizeStyle}, ' ')"),
              "true true 10 0");
    EXPECT_EQ(Eval("rawget(t, 'mRect') == nil and rawget(t, 'mAnima') == nil"), "true");
    EXPECT_EQ(raised, 0);
    EXPECT_TRUE(w->listening()) << "a floating window listens even after the failure";
    // Exit is added only after the failed bind, and the press still finds it, so the window has
    // kept t as its table.
    Run("t.Exit = function() note('Exit') end");
    Press(nullptr);
    EXPECT_EQ(Take(), "Exit");
}

TEST_F(WindowTest, ReturnFallsBackToExit) {
    struct Case {
        const char* fns;  // the table's functions, or nullptr for no table
        const char* calls;
    };
    // Return uses the table's Return if there is one, else Exit. With neither, or with no table at
    // all, the call quietly does nothing.
    for (const Case c : {Case{"{'Exit'}", "Exit"}, Case{"{'Exit', 'Return'}", "Return"}, Case{nullptr, ""},
                         Case{"{'Enter', 'Refresh', 'Help'}", ""}}) {
        LuaWin* w = Make("w");
        if (c.fns) Run(std::string("w.luaTable = Script(") + c.fns + ")");
        w->Return();
        EXPECT_EQ(Take(), c.calls) << (c.fns ? c.fns : "no table");
    }
    LuaWin* w = Make("w");
    Run("t = Script({'Enter', 'Exit', 'Refresh', 'Help'}) w.luaTable = t");
    w->Enter();
    w->Refresh();
    w->Help();
    w->Exit();
    EXPECT_EQ(Take(), "Enter|Refresh|Help|Exit");
    // Added to a table that is already bound and still found, so the functions are looked up at
    // the call. An error counts as a Return that ran: it reaches the C++ caller and Exit is not
    // tried.
    Run("function t:Return() error('return broke') end");
    EXPECT_THROW(w->Return(), std::exception);
    EXPECT_EQ(Take(), "") << "a raising Return does not fall back";
}

TEST_F(WindowTest, AFloatingWindowClosesOncePerPressOutsideIt) {
    LuaWin* w = Make("w");
    SceneObject* child = SceneObject::Create("child").Get();
    child->transform()->SetParent(w->transform(), false);
    SceneObject* outside = SceneObject::Create("outside").Get();
    // Setting the flag again must not subscribe again. With a second subscription, the two presses
    // below would note more than the two Exits expected.
    Run("w.isFloat = true w.isFloat = true");
    // The window already listens here, but without a table there is no Exit to call, and the press
    // passes without an error.
    Press(outside);
    EXPECT_EQ(Take(), "") << "no table bound yet";
    Run("w.luaTable = Script({'Exit'}) w.isFloat = true");
    Press(outside);
    Press(nullptr);
    EXPECT_EQ(Take(), "Exit|Exit");
    // A press on the window's own object or on any object below it in the hierarchy counts as
    // inside.
    Press(w->sceneObject());
    Press(child);
    EXPECT_EQ(Take(), "") << "presses inside the window";
    // floatLower only refines which presses close the window. Switching it neither ends the
    // listening of a floating window nor, further down, starts it for one that does not float.
    Run("w.floatLower = false w.floatLower = true w.floatLower = false");
    EXPECT_TRUE(w->listening());
    Run("w.isFloat = false");
    Press(outside);
    EXPECT_EQ(Take(), "");
    Run("w.floatLower = true");
    EXPECT_FALSE(w->listening());
    EXPECT_EQ(Eval("w.isFloat"), "false");
}

TEST_F(WindowTest, FloatLowerKeepsTheWindowOpenForPressesDrawnAboveIt) {
    // The layer list is shared as well, so it is reset before and after. Back goes below the
    // default layer 0 and Front above it.
    torvex::SortingLayer::Reset();
    const int back = torvex::SortingLayer::AddFirst("Back");
    const int front = torvex::SortingLayer::Add("Front");
    struct Case {
        int layer;
        int order;
        bool closes;
        const char* what;
    };
    LuaWin* w = Make("w");
    auto* canvas = w->sceneObject()->AddComponent<torvex::Canvas>().Get();
    canvas->SetSortingOrder(5);
    Run("w.luaTable = Script({'Exit'}) w.floatLower = true w.isFloat = true");
    // The layer is compared first, then the order against the canvas's 5. Order 6 on the same
    // layer lies above and keeps the window open, while an equal 5 closes it. Across layers the
    // order is ignored: Front with 0 is above, Back with 99 below.
    for (const Case c : {Case{0, 6, false, "same layer, higher order"}, Case{0, 5, true, "same layer, same order"},
                         Case{0, 4, true, "same layer, lower order"}, Case{front, 0, false, "a layer above"},
                         Case{back, 99, true, "a layer below"}}) {
        // No pressed object is given, so the inside test cannot be what keeps the window open.
        Press(nullptr, c.layer, c.order);
        EXPECT_EQ(Take(), c.closes ? "Exit" : "") << c.what;
    }
    // Without a canvas on the window's own object the rule is off.
    LuaWin* bare = Make("bare", "bare");
    // w stops floating first, so the Exit noted below can only come from bare.
    Run("w.isFloat = false bare.luaTable = Script({'Exit'}) bare.floatLower = true bare.isFloat = true");
    Press(nullptr, front, 0);
    EXPECT_EQ(Take(), "Exit");
    (void)bare;
    torvex::SortingLayer::Reset();
}

TEST_F(WindowTest, ADestroyedWindowStopsListeningAtTheNextPress) {
    // Destroyed while its memory is still held, and destroyed and gone: both leave the list.
    for (const bool held : {true, false}) {
        LuaWin* w = Make("w");
        // Drops Lua's hold on the window, so that after the destruction only keep can still hold
        // its memory.
        Run("w.isFloat = true w = nil collectgarbage()");
        ASSERT_TRUE(w->listening());
        std::shared_ptr<corelib::Object> keep = held ? w->shared_from_this() : nullptr;
        torvex::DestroyImmediate(w->sceneObject());
        // Destroying the object does not have to unsubscribe; the press itself finds the dead
        // window and removes it from the list.
        Press(nullptr);
        EXPECT_EQ(UIGlobalEvent::onGlobalPointerDown().Count(), 0u) << "held " << held;
        if (held) {
            // Asked through keep and only in the held round, since in the other one w points to
            // freed memory.
            EXPECT_FALSE(static_cast<LuaWin*>(keep.get())->listening());
        }
    }
    // A disposed window stops at once.
    LuaWin* v = Make("v", "v");
    // Setting the table to nil disposes the window, which ends the listening without waiting for a
    // press, though isFloat was true.
    Run("v.luaTable = Script({'Exit'}) v.isFloat = true v.luaTable = nil");
    EXPECT_FALSE(v->listening());
    Press(nullptr);
    EXPECT_EQ(Take(), "");
}

TEST_F(WindowTest, TheVariables) {
    LuaWin* w = Make("w");
    EXPECT_EQ(Eval("w.depth"), "0");
    Run("w.depth = 4");
    EXPECT_EQ(Eval("w.depth"), "0") << "no canvas: writes are ignored";
    EXPECT_EQ(Eval("w.panel"), "nil");
    // Checked before alpha is read for the first time, because even the read adds the group.
    EXPECT_FALSE(w->sceneObject()->GetComponent<torvex::CanvasGroup>());
    EXPECT_EQ(Eval("w.alpha"), "1");
    EXPECT_TRUE(w->sceneObject()->GetComponent<torvex::CanvasGroup>()) << "alpha adds a group";
    Run("w.alpha = 0.25");
    EXPECT_FLOAT_EQ(w->sceneObject()->GetComponent<torvex::CanvasGroup>()->alpha(), 0.25f);

    auto* canvas = w->sceneObject()->AddComponent<torvex::Canvas>().Get();
    // With a canvas present the write reaches its sorting order and also turns overrideSorting on.
    Run("w.depth = 9");
    EXPECT_EQ(canvas->sortingOrder(), 9);
    EXPECT_TRUE(canvas->overrideSorting());
    EXPECT_EQ(Eval("w.panel ~= nil and w.depth"), "9");

    EXPECT_EQ(Eval("w.anima"), "nil");
    // The nil read just before is not remembered: an adapter added later is found by the next
    // read.
    w->sceneObject()->AddComponent<TestAdapter>();
    Run("a = w.anima");
    EXPECT_EQ(Eval("a ~= nil"), "true");
    Run("w.anima = nil");
    // Assigning nil clears the field but does not hide the adapter, as the next read shows.
    EXPECT_FALSE(w->mAnima);
    EXPECT_EQ(Eval("rawequal(w.anima, a) or w.anima == a"), "true") << "looked up again";
    EXPECT_NE(Error("w.anima = w").find("AnimationAdapter expected"), std::string::npos);

    // Numbers for integer variables are cut towards zero: 2.9 becomes 2 and -2.9 becomes -2, where
    // rounding down would give -3. The size style is stored as given, without a range check.
    Run("w.sizeStyle = 7 w.mutex = 2.9 w.sort = -2.9 w.lifeTime = 0.5 w.bounds = Rect.New(5, 6, 7, 8)");
    EXPECT_EQ(Eval("w.sizeStyle .. ' ' .. w.mutex .. ' ' .. w.sort .. ' ' .. w.lifeTime .. ' ' .. tostring(w.bounds)"),
              "7 2 -2 0.5 Rect(5, 6, 7, 8)");
    Run("w.mutex = -2.9");
    EXPECT_EQ(Eval("w.mutex"), "-2");
    EXPECT_EQ(static_cast<int>(w->mSizeStyle), 7);
    Run("w.autoHide = false w.isFixed = true w.isBackLayer = true w.noCover = true");
    EXPECT_EQ(Eval("table.concat({tostring(w.autoHide), tostring(w.isFixed), tostring(w.isBackLayer), "
                   "tostring(w.noCover)}, ' ')"),
              "false true true true");
    // Wrong types raise instead of being converted: a plain array is no Rect and a string no
    // boolean. panel can be read but not assigned.
    EXPECT_NE(Error("w.bounds = {1, 2, 3, 4}").find("Rect expected"), std::string::npos);
    EXPECT_FALSE(Error("w.panel = nil").empty());
    EXPECT_FALSE(Error("w.isFloat = 'yes'").empty());
    EXPECT_EQ(Eval("w == w and tostring(w) ~= nil"), "true");
    // Container members reach windows too.
    EXPECT_EQ(Eval("w.Load ~= nil and w.Invoke ~= nil"), "true");
}

}  // namespace
}  // namespace vask
