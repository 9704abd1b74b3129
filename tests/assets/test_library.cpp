// The asset library's registration: every asset component class is known by name, made by type
// and set from a template before its first instance exists.

#include <gtest/gtest.h>

#include "assets/AssetLoader.h"
#include "assets/AssetsLibrary.h"
#include "core/ModuleStart.h"
#include "platform/engine/ComponentClasses.h"
#include "platform/engine/Player.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/ObjectTemplate.h"

namespace assets_test {
namespace {

using torvex::ComponentClasses;

// Registration runs before each test. TearDown clears the module slots and the template lookup,
// which are static state and would otherwise reach the next test.
class AssetsLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { vask::AssetsLibrary::Register(); }
    void TearDown() override {
        vask::ModuleStart::Reset();
        vask::ModuleTemplates::SetLookup(nullptr);
    }
    // A member, so it is built before SetUp registers anything and destroyed after TearDown.
    torvex::Player player_;
};

TEST_F(AssetsLibraryTest, EveryComponentClassIsKnownBeforeItsFirstInstance) {
    for (const char* name : {"AssetManager", "AssetLoader", "SingleAssetLoader", "MultiAssetLoader", "AssetHolder",
                             "AssetStock", "AssetHub", "AssetStripper"}) {
        // Looked up before the component is added below, so the entry has to come from
        // registration and not from that instance.
        const ComponentClasses::Entry* e = ComponentClasses::Find(name);
        ASSERT_TRUE(e) << name;
        EXPECT_EQ(e->type->FullName(), name);
        EXPECT_EQ(e->luaName, name);
        // An inactive object: the components are made, not woken.
        auto go = torvex::SceneObject::Create(name);
        go->SetActive(false);
        torvex::Ref<torvex::Component> made = go->AddComponent(*e->type);
        ASSERT_TRUE(made) << name;
        EXPECT_EQ(made->GetType(), e->type) << name;
        EXPECT_EQ(go->GetComponent(name), made) << name;
    }
}

TEST_F(AssetsLibraryTest, ABaseClassNameFindsTheDerivedLoader) {
    auto go = torvex::SceneObject::Create("loaders");
    go->SetActive(false);
    auto single = go->AddComponent(*ComponentClasses::Find("SingleAssetLoader")->type);
    // The object holds only a SingleAssetLoader, so the lookup by name has to match base classes
    // as well as the exact class.
    EXPECT_EQ(go->GetComponent("AssetLoader"), single);
}

TEST_F(AssetsLibraryTest, TemplatesSetTheLoadersPresetFields) {
    // The text is the only thing that sets these fields: no loader method is called before the
    // checks.
    auto root = torvex::ObjectTemplate::Build(R"(vask-template 1
object 1 "Loaders"
  component 2 "SingleAssetLoader"
    mAssetName = "ui/icon"
    async = true
  end
  component 3 "MultiAssetLoader"
    mAssetNames = ["a", none, "b"]
    mDisposeRes = true
  end
  component 4 "AssetHolder"
    mAssetName = "held"
  end
end
)",
                                              nullptr);
    ASSERT_TRUE(root);
    auto single = root->GetComponent<vask::SingleAssetLoader>();
    ASSERT_TRUE(single);
    EXPECT_EQ(single->mAssetName, "ui/icon");
    EXPECT_TRUE(single->async);
    auto multi = root->GetComponent<vask::MultiAssetLoader>();
    ASSERT_TRUE(multi);
    ASSERT_TRUE(multi->mAssetNames);
    // The unquoted none becomes an empty optional and keeps its place, so three entries in the
    // text stay three slots.
    EXPECT_EQ(*multi->mAssetNames,
              (std::vector<std::optional<std::string>>{"a", std::nullopt, "b"}));
    EXPECT_TRUE(multi->mDisposeRes);
    // Component 3 leaves async out of its block: the default stays, and the true given to
    // component 2 does not carry over.
    EXPECT_FALSE(multi->async);
    auto holder = root->GetComponent<vask::AssetHolder>();
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->mAssetName, "held");
}

}  // namespace
}  // namespace assets_test
