// List-view holders: idle answers, missing methods, the argument shapes with and without the
// view, non-boolean answers; the grid's holder variables from Lua over a live grid ("items",
// the holder assurance and its refusal of a foreign holder, the error texts); the carousel
// holder against a small view of the tests' own; and the spring interpolation the grid uses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CoreTestUtil.h"
#include "lua_components/LuaCmp.h"
#include "platform/engine/SceneObject.h"
#include "support/LuaTestSupport.h"
#include "support/SteppedPlayer.h"
#include "ui_input/LuaFixture.h"
#include "ui_input/WrapViewHolders.h"
#include "ui_widgets/UIMath.h"
#include "ui_widgets/UIWrapGrid.h"

namespace vask {
namespace {

using torvex::SceneObject;

// A recycling grid of 50-unit rows on a 200 x 400 view, its table `screen` recording calls.
constexpr const char* kSetup = R"lua(
got = {}
screen = { answer = true }
local function note(tag, ...)
    local out = { tag }
    for i = 1, select("#", ...) do
        local v = select(i, ...)
        if v == grid then out[#out + 1] = "V"
        elseif type(v) == "userdata" then out[#out + 1] = "O"
        else out[#out + 1] = tostring(v) end
    end
    got[#got + 1] = table.concat(out, " ")
end
function screen:OnWrapGridInitItem(...) note("init", ...) return self.answer end
function screen:OnWrapGridAlignItem(...) note("align", ...) end
function screen:OnWrapGridRequestCount(...) note("request", ...) return false end
function screen:Odd(...) note("odd", ...) return 1 end
function screen:Rows(item, index) item.name = "row " .. index return true end
function take() local s = table.concat(got, "|") got = {} return s end
function errorOf(fn)
    local ok, err = pcall(fn)
    return ok and "ok" or tostring(err):match("^[^\n]*")
end
cmp = SceneObject.New("screen"):AddComponent("LuaCmp")
cmp.luaTable = screen

local canvas = SceneObject.New("Canvas")
canvas:AddComponent(RectTransform)
canvas:AddComponent(Canvas)
local function Box(name, parent, w, h)
    local go = SceneObject.New(name)
    local rt = go:AddComponent(RectTransform)
    if parent then rt:SetParent(parent, false) end
    rt.sizeDelta = Vec2.New(w, h)
    return go, rt
end
view, vrt = Box("List", canvas.transform, 200, 400)
local sr = view:AddComponent(ScrollRect)
local content, crt = Box("Content", vrt, 0, 0)
sr.content = crt
sr.horizontal = false
local cell, cellRt = Box("Cell", nil, 200, 50)
cellRt.anchorMin = Vec2.New(0.5, 1)
cellRt.anchorMax = Vec2.New(0.5, 1)
grid = view:AddComponent(typeof("UIWrapGrid"))
grid.gridHeight = 50
grid.itemPrefab = cell
grid.itemCacheSize = 12
grid.addItemPerFrame = -1
)lua";

// A holder of another kind.
class ForeignHolder : public torvex::ScriptComponent, public IWrapViewHolder {
public:
    // True shows the item; the false below means no more data. An idle LuaWrapViewHolder gives the
    // same answers.
    bool OnWrapViewInitItem(IWrapView&, SceneObject*, int32_t) override { return true; }
    void OnWrapViewAlignItem(IWrapView&, int32_t) override {}
    bool OnWrapViewRequestCount(IWrapView&) override { return false; }
};

// Drives holders from C++ and from Lua. Holder calls reach the methods of screen, most of which
// note their arguments in got as text, V for the grid and O for other userdata. take() returns
// that text and empties it, so consecutive checks see just the calls made between them.
class HolderTest : public ::testing::Test {
protected:
    void SetUp() override { lua_.Run(kSetup, "setup"); }
    void Run(const std::string& chunk) { lua_.Run(chunk, "holders"); }
    // tostring lets nil and booleans come back as comparable text. The expression is really run,
    // so evaluating take() uses up the record.
    std::string Eval(const std::string& expr) {
        Run("__r = tostring(" + expr + ")");
        return testsupport::GlobalString(lua_.L(), "__r");
    }
    // Looks the grid up by name on each call and dereferences the result, so it must not be called
    // once the grid component is destroyed.
    UIWrapGrid& Grid() { return *SceneObject::Find("List")->GetComponent<UIWrapGrid>(); }
    LuaCmp* Cmp() { return SceneObject::Find("screen")->GetComponent<LuaCmp>().Get(); }
    // Sits on an object of its own and is not set as the grid's holder: the tests call its methods
    // directly and pass the grid as an argument.
    LuaWrapViewHolder* NewHolder() { return SceneObject::Create("holder")->AddComponent<LuaWrapViewHolder>().Get(); }

    test::SteppedPlayer sp_;
    test::UiInputLua lua_{true};
    test::LogCapture log_;
};

TEST_F(HolderTest, IdleAnswersAndMissingMethods) {
    LuaWrapViewHolder* h = NewHolder();
    SceneObject* item = SceneObject::Create("item").Get();
    EXPECT_TRUE(h->OnWrapViewInitItem(Grid(), item, 3)) << "no component: shown";
    EXPECT_FALSE(h->OnWrapViewRequestCount(Grid())) << "no component: no more data";
    h->OnWrapViewAlignItem(Grid(), 1);
    h->SetLuaCmp(Cmp());
    h->onItemInit.clear();
    h->onRequestCount.clear();
    EXPECT_TRUE(h->OnWrapViewInitItem(Grid(), item, 3)) << "an empty name is idle";
    EXPECT_FALSE(h->OnWrapViewRequestCount(Grid()));
    EXPECT_EQ(Eval("take()"), "");
    // A name that is set but finds no method is a failure, not idleness: init answers false and
    // hides the item. The request answers false in both cases, so init is the one that tells them
    // apart.
    h->onItemInit = "Nope";
    h->onRequestCount = "Nope";
    EXPECT_FALSE(h->OnWrapViewInitItem(Grid(), item, 3)) << "a method the table lacks hides the item";
    EXPECT_FALSE(h->OnWrapViewRequestCount(Grid()));
    h->onItemInit = "OnWrapGridInitItem";
    Run("cmp.luaTable = nil");
    EXPECT_FALSE(h->OnWrapViewInitItem(Grid(), item, 3)) << "no table bound";
    // A destroyed component is no component.
    Run("cmp.luaTable = screen");
    // With the component destroyed the holder falls back to the idle true, where a live component
    // without a table gave false. It must therefore check that the component is alive, not just
    // that one was set.
    torvex::DestroyImmediate(Cmp());
    EXPECT_TRUE(h->OnWrapViewInitItem(Grid(), item, 3));
}

TEST_F(HolderTest, ArgumentShapesWithAndWithoutTheView) {
    LuaWrapViewHolder* h = NewHolder();
    h->SetLuaCmp(Cmp());
    SceneObject* item = SceneObject::Create("item").Get();
    // transferView puts the view in front of the other arguments, so init O 7 becomes init V O 7.
    // take() empties the record between the two rounds.
    for (bool transfer : {false, true}) {
        h->transferView = transfer;
        EXPECT_TRUE(h->OnWrapViewInitItem(Grid(), item, 7));
        h->OnWrapViewAlignItem(Grid(), 2);
        EXPECT_FALSE(h->OnWrapViewRequestCount(Grid()));
        EXPECT_EQ(Eval("take()"), transfer ? "init V O 7|align V 2|request V" : "init O 7|align 2|request") << transfer;
    }
    Run("screen.answer = false");
    EXPECT_FALSE(h->OnWrapViewInitItem(Grid(), item, 0));
}

TEST_F(HolderTest, ANonBooleanAnswerCountsAsFalseWithOneWarning) {
    LuaWrapViewHolder* h = NewHolder();
    h->SetLuaCmp(Cmp());
    // The number 1 passes as true in a Lua condition, yet it is no boolean and counts as false
    // here. Three calls through two events that share the method name Odd give one warning in all.
    h->onItemInit = "Odd";
    h->onRequestCount = "Odd";
    SceneObject* item = SceneObject::Create("item").Get();
    EXPECT_FALSE(h->OnWrapViewInitItem(Grid(), item, 1));
    EXPECT_FALSE(h->OnWrapViewInitItem(Grid(), item, 2));
    EXPECT_FALSE(h->OnWrapViewRequestCount(Grid()));
    EXPECT_EQ(log_.CountContaining("LuaWrapViewHolder: Odd answered no boolean; it counts as false"), 1u);
    Run("function screen:Odd() end");
    h->onItemInit = "OnWrapGridInitItem";
    h->onRequestCount = "Odd";
    EXPECT_FALSE(h->OnWrapViewRequestCount(Grid())) << "no answer at all";
}

TEST_F(HolderTest, TheGridsHolderVariablesOverALiveGrid) {
    // Reading the variables must not create a holder; until the first set they answer nil or
    // false.
    EXPECT_EQ(Eval("grid.luaCmp"), "nil");
    EXPECT_EQ(Eval("grid.transferView"), "false");
    EXPECT_EQ(Eval("grid.onItemInit"), "nil") << "no holder yet";
    Run("grid.onItemInit = 'Rows'");
    // The set makes a LuaWrapViewHolder on the grid's own object, and names that were not set keep
    // their defaults. h can be used to the end, as clearing luaCmp does not replace the holder.
    auto* h = dynamic_cast<LuaWrapViewHolder*>(Grid().holder());
    ASSERT_TRUE(h) << "the first set made the holder";
    EXPECT_EQ(h->sceneObject(), Grid().sceneObject());
    EXPECT_EQ(Eval("grid.onItemInit"), "Rows");
    EXPECT_EQ(Eval("grid.onItemAlign"), "OnWrapGridAlignItem");
    Run("grid.luaCmp = cmp; grid.realCount = 30");
    EXPECT_EQ(h->luaCmp(), Cmp());
    sp_.Frames(3, 1.0f / 60.0f);
    // items is keyed by row index from 0, so pairs is used where ipairs would skip row 0. The
    // values are the rows found, those named after their index, viewEnd, itemCount and whether row
    // 0 exists. The 400-unit view fits 8 rows of 50 and 10 are live, while itemCount equals the
    // cache size of 12.
    Run(R"(
local items, n, named = grid.items, 0, 0
for index, item in pairs(items) do
    n = n + 1
    if item.name == "row " .. index then named = named + 1 end
end
counted = n .. " " .. named .. " " .. grid.viewEnd .. " " .. grid.itemCount .. " " .. tostring(items[0] ~= nil)
)");
    EXPECT_EQ(testsupport::GlobalString(lua_.L(), "counted"), "10 10 10 12 true") << "the rows of the window, each filled by Rows";
    // Assigning nil clears a name, which the holder keeps as an empty string, its sign for idle.
    Run("grid.onItemAlign = nil; grid.transferView = true");
    EXPECT_EQ(h->onItemAlign, "");
    EXPECT_TRUE(h->transferView);
    Run("grid.luaCmp = nil");
    EXPECT_EQ(h->luaCmp(), nullptr);
    EXPECT_EQ(Grid().holder(), h) << "the same holder stays";
}

// The grid's side of a refusal: it pauses its filling for 0.2 s of real time.
TEST_F(HolderTest, TheGridPausesOnARefusal) {
    Run("screen.answer = false; grid.luaCmp = cmp; grid.realCount = 30");
    sp_.Frame(1.0f / 60.0f);
    // The entry is 8 characters long and 9 are taken, so a second entry would show up as a
    // trailing bar. Row 0 was therefore offered once and the refusal stopped the filling right
    // there.
    EXPECT_EQ(Eval("take():sub(1, 9)"), "init O 0");
    const float refused = Grid().waitTime();
    EXPECT_GT(refused, 0.0f);
    EXPECT_LE(refused, 0.2f);
    sp_.Frames(3, 1.0f / 60.0f);
    EXPECT_EQ(Eval("take()"), "") << "no filling while paused";
}

TEST_F(HolderTest, AForeignHolderIsRefusedAndLogged) {
    auto* foreign = SceneObject::Create("foreign")->AddComponent<ForeignHolder>().Get();
    Grid().SetHolder(foreign);
    EXPECT_EQ(Eval("grid.luaCmp"), "nil");
    EXPECT_EQ(Eval("grid.transferView"), "false");
    Run("__e = errorOf(function() grid.luaCmp = cmp end)");
    // The expected text keeps the message's spelling and ends with the holder's own ToString, so
    // it names the object in the way. It has to appear both in the Lua error and once in the log.
    const std::string text = "WrapView.holder is allready set : " + foreign->ToString();
    EXPECT_NE(testsupport::GlobalString(lua_.L(), "__e").find(text), std::string::npos)
        << testsupport::GlobalString(lua_.L(), "__e");
    EXPECT_EQ(log_.CountContaining(text), 1u);
    EXPECT_EQ(Grid().holder(), foreign) << "nothing changed";
    // The refusal must leave no LuaWrapViewHolder behind on the grid's object.
    EXPECT_FALSE(Grid().sceneObject()->GetComponent<LuaWrapViewHolder>());
}

TEST_F(HolderTest, ErrorTextsOfTheGridsVariables) {
    Run("grid.onItemInit = 'Rows'");
    struct Case {
        const char* call;
        const char* error;
    };
    const Case live[] = {
        {"grid.transferView = 'yes'", "bad argument #2"},
        {"grid.luaCmp = grid", "bad argument #2"},
        {"grid.onItemInit = {}", "bad argument #2"},
        {"grid.items = {}", "read-only"},
    };
    // errorOf gives ok when nothing was raised, so an assignment that wrongly succeeds fails the
    // search as well.
    for (const Case& c : live) {
        Run(std::string("__e = errorOf(function() ") + c.call + " end)");
        const std::string got = testsupport::GlobalString(lua_.L(), "__e");
        EXPECT_NE(got.find(c.error), std::string::npos) << c.call << " gave " << got;
    }
    // The Lua variable grid still holds its userdata after the component is destroyed; reads and
    // writes alike must then raise the nil-value error naming the field.
    torvex::DestroyImmediate(&Grid());
    const Case gone[] = {
        {"return grid.items", "attempt to index items on a nil value"},
        {"return grid.luaCmp", "attempt to index luaCmp on a nil value"},
        {"grid.luaCmp = cmp", "attempt to index luaCmp on a nil value"},
        {"return grid.transferView", "attempt to index transferView on a nil value"},
        {"grid.transferView = true", "attempt to index transferView on a nil value"},
        {"return grid.onItemInit", "attempt to index onItemInit on a nil value"},
        {"grid.onItemAlign = 'x'", "attempt to index onItemAlign on a nil value"},
        {"return grid.onRequestCount", "attempt to index onRequestCount on a nil value"},
    };
    for (const Case& c : gone) {
        Run(std::string("__e = errorOf(function() ") + c.call + " end)");
        const std::string got = testsupport::GlobalString(lua_.L(), "__e");
        EXPECT_NE(got.find(c.error), std::string::npos) << c.call << " gave " << got;
    }
}

TEST_F(HolderTest, TheHoldersLuaClasses) {
    // table.concat rejects booleans and nil, so values that may be one go through tostring. The
    // drag names start out empty and read as nil, whereas the other names have defaults.
    Run(R"(
h = SceneObject.New("h"):AddComponent("LuaWrapViewHolder")
r = SceneObject.New("r"):AddComponent("LuaRotationViewHolder")
seen = table.concat({ h.onItemInit, h.onItemAlign, h.onRequestCount, tostring(h.transferView), tostring(h.luaCmp),
    r.onItemInit, r.onItemAlign, tostring(r.onDragStarted), tostring(r.onDragFinished) }, " ")
h.luaCmp = cmp
h.onRequestCount = nil
r.onDragStarted = "Began"
)");
    EXPECT_EQ(testsupport::GlobalString(lua_.L(), "seen"),
              "OnWrapGridInitItem OnWrapGridAlignItem OnWrapGridRequestCount false nil OnRotationViewInitItem "
              "OnRotationViewAlignItem nil nil");
    EXPECT_EQ(Eval("h.luaCmp == cmp"), "true");
    EXPECT_EQ(Eval("h.onRequestCount"), "nil");
    EXPECT_EQ(Eval("r.onDragStarted"), "Began");
}

// ---- the carousel holder against a view of the tests' own ---------------------------------------

class TestCarousel : public torvex::ScriptComponent, public IRotationView {
public:
    torvex::Vec3 axis() const override { return axis_; }
    void SetAxis(const torvex::Vec3& a) override { axis_ = a; }
    float orginAngle() const override { return 0.0f; }
    void SetOrginAngle(float) override {}
    float radius() const override { return 1.0f; }
    void SetRadius(float) override {}
    bool alignItem() const override { return false; }
    void SetAlignItem(bool) override {}
    int32_t alignItemIndex() override { return 0; }
    IRotationViewHolder* holder() const override { return holder_; }
    // Keeps a plain pointer without ownership; the test's holder is a component on the same
    // object. The view never calls the holder, so the test makes the four calls itself.
    void SetHolder(IRotationViewHolder* h) override { holder_ = h; }
    int32_t realCount() const override { return 3; }
    void SetRealCount(int32_t) override {}
    std::vector<std::pair<int32_t, torvex::Ref<torvex::Transform>>> items() const override { return {}; }
    void Reset() override {}
    void AlignItem(int32_t, bool) override {}
    torvex::Ref<torvex::Transform> GetItem(int32_t) const override { return {}; }

private:
    torvex::Vec3 axis_{0, 1, 0};
    IRotationViewHolder* holder_ = nullptr;
};

TEST_F(HolderTest, TheCarouselHoldersFourCalls) {
    // note in the setup is local to its chunk and compares with grid, so this chunk brings its own
    // recorder, which writes V for carousel. rec is a global looked up at the call, so it may be
    // defined after the functions that use it.
    Run(R"(
function screen:OnRotationViewInitItem(...) rec("init", ...) end
function screen:OnRotationViewAlignItem(...) rec("align", ...) end
function screen:Began(...) rec("began", ...) end
function screen:Ended(...) rec("ended", ...) end
function rec(tag, ...)
    local out = { tag }
    for i = 1, select("#", ...) do
        local v = select(i, ...)
        out[#out + 1] = type(v) == "userdata" and (v == carousel and "V" or "O") or tostring(v)
    end
    got[#got + 1] = table.concat(out, " ")
end
)");
    auto* view = SceneObject::Create("carousel")->AddComponent<TestCarousel>().Get();
    // PushObject leaves the view on the stack and lua_setglobal pops it. The recorder's check v ==
    // carousel relies on the view comparing equal when the holder passes it later.
    luart::PushObject(lua_.L(), view);
    lua_setglobal(lua_.L(), "carousel");
    auto* h = view->sceneObject()->AddComponent<LuaRotationViewHolder>().Get();
    view->SetHolder(h);
    h->SetLuaCmp(Cmp());
    torvex::Transform* item = SceneObject::Create("slot")->transform();
    auto all = [&] {
        h->OnRotationViewInitItem(*view, item, 4);
        h->OnRotationViewAlignItem(*view, 2);
        h->OnRotationViewDragStarted(*view);
        h->OnRotationViewDragFinished(*view);
    };
    all();
    EXPECT_EQ(Eval("take()"), "init O 4|align 2") << "the default drag names are empty: no drag calls";
    h->onDragStarted = "Began";
    h->onDragFinished = "Ended";
    h->transferView = true;
    all();
    EXPECT_EQ(Eval("take()"), "init V O 4|align V 2|began V|ended V");
    h->transferView = false;
    all();
    EXPECT_EQ(Eval("take()"), "init O 4|align 2|began|ended");
    // Without a component none of the four calls reaches Lua, although the names are still set.
    h->SetLuaCmp(nullptr);
    all();
    EXPECT_EQ(Eval("take()"), "");
}

// ---- what the widgets promise the holders --------------------------------------------------------

TEST(WidgetServices, SpringLerpStepsInWholeMilliseconds) {
    // Each step covers strength x 0.001 of the remaining distance: with strength 5 the first goes
    // from 10 to 10.5, the second to 10.9975. Half milliseconds go to the even count, so 16.5
    // gives 16 and 0.5 gives 0, which leaves the value unchanged. A dt of 2 is capped at 1.
    struct Case {
        float dt;
        int steps;  // round-half-even of min(dt, 1) * 1000
    };
    for (const Case c : {Case{0.0165f, 16}, Case{0.0005f, 0}, Case{0.0015f, 2}, Case{2.0f, 1000}}) {
        // The comparison is exact, so this loop must round like SpringLerp at each step; a closed
        // formula with pow could differ in the last bits.
        const float f = 5.0f * 0.001f;  // strength x 0.001
        float want = 10.0f;
        for (int i = 0; i < c.steps; ++i) want = want + (110.0f - want) * f;
        EXPECT_EQ(UIMath::SpringLerp(10.0f, 110.0f, 5.0f, c.dt), want) << c.dt;
    }
    // 5000 x 0.001 is 5 and would carry the value from 10 to 510 in one step; clamped to 1, the
    // first step lands on the target.
    EXPECT_EQ(UIMath::SpringLerp(10.0f, 110.0f, 5000.0f, 0.0165f), 110.0f) << "the factor is clamped to 1";
}

TEST_F(HolderTest, TheRawImageTypeCanBeLookedUp) { EXPECT_EQ(Eval("typeof('UIRawImage') ~= nil"), "true"); }

}  // namespace
}  // namespace vask
