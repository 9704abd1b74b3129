/*
 * Checks the Lua bindings from both sides: scripts call the bound classes, while native code
 * prepares their inputs and inspects some of the results. Tests on the fixture get a state that is
 * already bound and started, so they only place files, engine objects and globals before running a
 * script. The LuaBindHooks tests build their own state instead, because hooks must be filled after
 * the host library registers and before the binders run. Registrations and several engine settings
 * are static and shared by the whole process, so tests reset whatever the fixture's TearDown does
 * not cover.
 */
#include <string>
#include <vector>

#include "BindingsFixture.h"
#include "assets/AssetLoader.h"
#include "assets/AssetsLibrary.h"
#include "core/ModuleStart.h"
#include "assets/AssetMeta.h"
#include "assets/AssetPreset.h"
#include "assets/EngineObjectHelpers.h"
#include "assets/CatalogueFormat.h"
#include "assets/PackTexture.h"
#include "core/ProgressHub.h"
#include "platform/engine/assets/AudioClip.h"
#include "platform/engine/assets/ImageCodec.h"
#include "platform/engine/assets/PixelBuffer.h"
#include "platform/engine/assets/Material.h"
#include "platform/engine/assets/Shader.h"
#include "platform/engine/assets/TextAsset.h"
#include "platform/engine/assets/Texture.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/Input.h"
#include "platform/engine/Screen.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/SortingLayer.h"
#include "platform/lua/LuaException.h"

namespace vask::test {
namespace {

// One script per bound class group.
TEST_F(BindingsTest, EngineObjects) { RunScript("engine_objects.lua"); }
TEST_F(BindingsTest, Transform) { RunScript("transform.lua"); }
TEST_F(BindingsTest, ValueTypes) { RunScript("value_types.lua"); }
TEST_F(BindingsTest, ValueTypeArgumentsAreNumbers) { RunScript("value_type_args.lua"); }
TEST_F(BindingsTest, Time) { RunScript("time.lua"); }
TEST_F(BindingsTest, Screen) { RunScript("screen.lua"); }
TEST_F(BindingsTest, Application) { RunScript("application.lua"); }
TEST_F(BindingsTest, PreferenceStore) { RunScript("prefs.lua"); }
TEST_F(BindingsTest, Arrays) { RunScript("arrays.lua"); }
TEST_F(BindingsTest, UtilClasses) { RunScript("util.lua"); }
TEST_F(BindingsTest, Env) { RunScript("env.lua"); }
TEST_F(BindingsTest, LogRec) {
    // Writing an empty file also creates its parent folder, so logs exists and already has an
    // entry when the script starts.
    WriteFile(root_ / "logs" / "keep.txt", "");
    RunScript("logrec.lua");
}
TEST_F(BindingsTest, ProgressHub) { RunScript("progress.lua"); }
TEST_F(BindingsTest, CanvasCore) {
    RunScript("ui.lua");
    // Sorting layers are not among the things TearDown resets, so any the script leaves behind
    // would be seen by later tests.
    torvex::SortingLayer::Reset();
}
TEST_F(BindingsTest, TextAndLayout) { RunScript("text.lua"); }
// A left press over an image through the engine's input; the script reads the event data.
TEST_F(BindingsTest, EventData) {
    torvex::Screen::SetSize(800, 600);
    auto canvas = torvex::SceneObject::Create("Canvas");
    canvas->AddComponent<torvex::RectTransform>();
    canvas->AddComponent<torvex::Canvas>()->SetSortingOrder(2);
    canvas->AddComponent<torvex::GraphicRaycaster>();
    auto button = torvex::SceneObject::Create("button");
    button->AddComponent<torvex::RectTransform>()->SetParent(canvas->transform(), false);
    button->GetComponent<torvex::RectTransform>()->SetSizeDelta({100, 50});
    button->AddComponent<torvex::Image>();
    torvex::SceneObject::Create("EventSystem")->AddComponent<torvex::EventSystem>();
    // (400, 300) is the middle of the 800 by 600 screen, where the 100 by 50 button is expected to
    // lie, as it is given no position of its own. Position and button are set before the script,
    // so they are in place for the first frame RunScript steps.
    torvex::Input::SetMousePosition({400, 300, 0});
    torvex::Input::SetMouseButton(0, true);
    RunScript("events.lua");
    // The screen size is static and TearDown leaves it alone, so it is put back here.
    torvex::Screen::Reset();
}
TEST_F(BindingsTest, Controls) {
    RunScript("controls.lua");
}
TEST_F(BindingsTest, Assets) {
    // The files go under the temporary root that SetUp points the player's folders at; TearDown
    // deletes them with it.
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
    // Tags are bit flags. This record carries PreLoad alone, while the next one adds Async with a
    // bitwise or, so the catalogue holds one of each sort.
    hello->tag = static_cast<int32_t>(AssetMetaTag::PreLoad);
    hello->path = -1;
    auto later = AssetMeta::Make("dat_later", 0);
    later->tag = static_cast<int32_t>(AssetMetaTag::PreLoad) | static_cast<int32_t>(AssetMetaTag::Async);
    later->path = -1;
    tree.assets = {hello, later};
    // The tree has to be on disk before InitCatalogue is called, and both come before the script,
    // which works on the finished catalogue.
    WriteFile(root_ / "Resources" / "Data" / "dat_asset_tree.json", CatalogueFormat::WriteTree(tree));
    torvex::SceneObject::Create("AssetManager")->AddComponent<AssetManager>();
    AssetManager::InitCatalogue();
    RunScript("asset_loads.lua");
    // SetUp has already dropped the host's own release forwarder, so anything still listed here
    // would be a listener the script failed to remove.
    EXPECT_TRUE(AssetManager::onReleaseAsset.Empty()) << "the removed Lua functions are gone";
}
// The engine-object helpers over objects loaded from storage and made at run time, and a
// downloaded bundle's two files.
TEST_F(BindingsTest, AssetManagerHelpers) {
    using torvex::Ref;
    // The same constant is compared with the packed material's shader name at the end of the test.
    torvex::Shader::Register(EngineObjectHelpers::PACKED_SHADER);
    Ref<torvex::Texture2D> stored, mainTex;
    Ref<torvex::Material> material;
    Ref<torvex::SceneObject> tpl;
    {
        // Objects created while this scope lives count as loaded from storage; it ends at the
        // closing brace, so the clip made later is a run-time object. The handles are declared
        // outside the braces so that they outlast it.
        torvex::StorageLoadScope scope;
        stored = torvex::Texture2D::Create(4, 4);
        mainTex = torvex::Texture2D::Create(2, 2);
        material = torvex::Material::Create(torvex::Shader::Register("test/helpers"));
        tpl = torvex::SceneObject::CreateTemplate("tpl");
    }
    material->SetMainTexture(Ref<torvex::Texture>(mainTex));
    AssetManager::InitCatalogue();
    auto clip = torvex::AudioClip::Create("clip", 10000, 1, 4000);
    lua_State* L = state_->L();
    auto global = [L](const char* name, torvex::Object* obj) {
        luart::PushObject(L, obj, typeid(torvex::Object));
        lua_setglobal(L, name);
    };
    global("storedTexture", stored.Get());
    global("storedMainTex", mainTex.Get());
    global("storedMaterial", material.Get());
    global("storedTemplate", tpl.Get());
    global("clip", clip.Get());
    lua_pushnumber(L, static_cast<int>(torvex::TextureFormat::RGBA32));
    lua_setglobal(L, "RGBA32");
    const fs::path res(AssetManager::resPath());
    // Two files share the base name dat_down and differ in extension; the third has another base
    // name and serves as the control that must survive.
    const fs::path bundle = res / (std::string("dat_down") + AssetPreset::BUNDLE_EXTENSION);
    const fs::path record = res / (std::string("dat_down") + AssetPreset::BUNDLE_DL_EXTENSION);
    const fs::path other = res / (std::string("dat_keep") + AssetPreset::BUNDLE_EXTENSION);
    for (const fs::path& p : {bundle, record, other}) WriteFile(p, "bytes");
    // The script receives the bare name without an extension, so one name has to lead to the
    // deletion of both files.
    lua_pushstring(L, "dat_down");
    lua_setglobal(L, "downloaded");

    RunScript("asset_helpers.lua");

    EXPECT_FALSE(fs::exists(bundle));
    EXPECT_FALSE(fs::exists(record));
    EXPECT_TRUE(fs::exists(other)) << "only the named bundle is deleted";
    lua_getglobal(L, "filled");
    // The pointer is used after the pop, while the global `filled` still refers to the object.
    auto* filled = luart::ToObjectAs<torvex::Texture2D>(L, -1);
    lua_pop(L, 1);
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(filled->width(), 2);
    EXPECT_EQ(filled->height(), 3);
    // Pixel indices start at 0, so (1, 2) is the last column and last row of the 2 by 3 texture,
    // and the fill must have reached that corner.
    EXPECT_EQ(filled->GetPixel(1, 2), torvex::Rgba8(torvex::Color(1, 0, 0, 1)));
    lua_getglobal(L, "packedMaterial");
    auto* packed = luart::ToObjectAs<torvex::Material>(L, -1);
    lua_pop(L, 1);
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(packed->shader()->name(), EngineObjectHelpers::PACKED_SHADER);
    // The main texture is held as the base Texture type. A different kind of texture would make
    // the cast null, and the assertion then stops the test before the dereference.
    auto* sheet = dynamic_cast<torvex::Texture2D*>(packed->mainTexture().Get());
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->isReadable());
}
// Objects that loads hand to Lua callbacks carry their members: a text asset's text and bytes,
// a texture's size.
TEST_F(BindingsTest, LoadedAssetObjectsHaveTheirMembers) {
    WriteFile(root_ / "Resources" / "Data" / "dat_hello.txt", "hello asset");
    // A real encoded image, so loading has to decode it. The unequal sides, 3 and 2, keep a
    // swapped width and height from passing unnoticed.
    const auto png = torvex::ImageCodec::EncodePng(torvex::PixelBuffer(3, 2));
    // Building the string from iterators keeps zero bytes, and WriteFile opens in binary mode, so
    // the image reaches the disk unaltered.
    WriteFile(root_ / "Resources" / "Data" / "dat_pic.png", std::string(png.begin(), png.end()));
    torvex::SceneObject::Create("AssetManager")->AddComponent<AssetManager>();
    RunScript("asset_objects.lua");
}
TEST_F(BindingsTest, Loaders) {
    // Each file contains its own name, so the text of a loaded asset tells which file it came
    // from.
    for (const char* name : {"dat_hello", "dat_later", "dat_third"})
        WriteFile(root_ / "Resources" / "Data" / (std::string(name) + ".txt"), name);
    torvex::SceneObject::Create("AssetManager")->AddComponent<AssetManager>();
    RunScript("loaders.lua");
}
// The stock finds its preset objects by name, and by type when one is given.
TEST_F(BindingsTest, AssetStockIsCallable) {
    auto stock = torvex::SceneObject::Create("stock")->AddComponent<AssetStock>();
    auto tex = torvex::Texture2D::Create(2, 2);
    tex->SetName("icon");
    auto text = torvex::TextAsset::FromText("icon", "words");
    // Both objects are named icon and the texture stands first, so a lookup by name alone must
    // return the texture, and only the type can single out the text.
    stock->refs = {torvex::Ref<torvex::Object>(tex), torvex::Ref<torvex::Object>(text)};
    lua_State* L = state_->L();
    // Pushed under the base type Object, yet the script calls GetAsset on it, so the binding has
    // to go by the object's real class.
    luart::PushObject(L, stock.Get(), typeid(torvex::Object));
    lua_setglobal(L, "stock");
    luart::PushObject(L, text.Get(), typeid(torvex::Object));
    lua_setglobal(L, "text");
    luart::PushObject(L, tex.Get(), typeid(torvex::Object));
    lua_setglobal(L, "tex");
    // rawequal works here because one engine object is always represented by the same userdata.
    // The type may be given as a type object or as a name; `true` is neither, so the call must
    // fail instead of being treated as nil.
    state_->DoString(R"lua(
        check(rawequal(stock:GetAsset("icon", nil), tex), "GetAsset(name, nil): the first of that name")
        check(rawequal(stock:GetAsset("icon", typeof(text)), text), "GetAsset(name, type)")
        check(rawequal(stock:GetAsset("icon", "Torvex.TextAsset"), text), "GetAsset(name, typeName)")
        eq(stock:GetAsset("other", nil), nil, "no such name")
        fails("invalid arguments to method: AssetStock.GetAsset", function() stock:GetAsset("icon", true) end)
    )lua",
                     "stock");
}
TEST_F(BindingsTest, Hud) { RunScript("hud.lua"); }
TEST_F(BindingsTest, PackTexture) {
    RunScript("packtexture.lua");
    // PackTexture keeps static state that TearDown does not clear.
    PackTexture::ResetStatic();
}
TEST_F(BindingsTest, ExcludedMembersAreAbsent) { RunScript("absent.lua"); }

// The declared hooks run while their class is open, in the order the classes need them; the
// fills of two libraries run in the order they were first filled.
TEST(LuaBindHooks, RunWhileTheirClassIsOpenInOrder) {
    torvex::Player player;
    // Without the fixture, the test must itself empty the registrations that earlier tests may
    // have left, then let the host declare its hooks before any can be filled.
    ResetLuaRegistrations();
    LuaHostLibrary::Register();
    std::vector<std::string> calls;
    for (const char* library : {"Upper", "Lower"})
        for (const std::string& name : LuaBindHooks::Declared()) {
            // name and library are captured by value because the hooks run long after the loops
            // have ended; `calls` is captured by reference to collect the results in one list.
            LuaBindHooks::Fill(name, library, [&calls, name, library](luart::LuaState& s) {
                const luart::ClassInfo* open = s.CurrentClass();
                calls.push_back(name + "@" + (open ? open->name : "none") + " " + library);
            });
        }
    // Filling again for the same hook and library replaces the earlier function but keeps its
    // place, which is why "refilled" comes before the Lower entry below.
    LuaBindHooks::Fill("LuaCmpExtend.Register", "Upper", [&calls](luart::LuaState&) { calls.push_back("refilled"); });
    luart::LuaState state;
    LuaBindCustom::Bind(state);
    LuaBinders::RunAll(state);
    // Also drops the stored functions that refer to the local `calls`, before that vector goes out
    // of scope.
    ResetLuaRegistrations();
    // LuaCmpExtend.Register and TransformExtend.Register appear under both SceneObject and
    // Component, since they run once for each of these classes; the other four hooks run for one
    // class. With two libraries that makes 8 runs times 2, or 16 entries.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "refilled", "LuaCmpExtend.Register@SceneObject Lower",
                         "TransformExtend.Register@SceneObject Upper", "TransformExtend.Register@SceneObject Lower",
                         "refilled", "LuaCmpExtend.Register@Component Lower",
                         "LuaCmpExtend.RegisterCmp@Component Upper", "LuaCmpExtend.RegisterCmp@Component Lower",
                         "TransformExtend.Register@Component Upper", "TransformExtend.Register@Component Lower",
                         "RectTransformExtend.Register@RectTransform Upper",
                         "RectTransformExtend.Register@RectTransform Lower",
                         "LuaWebExtend.Register@WebRequest Upper", "LuaWebExtend.Register@WebRequest Lower",
                         "GraphicExtend.Register@Graphic Upper", "GraphicExtend.Register@Graphic Lower"}));
}

TEST(LuaBindHooks, TheLuaHostDeclaresTheClassOpenHooks) {
    ResetLuaRegistrations();
    LuaHostLibrary::Register();
    // This is the order of declaration, not of running: GraphicExtend stands before
    // RectTransformExtend here, but runs after it in the test above.
    EXPECT_EQ(LuaBindHooks::Declared(),
              (std::vector<std::string>{"LuaCmpExtend.Register", "LuaCmpExtend.RegisterCmp", "TransformExtend.Register",
                                        "GraphicExtend.Register", "RectTransformExtend.Register",
                                        "LuaWebExtend.Register"}));
    luart::LuaState state;
    // A name that was never declared must raise an error, so a misspelt hook cannot pass silently.
    EXPECT_THROW(LuaBindHooks::Run("Nope.Register", state), corelib::ArgumentException);
    ResetLuaRegistrations();
}

// A grafted member reaches derived classes: the transform's coordinate variables work on a
// rect transform, and a hook's variable on the component class reaches every component.
TEST(LuaBindHooks, GraftedMembersReachDerivedClasses) {
    torvex::Player player;
    ResetLuaRegistrations();
    LuaHostLibrary::Register();
    LuaBindHooks::Fill("LuaCmpExtend.Register", "Test", [](luart::LuaState& s) {
        // This hook also runs while SceneObject is open. Returning early there puts the function
        // on Component alone, so the transform can only get it by inheritance.
        if (s.CurrentClass()->name != "Component") return;
        s.RegFunction("Grafted", [](lua_State* L) {
            lua_pushstring(L, "grafted");
            return 1;
        });
    });
    luart::LuaState state;
    LuaBindCustom::Bind(state);
    LuaBinders::RunAll(state);
    state.Start();
    // The started state keeps what was bound into it, so the script below still works once the
    // registrations are emptied.
    ResetLuaRegistrations();
    // Each value is written through a single-coordinate variable and read through the full vector:
    // 7 must show up as anchoredPosition.x and 3 as localPosition.y.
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

// A variable filled into the graphic class's hook reaches every graphic class, and no other.
TEST(LuaBindHooks, GraphicHookExtendsEveryGraphicClass) {
    torvex::Player player;
    ResetLuaRegistrations();
    LuaHostLibrary::Register();
    LuaBindHooks::Fill("GraphicExtend.Register", "Test", [](luart::LuaState& s) {
        // A failed assertion here returns from the hook only, not from the test, but still marks
        // the test as failed.
        ASSERT_EQ(s.CurrentClass()->name, "Graphic");
        s.RegVar("spriteName", [](lua_State* L) {
            auto* g = luart::CheckObject<torvex::Graphic>(L, 1);
            // lua_pushstring copies the text, so the name's buffer need only last for this call. A
            // null object answers "none".
            lua_pushstring(L, g ? g->name().c_str() : "none");
            return 1;
        }, nullptr);
    });
    luart::LuaState state;
    LuaBindCustom::Bind(state);
    LuaBinders::RunAll(state);
    state.Start();
    ResetLuaRegistrations();
    // Image and RawImage must both answer with their own object's name. Camera is no graphic
    // class, so reading the variable there gives nil, not an error.
    state.DoString(R"lua(
        local go = SceneObject.New("icon")
        go:AddComponent(RectTransform)
        assert(go:AddComponent(Image).spriteName == "icon")
        local raw = SceneObject.New("raw")
        raw:AddComponent(RectTransform)
        assert(raw:AddComponent(RawImage).spriteName == "raw")
        assert(SceneObject.New("eye"):AddComponent(Camera).spriteName == nil)
    )lua",
                   "graphic hook");
}

// The same engine object pushes the same userdata; a destroyed one pushes nil.
TEST_F(BindingsTest, IdentityAndDestroyedObjectsFromNative) {
    auto go = torvex::SceneObject::Create("native");
    lua_State* L = state_->L();
    luart::PushObject(L, go.Get(), typeid(torvex::SceneObject));
    luart::PushObject(L, go.Get(), typeid(torvex::SceneObject));
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    // Takes one of the two equal pushes for the global and leaves the other to the pop. `held`
    // keeps the userdata reachable after the native object is destroyed.
    lua_setglobal(L, "held");
    lua_pop(L, 1);
    torvex::DestroyImmediate(go);
    luart::PushObject(L, go.Raw(), typeid(torvex::SceneObject));
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    // The userdata made before the destruction is still there but acts as null: its text is
    // "null", and reading a member fails as it would on nil.
    state_->DoString(R"lua(
        fails("attempt to index name on a nil value", function() return held.name end)
        eq(tostring(held), "null", "a destroyed object's text")
    )lua",
                     "destroyed");
}

}  // namespace
}  // namespace vask::test

namespace vask::test {
namespace {

// Registered component classes from Lua, before any instance of them exists: by name, by type
// object, and a base class's name finding a derived loader.
TEST_F(BindingsTest, RegisteredComponentClassesByNameFromLua) {
    // SetUp has already bound the state, so what these calls register is seen by the lookups the
    // script makes while it runs.
    AssetsLibrary::Register();
    LuaHostLibrary::Register();
    // The first lookup finds nothing, so the later hits must come from components the script added
    // itself. AssetLoader is never added by that name; the SingleAssetLoader instance answers for
    // it.
    state_->DoString(R"lua(
        local go = SceneObject.New("lua")
        go:SetActive(false)
        eq(go:GetComponent("AssetLoader"), nil, "nothing yet")
        local holder = go:AddComponent(typeof("AssetHolder"))
        check(holder ~= nil, "AddComponent(typeof(name))")
        eq(go:GetComponent("AssetHolder"), holder, "GetComponent(name)")
        local loader = go:AddComponent("SingleAssetLoader")
        check(loader ~= nil, "AddComponent(name)")
        eq(go:GetComponent("AssetLoader"), loader, "a base class's name")
        eq(typeof("LuaManager"):ToString(), "LuaManager", "the host's own class")
    )lua",
                     "classes");
    // TearDown covers neither of these two, so what the library registrations set up there is
    // cleared here, before the next test.
    ModuleStart::Reset();
    ModuleTemplates::SetLookup(nullptr);
}

}  // namespace
}  // namespace vask::test
