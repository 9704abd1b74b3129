// Floating panels that call Lua on a press outside them, with presses raised on the global
// pointer-down event as the event system fills them (press target and press hit).

#include <string>

#include "core/UIGlobalEvent.h"
#include "lua_components/LuaCmpFloat.h"
#include "lua_components/LuaComponentsTestUtil.h"
#include "platform/engine/Input.h"
#include "platform/engine/Screen.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/SortingLayer.h"
#include "platform/lua/LuaState.h"

namespace vask::test {
namespace {

class FloatTest : public LuaComponentsTest {
protected:
    void SetUp() override {
        LuaComponentsTest::SetUp();
        UIGlobalEvent::ResetForTest();
        StartHost(R"(
Game = { OnCatchLuaException = function() end }
function err(f) local ok, e = pcall(f) return ok and "no error" or (tostring(e):match("^[^\n]*")) end
log = {}
function note(s) log[#log + 1] = s end
T = { name = "T" }
function T:Close(extra) note("Close " .. tostring(self.name) .. (extra and (" " .. extra.name) or "")) end
function T:Other() note("Other") end
)");
        panel = torvex::SceneObject::Create("panel");
        inner = torvex::SceneObject::Create("inner");
        inner->transform()->SetParent(panel->transform(), false);
        outside = torvex::SceneObject::Create("outside");
    }
    void TearDown() override {
        UIGlobalEvent::ResetForTest();
        torvex::SortingLayer::Reset();
        LuaComponentsTest::TearDown();
    }
    // A press whose target is `target` (none: no press target), hit at layer and order.
    void Press(torvex::SceneObject* target, int layer = 0, int order = 0) {
        torvex::PointerEventData data;
        data.pointerPress = torvex::Ref<torvex::SceneObject>(target);
        data.pointerPressRaycast.sortingLayer = layer;
        data.pointerPressRaycast.sortingOrder = order;
        UIGlobalEvent::onGlobalPointerDown().Raise(&data);
    }
    std::string Log() { return Eval("table.concat(log, '|')"); }
    void ClearLog() { Run("log = {}"); }

    torvex::Ref<torvex::SceneObject> panel, inner, outside;
};

TEST_F(FloatTest, PressesInsideAndOutsideTheFloatingComponent) {
    auto* f = panel->AddComponent<LuaCmpFloat>().Get();
    SetGlobal("f", f);
    Run("f.luaTable = T; f:SetListener('Close')");
    Press(panel.Get());
    Press(inner.Get());
    Press(nullptr);
    EXPECT_EQ(Log(), "");
    Press(outside.Get());
    EXPECT_EQ(Log(), "Close T");
    f->SetEnabled(false);
    Press(outside.Get());
    EXPECT_EQ(Log(), "Close T");
    f->SetEnabled(true);
    Press(outside.Get());
    EXPECT_EQ(Log(), "Close T|Close T");
}

TEST_F(FloatTest, FunctionListenersTakePrecedence) {
    auto* f = panel->AddComponent<LuaCmpFloat>().Get();
    SetGlobal("f", f);
    Run("f.luaTable = T; f:SetListener('Close'); fn = function(t) note('fn ' .. tostring(t and t.name)) end; f:SetListener(fn)");
    Press(outside.Get());
    EXPECT_EQ(Log(), "fn T");
    // The same function twice keeps the handle (and a later name still frees it).
    const auto handle = f->mFunc;
    Run("f:SetListener(fn)");
    EXPECT_EQ(f->mFunc, handle);
    EXPECT_TRUE(handle->IsAlive());
    // A name after a function disposes the function; the table stays bound.
    Run("f:SetListener('Other')");
    EXPECT_FALSE(handle->IsAlive());
    ClearLog();
    Press(outside.Get());
    EXPECT_EQ(Log(), "Other");
    Run("f:SetListener('')");
    ClearLog();
    Press(outside.Get());
    EXPECT_EQ(Log(), "");
    // A disposed handle counts as absent: the name applies again.
    Run("f:SetListener('Close'); f:SetListener(function() note('gone') end)");
    f->mFunc->Dispose();
    ClearLog();
    Press(outside.Get());
    EXPECT_EQ(Log(), "Close T");
    Run("f:SetListener(function() note('late') end)");
    ClearLog();
    Press(outside.Get());
    EXPECT_EQ(Log(), "late");
    // Releasing the table releases the function listener.
    const auto last = f->mFunc;
    Run("f.luaTable = nil");
    EXPECT_FALSE(last->IsAlive());
    EXPECT_EQ(Eval("err(function() f:SetListener() end)"), "invalid arguments to method: LuaFloatCmp.SetListener");
    EXPECT_EQ(Eval("err(function() f:SetListener('a', 'b') end)"), "invalid arguments to method: LuaFloatCmp.SetListener");
}

TEST_F(FloatTest, LowerModeComparesSortingOrderAndLayers) {
    auto* canvas = panel->AddComponent<torvex::Canvas>().Get();
    canvas->SetSortingOrder(10);
    auto* f = panel->AddComponent<LuaCmpFloat>().Get();
    f->isLower = true;
    SetGlobal("f", f);
    Run("f.luaTable = T; f:SetListener('Close')");
    struct Case {
        int layer, order;
        bool calls;
    } cases[] = {{0, 20, false}, {0, 10, true}, {0, 5, true}};
    for (const Case& c : cases) {
        ClearLog();
        Press(outside.Get(), c.layer, c.order);
        EXPECT_EQ(Log(), c.calls ? "Close T" : "") << c.order;
    }
    // Two layers compare by their drawing-order values.
    const int above = torvex::SortingLayer::Add("Above");
    ClearLog();
    Press(outside.Get(), above, 0);
    EXPECT_EQ(Log(), "");
    canvas->SetSortingLayerID(above);
    Press(outside.Get(), 0, 100);
    EXPECT_EQ(Log(), "Close T");
}

TEST_F(FloatTest, AnEventFollowsItsAttachedComponent) {
    auto* target = Make<LuaCmp>("target", "target");
    auto* ev = panel->AddComponent<LuaFloatEvent>().Get();
    SetGlobal("ev", ev);
    SetGlobal("other", outside.Get());
    // Nothing attached, no function: nothing happens.
    Press(outside.Get());
    EXPECT_EQ(Log(), "");
    Run("ev:SetListener(function(...) note('fn ' .. select('#', ...)) end)");
    Press(outside.Get());
    EXPECT_EQ(Log(), "fn 0");
    Run("target.luaTable = T; ev.luaCmp = target; ev:SetListener('Close'); ev.transfer = other");
    ClearLog();
    Press(inner.Get());
    Press(panel.Get());
    Press(outside.Get());
    EXPECT_EQ(Log(), "Close T outside");
    // A function listener is dropped when the component binds a new table; a name stays.
    Run("ev:SetListener(function(t, x) note('fn ' .. t.name .. ' ' .. x.name) end)");
    ClearLog();
    Press(inner.Get());
    Press(torvex::SceneObject::Create("elsewhere").Get());
    EXPECT_EQ(Log(), "fn T outside");
    Run("target.luaTable = { name = 'U', Close = T.Close }");
    EXPECT_FALSE(ev->mFunc);
    ClearLog();
    Press(outside.Get());
    EXPECT_EQ(Log(), "Close U outside");
    // A destroyed transfer passes the table alone.
    torvex::DestroyImmediate(outside.Get());
    ClearLog();
    Press(torvex::SceneObject::Create("far").Get());
    EXPECT_EQ(Log(), "Close U");
    EXPECT_EQ(Eval("err(function() ev.luaCmp = ev end)"), "invalid arguments to method: LuaFloatEvent.set_luaCmp");
    EXPECT_EQ(Eval("err(function() ev.transfer = 5 end)"), "invalid arguments to method: LuaFloatEvent.set_transfer");
    // Detaching releases the function and leaves no subscription behind.
    Run("ev:SetListener(function() note('kept') end)");
    const auto fn = ev->mFunc;
    Run("ev.luaCmp = nil");
    EXPECT_FALSE(fn->IsAlive());
    EXPECT_TRUE(target->onBindLua.Empty());
    EXPECT_TRUE(target->onDispose.Empty());
}

TEST_F(FloatTest, DestroyedEventsLeaveNoSubscription) {
    auto* target = Make<LuaCmp>("target", "target");
    auto* ev = panel->AddComponent<LuaFloatEvent>().Get();
    SetGlobal("ev", ev);
    Run("ev.luaCmp = target");
    Frame();  // its start does not subscribe twice
    EXPECT_EQ(target->onBindLua.Count(), 1u);
    torvex::DestroyImmediate(ev);
    EXPECT_TRUE(target->onBindLua.Empty());
    EXPECT_TRUE(target->onDispose.Empty());
    // A floating component raises neither notification to a follower.
    auto* f = outside->AddComponent<LuaCmpFloat>().Get();
    auto* follower = inner->AddComponent<LuaFloatEvent>().Get();
    follower->SetLuaCmp(f);
    SetGlobal("follower", follower);
    SetGlobal("f", f);
    Run("follower:SetListener(function() end); f.luaTable = T");
    EXPECT_TRUE(follower->mFunc);  // no bind step was heard
}

// The event's variables: their own before the grafted ones, their error texts, and nil with
// nothing attached.
TEST_F(FloatTest, AnEventsVariablesAndWhatAFunctionGetsWithNothingAlive) {
    Make<LuaCmp>("target", "target");
    auto* ev = panel->AddComponent<LuaFloatEvent>().Get();
    SetGlobal("ev", ev);
    SetGlobal("other", outside.Get());
    // Nothing attached: nil changes nothing, the function listener stays.
    Run("ev:SetListener(function(...) note('fn ' .. select('#', ...)) end); ev.luaCmp = nil");
    EXPECT_TRUE(ev->mFunc && ev->mFunc->IsAlive());
    // Attached without a table and with a destroyed transfer: the function gets nothing.
    Run("ev.luaCmp = target; ev:SetListener(function(...) note('fn ' .. select('#', ...)) end); ev.transfer = other");
    EXPECT_EQ(Eval("ev.luaCmp == target"), "true") << "the class's own variable, not the grafted one";
    EXPECT_EQ(Eval("ev.transfer == other"), "true");
    torvex::DestroyImmediate(outside.Get());
    Press(torvex::SceneObject::Create("far").Get());
    EXPECT_EQ(Log(), "fn 0");
    EXPECT_EQ(Eval("tostring(ev.transfer)"), "nil");
    struct Case {
        const char* chunk;
        const char* error;
    } cases[] = {
        {"local x = LuaFloatEvent.luaCmp", "invalid arguments to method: LuaFloatEvent.get_luaCmp"},
        {"local x = LuaFloatEvent.transfer", "invalid arguments to method: LuaFloatEvent.get_transfer"},
        {"LuaFloatEvent.luaCmp = target", "invalid arguments to method: LuaFloatEvent.set_luaCmp"},
        {"LuaFloatEvent.transfer = target", "invalid arguments to method: LuaFloatEvent.set_transfer"},
        {"ev:SetListener(function() end, 1)", "invalid arguments to method: LuaFloatCmp.SetListener"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(std::string("err(function() ") + c.chunk + " end)"), c.error) << c.chunk;
}

// A listener whose handle is present but no longer live (its state has closed) warns at each
// leave-focus press and calls nothing, until a name replaces it.
TEST_F(FloatTest, AHandleThatIsNoLongerLiveWarnsAtEachPress) {
    auto* f = panel->AddComponent<LuaCmpFloat>().Get();
    auto* ev = inner->AddComponent<LuaFloatEvent>().Get();
    SetGlobal("f", f);
    Run("f.luaTable = T; f:SetListener('Close')");
    {
        luart::LuaState other;
        other.DoString("function gone() note = nil end", "other");
        f->SetListener(other.GetFunction("gone"));
        ev->SetListener(other.GetFunction("gone"));
        other.Dispose();
    }
    ASSERT_TRUE(f->mFunc);
    EXPECT_GT(f->mFunc->GetReference(), 0);
    EXPECT_FALSE(f->mFunc->IsAlive());
    Press(outside.Get());
    Press(outside.Get());
    EXPECT_EQ(log->CountContaining("LuaFunction not alive"), 4u) << "two listeners, two presses";
    EXPECT_EQ(Log(), "") << "neither the function nor the name was called";
    Run("f:SetListener('Close')");
    Press(outside.Get());
    EXPECT_EQ(Log(), "Close T");
    EXPECT_EQ(log->CountContaining("LuaFunction not alive"), 5u);
}

// A pointer-down receiver for presses made through the event system.
class Receiver : public torvex::Behaviour, public torvex::IPointerDownHandler {
public:
    void OnPointerDown(torvex::PointerEventData&) override {}
};

// Presses made with the pointer through the event system, on a screen of three root canvases:
// the panel's at order 10 (the panel, a child inside it, an object outside it), one at 20 and
// one at 5, each with an object of its own.
class FloatPressTest : public FloatTest {
protected:
    void SetUp() override {
        FloatTest::SetUp();
        torvex::Screen::SetSize(800, 600);
        auto es = torvex::SceneObject::Create("EventSystem");
        es->AddComponent<torvex::EventSystem>();
        torvex::Canvas* own = RootCanvas("Own", 10);
        screenPanel = Box("Panel", own->transform(), {-300, 0}, {100, 50});
        Box("Inner", screenPanel->transform(), {0, 0}, {40, 20});
        Box("Outside", own->transform(), {0, 0}, {100, 50});
        Box("Above", RootCanvas("Front", 20)->transform(), {200, 0}, {100, 50});
        Box("Below", RootCanvas("Back", 5)->transform(), {-100, 0}, {100, 50});
        panelCanvas = own;
        Frame();
    }
    void TearDown() override {
        torvex::Input::Reset();
        torvex::Screen::Reset();
        FloatTest::TearDown();
    }
    torvex::Canvas* RootCanvas(const char* name, int order) {
        auto go = torvex::SceneObject::Create(name);
        go->AddComponent<torvex::RectTransform>()->SetSizeDelta({800, 600});
        auto* c = go->AddComponent<torvex::Canvas>().Get();
        c->SetSortingOrder(order);
        go->AddComponent<torvex::GraphicRaycaster>();
        return c;
    }
    torvex::SceneObject* Box(const char* name, torvex::Transform* parent, torvex::Vec2 at, torvex::Vec2 size) {
        auto go = torvex::SceneObject::Create(name);
        auto rt = go->AddComponent<torvex::RectTransform>();
        rt->SetParent(parent, false);
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(at);
        go->AddComponent<torvex::Image>();
        go->AddComponent<Receiver>();
        return go.Get();
    }
    // A left press and release at screen point p, a frame each.
    void Click(float x, float y) {
        torvex::Input::SetMousePosition({x, y, 0});
        Frame();
        torvex::Input::SetMouseButton(0, true);
        Frame();
        torvex::Input::SetMouseButton(0, false);
        Frame();
    }

    torvex::SceneObject* screenPanel = nullptr;
    torvex::Canvas* panelCanvas = nullptr;
};

TEST_F(FloatPressTest, ThePressTableThroughTheEventSystem) {
    auto* f = screenPanel->AddComponent<LuaCmpFloat>().Get();
    SetGlobal("f", f);
    Run("f.luaTable = T; f:SetListener('Close')");
    struct Case {
        const char* what;
        float x, y;
        bool lower;
        bool calls;
    } cases[] = {
        {"the panel itself", 140, 300, false, false},
        {"a child of the panel", 100, 300, false, false},
        {"outside, same canvas", 400, 300, false, true},
        {"outside, on a canvas above", 600, 300, false, true},
        {"lower: a hit at order 20", 600, 300, true, false},
        {"lower: a hit at order 10", 400, 300, true, true},
        {"lower: a hit at order 5", 300, 300, true, true},
        {"lower: the panel itself", 140, 300, true, false},
    };
    for (const Case& c : cases) {
        f->isLower = c.lower;
        ClearLog();
        Click(c.x, c.y);
        EXPECT_EQ(Log(), c.calls ? "Close T" : "") << c.what;
    }
    // Two layers: the hit's layer drawn above the panel's keeps it open, whatever the orders.
    const int above = torvex::SortingLayer::Add("Above");
    torvex::SceneObject::Find("Back")->GetComponent<torvex::Canvas>()->SetSortingLayerID(above);
    f->isLower = true;
    ClearLog();
    Click(300, 300);
    EXPECT_EQ(Log(), "");
    panelCanvas->SetSortingLayerID(above);
    torvex::SceneObject::Find("Back")->GetComponent<torvex::Canvas>()->SetSortingLayerID(0);
    ClearLog();
    Click(600, 300);
    EXPECT_EQ(Log(), "Close T");
}

}  // namespace
}  // namespace vask::test
