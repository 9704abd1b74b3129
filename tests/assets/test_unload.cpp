// Unloading engine objects by kind and origin, deleting downloaded bundles by name, plain and
// packed textures, and the parking object.

#include "assets/EngineObjectHelpers.h"
#include "assets_fixture.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/Material.h"
#include "platform/engine/assets/Shader.h"

namespace assets_test {
namespace {

using torvex::Ref;
using vask::EngineObjectHelpers;
using H = EngineObjectHelpers;

// Checks how the EngineObjectHelpers release engine objects, delete bundle files, build textures
// and keep a parking object. Unloading turns on the sign of the instance id: objects created
// inside a StorageLoadScope get a positive id and are unloaded at once, while those made at run
// time get a negative one and are destroyed at the end of the frame. Tests of the second kind
// therefore either look for the pending mark or run a frame before asking whether the object is
// alive. The file tests write real files under the asset manager's resource path and select a
// sub-pack through its static state.
class UnloadTest : public AssetsTest {
protected:
    // A texture as if loaded from storage (positive instance id).
    static Ref<torvex::Texture2D> StoredTexture() {
        // The scope has to be open while Create runs; without it the texture would count as made
        // at run time and its unload would wait for the frame's end.
        torvex::StorageLoadScope scope;
        return torvex::Texture2D::Create(4, 4);
    }
    // A bundle holding one text asset, opened from memory.
    static Ref<torvex::AssetBundle> OpenBundle(const std::string& name) {
        // The bundle's name is also the name its asset is loaded by, as ObjectsByKind does with
        // "b1".
        return torvex::AssetBundle::LoadFromMemory(BundleBytes(name, "payload", 1, 1));
    }
};

TEST_F(UnloadTest, TexturesByOrigin) {
    auto made = H::CreatTexture(4, 4, torvex::TextureFormat::RGBA32);
    EXPECT_LT(made->GetInstanceID(), 0);
    H::UnLoadTexture(Ref<torvex::Texture>(made));
    EXPECT_TRUE(made->IsDestroyPending());  // destroyed at the end of the frame
    // Pending and alive hold together here because no frame has run since the call.
    EXPECT_TRUE(torvex::Alive(made));

    auto stored = StoredTexture();
    EXPECT_GT(stored->GetInstanceID(), 0);
    H::UnLoadTexture(Ref<torvex::Texture>(stored));
    EXPECT_FALSE(torvex::Alive(stored));  // unloaded as an engine asset, at once

    H::UnLoadTexture(Ref<torvex::Texture>());
    // The cast selects the list overload, so a null list is covered as well as the null reference
    // before it.
    H::UnLoadTexture(static_cast<const std::vector<Ref<torvex::Texture>>*>(nullptr));
    // The empty entry sits between two stored textures, so the check on list[2] shows that the
    // loop passes over it and goes on.
    std::vector<Ref<torvex::Texture>> list{Ref<torvex::Texture>(StoredTexture()), {}, Ref<torvex::Texture>(StoredTexture())};
    H::UnLoadTexture(&list);
    EXPECT_FALSE(torvex::Alive(list[0]));
    EXPECT_FALSE(torvex::Alive(list[2]));
}

TEST_F(UnloadTest, MaterialTakesItsMainTextureAlong) {
    auto shader = torvex::Shader::Register("test/unload");
    Ref<torvex::Material> mat;
    Ref<torvex::Texture2D> tex;
    {
        torvex::StorageLoadScope scope;
        mat = torvex::Material::Create(shader);
        tex = torvex::Texture2D::Create(2, 2);
    }
    // This is the material's sole link to the texture, and UnLoadMaterial gets nothing else to
    // find it by.
    mat->SetMainTexture(Ref<torvex::Texture>(tex));
    H::UnLoadMaterial(mat);
    // Both objects came from storage, so they are gone without a frame in between.
    EXPECT_FALSE(torvex::Alive(tex));
    EXPECT_FALSE(torvex::Alive(mat));
    H::UnLoadMaterial(Ref<torvex::Material>());
    H::UnLoadMaterial(static_cast<const std::vector<Ref<torvex::Material>>*>(nullptr));
}

TEST_F(UnloadTest, ObjectsByKind) {
    // A template from storage stays; a copy made at run time goes.
    Ref<torvex::SceneObject> stored;
    {
        torvex::StorageLoadScope scope;
        stored = torvex::SceneObject::CreateTemplate("tpl");
    }
    H::UnLoadObject(Ref<torvex::Object>(stored));
    // Handing over a component of the template must spare it too, though the same call on a
    // run-time object's component destroys the owner further down.
    H::UnLoadObject(Ref<torvex::Object>(Ref<torvex::Component>(stored->transform())));
    // Destruction is deferred, so without this frame the template would still look alive even if
    // it had been wrongly marked.
    player_->Frame(0.02f);
    EXPECT_TRUE(torvex::Alive(stored));
    auto copy = torvex::Instantiate(stored);
    // The id follows how the copy was made, not its source: the template's is positive, the copy's
    // negative.
    EXPECT_LT(copy->GetInstanceID(), 0);
    H::UnLoadObject(Ref<torvex::Object>(copy));
    player_->Frame(0.02f);
    EXPECT_FALSE(torvex::Alive(copy));

    // A bundle goes with the objects loaded from it.
    auto bundle = OpenBundle("b1");
    ASSERT_TRUE(torvex::Alive(bundle));
    auto text = bundle->LoadAsset("b1");
    ASSERT_TRUE(torvex::Alive(text));
    H::UnLoadObject(Ref<torvex::Object>(bundle));
    // No frame runs before these two checks: the bundle and its loaded text must go within the
    // call.
    EXPECT_FALSE(torvex::Alive(bundle));
    EXPECT_FALSE(torvex::Alive(text));

    // A component made at run time takes its scene object along.
    auto obj = torvex::SceneObject::Create("holder");
    H::UnLoadObject(Ref<torvex::Object>(Ref<torvex::Component>(obj->transform())));
    player_->Frame(0.02f);
    EXPECT_FALSE(torvex::Alive(obj));

    // Anything else: by origin.
    auto made = torvex::TextAsset::FromText("t", "x");
    H::UnLoadObject(Ref<torvex::Object>(made));
    player_->Frame(0.02f);
    EXPECT_FALSE(torvex::Alive(made));
    Ref<torvex::TextAsset> storedText;
    {
        torvex::StorageLoadScope scope;
        storedText = torvex::TextAsset::FromText("t", "x");
    }
    std::vector<Ref<torvex::Object>> list{Ref<torvex::Object>(storedText), {}};
    H::UnLoadObject(&list);
    // The stored text is gone at once, whereas the made one above needed a frame.
    EXPECT_FALSE(torvex::Alive(storedText));
    H::UnLoadObject(static_cast<const std::vector<Ref<torvex::Object>>*>(nullptr));
}

TEST_F(UnloadTest, DeleteLocalAssetByName) {
    vask::AssetTreeData t;
    t.subs = {"", "en"};
    // The second argument is the index into subs: "shared" is listed for the base (0) and for "en"
    // (1), "base" for the base alone. A file for base is still written under _s/en, so the test
    // can tell a lookup in the table from a look at the disk.
    t.assets = {Rec("shared", 0), Rec("shared", 1), Rec("base", 0)};
    InitWith(t);
    const fs::path res = AssetManager::resPath();
    for (const char* rel : {"shared.torvex3d", "shared.qxdl", "base.torvex3d", "_s/en/shared.torvex3d",
                            "_s/en/shared.qxdl", "_s/en/base.torvex3d"})
        WriteText(res / rel, "x");

    EngineObjectHelpers::DeleteLocalAsset("shared");
    EXPECT_FALSE(fs::exists(res / "shared.torvex3d"));
    EXPECT_FALSE(fs::exists(res / "shared.qxdl"));
    // With no sub-pack selected, the copy under _s/en is left alone although its name matches.
    EXPECT_TRUE(fs::exists(res / "_s/en/shared.torvex3d"));

    // With the sub-pack selected: its directory when its table has the name, else the base.
    AssetManager::SetSub(std::string("en"));
    // "en" stands at position 1 of subs; the deletions below depend on this selection.
    ASSERT_EQ(AssetManager::subDirIndex(), 1);
    EngineObjectHelpers::DeleteLocalAsset("shared");
    EXPECT_FALSE(fs::exists(res / "_s/en/shared.torvex3d"));
    EXPECT_FALSE(fs::exists(res / "_s/en/shared.qxdl"));
    EngineObjectHelpers::DeleteLocalAsset("base");
    // The table of "en" has no "base", so the deletion falls back to the base directory and the
    // unlisted file under _s/en survives.
    EXPECT_FALSE(fs::exists(res / "base.torvex3d"));
    EXPECT_TRUE(fs::exists(res / "_s/en/base.torvex3d"));

    // Nothing there: nothing deleted, nothing logged.
    ClearLog();
    EngineObjectHelpers::DeleteLocalAsset("missing");
    EXPECT_TRUE(Messages().empty());
}

TEST_F(UnloadTest, DeleteLocalAssetRefusesNamesThatLeaveTheDirectory) {
    InitWith(vask::AssetTreeData{});
    const fs::path outside = fs::path(AssetManager::resPath()).parent_path().parent_path() / "victim.torvex3d";
    WriteText(outside, "keep");
    // Four kinds of refused name: a step upwards, an absolute path, an empty name and a backslash.
    // The log is cleared for each, so one name's message cannot satisfy the check for the next.
    for (const char* name : {"../victim", "/abs/victim", "", "a\\b"}) {
        ClearLog();
        EngineObjectHelpers::DeleteLocalAsset(name);
        EXPECT_TRUE(Logged(std::string("asset name refused for deletion [") + name + "]")) << name;
    }
    EXPECT_TRUE(fs::exists(outside));
}

TEST_F(UnloadTest, PlainTextures) {
    auto t = H::CreatTexture(3, 2, torvex::TextureFormat::RGB24);
    EXPECT_EQ(t->name(), "temp_texture");
    EXPECT_EQ(t->format(), torvex::TextureFormat::RGB24);
    EXPECT_EQ(t->mipmapCount(), 1);
    EXPECT_EQ(t->hideFlags(), torvex::HideFlags::HideAndDontSave);
    EXPECT_EQ(t->wrapMode(), torvex::TextureWrapMode::Clamp);
    EXPECT_EQ(t->filterMode(), torvex::TextureFilterMode::Trilinear);
    EXPECT_EQ(t->anisoLevel(), 4);
    // Without a fill colour nothing is applied; the overload with a colour applies once if its
    // last argument is true, and not at all if it is false.
    EXPECT_EQ(t->applyCount(), 0);

    const torvex::Color red(1, 0, 0, 1);
    auto filled = H::CreatTexture(3, 2, red, torvex::TextureFormat::RGBA32, true);
    EXPECT_EQ(filled->applyCount(), 1);
    // The colour's 0 to 1 channels become bytes, so red (1, 0, 0, 1) reads back as (255, 0, 0,
    // 255) in all 3 x 2 = 6 pixels.
    for (const auto& p : filled->GetPixels()) EXPECT_EQ(p, torvex::Rgba8(255, 0, 0, 255));
    EXPECT_EQ(H::CreatTexture(1, 1, red, torvex::TextureFormat::RGBA32, false)->applyCount(), 0);
}

TEST_F(UnloadTest, PackedTexturesWithAMaterial) {
    auto shader = torvex::Shader::Find(H::PACKED_SHADER);
    // Registers the shader only if it is not found, since the material is later compared with this
    // very object.
    if (!shader) shader = torvex::Shader::Register(H::PACKED_SHADER);
    std::vector<Ref<torvex::Texture2D>> inputs{H::CreatTexture(8, 4, torvex::Color(1, 0, 0, 1), torvex::TextureFormat::RGBA32, true),
                                               H::CreatTexture(4, 4, torvex::Color(0, 1, 0, 1), torvex::TextureFormat::RGBA32, true)};
    Ref<torvex::Material> mat;
    // mat goes in empty and comes back holding a new material, whose main texture is the packed
    // one.
    auto rects = H::PackTextures(inputs, mat, true, 1, 64);
    ASSERT_EQ(rects.size(), 2u);
    ASSERT_TRUE(torvex::Alive(mat));
    EXPECT_EQ(mat->shader().Get(), shader.Get());
    auto packed = mat->mainTexture().As<torvex::Texture2D>();
    ASSERT_TRUE(torvex::Alive(packed));
    EXPECT_FALSE(packed->isReadable());
    EXPECT_EQ(packed->hideFlags(), torvex::HideFlags::HideAndDontSave);
    EXPECT_EQ(packed->wrapMode(), torvex::TextureWrapMode::Clamp);
    EXPECT_EQ(packed->anisoLevel(), 4);
    // The rectangles show the inputs.
    const auto c = rects[1].Center();
    // rects[1] belongs to the second input, the green one; sampling at its centre keeps clear of
    // the neighbouring red and of the edges.
    EXPECT_EQ(packed->Sample(c.x, c.y), torvex::Rgba8(0, 255, 0, 255));
    // The inputs were made at run time: destroyed with the frame.
    EXPECT_TRUE(inputs[0]->IsDestroyPending());
    EXPECT_TRUE(inputs[1]->IsDestroyPending());
}

TEST_F(UnloadTest, ParkingObjectIsMadeAgainAfterDestruction) {
    torvex::Transform* dump = EngineObjectHelpers::garbageDump();
    ASSERT_NE(dump, nullptr);
    auto obj = Ref<torvex::SceneObject>(dump->sceneObject());
    EXPECT_EQ(obj->name(), "__GarbageDump__");
    EXPECT_FALSE(obj->activeSelf());
    // A repeated call returns the same transform while the object lives.
    EXPECT_EQ(EngineObjectHelpers::garbageDump(), dump);
    // Parked objects leave the visible hierarchy at once.
    auto child = torvex::SceneObject::Create("doomed");
    child->transform()->SetParent(dump);
    // The child is not switched off itself: it is inactive through its parent, and no frame is
    // needed for that.
    EXPECT_FALSE(child->activeInHierarchy());

    // Destroyed immediately, so the next call already meets a dead object and has to build another
    // with the same name and inactive state.
    torvex::DestroyImmediate(obj);
    torvex::Transform* again = EngineObjectHelpers::garbageDump();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(torvex::Alive(again->sceneObject()));
    EXPECT_NE(again->sceneObject(), obj.Raw());
    EXPECT_EQ(again->sceneObject()->name(), "__GarbageDump__");
    EXPECT_FALSE(again->sceneObject()->activeSelf());
}

}  // namespace
}  // namespace assets_test
