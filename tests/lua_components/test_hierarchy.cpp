// The hierarchy, layer, activity and local-transform functions grafted onto scene objects and
// components, from Lua.

#include <string>

#include "lua_components/LuaComponentsTestUtil.h"

namespace vask::test {
namespace {

constexpr const char* kScene = R"(
Game = { OnCatchLuaException = function() end }
function err(f) local ok, e = pcall(f) return ok and "no error" or (tostring(e):match("^[^\n]*")) end
function v(p) return string.format("%g %g %g", p.x, p.y, p.z) end
parent = SceneObject.New("parent"); parent.localPosition = Vec3.New(10, 0, 0)
kid = SceneObject.New("kid"); kid:SetParent(parent); kid.localPosition = Vec3.New(1, 2, 3)
other = SceneObject.New("other"); other.localPosition = Vec3.New(0, 5, 0)
a = SceneObject.New("a"); a:SetParent(kid)
b = SceneObject.New("b"); b:SetParent(kid); b:AddComponent("EmptyCmp")
deep = SceneObject.New("deep"); deep:SetParent(b)
)";

struct Row {
    const char* expr;
    const char* expected;
};

class HierarchyTest : public LuaComponentsTest {
protected:
    void Check(std::initializer_list<Row> rows) {
        for (const Row& r : rows) EXPECT_EQ(Eval(r.expr), r.expected) << r.expr;
    }
};

TEST_F(HierarchyTest, ReparentingKeepsWorldOrLocalValues) {
    StartHost(kScene);
    Check({
        {"v(kid.localPosition)", "1 2 3"},
        {"rawequal(kid.tparent, parent.transform)", "true"},
        {"parent.tparent", "nil"},
        {"(function() kid:SetParent(nil) return v(kid.localPosition) end)()", "11 2 3"},
        {"(function() kid:SetParent(parent, false) return v(kid.localPosition) end)()", "11 2 3"},
        {"(function() kid:SetParent(other, 1) return v(kid.localPosition) end)()", "21 -3 3"},
        {"(function() kid:SetParent(parent, 'yes') return v(kid.localPosition) end)()", "11 2 3"},
        {"(function() kid.tparent = other return v(kid.localPosition) end)()", "21 -3 3"},
        {"err(function() kid:SetParent('x') end)", "SetParent(SceneObject/Component obj, Transform/Component/SceneObject parent, bool keepWorld = true) the second param must be string or SceneObject/Component/null"},
        {"err(function() kid:SetParent() end)", "SetParent(SceneObject/Component obj, Transform/Component/SceneObject parent, bool keepWorld = true) requires at least 2 params"},
        {"err(function() local gone = SceneObject.New('gone'); EngineObject.DestroyImmediate(gone); kid:SetParent(gone) end):find('the second param') ~= nil", "true"},
    });
}

TEST_F(HierarchyTest, LayersReachEveryDepth) {
    StartHost(kScene);
    Run("other.layer = 7; kid:SetLayer(other)");
    Check({
        {"kid.layer .. a.layer .. b.layer .. deep.layer .. parent.layer", "77770"},
        {"(function() kid:SetLayer(3.9) return deep.layer end)()", "3"},
        {"err(function() kid:SetLayer({}) end)", "SetLayer(SceneObject/Component obj, SceneObject/Component/string/int layer) the second param must be string or number or SceneObject/Component"},
        {"err(function() kid:SetLayer(99) end) ~= 'no error'", "true"},
    });
}

TEST_F(HierarchyTest, ChildrenByPathIndexAndType) {
    StartHost(kScene);
    Check({
        {"#parent:GetAllChild() .. ' ' .. #kid:GetAllChild() .. ' ' .. #deep:GetAllChild()", "1 2 0"},
        {"kid:GetAllChild(typeof('SceneObject'))[2].name", "b"},
        {"#kid:GetAllChild(typeof('EmptyCmp'))", "1"},
        {"rawequal(kid:Child(0), a.transform)", "true"},
        {"rawequal(parent:Child('kid/b/deep'), deep.transform)", "true"},
        {"kid:Child('nobody')", "nil"},
        {"err(function() return kid:Child(2) end) ~= 'no error'", "true"},
        {"kid:Child('a', typeof('EmptyCmp'))", "nil"},
        {"kid:Child(1, 'EmptyCmp').name", "b"},
        {"err(function() return kid:Child({}) end)", "GetChild(SceneObject/Component obj, string/int path, string/Type type = null) the second param must be string or int"},
        {"err(function() return kid:Child() end)", "GetChild(SceneObject/Component obj, string/int path, string/Type type = null) requires at least 2 params"},
        {"err(function() return SceneObject.Child(nil, 0) end)", "Child(SceneObject/Component obj, string/int path, string/Type type = null) the first param[null] must be SceneObject or Component and alive"},
    });
}

TEST_F(HierarchyTest, ActivatingChildren) {
    StartHost(kScene);
    Check({
        {"tostring(kid:ChildIsActSelf('a')) .. tostring(kid:ChildIsActSelf('nobody')) .. tostring(kid:ChildIsActSelf({}))", "truefalsefalse"},
        {"(function() kid:ActChild(false, 'a') return tostring(a.activeSelf) end)()", "false"},
        {"tostring(kid:ChildIsActSelf(0))", "false"},
        {"err(function() kid:ActChild('no', 'nobody') end)", "no error"},
        {"err(function() kid:ActChild('no', 'a') end):find('boolean expected') ~= nil", "true"},
        {"err(function() kid:ActChild('no', 'nobody', 'a') end):find('boolean expected') ~= nil", "true"},
        {"(function() kid:ActAllChild(false) return tostring(a.activeSelf) .. tostring(b.activeSelf) end)()", "falsefalse"},
        {"(function() kid:ActChild(true, 'a', 1) return tostring(a.activeSelf) .. tostring(b.activeSelf) end)()", "truetrue"},
        {"err(function() kid:ActChild(true) end)", "ActChild(SceneObject/Component obj, bool active, params string/int[] paths) requires at least 3 params"},
        {"err(function() kid:ChildIsActSelf() end)", "ChildActSelf(SceneObject/Component obj, string/int path) requires at least 2 params"},
    });
}

TEST_F(HierarchyTest, LocalValuesAndComponentActivity) {
    StartHost(kScene);
    Run("e = b:GetComponent('EmptyCmp')");
    Check({
        {"(function() kid.localX = 5 return v(kid.localPosition) end)()", "5 2 3"},
        {"(function() b.localPosition = Vec3.New(0, 0, 0); e.localY = -1 return v(b.transform.localPosition) end)()", "0 -1 0"},
        {"kid.localZ", "3"},
        {"(function() kid.localScale = Vec2.New(2, 3) return v(kid.localScale) end)()", "2 3 0"},
        {"(function() kid.localEuler = Vec3.New(0, 90, 0) return string.format('%.0f', kid.localEuler.y) end)()", "90"},
        {"err(function() kid.localPosition = 'north' end) ~= 'no error'", "true"},
        {"tostring(e.activeSelf) .. tostring(e.activeInHierarchy)", "truetrue"},
        {"(function() e:SetActive(false) return tostring(b.activeSelf) .. tostring(deep.activeInHierarchy) end)()", "falsefalse"},
        {"err(function() e:SetActive(true, 1) end)", "no overload for method takes '3' arguments"},
        {"err(function() return Component.SetActive(nil, true) end) ~= 'no error'", "true"},
    });
}

}  // namespace
}  // namespace vask::test
