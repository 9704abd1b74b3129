// Built-in resources by path, their unloading, and the release of unused loaded assets.

#include <gtest/gtest.h>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/Application.h"
#include "platform/engine/assets/AssetBundle.h"
#include "platform/engine/assets/BuiltinResources.h"
#include "platform/engine/assets/Material.h"
#include "platform/engine/assets/TextAsset.h"
#include "test_assets_support.h"

using namespace torvex;
using namespace assets_test;

namespace {

// Loads assets by path, without file extensions, from a temporary folder and checks when they are
// released again. The fixture fills the folder with a texture, a sound, two texts and an object
// template, then makes it the static resource root, which teardown clears. Asynchronous operations
// make progress while the player runs frames, so tests pass them to FramesUntil before looking at
// the result. A Ref reads as false once its object is destroyed, and the unloading tests rely on
// this to see what was released.
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestClasses();
        std::filesystem::create_directories(dir / "Data");
        std::filesystem::copy_file(DataDir() + "/bundle_src/hero.png", dir / "Data" / "hero.png");
        std::filesystem::copy_file(DataDir() + "/bundle_src/beep.wav", dir / "beep.wav");
        // Five characters long, which is the length the packaged-file test expects back.
        std::string tree = "[1,2]";
        WriteAll(dir / "Data" / "dat_asset_tree.bytes", std::vector<std::uint8_t>(tree.begin(), tree.end()));
        // A text and a texture of the same name: the type decides.
        WriteAll(dir / "Data" / "hero.txt", {'h', 'i'});
        // The icon uses the same kind of path as Load. The field holds a texture, so the reference
        // has to pick hero.png and not hero.txt.
        std::string tpl = "vask-template 1\nobject 1 \"Box\"\ncomponent 2 \"Test.Holder\"\nicon = @\"Data/hero\"\nend\nend\n";
        WriteAll(dir / "Box.template", std::vector<std::uint8_t>(tpl.begin(), tpl.end()));
        BuiltinResources::SetRoot(dir.path().string());
    }
    void TearDown() override { BuiltinResources::SetRoot({}); }

    void FramesUntil(const AsyncOperation& op) {
        // The limit of 1000 frames turns an operation that never finishes into a failed assertion
        // instead of a hang.
        for (int i = 0; i < 1000 && !op.isDone(); ++i) player.Frame(0.016f);
        ASSERT_TRUE(op.isDone());
    }

    Player player;
    TempDir dir;
};

}  // namespace

TEST_F(ResourcesTest, LoadByPathTypedAndAny) {
    auto tree = BuiltinResources::Load<TextAsset>("Data/dat_asset_tree");
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->text(), "[1,2]");
    EXPECT_GT(tree->GetInstanceID(), 0);
    // A second load of the same path gives the object already loaded, not another copy.
    EXPECT_EQ(BuiltinResources::Load<TextAsset>("Data/dat_asset_tree"), tree);
    auto tex = BuiltinResources::Load<Texture2D>("Data/hero");
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), 2);
    EXPECT_EQ(BuiltinResources::Load<TextAsset>("Data/hero")->text(), "hi");
    EXPECT_EQ(BuiltinResources::Load("Data/hero", &TextAsset::StaticType())->name(), "hero");
    EXPECT_TRUE(BuiltinResources::Load("beep", &AudioClip::StaticType()));
    // The file exists, but only as a sound. A type that does not match gives an empty result and
    // no exception.
    EXPECT_FALSE(BuiltinResources::Load("beep", &Texture2D::StaticType()));
    auto box = BuiltinResources::Load<SceneObject>("Box");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->GetComponent<Holder>()->icon, tex);
    EXPECT_FALSE(BuiltinResources::Load("missing"));
}

TEST_F(ResourcesTest, PathsNeverLeaveTheFolder) {
    std::filesystem::create_directories(dir / "inner");
    // With the root one level down, "../beep" leads to a file that really exists, so an empty
    // result means the path was refused and not merely that nothing was found.
    BuiltinResources::SetRoot((dir / "inner").string());
    for (const char* p : {"../beep", "Data/../../beep", "/etc/passwd", "", "a\\b"}) EXPECT_FALSE(BuiltinResources::Load(p)) << p;
    BuiltinResources::SetRoot(dir.path().string());
    // This path would end inside the root, at an existing file, and is still refused because of
    // its ".." part.
    EXPECT_FALSE(BuiltinResources::Load("Data/../beep"));
}

TEST_F(ResourcesTest, AsyncLoadAndUnload) {
    auto req = BuiltinResources::LoadAsync("Data/dat_asset_tree");
    EXPECT_FALSE(req->isDone());
    FramesUntil(*req);
    ASSERT_TRUE(req->asset());
    auto tree = req->asset().As<TextAsset>();
    // Destroys the asset although tree still refers to it. The Ref then reads as false, and the
    // next load has to make a new object.
    BuiltinResources::UnloadAsset(tree.Get());
    EXPECT_FALSE(tree);
    auto again = BuiltinResources::Load<TextAsset>("Data/dat_asset_tree");
    ASSERT_TRUE(again);
    EXPECT_NE(again, tree);
    auto so = SceneObject::Create("x");
    // Only assets can be unloaded this way; a scene object is refused with an exception.
    EXPECT_THROW(BuiltinResources::UnloadAsset(so.Get()), corelib::ArgumentException);
}

TEST_F(ResourcesTest, UnloadUnusedKeepsWhatIsReferencedAndSetsTheFlag) {
    auto used = BuiltinResources::Load<Texture2D>("Data/hero");
    auto unused = BuiltinResources::Load<TextAsset>("Data/dat_asset_tree");
    auto clip = BuiltinResources::Load<AudioClip>("beep");
    auto host = SceneObject::Create("host");
    // This field is what keeps the texture. The local Refs do not count as uses, or the text and
    // the clip would survive as well.
    host->AddComponent<Holder>()->icon = used;
    // A material kept by a scene object keeps its texture.
    Shader::Register("Test/Any");
    auto mat = Material::Create(Shader::Find("Test/Any"));
    auto runtime = Texture2D::Create(2, 2);  // made at run time: not released
    auto black = Texture2D::BlackTexture();
    auto op = BuiltinResources::UnloadUnusedAssets();
    EXPECT_FALSE(op->isDone());
    FramesUntil(*op);
    EXPECT_TRUE(used);
    EXPECT_FALSE(unused);
    EXPECT_FALSE(clip);
    EXPECT_TRUE(runtime);
    EXPECT_TRUE(black);
    EXPECT_TRUE(mat);
    host->GetComponent<Holder>()->icon = nullptr;
    // Just the hero texture is left to release: the first pass took the text and the clip, and
    // objects made at run time are not counted.
    EXPECT_EQ(BuiltinResources::UnloadUnusedAssetsNow(), 1);
    EXPECT_FALSE(used);
}

TEST_F(ResourcesTest, PackagedFilesByRelativeName) {
    // The path belongs to the whole application, so it is put back at the end for later tests.
    std::string saved = Application::packagedFilesPath();
    Application::SetPackagedFilesPath((dir / "Data").string());
    EXPECT_EQ(BuiltinResources::PackagedFileLength("dat_asset_tree.bytes"), 5);
    EXPECT_EQ(BuiltinResources::PackagedFilePath("dat_asset_tree.bytes"), (dir / "Data" / "dat_asset_tree.bytes").string());
    EXPECT_EQ(BuiltinResources::PackagedFileLength("missing.torvex3d"), 0);
    // beep.wav does exist beside the folder, so the 0 comes from refusing "..". A missing file
    // gives 0 too, so the length alone does not tell these cases from an empty file.
    EXPECT_EQ(BuiltinResources::PackagedFileLength("../beep.wav"), 0);
    EXPECT_EQ(BuiltinResources::PackagedFilePath("../beep.wav"), "");
    Application::SetPackagedFilesPath(saved);
}
