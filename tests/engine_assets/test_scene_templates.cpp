// Scenes as data: scene texts in bundles, loaded by name through SceneManager beside the scenes
// that C++ build functions describe, and the start-scene lookup over a folder of bundles.

#include <gtest/gtest.h>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/assets/AssetBundle.h"
#include "platform/engine/assets/AssetCodec.h"
#include "platform/engine/assets/BuiltinResources.h"
#include "platform/engine/assets/BundleBuilder.h"
#include "platform/engine/assets/SceneTemplate.h"
#include "test_assets_support.h"

using namespace torvex;
using namespace assets_test;

namespace {

const char* kLevel = R"(vask-template 2
scene "Level"
object 1 "A"
  component 2 "Test.Holder"
    label = "a"
    target = #3
    icon = @"tex"
  end
end
object 3 "B"
  position (1, 2, 3)
  object 4 "Child"
  end
end
)";

std::vector<std::uint8_t> LevelBundle(std::string bundleName, std::string sceneName) {
    BundleContents c;
    c.name = std::move(bundleName);
    c.entries.push_back(AssetCodec::Scene(std::move(sceneName), kLevel));
    c.entries.push_back(AssetCodec::Texture("tex", PixelBuffer(2, 2)));
    return BundleFile::Write(c);
}

std::vector<std::string> RootNames() {
    std::vector<std::string> out;
    for (const auto& o : SceneManager::GetActiveScene().GetRootObjects()) out.push_back(o->name());
    return out;
}

class SceneTemplateTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterTestClasses(); }
    void TearDown() override { AssetBundle::UnloadAllAssetBundles(true); }
    Player player;
    TempDir dir;
};

}  // namespace

TEST_F(SceneTemplateTest, SceneManagerLoadsASceneOfAnOpenBundleByName) {
    auto bytes = LevelBundle("levels", "Level");
    auto b = AssetBundle::LoadFromMemory(bytes);
    ASSERT_TRUE(b) << AssetBundle::lastError();
    EXPECT_TRUE(SceneManager::HasScene("Level"));
    EXPECT_FALSE(SceneManager::HasScene("Other"));
    EXPECT_THROW(SceneManager::LoadScene("Other"), corelib::ArgumentException);

    SceneManager::LoadScene("Level");
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Level");
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"A", "B"}));
    auto a = SceneObject::Find("A");
    auto bObj = SceneObject::Find("B");
    ASSERT_TRUE(a && bObj);
    EXPECT_FALSE(a->IsTemplate());
    auto h = a->GetComponent<Holder>();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->awakeCount, 1);
    EXPECT_EQ(h->label, "a");
    // The reference across top-level objects points at the loaded copy, the asset at the
    // bundle's texture.
    EXPECT_EQ(h->target.Get(), bObj.Get());
    EXPECT_EQ(h->icon, b->LoadAsset<Texture2D>("tex"));
    EXPECT_EQ(bObj->transform()->localPosition(), Vec3(1, 2, 3));
    EXPECT_TRUE(SceneObject::Find("B/Child"));

    // Loading again replaces the objects with fresh copies.
    SceneManager::LoadScene("Level");
    EXPECT_FALSE(h);
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(SceneTemplateTest, ABuildFunctionOfTheSameNameComesFirst) {
    auto bytes = LevelBundle("levels", "Level");
    ASSERT_TRUE(AssetBundle::LoadFromMemory(bytes));
    SceneManager::AddScene("Level", [] { SceneObject::Create("Built"); });
    SceneManager::LoadScene("Level");
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"Built"}));
}

TEST_F(SceneTemplateTest, SceneAndObjectTemplateTextsKeepToTheirKinds) {
    EXPECT_THROW(AssetCodec::Template("x", kLevel), corelib::FormatException);
    EXPECT_THROW(AssetCodec::Scene("x", "vask-template 2\nobject 1 \"a\"\nend\n"), corelib::FormatException);
}

TEST_F(SceneTemplateTest, StartSceneFromTheFirstBundleOfAFolderThatHoldsIt) {
    WriteAll(dir / "a_broken.torvex3d", {'T', 'V', 'X', 'B', 1});
    WriteAll(dir / "b_other.torvex3d", LevelBundle("other", "Level"));
    WriteAll(dir / "c_start.torvex3d", LevelBundle("start", "Start"));
    WriteAll(dir / "d_start.torvex3d", LevelBundle("start2", "Start"));
    std::vector<std::string> warnings;
    EngineLog::mainThreadMessage().Subscribe([&](const LogEntry& e) {
        if (e.type == LogType::Warning) warnings.push_back(e.message);
    });
    auto start = SceneTemplate::FromBundleFolder(dir.path(), "Start");
    ASSERT_TRUE(start);
    // The broken one is skipped without a word: opening it reports it.
    EXPECT_TRUE(warnings.empty());
    // The bundle is closed again, so it can be opened later.
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
    auto reopened = AssetBundle::LoadFromFile((dir / "c_start.torvex3d").string());
    EXPECT_TRUE(reopened);
    // Its bundle is closed, so a release of unused objects keeps it and the texture it uses.
    BuiltinResources::UnloadUnusedAssetsNow();
    ASSERT_TRUE(start);
    auto objects = start->Load();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_TRUE(objects[0]->GetComponent<Holder>()->icon);
    EXPECT_FALSE(SceneTemplate::FromBundleFolder(dir.path(), "Nothing"));
    EXPECT_FALSE(SceneTemplate::FromBundleFolder(dir / "missing", "Start"));
}
