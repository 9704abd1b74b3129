#include <string>
#include <vector>

#include "BindingsFixture.h"
#include "assets/AssetMeta.h"
#include "assets/CatalogueFormat.h"
#include "assets/PackTexture.h"
#include "core/ProgressHub.h"
#include "platform/lua/LuaException.h"

namespace vask::test {
namespace {

// One script per bound class group.
TEST_F(BindingsTest, EngineObjects) { RunScript("engine_objects.lua"); }
TEST_F(BindingsTest, Transform) { RunScript("transform.lua"); }
TEST_F(BindingsTest, ValueTypes) { RunScript("value_types.lua"); }
TEST_F(BindingsTest, Time) { RunScript("time.lua"); }
TEST_F(BindingsTest, Screen) { RunScript("screen.lua"); }
TEST_F(BindingsTest, Application) { RunScript("application.lua"); }
TEST_F(BindingsTest, PreferenceStore) { RunScript("prefs.lua"); }
TEST_F(BindingsTest, Arrays) { RunScript("arrays.lua"); }
TEST_F(BindingsTest, UtilClasses) { RunScript("util.lua"); }
TEST_F(BindingsTest, Env) { RunScript("env.lua"); }
TEST_F(BindingsTest, LogRec) {
    WriteFile(root_ / "logs" / "keep.txt", "");
    RunScript("logrec.lua");
}
TEST_F(BindingsTest, ProgressHub) { RunScript("progress.lua"); }
TEST_F(BindingsTest, Assets) {
    WriteFile(root_ / "Resources" / "Data" / "dat_hello.txt", "hello asset");
    WriteFile(root_ / "Resources" / "Data" / "dat_later.txt", "later asset");
    torvex::SceneObject::Create("AssetManager")->AddComponent<AssetManager>();
    RunScript("assets.lua");
}
// The registry API over a packaged catalogue of two tagged records.
TEST_F(BindingsTest, AssetManagerLoads) {
    WriteFile(root_ / "Resources" / "Data" / "dat_hello.txt", "hello asset");
    WriteFile(root_ / "Resources" / "Data" / "dat_later.txt", "later asset");
    AssetTreeData tree;
    tree.subs = {""};
    auto hello = AssetMeta::Make("dat_hello", 0);
    hello->tag = static_cast<int32_t>(AssetMetaTag::PreLoad);
    hello->path = -1;
    auto later = AssetMeta::Make("dat_later", 0);
    later->tag = static_cast<int32_t>(AssetMetaTag::PreLoad) | static_cast<int32_t>(AssetMetaTag::Async);
    later->path = -1;
    tree.assets = {hello, later};
    WriteFile(root_ / "Resources" / "Data" / "dat_asset_tree.json", CatalogueFormat::WriteTree(tree));
    torvex::SceneObject::Create("AssetManager")->AddComponent<AssetManager>();
    AssetManager::InitCatalogue();
    RunScript("asset_loads.lua");
    EXPECT_TRUE(AssetManager::onReleaseAsset.Empty()) << "the removed Lua functions are gone";
}
TEST_F(BindingsTest, Loaders) {
    for (const char* name : {"dat_hello", "dat_later", "dat_third"})
        WriteFile(root_ / "Resources" / "Data" / (std::string(name) + ".txt"), name);
    torvex::SceneObject::Create("AssetManager")->AddComponent<AssetManager>();
    RunScript("loaders.lua");
}
TEST_F(BindingsTest, Hud) { RunScript("hud.lua"); }
TEST_F(BindingsTest, PackTexture) {
    RunScript("packtexture.lua");
    PackTexture::ResetStatic();
}
TEST_F(BindingsTest, ExcludedMembersAreAbsent) { RunScript("absent.lua"); }

// The extension hooks run while their class is open, in the order the classes need them.
TEST(GeneratedBindingHooks, RunWhileTheirClassIsOpenInOrder) {
    torvex::Player player;
    std::vector<std::string> calls;
    for (const std::string& name : GeneratedBindingHooks::Names()) {
        GeneratedBindingHooks::Set(name, [&calls, name](luart::LuaState& s) {
            const luart::ClassInfo* open = s.CurrentClass();
            calls.push_back(name + "@" + (open ? open->name : "none"));
        });
    }
    luart::LuaState state;
    LuaBindCustom::Reset();
    LuaBindCustom::Bind(state);
    RegisterGeneratedBindings(state);
    GeneratedBindingHooks::Reset();
    EXPECT_EQ(calls, (std::vector<std::string>{"LuaCmpExtend.Register@SceneObject", "TransformExtend.Register@SceneObject",
                                               "LuaCmpExtend.Register@Component", "LuaCmpExtend.RegisterCmp@Component",
                                               "TransformExtend.Register@Component"}));
    EXPECT_THROW(GeneratedBindingHooks::Set("Nope.Register", nullptr), corelib::ArgumentException);
}

// A grafted member reaches derived classes: the transform's coordinate variables work on a
// rect transform, and a hook's variable on the component class reaches every component.
TEST(GeneratedBindingHooks, GraftedMembersReachDerivedClasses) {
    torvex::Player player;
    GeneratedBindingHooks::Set("LuaCmpExtend.Register", [](luart::LuaState& s) {
        if (s.CurrentClass()->name != "Component") return;
        s.RegFunction("Grafted", [](lua_State* L) {
            lua_pushstring(L, "grafted");
            return 1;
        });
    });
    luart::LuaState state;
    LuaBindCustom::Reset();
    LuaBindCustom::Bind(state);
    RegisterGeneratedBindings(state);
    state.Start();
    GeneratedBindingHooks::Reset();
    state.DoString(R"lua(
        local go = SceneObject.New("rect")
        local rt = go:AddComponent(RectTransform)
        rt.anchoredX = 7
        assert(rt.anchoredPosition.x == 7)
        rt.localY = 3
        assert(rt.localPosition.y == 3)
        assert(go.transform:Grafted() == "grafted")
    )lua",
                   "grafted");
}

// The same engine object pushes the same userdata; a destroyed one pushes nil.
TEST_F(BindingsTest, IdentityAndDestroyedObjectsFromNative) {
    auto go = torvex::SceneObject::Create("native");
    lua_State* L = state_->L();
    luart::PushObject(L, go.Get(), typeid(torvex::SceneObject));
    luart::PushObject(L, go.Get(), typeid(torvex::SceneObject));
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_setglobal(L, "held");
    lua_pop(L, 1);
    torvex::DestroyImmediate(go);
    luart::PushObject(L, go.Raw(), typeid(torvex::SceneObject));
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    state_->DoString(R"lua(
        fails("attempt to index name on a nil value", function() return held.name end)
        eq(tostring(held), "null", "a destroyed object's text")
    )lua",
                     "destroyed");
}

}  // namespace
}  // namespace vask::test
