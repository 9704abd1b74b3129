// The Lua class of the recycling grid, used from Lua as a script would, and a member filled into
// its class-open hook by a library above.

#include "lua_bindings/BindingsFixture.h"
#include "lua_host/LuaBindHooks.h"
#include "platform/lua/Binder.h"
#include "ui_widgets/UIWrapGrid.h"
#include "ui_widgets/UiWidgetsLibrary.h"

namespace vask::test {
namespace {

// What a holder library would add: the row count of the window, read from Lua.
int WindowRows(lua_State* L) {
    // The script passes the grid as argument 1. The loop below dereferences the pointer with no
    // further test, so control has to leave the function on the next line when the conversion
    // gives null.
    auto* grid = luart::ToObjectAs<UIWrapGrid>(L, 1);
    if (!grid) luart::ThrowArgError(L, "UIWrapGrid.windowRows");
    int rows = 0;
    // The enumerator has no size to ask for, so the rows are counted by stepping it to its end.
    for (auto items = grid->items(); items.MoveNext();) ++rows;
    lua_pushinteger(L, rows);
    // Tells Lua that one result was pushed on the stack.
    return 1;
}

// Both chunks of the test run in the same Lua state, so the global grid set by the first is still
// there for the second, while their locals are not.
class WrapGridLuaTest : public BindingsTest {
protected:
    void RegisterLibraries() override {
        LuaHostLibrary::Register();
        UiWidgetsLibrary::Register();
        // The script reads windowRows as a plain field, without call parentheses, so the bound
        // function acts as a getter.
        LuaBindHooks::Fill("LuaWrapViewExtend.Register", "Test", [](luart::LuaState& s) {
            luart::ClassBinder<"WrapTest", void>(s).RawVar("windowRows", &luart::Protect<&WindowRows>, nullptr);
        });
    }
    void Run(const char* chunk) { state_->DoString(chunk, "grid"); }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            // The clock and the player's delta are two separate time sources and must advance by
            // the same 20 ms, or waits and per-frame steps would disagree.
            clock_->AdvanceMilliseconds(20);
            player_->Frame(0.02f);
        }
    }
};

TEST_F(WrapGridLuaTest, MembersFromLua) {
    // Argument 1 of a setter is the grid itself, so a wrong value is reported as argument #2.
    Run(R"(
        local canvas = SceneObject.New("Canvas")
        canvas:AddComponent(RectTransform)
        canvas:AddComponent(Canvas)
        local view = SceneObject.New("List")
        local vrt = view:AddComponent(RectTransform)
        vrt:SetParent(canvas.transform, false)
        vrt.sizeDelta = Vec2.New(200, 400)
        local sr = view:AddComponent(ScrollRect)
        local content = SceneObject.New("Content")
        content:AddComponent(RectTransform):SetParent(vrt, false)
        sr.content = content.transform
        local cell = SceneObject.New("Cell")
        cell:AddComponent(RectTransform).sizeDelta = Vec2.New(200, 100)
        grid = view:AddComponent(typeof("UIWrapGrid"))
        check(grid ~= nil, "added by name")
        eq(grid, view:GetComponent("UIWrapGrid"), "equality of two handles")
        check(string.find(tostring(grid), "List", 1, true), "text form names the object")
        eq(grid.itemCacheSize, 8, "itemCacheSize")
        eq(grid.gridWidth, 200, "gridWidth")
        eq(grid.orginAlign, UIWrapGrid.Align.Center, "orginAlign")
        eq(grid.needReset, true, "needReset")
        eq(grid.holder, nil, "no holder")
        eq(grid.alignItemIndex, -1, "alignItemIndex")
        grid.gridHeight = 100
        grid.itemPrefab = cell
        eq(grid.itemPrefab, cell, "itemPrefab")
        grid.addItemPerFrame = -1.9
        eq(grid.addItemPerFrame, -1, "truncated toward zero")
        grid.realCount = 20.7
        eq(grid.realCount, 20, "realCount truncated")
        grid.orginOffset = Vec2.New(1, 2)
        eq(grid.orginOffset.y, 2, "orginOffset")
        grid.orginAlign = UIWrapGrid.Align.Head
        eq(grid.orginAlign, UIWrapGrid.Align.Head, "orginAlign set")
        grid.orginAlign = UIWrapGrid.Align.Center
        grid.waitTime = 0.5
        near(grid.waitTime, 0.5, "waitTime")
        grid.waitTime = -1
        eq(grid.waitTime, 0, "waitTime cleared")
        fails("read-only", function() grid.viewEnd = 3 end)
        fails("read-only", function() grid.itemCount = 3 end)
        fails("bad argument #2", function() grid.realCount = "many" end)
        fails("bad argument #2", function() grid.cullItem = 1 end)
        fails("not a wrap-view holder", function() grid.holder = cell end)
        fails("invalid arguments", function() grid:Insert() end)
        fails("invalid arguments", function() grid:AlignItem("x") end)
        fails("Value cannot be null", function() grid:OnBeginDrag(nil) end)
        grid.holder = nil
    )");
    // The window and the ring of items are filled while frames run, so viewEnd and itemCount are
    // read only after this.
    Frames(2);
    // The inserts add 1 + 2 rows and the removes take 1 + 2 away, so realCount is back at 20.
    // Dispose empties the grid but leaves the component usable, as the Reset after it shows. Once
    // the object is destroyed, the Lua handle still exists but every tried member raises a nil
    // error.
    Run(R"(
        eq(grid.viewEnd, 6, "the view's rows")
        eq(grid.itemCount, 8, "ring")
        eq(grid.minItemCount, 6, "minItemCount")
        eq(grid.windowRows, 6, "the hook's member")
        local item = grid:GetItem(2.9)
        eq(item.name, "Cell_2", "the item of row 2")
        eq(grid:GetItem(6), nil, "past the window")
        grid:InitItem(1)
        grid:InitAllItem()
        grid:RepositonAllItem(true)
        grid:AlignItem(3)
        grid:AlignItem(3, true)
        grid:Insert(0)
        grid:Insert(0, 2)
        grid:Remove(0)
        grid:Remove(0, 2)
        eq(grid.realCount, 20, "three in, three out")
        grid:Dispose()
        eq(grid.viewEnd, 0, "disposed")
        eq(grid.itemCount, 0, "no ring")
        grid:Reset()
        eq(grid.realCount, 8, "no holder: the ring size")
        local go = SceneObject.Find("List")
        EngineObject.DestroyImmediate(go)
        fails("nil value", function() return grid.realCount end)
        fails("nil value", function() grid:Reset() end)
    )");
}

}  // namespace
}  // namespace vask::test
