// Per-component asset loading from Lua, against the asset manager with packaged text assets.

#include <fstream>
#include <string>

#include "assets/Asset.h"
#include "assets/AssetManager.h"
#include "assets/CatalogueFormat.h"
#include "lua_components/LuaAssetLoader.h"
#include "lua_components/LuaComponentsTestUtil.h"
#include "platform/engine/assets/AssetBundle.h"
#include "platform/engine/assets/BuiltinResources.h"
#include "platform/engine/web/WebRequest.h"

namespace vask::test {
namespace {

// Drives Lua's per-component asset calls against a catalogue of three small text assets, a, b and
// c, written to disk for each test. SetUp builds the catalogue, starts the host and binds the Lua
// table T to one component, cmp. Script lines ask for assets, Pump steps the web requests and the
// asset manager until nothing is loading, and completions go to the T function that onAssetLoad
// names. T:OnLoaded logs its arguments in the Lua list calls, which the tests count and read. The
// asset manager is static state, so it is reset on both sides of a test.
class LuaAssetLoaderTest : public LuaComponentsTest {
protected:
    // The files must be on disk before InitCatalogue; each temporary ofstream closes at the end of
    // its statement, so they are. cmp comes after StartHost because Make sets a Lua global and
    // needs a running state. An asset's text is its name after "text ", so b reads "text b".
    void SetUp() override {
        LuaComponentsTest::SetUp();
        AssetManager::ResetStatic();
        AssetTreeData tree;
        tree.subs = {""};
        for (const char* n : {"a", "b", "c"}) tree.assets.push_back(AssetMeta::Make(n, 0));
        const auto res = root / "res";
        std::filesystem::create_directories(res / "Data");
        std::filesystem::create_directories(res / "Prefab");
        std::ofstream(res / "Data" / "dat_asset_tree.json") << CatalogueFormat::WriteTree(tree);
        for (const char* n : {"a", "b", "c"}) std::ofstream(res / "Prefab" / (std::string(n) + ".txt")) << "text " << n;
        AssetManager::InitCatalogue();
        StartHost(R"(
Game = { OnCatchLuaException = function() end }
function err(f) local ok, e = pcall(f) return ok and "no error" or (tostring(e):match("^[^\n]*")) end
calls = {}
T = {}
function T:OnLoaded(...) local a = {...} calls[#calls + 1] = table.concat((function() local o = {} for i, v in ipairs(a) do o[i] = tostring(v) end return o end)(), ",") .. "#" .. #a end
function T:Fails(asset) error("the completion broke") end
)");
        cmp = Make<LuaCmp>("cmp", "holder");
        Run("cmp.luaTable = T");
    }
    // Assets and bundles go before the base fixture is torn down. Static manager state would
    // otherwise carry over into the next test of the process.
    void TearDown() override {
        AssetManager::ResetStatic();
        torvex::AssetBundle::UnloadAllAssetBundles(true);
        LuaComponentsTest::TearDown();
    }
    // Each round steps the requests before the manager. The bound of 1000 rounds ends a stuck
    // load, so the test fails on its checks and does not hang.
    static void Pump() {
        for (int i = 0; i < 1000 && AssetManager::loadingCount() > 0; ++i) {
            torvex::WebRequests::StepAll();
            AssetManager::StepLoading();
        }
    }
    LuaCmp* cmp = nullptr;
};

TEST_F(LuaAssetLoaderTest, LoadsCallBackAndCountArguments) {
    // Reading an asset or the loader makes no loader; the first load does, as the next two checks
    // show.
    EXPECT_EQ(Eval("tostring(cmp:GetAsset('a')) .. tostring(cmp.assetLoader)"), "nilnil");
    EXPECT_EQ(Eval("err(function() cmp:LoadAssetAsync('a') end)"), "no error");
    EXPECT_EQ(Eval("tostring(cmp.assetLoader ~= nil) .. tostring(cmp.onAssetLoad)"), "truenil");
    // The name is set after the load was asked for and still gets the call, so it is looked up at
    // completion, not at the request.
    Run("cmp.onAssetLoad = 'OnLoaded'");
    Pump();
    EXPECT_EQ(Eval("#calls"), "1");
    // A loaded asset calls back inside the load call, before it returns.
    Run("cmp:DisposeAsset('a')");
    EXPECT_EQ(Eval("(function() local before = #calls; local a = cmp:LoadAssetAsync('a'); return (#calls - before) .. ' ' .. tostring(a ~= nil) end)()"),
              "1 true");
    EXPECT_EQ(Eval("cmp.onAssetLoad"), "OnLoaded");
    Run("cmp:DisposeAsset('a')");
    // With several names the call returns the loader itself, not an asset. The line before let go
    // of 'a', so all three names are loaded anew and give three calls.
    EXPECT_EQ(Eval("(function() calls = {} local l = cmp:LoadAssetAsync('b', 'c', 'a') return tostring(rawequal(l, cmp.assetLoader)) end)()"), "true");
    Pump();
    EXPECT_EQ(Eval("#calls"), "3");
    // The counts in both messages include self: cmp:LoadAsset() passes one argument, and
    // LoadAssetAsync needs self and a name.
    EXPECT_EQ(Eval("err(function() cmp:LoadAsset() end)"), "no overload for method takes '1' arguments");
    EXPECT_EQ(Eval("err(function() cmp:LoadAssetAsync() end)"),
              "LuaCmp.LoadAssetAsync(LuaCmp luaCmp, String assetName) requires at least 2 params");
    EXPECT_EQ(Eval("cmp:LoadAsset('a', typeof('TextAsset')).text"), "text a");
    EXPECT_EQ(Eval("cmp:GetAsset('b', typeof('TextAsset')).text .. ' ' .. cmp.assetLoader:GetAsset('c', 'Torvex.TextAsset').text"),
              "text b text c");
    // An unknown type name gives nil here and raises nothing.
    EXPECT_EQ(Eval("tostring(cmp.assetLoader:GetAsset('c', 'No.Such.Type'))"), "nil");
    EXPECT_EQ(Eval("err(function() cmp:DisposeAsset('never held') end)"), "no error");
}

TEST_F(LuaAssetLoaderTest, TransferSelfShapes) {
    Run("cmp.onAssetLoad = 'OnLoaded'; calls = {}; cmp:LoadAssetAsync('a')");
    Pump();
    Run("cmp.assetLoader.transferSelf = true; cmp:LoadAssetAsync('b')");
    Pump();
    ASSERT_EQ(Eval("#calls"), "2");
    // OnLoaded ends each entry with "#" and its argument count, self left out: "#1" is the asset
    // alone, "#2" the asset and the loader.
    EXPECT_NE(Eval("calls[1]").find("#1"), std::string::npos) << Eval("calls[1]");
    EXPECT_NE(Eval("calls[2]").find("#2"), std::string::npos) << Eval("calls[2]");
    EXPECT_NE(Eval("calls[2]").find("LuaAssetLoader"), std::string::npos) << Eval("calls[2]");
}

TEST_F(LuaAssetLoaderTest, RecordedOnceAndRemoveStopsCallbacks) {
    Run("cmp.onAssetLoad = 'OnLoaded'; calls = {}; cmp:LoadAssetAsync('a'); cmp:LoadAssetAsync('a')");
    auto& loader = LuaAssetLoader::Ensure(*cmp);
    EXPECT_EQ(loader.mAssets.size(), 1u);
    // Remove comes before Pump, so the load is still under way; its completion finds no record to
    // call back for.
    Run("cmp.assetLoader:Remove('a')");
    Pump();
    EXPECT_EQ(Eval("#calls"), "0");
    EXPECT_EQ(Eval("tostring(cmp:GetAsset('a'))"), "nil");
}

TEST_F(LuaAssetLoaderTest, DoneAndProcess) {
    EXPECT_EQ(Eval("tostring(cmp.assetLoader)"), "nil");
    Run("cmp:LoadAssetAsync('a'); cmp.assetLoader:Dispose()");
    // An emptied loader counts as done, yet its progress is 0 and not 1.
    EXPECT_EQ(Eval("(function() local d, p = cmp.assetLoader:doneAndProcess() return tostring(d) .. ' ' .. p end)()"), "true 0");
    Run("cmp:LoadAssetAsync('a'); cmp:LoadAssetAsync('b')");
    // The inner parentheses cut the two results down to the first.
    EXPECT_EQ(Eval("tostring((cmp.assetLoader:doneAndProcess()))"), "false");
    Pump();
    EXPECT_EQ(Eval("(function() local d, p = cmp.assetLoader:doneAndProcess() return tostring(d) .. ' ' .. p end)()"), "true 1");
    EXPECT_EQ(Eval("tostring(cmp.assetLoader.isDone) .. ' ' .. cmp.assetLoader.process .. ' ' .. tostring(cmp.assetLoader.isTimeOut)"),
              "true 1 false");
}

// Dispose(true) lets go first, so an asset only this loader held is released.
TEST_F(LuaAssetLoaderTest, DisposeTrueReleasesWhatOnlyItHeld) {
    Run("cmp:LoadAsset('a')");
    auto& loader = LuaAssetLoader::Ensure(*cmp);
    // This pointer keeps the Asset object alive for the checks below, but it does not count as a
    // loader: hasLoader() is false once the real one lets go.
    const AssetPtr a = loader.GetAsset(std::string("a"));
    ASSERT_TRUE(a);
    ASSERT_EQ(a->status(), Asset::STATUS_DONE);
    Run("cmp.assetLoader:Dispose(true)");
    EXPECT_NE(a->status(), Asset::STATUS_DONE);
    EXPECT_FALSE(a->hasLoader());
    EXPECT_TRUE(loader.mAssets.empty());
    EXPECT_TRUE(loader.lua);  // kept
    Run("cmp:DisposeAsset()");
    EXPECT_FALSE(loader.lua);  // the whole set forgets its component
}

// A failing table function is logged; the loader's own event and the asset's other holders
// still hear of the completion.
TEST_F(LuaAssetLoaderTest, AFailingCompletionKeepsTheOthersTold) {
    Make<LuaCmp>("other", "other");
    Run("other.luaTable = T; cmp.onAssetLoad = 'Fails'; other.onAssetLoad = 'OnLoaded'; calls = {}");
    // Nothing was loaded through cmp yet, so Ensure makes the loader here, and the native handler
    // is in place before the script's load uses it.
    auto& loader = LuaAssetLoader::Ensure(*cmp);
    int raised = 0;
    loader.onAssetLoad.Add(AssetLoader::OnAssetLoad::Keyed([&raised](AssetLoader*, const AssetPtr&) { ++raised; },
                                                           corelib::DelegateKey::Of(&raised, 0)));
    Run("cmp:LoadAssetAsync('c'); other:LoadAssetAsync('c')");
    Pump();
    EXPECT_EQ(raised, 1);
    // The one entry comes from other; Fails raises before it could log anything.
    EXPECT_EQ(Eval("#calls"), "1");
    EXPECT_EQ(log->CountContaining("the completion broke"), 1u);
}

TEST_F(LuaAssetLoaderTest, DestroyedComponentsAndSiblingForwarding) {
    Run("gone = SceneObject.New('gone'):AddComponent('LuaCmp'); EngineObject.DestroyImmediate(gone.sceneObject)");
    // The functions are called through the class with the destroyed component as first argument;
    // each gives nil instead of an error.
    EXPECT_EQ(Eval("tostring(LuaCmp.LoadAssetAsync(gone, 'a')) .. tostring(LuaCmp.LoadAsset(gone, 'a')) .. tostring(LuaCmp.GetAsset(gone, 'a'))"),
              "nilnilnil");
    EXPECT_EQ(Eval("err(function() LuaCmp.DisposeAsset(gone) end) .. tostring(LuaCmp.assetLoader)"), "no errornil");
    // LuaOnAssetLoad forwards the sibling loader's completion to a LuaCmp's table.
    auto* forward = cmp->sceneObject()->AddComponent<LuaOnAssetLoad>().Get();
    EXPECT_FALSE(forward->loader);  // no loader on the object when it was made
    auto go = torvex::SceneObject::Create("forwarded");
    auto* fl = go->AddComponent<LuaAssetLoader>().Get();
    // The loader must be on the object first: the forwarder picks up its sibling when it is made.
    auto* fw = go->AddComponent<LuaOnAssetLoad>().Get();
    ASSERT_EQ(fw->loader.Get(), fl);
    fw->lua = torvex::Ref<LuaCmp>(cmp);
    fw->onLuaAssetLoad = "OnLoaded";
    fw->transferLoader = true;
    Run("calls = {}");
    // Load completes within the call, so no Pump is needed before the count.
    fl->Load(std::string("b"));
    EXPECT_EQ(Eval("#calls"), "1");
    EXPECT_NE(Eval("calls[1]").find("LuaOnAssetLoad"), std::string::npos) << Eval("calls[1]");
    // Destroying the forwarder ends its subscription: the next load completes without adding to
    // calls.
    torvex::DestroyImmediate(fw);
    fl->Load(std::string("c"));
    EXPECT_EQ(Eval("#calls"), "1");
}

}  // namespace
}  // namespace vask::test
