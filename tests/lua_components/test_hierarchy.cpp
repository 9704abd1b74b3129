// The hierarchy, layer, activity and local-transform functions grafted onto scene objects and
// components, from Lua.

#include <string>

#include "lua_components/LuaComponentsTestUtil.h"
#include "platform/engine/Input.h"
#include "platform/engine/Screen.h"
#include "platform/engine/ui/Camera.h"

namespace vask::test {
namespace {

// A class derived from the camera class, which the screen functions take for no camera.
class DerivedCamera : public torvex::Camera {
public:
    // Registers the class as its own type with torvex::Camera as base, so it stays distinguishable
    // from the camera class while still being related to it. The static local makes the
    // registration run once, on the first call; later calls return the same type.
    static const corelib::Type& StaticType() {
        static const corelib::Type& t =
            corelib::Type::Register<DerivedCamera>("Test.DerivedCamera", "Test").Base<torvex::Camera>().Done();
        return t;
    }
    // An instance held through a torvex::Camera pointer reports Test.DerivedCamera here, which is
    // what lets a lookup by exact type tell it from a plain camera.
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
};

// Lua prelude that builds the tree parent > kid > (a, b), b > deep, with other as a separate root.
// Child order matters to the index tests: a is 0, b is 1, and only b carries EmptyCmp. The
// position of kid is assigned after it is attached, so (1, 2, 3) is relative to parent and its
// world position is (11, 2, 3). err returns the first line of an error message or "no error"; v
// prints with %g, so whole numbers show no decimals.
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

// Holds bare pointers, so the text has to outlive the Check call. Literals do, and so does the
// c_str() of a temporary built inside the call's own argument list, which lives until that
// statement ends.
struct Row {
    const char* expr;
    const char* expected;
};

// Each test starts its own host with kScene, so changes to the tree do not carry over from one
// test to the next.
class HierarchyTest : public LuaComponentsTest {
protected:
    // Rows run in order against one Lua state, so a row sees what earlier rows changed, and
    // reordering them can change the expected values. A mismatch is not fatal: the remaining rows
    // still run, and the failing expression is printed.
    void Check(std::initializer_list<Row> rows) {
        for (const Row& r : rows) EXPECT_EQ(Eval(r.expr), r.expected) << r.expr;
    }
};

// The rows form one chain. Detaching keeps the world position, so local becomes 10 + 1, 2, 3 = 11
// 2 3. Attaching with false keeps those local values, which moves kid to world 21 2 3. Under other
// at (0, 5, 0) that reads 21 -3 3, and back under parent 11 2 3. The keepWorld arguments 1 and
// 'yes' count as true, and assigning tparent keeps the world position too. A destroyed parent is
// an error, unlike nil, which detaches.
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
    // An object given as the layer argument supplies its own layer. Only kid and what lies below
    // it change, so the first row reads four sevens and then the 0 of parent.
    Run("other.layer = 7; kid:SetLayer(other)");
    // A fractional layer is cut, not rounded: 3.9 gives 3. The layer 99 raises an error.
    Check({
        {"kid.layer .. a.layer .. b.layer .. deep.layer .. parent.layer", "77770"},
        {"(function() kid:SetLayer(3.9) return deep.layer end)()", "3"},
        {"err(function() kid:SetLayer({}) end)", "SetLayer(SceneObject/Component obj, SceneObject/Component/string/int layer) the second param must be string or number or SceneObject/Component"},
        {"err(function() kid:SetLayer(99) end) ~= 'no error'", "true"},
    });
}

TEST_F(HierarchyTest, ChildrenByPathIndexAndType) {
    StartHost(kScene);
    // GetAllChild counts direct children only: parent has 1 although kid has two of its own. The
    // returned list is indexed from 1, so [2] is b, while Child takes indices from 0, so Child(1)
    // is b. An unknown path gives nil, but an index past the end raises an error. With a type,
    // Child yields the component, or nil when the child lacks it.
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
    // ChildIsActSelf answers false for an unknown path and even for a table. ActChild checks its
    // boolean only once a path finds a child: 'no' passes with 'nobody' alone but fails as soon as
    // 'a' is also listed. Paths and indices may be mixed in one call. The "at least 3 params" in
    // the error text counts the object itself, so ActChild(true) passes only two.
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
    // e stays global because the rows below use it to show that a component's local values and
    // activity are those of its scene object.
    Run("e = b:GetComponent('EmptyCmp')");
    // b kept its world position when it was attached, so its local position is not zero; it is
    // cleared first so that only the -1 written through e shows. A Vec2 scale sets z to 0.
    // SetActive on e switches off b itself, which also makes deep inactive in the hierarchy. The
    // '3' in the overload error counts e, true and 1.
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

TEST_F(HierarchyTest, AddingChildrenInEveryForm) {
    StartHost(kScene);
    // Layer 5 shows that a new child takes its parent's layer, and the offset of 7 tells a copy
    // that keeps the template's local position from one that is reset.
    Run("kid.layer = 5; tpl = SceneObject.New('Tpl'); tpl.localPosition = Vec3.New(7, 7, 7)");
    // A trailing true resets the local transform. Copying from a component copies its whole scene
    // object, so the copy of b has EmptyCmp and one child. Unsupported arguments and a destroyed
    // component return no value at all, not nil: select('#', ...) gives 0, where a returned nil
    // would give 1.
    Check({
        {"(function() local c = kid:AddChild() return c.name .. ' ' .. c.layer .. ' ' .. tostring(rawequal(c.tparent, kid.transform)) end)()",
         "New GameObject 5 true"},
        {"kid:AddChild('named').name .. ' ' .. kid:AddChild(42).name", "named 42"},
        {"(function() local c = kid:AddChild('reset', true) return v(c.localPosition) end)()", "0 0 0"},
        {"(function() local c = kid:AddChild(tpl) return c.name .. ' ' .. v(c.localPosition) end)()", "Tpl 7 7 7"},
        {"(function() local c = kid:AddChild(tpl, 'Item', true) return c.name .. ' ' .. v(c.localPosition) .. ' ' .. v(c.localScale) end)()",
         "Item 0 0 0 1 1 1"},
        {"(function() local e = b:GetComponent('EmptyCmp'); local c = kid:AddChild(e, 'FromCmp') return c.name .. ' ' .. tostring(c:GetCmp('EmptyCmp') ~= nil) .. ' ' .. c.transform.childCount end)()",
         "FromCmp true 1"},
        {"(function() local c = kid:AddChild(typeof('EmptyCmp'), 'Typed') return tostring(c.name) .. ' ' .. tostring(c:GetCmp('EmptyCmp') ~= nil) end)()",
         "Typed true"},
        {"select('#', kid:AddChild(nil)) .. select('#', kid:AddChild({})) .. select('#', kid:AddChild(true))", "000"},
        {"(function() local gone = SceneObject.New('g'); local e = gone:AddComponent('EmptyCmp'); EngineObject.DestroyImmediate(gone) return select('#', kid:AddChild(e)) end)()",
         "0"},
        {"err(function() kid:AddChild(tpl, true) end) ~= 'no error'", "true"},
        {"err(function() SceneObject.AddChild({}) end):find('the first param%[null%] must be') ~= nil", "true"},
    });
}

TEST_F(HierarchyTest, DestroyingChildren) {
    StartHost(kScene);
    // Two children share the name Item, so that removal by name can be seen to take both.
    Run("box = SceneObject.New('box'); for _, n in ipairs({'Item', 'Other', 'Item'}) do box:AddChild(n) end");
    // The result is the number of children removed, and no value at all when nothing matched.
    // Other is found and 'nobody' is skipped, hence 1.
    Check({
        {"box:DesChild('Other', 'nobody')", "1"},
        {"select('#', box:DesChild('nobody', 'none')) .. select('#', box:DesChild()) .. select('#', box:DesChild(1, {}))", "000"},
        {"err(function() box:DesChild('nobody', box) end) ~= 'no error'", "true"},
        {"err(function() SceneObject.DesChild() end)", "DestroyChild(SceneObject/Component obj, params string[] paths) requires at least 1 params"},
        {"err(function() SceneObject.DesChild({}, 'x') end)", "DesChild(SceneObject/Component obj, params string[] paths) the first param[null] must be SceneObject or Component and alive"},
    });
    // The child count is read after a frame has passed: 3 children less Other leaves 2.
    Frame();
    EXPECT_EQ(Eval("box.transform.childCount"), "2");
    // Brings box to five children: two named Item and three numbered ones.
    Run("for i = 1, 3 do box:AddChild(i) end");
    // The name filter is the second argument: (nil, 'Item') removes 2 of 5 and leaves 3. A string
    // in the first place does not filter, so 'Item' there removes the other 3 although none has
    // that name. The child count drops within the same expression, before a frame passes. With no
    // children left, no value is returned.
    Check({
        {"box:DesAllChild(nil, 'Item') .. ' ' .. box.transform.childCount", "2 3"},
        {"box:DesAllChild('Item') .. ' ' .. box.transform.childCount", "3 0"},
        {"select('#', box:DesAllChild())", "0"},
        {"err(function() SceneObject.DesAllChild() end)", "DestroyChilds(SceneObject/Component obj, SceneObject temp = null, string name = null) requires at least 1 params"},
    });
    // Lua keeps references to the removed children to show both stages of removal. They are first
    // moved under __GarbageDump__, which is why box is empty at once while their parent can still
    // be read.
    Run("parked = {}; for i = 1, 3 do parked[i] = box:AddChild('p' .. i) end; n = box:DesAllChild()");
    EXPECT_EQ(Eval("n .. ' ' .. box.transform.childCount .. ' ' .. tostring(parked[1].tparent.name)"), "3 0 __GarbageDump__");
    Frame();
    // After the frame the objects are destroyed, so reading name through the kept references
    // raises an error and pcall returns false.
    EXPECT_EQ(Eval("tostring(pcall(function() return parked[1].name end)) .. tostring(pcall(function() return parked[3].name end))"),
              "falsefalse");
    // On a destroyed object both functions return nothing instead of raising an error, unlike the
    // plain table passed to DesChild above.
    Run("EngineObject.DestroyImmediate(box)");
    EXPECT_EQ(Eval("select('#', box:DesAllChild()) .. select('#', box:DesChild('x'))"), "00");
}

TEST_F(HierarchyTest, ChildWidgetsAndButtons) {
    StartHost(kScene);
    // pic is the third child of kid, after a and b, so index 2 and the path 'pic' reach the same
    // image.
    Run("pic = kid:AddChild('pic'); img = pic:AddComponent('Image')");
    // A child without a widget and an unknown path both give nil, as does ChildBtn on a child that
    // has only an image. A table as path and an index past the end raise errors.
    Check({
        {"rawequal(kid:ChildWidget('pic'), img)", "true"},
        {"rawequal(kid:ChildWidget(2), img)", "true"},
        {"tostring(kid:ChildWidget('a')) .. tostring(kid:ChildWidget('nobody')) .. tostring(kid:ChildBtn('pic'))", "nilnilnil"},
        {"err(function() kid:ChildWidget({}) end)", "GetChildWidget(SceneObject/Component obj, string/int path) the second param must be string or int"},
        {"err(function() kid:ChildBtn() end)", "GetChildBtn(SceneObject/Component obj, string/int path) requires at least 2 params"},
        {"err(function() kid:ChildWidget(9) end) ~= 'no error'", "true"},
    });
}

// The screen's corners and the pointer in an object's local space (object at (1, 2, 0), scale
// 2, camera at z = -10, screen 800 x 600).
TEST_F(HierarchyTest, ScreenAndPointerInLocalSpace) {
    torvex::Screen::SetSize(800, 600);
    StartHost(kScene);
    Run("o = SceneObject.New('o'); o.transform.position = Vec3.New(1, 2, 0); o.localScale = Vec3.New(2, 2, 2)");
    // These rows must run before the camera below exists: with no main camera, GetScreen returns
    // the raw screen corners in pixels, without converting them to the object's space.
    Check({
        {"(function() local a, b = o:GetScreen() return v(a) .. ' | ' .. v(b) end)()", "0 0 0 | 800 600 0"},
        {"v(o.mousePos)", "0 0 0"},
    });
    // The tag makes this the camera used when no argument is given. At z = -10 it is 10 units from
    // the object's plane, the distance used in the figures below.
    auto camObj = torvex::SceneObject::Create("cam");
    camObj->SetTag(torvex::Camera::kMainCameraTag);
    camObj->transform()->SetPosition({0.0f, 0.0f, -10.0f});
    torvex::Camera* cam = camObj->AddComponent<torvex::Camera>().Get();
    // Placed exactly like the main camera but left untagged. If it were accepted, its results
    // would match the main camera's, so the raw pixel values in its rows show that it was turned
    // down.
    auto otherObj = torvex::SceneObject::Create("derived");
    otherObj->transform()->SetPosition({0.0f, 0.0f, -10.0f});
    SetGlobal("derived", otherObj->AddComponent<DerivedCamera>().Get());
    // The middle of the screen maps to world (0, 0, 0), which in the object's space is (0 - 1) / 2
    // = -0.5 and (0 - 2) / 2 = -1.
    torvex::Input::SetMousePosition({400.0f, 300.0f, 0.0f});
    // Wraps a call so that one or two returned vectors print in the same form; a missing second
    // one prints as zeros. For the perspective corners, the left edge gives (-7.698 - 1) / 2 =
    // -4.349 and the bottom (-5.774 - 2) / 2 = -3.887. An explicit nil camera yields raw pixels,
    // whereas leaving the argument out uses the main camera.
    auto f = [](const char* e) { return std::string("(function() local a, b = ") + e + " return string.format('%.3f %.3f %.3f | %.3f %.3f %.3f', a.x, a.y, a.z, b and b.x or 0, b and b.y or 0, b and b.z or 0) end)()"; };
    // Perspective, 60 degrees: half height 10 * tan(30) = 5.774, half width 7.698.
    Check({
        {f("o:GetScreen()").c_str(), "-4.349 -3.887 0.000 | 3.349 1.887 0.000"},
        {f("o:GetMousePos()").c_str(), "-0.500 -1.000 0.000 | 0.000 0.000 0.000"},
        {f("o:GetScreen(derived)").c_str(), "0.000 0.000 0.000 | 800.000 600.000 0.000"},
        {f("o:GetScreen(nil)").c_str(), "0.000 0.000 0.000 | 800.000 600.000 0.000"},
        {f("o:GetMousePos(derived)").c_str(), "400.000 300.000 0.000 | 0.000 0.000 0.000"},
    });
    // Orthographic, size 5: half width 6.667.
    cam->SetOrthographic(true);
    // The right edge, three quarters up: world x is 6.667 and y is 0.75 * 10 - 5 = 2.5, so local
    // is (6.667 - 1) / 2 = 2.833 and (2.5 - 2) / 2 = 0.25.
    torvex::Input::SetMousePosition({800.0f, 450.0f, 0.0f});
    SetGlobal("cam", cam);
    // The corners follow the same way: (-6.667 - 1) / 2 = -3.833 and (-5 - 2) / 2 = -3.5. A scene
    // object passed as camera raises an error, while the derived camera above only fell back to
    // pixels.
    Check({
        {f("o:GetScreen(cam)").c_str(), "-3.833 -3.500 0.000 | 2.833 1.500 0.000"},
        {f("o.mousePos").c_str(), "2.833 0.250 0.000 | 0.000 0.000 0.000"},
        {"err(function() o:GetScreen(o) end) ~= 'no error'", "true"},
        {"err(function() SceneObject.GetScreen() end)", "GetScreenArea(SceneObject/Component obj, Camera camera = null) requires at least 1 params"},
        {"err(function() return SceneObject.GetMousePos(5) end)", "get_mousePos(SceneObject/Component obj, Camera camera = null) the first param[null] must be SceneObject or Component and alive"},
    });
    torvex::Input::Reset();
}

}  // namespace
}  // namespace vask::test
