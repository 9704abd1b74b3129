// The component lookup functions grafted onto scene objects and components, from Lua: one
// table of script lines and what they give, errors included.

#include <string>

#include "lua_components/LuaCmpExtend.h"
#include "lua_components/LuaComponentsTestUtil.h"

namespace vask::test {
namespace {

// root (LuaCmp "A" bound, LuaCmp unbound, LuaContainer) with children kid1 (EmptyCmp) and kid2,
// whose child grand holds a LuaCmp; `err` gives the first line of a call's error.
constexpr const char* kScene = R"(
Game = { OnCatchLuaException = function() end }
function err(f) local ok, e = pcall(f) return ok and "no error" or (tostring(e):match("^[^\n]*")) end
function names(list) if list == nil then return "nil" end local t = {} for i, c in ipairs(list) do t[i] = c.name end return #list .. ":" .. table.concat(t, ",") end
root = SceneObject.New("root")
kid1 = SceneObject.New("kid1"); kid1.transform:SetParent(root.transform)
kid2 = SceneObject.New("kid2"); kid2.transform:SetParent(root.transform)
grand = SceneObject.New("grand"); grand.transform:SetParent(kid2.transform)
bound = root:AddComponent("LuaCmp")
A = { name = "A" }
bound.luaTable = A
idle = root:AddComponent("LuaCmp")
box = root:AddComponent("LuaContainer")
empty = kid1:AddComponent("EmptyCmp")
deep = grand:AddComponent("LuaCmp")
T_LuaCmp = typeof("LuaCmp")
T_Transform = typeof("Torvex.Transform")
T_Empty = typeof("EmptyCmp")
)";

// One script expression and the text Eval must give for it. Values are compared as text, so nil is
// "nil" and a count of three is "3".
struct Row {
    const char* expr;
    const char* expected;
};

class CmpExtendTest : public LuaComponentsTest {
protected:
    // Rows run in order in one Lua state, so what a row adds or destroys is there for the rows
    // after it. A failed row prints its expression and the rest still run.
    void Check(const Row* rows, size_t count) {
        for (size_t i = 0; i < count; ++i) EXPECT_EQ(Eval(rows[i].expr), rows[i].expected) << rows[i].expr;
    }
};

const char* const kGetCmpSig = "GetCmp(SceneObject/Component obj, string/Type type)";

TEST_F(CmpExtendTest, FindingComponents) {
    StartHost(kScene);
    // GetCmp gives the first match in the order of adding, so bound comes before idle.
    // GetCmps('LuaCmp') finds three on root: bound, idle and box, as a LuaContainer is a LuaCmp
    // too. An unknown class name is nil to GetCmp but an error to GetCmps and AddCmp. The helper
    // names() writes the count, then the object names, so the three read "3:root,root,root".
    const Row rows[] = {
        {"rawequal(root:GetCmp('LuaCmp'), bound)", "true"},
        {"rawequal(root:GetCmp(T_LuaCmp), bound)", "true"},
        {"rawequal(bound:GetCmp('LuaContainer'), box)", "true"},
        {"root:GetCmp('NoSuchClass')", "nil"},
        {"rawequal(root.transform:GetCmp(T_Transform), root.transform)", "true"},
        {"err(function() return root:GetCmp(5) end)", "GetCmp(SceneObject/Component obj, string/Type type) the second param must be string or Type"},
        {"err(function() return root:GetCmp(nil) end)", "GetCmp(SceneObject/Component obj, string/Type type) the second param must be string or Type"},
        {"err(function() return root:GetCmp() end)", "GetCmp(SceneObject/Component obj, string/Type type) requires at least 2 params"},
        {"err(function() return SceneObject.GetCmp(nil, 'x') end)", "GetCmp(SceneObject/Component obj, string/Type type) the first param[null] must be SceneObject or Component and alive"},
        {"names(root:GetCmps('LuaCmp'))", "3:root,root,root"},
        {"names(root:GetCmps(T_Empty))", "nil"},
        {"err(function() return root:GetCmps('NoSuchClass') end)", "TypeUtil.GetType can not find type by name : NoSuchClass"},
        {"err(function() return root:GetCmps(nil) end) ~= 'GetCmps(SceneObject/Component obj, string/Type type) the second param must be string or Type'", "true"},
        {"err(function() return root:AddCmp('NoSuchClass') end)", "TypeUtil.GetType can not find type by name : NoSuchClass"},
        {"err(function() return root:AddCmp(true) end)", "AddCmp(SceneObject/Component obj, string/Type type) the second param must be string or Type"},
        {"kid2:AddCmp('EmptyCmp').name .. ' ' .. names(kid2:GetCmps(T_Empty))", "kid2 1:kid2"},
    };
    Check(rows, std::size(rows));
    (void)kGetCmpSig;
}

TEST_F(CmpExtendTest, ChildAndParentSearches) {
    StartHost(kScene);
    // select('#', ...) tells no result at all from a single nil. root has LuaCmps of its own and
    // one on grand, two levels down, so the default search from root finds none, while from kid2
    // it finds deep on the direct child. With true, root's own three come first and grand's
    // follows, four in all. An object without children gives no value; one whose children have no
    // match gives an empty list, "0:".
    const Row rows[] = {
        // Children: by default the direct children only; true searches self and every depth.
        {"tostring(root:GetCmpInChilds(T_Empty) == empty)", "true"},
        {"select('#', root:GetCmpInChilds('LuaCmp'))", "0"},
        {"rawequal(kid2:GetCmpInChilds('LuaCmp'), deep)", "true"},
        {"rawequal(root:GetCmpInChilds(T_LuaCmp, true), bound)", "true"},
        {"err(function() return root:GetCmpInChilds(T_Empty, nil) end):find('boolean expected') ~= nil", "true"},
        {"select('#', grand:GetCmpsInChilds(T_LuaCmp))", "0"},
        {"names(kid2:GetCmpsInChilds(T_Empty))", "0:"},
        {"names(root:GetCmpsInChilds(T_LuaCmp))", "0:"},
        {"names(root:GetCmpsInChilds(T_LuaCmp, true))", "4:root,root,root,grand"},
        // Parents: the parent transform, its components; nothing above a root.
        {"rawequal(kid1:GetParentCmp(), root.transform)", "true"},
        {"rawequal(kid1.transform:GetParentCmp('LuaCmp'), bound)", "true"},
        {"root:GetParentCmp()", "nil"},
        {"root:GetParentCmps(42)", "nil"},
        {"names(kid1:GetParentCmps(T_LuaCmp))", "3:root,root,root"},
        {"err(function() return kid1:GetParentCmp(1) end)", "GetParentCmp(SceneObject/Component obj, string/Type type = null) the second param must be string or Type"},
        // In parent: by default the ancestors only; false starts at the object itself.
        {"select('#', kid1:GetCmpInParent('EmptyCmp'))", "0"},
        {"rawequal(kid1:GetCmpInParent(T_Empty, false), empty)", "true"},
        {"rawequal(grand:GetCmpInParent(T_LuaCmp), bound)", "true"},
        {"tostring(grand:GetCmpInParent('LuaContainer') == box)", "true"},
        {"err(function() return grand:GetCmpInParent(1, false) end)", "GetCmpInP(SceneObject/Component obj, string/Type type, bool inactive = true) the second param must be string or Type"},
        {"names(grand:GetCmpsInParent(T_LuaCmp))", "4:grand,root,root,root"},
        {"names(grand:GetCmpsInParent(T_Empty))", "0:"},
    };
    // The parent is looked up before the type is checked: root:GetParentCmps(42) is nil, while
    // kid1, which has a parent, gets the error for 1. The single and plural ancestor searches
    // start at different places: GetCmpInParent from grand skips deep and gives bound, but
    // GetCmpsInParent counts grand's own component as well, one plus root's three. Error texts are
    // compared whole, so the rows spell the function names just as the messages do.
    Check(rows, std::size(rows));
}

TEST_F(CmpExtendTest, DestroyingComponentsAndObjects) {
    StartHost(kScene);
    // Each object serves one case: one for removal by type, two for a component that is alone,
    // three for one that has company, and other for clearing everything but the caller.
    Run(R"(
        one = SceneObject.New("one"); e1 = one:AddComponent("EmptyCmp"); e2 = one:AddComponent("EmptyCmp")
        l1 = one:AddComponent("LuaCmp")
        two = SceneObject.New("two"); only = two:AddComponent("EmptyCmp")
        three = SceneObject.New("three"); a = three:AddComponent("EmptyCmp"); b = three:AddComponent("LuaCmp")
        other = SceneObject.New("other"); keep = other:AddComponent("EmptyCmp")
        o1 = other:AddComponent("LuaCmp"); o2 = other:AddComponent("LuaCmp")
    )");
    // The result is the number of components removed: one holds two EmptyCmps and a LuaCmp, so
    // naming both types gives 3. With nothing to remove, as on kid2, no value comes back instead
    // of 0.
    const Row before[] = {
        {"select('#', SceneObject.DesCmp(nil))", "0"},
        {"select('#', one:DesCmps())", "0"},
        {"err(function() return SceneObject.DesCmp() end)", "DesCmp(SceneObject/Component obj, params string/Type[] types) requires at least 1 params"},
        {"one:DesCmps('EmptyCmp', T_LuaCmp)", "3"},
        {"select('#', kid2:DesCmps('EmptyCmp', T_LuaCmp))", "0"},
        {"root:DesCmp('LuaContainer')", "1"},
        {"err(function() return SceneObject.Destruct(nil) end)", "Destruct(SceneObject/Component obj, bool whole = false) the first param[null] must be SceneObject or Component and alive"},
    };
    // These rows need root and kid2, so they run before idle:Destruct(true) below takes root away.
    Check(before, std::size(before));
    // The component is the only one on two besides the transform, so the whole object goes.
    Run("only:DestructIfOnly()");
    // three also holds a LuaCmp, so only the component is destroyed and the object stays.
    Run("a:DestructIfOnly()");
    // keep and the transform are left on other, which is why the later list of all components has
    // two entries.
    Run("keep:DestroyOther()");
    Run("kid1:GetCmp('EmptyCmp'):Destruct()");
    // With true the call destroys the object idle sits on, root, and not just the component. Its
    // children go with it.
    Run("idle:Destruct(true)");
    // Both reads are made before the frame runs, so the Lua values are cut off by the destroying
    // call itself.
    EXPECT_EQ(Eval("err(function() return only.name end) ~= 'no error' and err(function() return a.name end) ~= 'no error'"),
              "true");  // the values no longer hold their objects
    Frame();
    // These rows look the objects up afresh, after a frame has passed. The last two show that the
    // calls take self and nothing more: an extra argument is an error even on a live component.
    const Row after[] = {
        {"SceneObject.Find('two')", "nil"},
        {"three:GetCmp('EmptyCmp')", "nil"},
        {"three:GetCmp('LuaCmp') ~= nil", "true"},
        {"names(other:GetCmps('Torvex.Component'))", "2:other,other"},
        {"other:GetCmp('LuaCmp')", "nil"},
        {"SceneObject.Find('kid1')", "nil"},
        {"SceneObject.Find('root')", "nil"},
        {"err(function() empty:Destruct() end)", "no error"},  // destroyed: nothing
        {"err(function() keep:DestructIfOnly(1) end)", "invalid arguments to method: Component.DestructIfOnly"},
        {"err(function() keep:DestroyOther(1) end)", "invalid arguments to method: Component.DestroyOther"},
    };
    Check(after, std::size(after));
}

TEST_F(CmpExtendTest, TypedGettersGiveNilForMissingAndDestroyed) {
    StartHost(kScene);
    // The getters work alike from a scene object, a component or a transform and look on the
    // object behind it. kid1 holds only its transform and an EmptyCmp, so each typed getter gives
    // nil. A call without self is reported under GetCmp, not under the getter's own name.
    const Row rows[] = {
        {"rawequal(root.luaCmp, bound)", "true"},
        {"rawequal(bound.luaCmp, bound)", "true"},
        {"rawequal(root.transform.luaC, box)", "true"},
        {"kid1.luaCmp", "nil"},
        {"kid1.widget", "nil"},
        {"kid1.anima", "nil"},
        {"kid1.luaBtn", "nil"},
        {"kid1.luaSrf", "nil"},
        {"err(function() return SceneObject.GetLuaSrf() end)", "GetCmp(SceneObject/Component obj) requires at least 1 params"},
    };
    Check(rows, std::size(rows));
    // One value is a component and the other a scene object; a getter on either gives nil after
    // destruction, where reading name raises.
    Run("EngineObject.DestroyImmediate(empty); EngineObject.DestroyImmediate(grand)");
    EXPECT_EQ(Eval("tostring(empty.luaCmp) .. tostring(grand.luaCmp)"), "nilnil");
}

TEST_F(CmpExtendTest, TablesOfLuaBoundComponents) {
    StartHost(kScene);
    // The table search covers the whole object, so idle, which has no table, still gives A from
    // bound. LuaCmp.Init was not called here, so there is no class test, and passing a class table
    // is an error; a string in that place is ignored. For the idle search from root, bound drops
    // out because it has a table and box because its class is LuaContainer, which leaves idle.
    const Row rows[] = {
        {"rawequal(root.cmpLua, A)", "true"},
        {"rawequal(idle:GetCmpLua(), A)", "true"},
        {"kid1.cmpLua", "nil"},
        {"names(root:GetCmpLuas())", "1:A"},
        {"err(function() return root:GetCmpLua({}) end)", "GetCmpLua(SceneObject/Component obj, LuaTable class = null, Type type = null), class.is missing"},
        {"rawequal(root:GetCmpLua('not a class'), A)", "true"},
        {"err(function() return SceneObject.GetCmpLuas(nil) end)", "GetCmpLua(SceneObject/Component obj, LuaTable class = null, Type type = null) arg 1 must be SceneObject/Component"},
        {"err(function() return SceneObject.GetCmpLua() end)", "GetCmpLua(SceneObject/Component obj, LuaTable class = null, Type type = null) requires at least 2 params"},
        // Idle components: an exact class without a table.
        {"rawequal(root:GetIdleLuaCmp(), idle)", "true"},
        {"rawequal(box:GetIdleLuaCmp(), box)", "true"},
        {"rawequal(root:GetIdleLuaCmp(typeof('LuaContainer')), box)", "true"},
        {"err(function() return root:GetIdleLuaCmp(T_LuaCmp) end)", "GetIdleLuaCmp(SceneObject/Component obj, Type type = null, bool autoCreate = false) arg type must Inherited from LuaCmp or null"},
        {"err(function() return SceneObject.GetIdleLuaCmp(5) end)", "GetIdleLuaCmp(SceneObject/Component obj, Type type = null, bool autoCreate = false) arg 1 must be SceneObject/Component and alive"},
    };
    Check(rows, std::size(rows));
    // Now both plain LuaCmps have tables, and box is not of the exact class, so nothing idle is
    // left.
    Run("idle.luaTable = {}");
    EXPECT_EQ(Eval("root:GetIdleLuaCmp()"), "nil");
    // The number 1 does not count as true: one value comes back and nothing is made. This must run
    // before the next check, which leaves a new idle component on root.
    EXPECT_EQ(Eval("select('#', root:GetIdleLuaCmp(nil, 1))"), "1");
    // With true a missing component is added. The second result tells the caller that it is new,
    // and its table is still nil.
    EXPECT_EQ(Eval("(function() local c, made = root:GetIdleLuaCmp(nil, true) return tostring(c.luaTable) .. ' ' .. "
                   "tostring(made) end)()"),
              "nil true");
}

TEST_F(CmpExtendTest, ClassFiltersAndAListChangedUnderThem) {
    StartHost(kScene);
    // The fourth function given to Init decides whether a table belongs to a class. Here that
    // means its metatable's __index is the class, which holds for B and Cls but not for A, which
    // has no metatable. With refill set, it also calls GetCmps, which fills the same list that the
    // search is walking.
    Run(R"(
        Cls = {}
        B = setmetatable({ name = "B" }, { __index = Cls })
        idle.luaTable = B
        refill = false
        LuaCmp.Init(nil, nil, nil, function(t, cls)
            if refill then root:GetCmps("LuaCmp") end
            return getmetatable(t) ~= nil and getmetatable(t).__index == cls
        end)
    )");
    EXPECT_EQ(Eval("rawequal(root:GetCmpLua(Cls), B)"), "true");
    EXPECT_EQ(Eval("names(root:GetCmpLuas(Cls))"), "1:B");
    // No table passes for an unknown class, and the result is nil, not an empty list.
    EXPECT_EQ(Eval("root:GetCmpLuas({})"), "nil");
    // Without a class the test is not asked: A would fail it but is listed, in the order of the
    // components.
    EXPECT_EQ(Eval("names(root:GetCmpLuas())"), "2:A,B");

    // A filter that refills the shared list: the walk ends with an error, whatever it answers.
    Run("refill = true");
    const std::string changed = "Collection was modified; enumeration operation may not execute.";
    // The error takes the place of a result, so the caller cannot mistake a broken walk for "no
    // match".
    EXPECT_EQ(Eval("err(function() return root:GetCmpLua({}) end)"), changed);
    EXPECT_EQ(Eval("err(function() return root:GetCmpLuas(Cls) end)"), changed);
    Run("refill = false");
    EXPECT_EQ(Eval("rawequal(root:GetCmpLua(Cls), B)"), "true");  // and it works again afterwards
    // The shared list keeps its set capacity after the refills and the two walks that ended in an
    // error.
    EXPECT_EQ(LuaCmpExtend::List().Capacity(), LuaCmpExtend::CmpList::kCapacity);
}

}  // namespace
}  // namespace vask::test
