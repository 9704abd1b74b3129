// Loader components: single and multi loaders, the template holder across releases, the stock.

#include "assets/AssetLoader.h"
#include "assets_fixture.h"
#include "platform/engine/SceneObject.h"

namespace assets_test {
namespace {

using vask::AssetHolder;
using vask::AssetLoader;
using vask::AssetStock;
using vask::MultiAssetLoader;
using vask::SingleAssetLoader;

// Each test starts with a catalogue of two assets, a and b, whose resources are the texts "A" and
// "B". The base SetUp has to run first, as InitWith and AddResource build on it.
class LoaderTest : public AssetsTest {
protected:
    void SetUp() override {
        AssetsTest::SetUp();
        vask::AssetTreeData t;
        t.subs = {""};
        t.assets = {Rec("a"), Rec("b")};
        InitWith(t);
        AddResource("Prefab/a", "A");
        AddResource("Prefab/b", "B");
    }
    template <class T>
    torvex::Ref<T> Make() {
        // A new object for each call, so two loaders made in one test never share an object.
        auto go = torvex::SceneObject::Create("loader");
        return torvex::Ref<T>(go->AddComponent<T>().Get());
    }
};

TEST_F(LoaderTest, BaseAndSingleWithoutAsset) {
    auto base = Make<AssetLoader>();
    // With nothing to load, the base class reports done at progress 0, while a single loader
    // without an asset reports not done.
    EXPECT_TRUE(base->isDone());
    EXPECT_EQ(base->process(), 0.0f);
    auto single = Make<SingleAssetLoader>();
    EXPECT_FALSE(single->isDone());
    EXPECT_EQ(single->process(), 0.0f);
    EXPECT_EQ(single->processMsg(), "");
    EXPECT_FALSE(single->GetAsset<torvex::TextAsset>());
    single->Load("");
    EXPECT_FALSE(single->mAsset);
}

TEST_F(LoaderTest, SingleHoldsAndRaisesOnce) {
    auto single = Make<SingleAssetLoader>();
    int raised = 0;
    single->onAssetLoad.Add(AssetLoader::OnAssetLoad::Keyed([&raised](AssetLoader*, const AssetPtr&) { ++raised; },
                                                            corelib::DelegateKey::Of(&raised, 0)));
    // Load finishes within the call: the asset, its text and the one callback are checked with no
    // frame pumped.
    single->Load("a");
    ASSERT_TRUE(single->mAsset);
    EXPECT_EQ(single->GetAsset<torvex::TextAsset>()->text(), "A");
    EXPECT_EQ(raised, 1);
    // A level-80 release keeps what a loader holds.
    AssetManager::ReleaseAsset(80);
    EXPECT_EQ(single->mAsset->status(), Asset::STATUS_DONE);
    // Kept apart because LoadAsync replaces mAsset; the last check needs the old asset to show
    // that the loader let go of it.
    AssetPtr a = single->mAsset;
    single->LoadAsync("b");
    EXPECT_EQ(single->mAssetName, "b");
    EXPECT_FALSE(a->hasLoader());
}

TEST_F(LoaderTest, MultiDropsEmptyNamesAndAddressesSlots) {
    auto multi = Make<MultiAssetLoader>();
    // The empty and missing names get no slot, so the later ones move up: "b" goes from position 3
    // in the list to index 1.
    multi->Load({"a", "", std::nullopt, "b"});
    ASSERT_TRUE(multi->mAssets);
    ASSERT_EQ(multi->mAssets->size(), 2u);
    EXPECT_EQ(multi->GetAsset<torvex::TextAsset>(1)->text(), "B");
    // Index 2 is one past the last slot and gives an empty reference, as does a null type at a
    // valid index.
    EXPECT_FALSE(multi->GetAsset(2, &torvex::TextAsset::StaticType()));
    EXPECT_FALSE(multi->GetAsset(0, static_cast<const corelib::Type*>(nullptr)));
    float p = -1;
    EXPECT_TRUE(multi->doneAndProcess(p));
    EXPECT_TRUE(multi->isDone());
    // With this set, Dispose also disposes the assets that no other loader holds: a loses its
    // resource, b is kept by the second loader.
    multi->mDisposeRes = true;
    AssetPtr a = (*multi->mAssets)[0];
    auto other = std::make_shared<TestLoader>();
    AssetPtr b = (*multi->mAssets)[1];
    b->AddLoader(other);
    multi->Dispose();
    EXPECT_EQ(a->status(), Asset::STATUS_INTERRUPTED);
    EXPECT_FALSE(a->res());
    EXPECT_EQ(b->status(), Asset::STATUS_DONE);  // held elsewhere
}

TEST_F(LoaderTest, MultiWithANameTwiceFillsEverySlot) {
    auto multi = Make<MultiAssetLoader>();
    multi->Load({"a", "a"});
    ASSERT_EQ(multi->mAssets->size(), 2u);
    // Both slots point to the same asset, so filling only the first match would leave slot 1 empty
    // and the loader never done.
    EXPECT_EQ((*multi->mAssets)[0], (*multi->mAssets)[1]);
    ASSERT_TRUE((*multi->mAssets)[1]);
    float p = -1;
    EXPECT_TRUE(multi->doneAndProcess(p));
    EXPECT_FLOAT_EQ(p, 1.0f);
    multi->Dispose();
    // One Dispose has to take the loader off the asset completely, although two slots referred to
    // it.
    EXPECT_FALSE(AssetManager::GetAsset("a")->hasLoader());
}

TEST_F(LoaderTest, HolderOnACopyKeepsItsAssetUntilDestroyed) {
    AssetPtr a = AssetManager::LoadAsset("a");
    ASSERT_TRUE(a->res());
    ASSERT_GT(a->res()->GetInstanceID(), 0);
    auto original = torvex::SceneObject::Create("from a");
    auto h = original->AddComponent<AssetHolder>();
    h->mAssetName = "a";
    // Only the name and the resource are set here. The copy has to find its asset from these two
    // when it is instantiated.
    h->mRes = a->res();
    auto copy = torvex::Instantiate(torvex::Ref<torvex::SceneObject>(original.Get()));
    auto held = copy->GetComponent<AssetHolder>();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->mAsset, a);
    // Without an interval the second release below can run at once instead of being kept pending.
    AssetManager::releaseInterval = 0;
    AssetManager::ReleaseAsset(80);
    EXPECT_EQ(a->status(), Asset::STATUS_DONE);
    // Copy and original both go, so no holder is left to keep the asset through the second
    // release.
    torvex::DestroyImmediate(copy.Get());
    torvex::DestroyImmediate(original.Get());
    torvex::AssetRequestPump::StepAll();
    AssetManager::FrameStep();  // the pending unloading is done
    AssetManager::ReleaseAsset(80);
    EXPECT_EQ(a->status(), Asset::STATUS_INTERRUPTED);
}

TEST_F(LoaderTest, HolderIgnoresAnotherAssetsObject) {
    AssetPtr a = AssetManager::LoadAsset("a");
    AssetPtr b = AssetManager::LoadAsset("b");
    auto h = Make<AssetHolder>();
    // Name and object have to belong together: a's name with b's resource is refused, and so is
    // a's resource under an unknown name.
    h->SetAsset("a", b->res());
    EXPECT_FALSE(h->mAsset);
    h->SetAsset("nobody", a->res());
    EXPECT_FALSE(h->mAsset);
    h->SetAsset("a", a->res());
    EXPECT_EQ(h->mAsset, a);
}

TEST_F(LoaderTest, StockByNameAndType) {
    AssetPtr a = AssetManager::LoadAsset("a");
    auto stock = Make<AssetStock>();
    EXPECT_FALSE(stock->GetAsset("a", nullptr));
    auto named = torvex::SceneObject::Create("a");
    stock->refs = {torvex::Ref<torvex::Object>(named.Get()), a->res()};
    // A null type accepts the first reference with that name, here the scene object. Giving
    // TextAsset skips it and finds the second.
    EXPECT_EQ(stock->GetAsset("a", nullptr).Get(), named.Get());
    EXPECT_EQ(stock->GetAsset("a", &torvex::TextAsset::StaticType()), a->res());
    EXPECT_EQ(stock->GetAsset<torvex::TextAsset>("a"), a->res());
}

}  // namespace
}  // namespace assets_test
