// GoToPage's shared debounce on the player's clock, DragBase's clamp and measure line, and the
// corner functions LuaButtonExtend puts into a class being declared.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CoreTestUtil.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/lua/Binder.h"
#include "support/SteppedPlayer.h"
#include "ui_input/DragBase.h"
#include "ui_input/GoToPage.h"
#include "ui_input/LuaButtonExtend.h"
#include "ui_input/LuaFixture.h"

namespace vask {
namespace {

using torvex::Ref;
using torvex::SceneObject;
using torvex::Vec2;
using torvex::Vec3;

// Fixture for the page buttons. Time moves only when Seconds steps the player, so the debounce can
// be tested at exact distances, and an accepted click is recognised by its log line, "window name
// object name".
class PagesTest : public ::testing::Test {
protected:
    // The time of the last accepted click is static and outlives a test, while each test gets a
    // new player; without the reset an earlier click could block the first one here.
    void SetUp() override { GoToPage::mLastClickTime = 0.0; }
    // The object gets no Button of its own, so GoToPage supplies one and listens to it; the first
    // test clicks through that button.
    Ref<GoToPage> Page(const char* name) {
        auto go = SceneObject::Create(name);
        go->AddComponent<torvex::RectTransform>();
        return go->AddComponent<GoToPage>();
    }
    // Steps in frames of 0.01 s. Adding 0.5 rounds to the nearest frame count, so a float product
    // just below 30 still gives 30 frames and not 29.
    void Seconds(float s) {
        for (int i = 0; i < static_cast<int>(s * 100.0f + 0.5f); ++i) sp_.Frame(0.01f);
    }
    test::SteppedPlayer sp_;
    test::LogCapture log_;
};

TEST_F(PagesTest, OneAcceptedClickBlocksEveryPageForTheInterval) {
    auto first = Page("First");
    auto second = Page("Second");
    second->winName = "Shop";
    Seconds(1.0f);  // past the interval after the start of the run
    first->sceneObject()->GetComponent<torvex::Button>()->onClick().Invoke();
    EXPECT_EQ(log_.CountContaining("First     First"), 1u) << "accepted; its name kept";
    EXPECT_EQ(first->winName, "First");
    Seconds(0.3f);
    second->Open();
    EXPECT_EQ(log_.CountContaining("Shop     Second"), 0u) << "0.3 s after an accepted click";
    Seconds(0.2f);
    // This also shows that a refused click doesn't restart the wait: counted from the refusal at
    // 0.3 s, only 0.2 s would have passed.
    second->Open();
    EXPECT_EQ(log_.CountContaining("Shop     Second"), 1u) << "0.5 s after it";
    // The long interval is put on the page clicked last. If that page's interval decided, the
    // first page would still be blocked 1 s later.
    second->mClickInterval = 2.0f;
    Seconds(1.0f);
    first->Open();
    EXPECT_EQ(log_.CountContaining("First     First"), 2u) << "the clicked button's own interval counts";
    second->Open();
    EXPECT_EQ(log_.CountContaining("Shop     Second"), 1u);
}

TEST_F(PagesTest, AnExistingButtonGetsNoListener) {
    auto go = SceneObject::Create("Own");
    go->AddComponent<torvex::RectTransform>();
    auto button = go->AddComponent<torvex::Button>();
    go->AddComponent<GoToPage>();
    // Lets the start run and the interval pass, so that a missing log line can't be put down to
    // the debounce.
    Seconds(1.0f);
    button->onClick().Invoke();
    EXPECT_EQ(log_.CountContaining("Own     Own"), 0u);
    EXPECT_EQ(button->onClick().listenerCount(), 0);
}

// Fixture for the drag panel. Make builds the hierarchy and runs the start, and the log capture
// counts the line DragBase writes whenever it measures.
class DragTest : public ::testing::Test {
protected:
    // A parent rect and a panel below it, with a DragBase on the panel (measured at its start).
    Ref<DragBase> Make(Vec2 parentSize, Vec2 panelSize, Vec3 scale = {1, 1, 1}, Vec2 pivot = {0.5f, 0.5f}) {
        parent_ = SceneObject::Create("Parent");
        auto prt = parent_->AddComponent<torvex::RectTransform>();
        prt->SetSizeDelta(parentSize);
        auto panel = SceneObject::Create("Panel");
        auto rt = panel->AddComponent<torvex::RectTransform>();
        // False keeps the panel's local values instead of preserving its place in the world.
        rt->SetParent(prt.Get(), false);
        rt->SetSizeDelta(panelSize);
        rt->SetPivot(pivot);
        rt->SetLocalScale(scale);
        // The panel is inactive while the component is added, so its start can't run before the
        // target and the parent are assigned; the frame after reactivation runs it.
        panel->SetActive(false);
        auto d = panel->AddComponent<DragBase>();
        d->mTargetObject = rt;
        d->mParentRectTransform = prt;
        panel->SetActive(true);
        sp_.Frame(0.02f);
        return d;
    }
    test::SteppedPlayer sp_;
    test::LogCapture log_;
    Ref<SceneObject> parent_;
};

// The limits are half the size difference: (2000 - 1000) / 2 = 500 for x and (1200 - 600) / 2 =
// 300 for y, on both sides of zero. The z value passes through unchanged.
TEST_F(DragTest, ALargePanelKeepsCoveringItsParent) {
    auto d = Make({1000, 600}, {2000, 1200});
    EXPECT_EQ(log_.CountContaining("--------------------------------2000,1200 | 1000,600"), 1u);
    struct Case {
        Vec3 in, out;
    } cases[] = {
        {{0, 0, 3}, {0, 0, 3}},
        {{-700, 400, 0}, {-500, 300, 0}},
        {{499, -299, 1}, {499, -299, 1}},
        {{900, -900, 0}, {500, -300, 0}},
    };
    for (const Case& c : cases) {
        const Vec3 got = d->LimitPos(c.in);
        EXPECT_FLOAT_EQ(got.x, c.out.x);
        EXPECT_FLOAT_EQ(got.y, c.out.y);
        EXPECT_FLOAT_EQ(got.z, c.out.z);
    }
    // One line from the start and one from each of the four LimitPos calls, so sizes changed at
    // run time are taken into account.
    EXPECT_EQ(log_.CountContaining("--------------------------------2000,1200 | 1000,600"), 5u) << "measured at each";
}

TEST_F(DragTest, TheXScaleSizesBothAxesAndASmallPanelTakesAnEnd) {
    auto d = Make({1000, 600}, {2000, 1200}, {2, 1, 1});
    // W = 4000, H = 2400 (the x scale for the height too): x in -1500..1500, y in -900..900.
    const Vec3 got = d->LimitPos({-5000, 5000, 0});
    EXPECT_FLOAT_EQ(got.x, -1500);
    EXPECT_FLOAT_EQ(got.y, 900);
    // A panel smaller than its parent: minX > maxX, so below minX gives minX, else maxX.
    auto small = Make({1000, 600}, {100, 100});
    // Here maxX = (100 - 1000) / 2 = -450 and minX = 450. Both -1000 and 0 lie below minX and give
    // 450; 500 doesn't, but exceeds maxX and gives -450.
    EXPECT_FLOAT_EQ(small->LimitPos({-1000, 0, 0}).x, 450);
    EXPECT_FLOAT_EQ(small->LimitPos({0, 0, 0}).x, 450);
    EXPECT_FLOAT_EQ(small->LimitPos({500, 0, 0}).x, -450);
    small->mTargetObject->SetLocalPosition({-1000, -1000, 0});
    // Applies the same clamp to the target's own position: y has minY = (600 - 100) / 2 = 250, so
    // -1000 becomes 250.
    small->Limit();
    EXPECT_FLOAT_EQ(small->mTargetObject->localPosition().x, 450);
    EXPECT_FLOAT_EQ(small->mTargetObject->localPosition().y, 250);
}

// The panel follows the pointer's offset from where the drag began: (500, 250) - (400, 300) moves
// it by (100, -50). At x = 1400 the offset would be 1000, which the limit cuts to 500.
TEST_F(DragTest, ADragMovesThePanelInTheParentsSpaceClamped) {
    auto d = Make({1000, 600}, {2000, 1200});
    torvex::PointerEventData data;
    data.position = {400, 300};
    d->OnBeginDrag(data);
    EXPECT_TRUE(d->isClicked);
    data.position = {500, 250};
    d->OnDrag(data);
    EXPECT_FLOAT_EQ(d->mTargetObject->localPosition().x, 100);
    EXPECT_FLOAT_EQ(d->mTargetObject->localPosition().y, -50);
    data.position = {1400, 250};
    d->OnDrag(data);
    EXPECT_FLOAT_EQ(d->mTargetObject->localPosition().x, 500) << "clamped";
    d->OnEndDrag(data);
    // Were the drag still on, this position would pull the panel to x = -400, so an unchanged 500
    // proves that it ended.
    data.position = {0, 0};
    d->OnDrag(data);
    EXPECT_FLOAT_EQ(d->mTargetObject->localPosition().x, 500) << "no drag after its end";
}

TEST_F(DragTest, LimitPosFromLua) {
    auto d = Make({1000, 600}, {2000, 1200});
    // Made after the panel and local to the test, so the Lua state goes before the fixture's
    // player.
    test::UiInputLua lua;
    lua.Run(R"lua(
        local d = SceneObject.Find("Panel"):GetComponent("DragBase")
        local v = d:LimitPos(Vec3.New(-900, 10, 2))
        result = string.format("%g %g %g", v.x, v.y, v.z)
        nothing = select("#", d:LimitPos())
        local text = "invalid arguments to method: DragBase.LimitPos"
        for _, f in ipairs({ function() d:LimitPos(1) end, function() d:LimitPos(Vec3.New(0, 0, 0), 1) end,
                             function() DragBase.LimitPos() end, function() DragBase.LimitPos(d.transform) end }) do
            local ok, err = pcall(f)
            if ok or not string.find(tostring(err), text, 1, true) then error("expected the error, got " .. tostring(err)) end
        end
    )lua");
    lua_getglobal(lua.L(), "result");
    // Only x is outside its range: -900 is cut to -500, while 10 and the z value 2 stay.
    EXPECT_STREQ(lua_tostring(lua.L(), -1), "-500 10 2");
    lua_getglobal(lua.L(), "nothing");
    // Called without a vector, LimitPos returns no value at all, not even nil.
    EXPECT_EQ(lua_tonumber(lua.L(), -1), 0);
    lua_pop(lua.L(), 2);
    (void)d;
}

TEST_F(DragTest, CornerFunctionsInAClassBeingDeclared) {
    Make({1000, 600}, {200, 100});
    test::UiInputLua lua;
    lua.state().BeginModule(nullptr);
    auto cls = luart::StaticLib<"CornerHolder">(lua.state());
    // Register adds its functions to whichever class is open, so it has to run between StaticLib
    // and End; afterwards they are found under CornerHolder.
    LuaButtonExtend::Register(lua.state());
    cls.End();
    lua.state().EndModule();
    lua.Run(R"lua(
        local rt = SceneObject.Find("Panel"):GetComponent(RectTransform)
        local c = CornerHolder.GetLocalCorners(rt)
        local parts = {}
        for i = 1, 4 do parts[#parts + 1] = string.format("(%g,%g)", c[i].x, c[i].y) end
        localText = table.concat(parts, " ")
        local filled = {}
        eq = select("#", CornerHolder.GetWorldCorners(rt, filled))
        worldFirst = string.format("(%g,%g)", filled[1].x, filled[1].y)
        local ok, err = pcall(function() CornerHolder.GetLocalCorners() end)
        bad = tostring(err):match("^[^\n]*")
    )lua");
    // The text is copied into a std::string before the pop, because Lua may free the original once
    // it is off the stack.
    auto read = [&](const char* name) {
        lua_getglobal(lua.L(), name);
        std::string v = lua_tostring(lua.L(), -1) ? lua_tostring(lua.L(), -1) : "<nil>";
        lua_pop(lua.L(), 1);
        return v;
    };
    // A panel of 200 by 100 with its pivot in the centre reaches 100 to each side and 50 up and
    // down.
    EXPECT_EQ(read("localText"), "(-100,-50) (-100,50) (100,50) (100,-50)") << "bottom-left, top-left, top-right, bottom-right";
    // GetWorldCorners returns nothing; the corners are written into the table passed in.
    EXPECT_EQ(read("eq"), "0");
    // The parent is unscaled and unmoved, so world and local corners agree.
    EXPECT_EQ(read("worldFirst"), "(-100,-50)");
    // The chunk kept just the first line of the error, which leaves out a traceback that may
    // follow.
    EXPECT_EQ(read("bad"), "invalid arguments to method: RectTransform.GetLocalCorners");
}

}  // namespace
}  // namespace vask
