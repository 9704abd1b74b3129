// localX/localY/localZ and anchoredX/anchoredY on the transform class (and, by inheritance, on
// rect transforms).

#include <gtest/gtest.h>

#include "lua_host/LuaTransformExtend.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/lua/Stack.h"
#include "test_cs_fixture.h"

namespace vask::test {
namespace {

// Gives Lua two globals: `t`, the transform of a plain object, and `rt`, a rect transform. Tests
// write through Lua and compare with the native objects, so a wrong value cannot hide behind a
// matching getter.
class TransformExtend : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        state->BeginModule(nullptr);
        state->BeginClass<torvex::Component>("Component");
        state->EndClass();
        // Classes are opened after their bases, and the extension is registered while Transform is
        // open so that its properties land there. RectTransform adds nothing itself and gets them
        // by inheritance.
        state->BeginClass<torvex::Transform, torvex::Component>("Transform");
        LuaTransformExtend::Register(*state);
        state->EndClass();
        state->BeginClass<torvex::RectTransform, torvex::Transform>("RectTransform");
        state->EndClass();
        state->EndModule();
        go = torvex::SceneObject::Create("plain");
        // Three different values make a mixed-up axis visible.
        go->transform()->SetLocalPosition({1, 5, 3});
        luart::PushObject(L, go->transform());
        lua_setglobal(L, "t");
        ui = torvex::SceneObject::Create("ui");
        rt = ui->AddComponent<torvex::RectTransform>();
        ASSERT_TRUE(rt);
        rt->SetAnchoredPosition({10, 20});
        luart::PushObject(L, rt.Get());
        lua_setglobal(L, "rt");
    }
    torvex::Vec3 Local() const { return go->transform()->localPosition(); }

    torvex::Ref<torvex::SceneObject> go, ui;
    torvex::Ref<torvex::RectTransform> rt;
};

TEST_F(TransformExtend, LocalCoordinatesReadAndWriteOneAxis) {
    EXPECT_EQ(Eval("t.localX, t.localY, t.localZ"), "1|5|3");
    Run("t.localY = 2");
    EXPECT_EQ(Local(), torvex::Vec3(1, 2, 3));
    Run("t.localX = '7'");  // a numeric string passes the number test
    Run("t.localZ = -4.5");
    EXPECT_EQ(Local(), torvex::Vec3(7, 2, -4.5f));
    // Values that are not numbers are dropped without an error, and the position keeps its earlier
    // value.
    Run("t.localY = 'high' t.localY = nil t.localY = {}");
    EXPECT_EQ(Local(), torvex::Vec3(7, 2, -4.5f));
}

TEST_F(TransformExtend, AnchoredCoordinatesOfRectTransforms) {
    // `localX` reads 10 too: setting the anchored position moved the local position of this rect
    // transform.
    EXPECT_EQ(Eval("rt.anchoredX, rt.anchoredY, rt.localX"), "10|20|10");
    Run("rt.anchoredY = 25");
    EXPECT_EQ(rt->anchoredPosition(), torvex::Vec2(10, 25));
    Run("rt.anchoredX = -3");
    EXPECT_EQ(rt->anchoredPosition(), torvex::Vec2(-3, 25));
}

TEST_F(TransformExtend, ArgumentErrors) {
    // The anchored properties sit on Transform, so a plain transform does find them; the accessor
    // then rejects the object by type.
    EXPECT_NE(ErrorOf("local x = t.anchoredX").find("RectTransform expected, got Transform"), std::string::npos);
    EXPECT_NE(ErrorOf("t.anchoredX = 1").find("RectTransform expected, got Transform"), std::string::npos);
    // The getters and setters called directly: wrong objects and wrong counts.
    Run("get = Transform.__getters and nil");
    // Fetches the accessor tables from the registry to call them with arguments that property
    // syntax cannot produce.
    lua_rawgeti(L, LUA_REGISTRYINDEX, luart::StateContext::Of(L)->FindClass(typeid(torvex::Transform))->getRef);
    lua_setglobal(L, "getters");
    lua_rawgeti(L, LUA_REGISTRYINDEX, luart::StateContext::Of(L)->FindClass(typeid(torvex::Transform))->setRef);
    lua_setglobal(L, "setters");
    EXPECT_NE(ErrorOf("getters.localX({})").find("Transform expected"), std::string::npos);
    // A nil or absent object reads as 0, unlike an object of the wrong type, which raises an
    // error.
    EXPECT_EQ(Eval("getters.localX(nil), getters.localX()"), "0|0");
    // The count includes the object itself: `(t)` is 1 and `(t, 1, 2)` is 3, so a valid call has
    // 2.
    EXPECT_NE(ErrorOf("setters.localX(t)").find("no overload for method takes '1' arguments"), std::string::npos);
    EXPECT_NE(ErrorOf("setters.localX(t, 1, 2)").find("no overload for method takes '3' arguments"), std::string::npos);
    EXPECT_NE(ErrorOf("setters.localX(5, 1)").find("Transform expected"), std::string::npos);
}

TEST_F(TransformExtend, DestroyedTransformsReadZeroAndIgnoreWrites) {
    torvex::DestroyImmediate(go.Get());
    // Lua still holds `t` after the native object is destroyed. Reads give 0 and writes are
    // ignored, so late scripts do not fail.
    EXPECT_EQ(Eval("t.localX, t.localY"), "0|0");
    EXPECT_EQ(ErrorOf("t.localX = 3"), "");
}

}  // namespace
}  // namespace vask::test
