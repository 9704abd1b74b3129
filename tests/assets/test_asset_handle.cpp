// The asset handle: status table with the fake real-time clock, holders, callbacks, synchronous
// load, disposal, typed access and paths.

#include "assets_fixture.h"

namespace assets_test {
namespace {

class AssetHandleTest : public AssetsTest {
protected:
    void SetUp() override {
        AssetsTest::SetUp();
        vask::AssetTreeData t;
        t.subs = {"", "en"};
        t.assets = {Rec("hero"), Rec("slow", 0, 1, static_cast<int32_t>(AssetMetaTag::Async)),
                    Rec("keep", 0, 1, static_cast<int32_t>(AssetMetaTag::Fixed)), Rec("hero", 1)};
        t.assets[0]->tag |= static_cast<int32_t>(AssetMetaTag::HasSub);
        t.assets[3]->tag |= static_cast<int32_t>(AssetMetaTag::HasSub);
        InitWith(t);
        AddResource("Prefab/hero", "hero text");
        AddResource("_s/en/Prefab/hero", "hero en");
        AddResource("Prefab/slow", "slow text");
        AddResource("Prefab/keep", "keep text");
    }

    static Asset::AssetRequest Counter(int& n, int key) {
        return Asset::AssetRequest::Keyed([&n](const AssetPtr&) { ++n; }, corelib::DelegateKey::Of(&n, key));
    }
};

TEST_F(AssetHandleTest, StatusTable) {
    // idle -> done when the first step finds the object present.
    AssetPtr a = AssetManager::LoadAsset("hero");
    ASSERT_EQ(a->status(), Asset::STATUS_DONE);
    a->InterruptRecovery();
    EXPECT_EQ(a->status(), Asset::STATUS_DONE);  // only 3 or expired resets

    // idle -> loading -> done through the asynchronous path.
    AssetPtr s = AssetManager::LoadAssetAsync("slow");
    int calls = 0;
    s->AddCallback(Counter(calls, 1));
    EXPECT_EQ(s->status(), Asset::STATUS_IDLE);
    AssetManager::StepLoading();
    EXPECT_EQ(s->status(), Asset::STATUS_LOADING);  // waits on the asynchronous resource load
    EXPECT_FALSE(s->isDone());
    torvex::AssetRequestPump::StepAll();
    AssetManager::StepLoading();
    EXPECT_EQ(s->status(), Asset::STATUS_DONE);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(AssetManager::loadingCount(), 0);
    ASSERT_TRUE(s->text());
    EXPECT_EQ(s->text()->text(), "slow text");

    // loading with no progress for TIME_OUT seconds: expired, stepping stops, nobody is told.
    AssetPtr x = AssetManager::LoadAssetAsync("slow_missing");
    x->meta()->AddTag(AssetMetaTag::Async);
    int xcalls = 0;
    x->AddCallback(Counter(xcalls, 2));
    AssetManager::StepLoading();
    ASSERT_EQ(x->status(), Asset::STATUS_LOADING);
    clock_->AdvanceSeconds(15.0);
    EXPECT_FALSE(x->isDone());  // strictly greater
    clock_->AdvanceSeconds(0.01);
    EXPECT_TRUE(x->isDone());
    EXPECT_TRUE(x->isTimeOut());
    EXPECT_TRUE(x->isInvalid());
    EXPECT_FALSE(x->Loading());
    x->Done(false);  // a timed-out asset is never completed by Done
    EXPECT_EQ(x->status(), Asset::STATUS_LOADING);
    EXPECT_EQ(xcalls, 0);
    // A callback offered after the time-out runs at once; the queued one waits.
    int late = 0;
    x->AddCallback(Counter(late, 3));
    EXPECT_EQ(late, 1);
    // Requested again: reset to idle and loaded by a new routine, which tells the waiting callback.
    AssetManager::LoadAssetAsync("slow_missing");
    EXPECT_EQ(x->status(), Asset::STATUS_IDLE);
    EXPECT_FALSE(x->hasLoadRoutine());
    AssetManager::StepLoading();
    torvex::AssetRequestPump::StepAll();
    AssetManager::StepLoading();
    EXPECT_EQ(x->status(), Asset::STATUS_DONE);  // nothing anywhere, nothing failed
    EXPECT_TRUE(x->isInvalid());
    EXPECT_EQ(xcalls, 1);

    // LoadImmediate finding nothing anywhere: interrupted.
    AssetPtr none = AssetManager::LoadAsset("nowhere");
    EXPECT_EQ(none->status(), Asset::STATUS_INTERRUPTED);
    // Interrupted -> idle on a new request.
    AssetManager::CreateAsset("nowhere");
    EXPECT_EQ(none->status(), Asset::STATUS_IDLE);
}

TEST_F(AssetHandleTest, BundleOpenButNobodyWaitingEndsInterruptedAndKeepsTheBundle) {
    WriteAll(root_ / "packaged" / "hero.torvex3d", BundleBytes("hero", "from bundle", 1, 1));
    AssetPtr a = AssetManager::LoadAsset("hero");
    ASSERT_EQ(a->status(), Asset::STATUS_DONE);
    ASSERT_TRUE(a->bundle());
    EXPECT_EQ(a->bundle()->name(), "hero");
    EXPECT_EQ(a->text()->text(), "from bundle");
    a->Dispose(false);
    EXPECT_EQ(a->status(), Asset::STATUS_INTERRUPTED);
    EXPECT_FALSE(a->res());
    EXPECT_TRUE(a->bundle());  // kept for the next load
    AssetManager::LoadAssetAsync("hero");
    AssetManager::StepLoading();
    EXPECT_EQ(a->status(), Asset::STATUS_INTERRUPTED);  // nobody holds or waits
    EXPECT_TRUE(a->bundle());
    // With a waiting callback the object comes from the open bundle, without touching files.
    fs::remove(root_ / "packaged" / "hero.torvex3d");
    int calls = 0;
    AssetManager::LoadAssetAsync("hero", Counter(calls, 1));
    AssetManager::StepLoading();
    EXPECT_EQ(a->status(), Asset::STATUS_DONE);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(a->text()->text(), "from bundle");
}

TEST_F(AssetHandleTest, HoldersAreCountedOnceAndToldOnCompletion) {
    AssetPtr a = AssetManager::CreateAsset("hero");
    auto l = std::make_shared<TestLoader>();
    auto declining = std::make_shared<TestLoader>();
    declining->accept = false;
    a->AddLoader(l);
    a->AddLoader(l);
    a->AddLoader(declining);
    a->AddLoader(nullptr);
    EXPECT_EQ(a->useCount(), 1);
    EXPECT_EQ(l->added, 1);
    EXPECT_EQ(declining->added, 1);
    EXPECT_TRUE(a->hasLoader());
    a->LoadImmediate();
    EXPECT_EQ(l->completed, 1);
    EXPECT_EQ(declining->completed, 0);
    // A done asset tells a new holder at once.
    auto l2 = std::make_shared<TestLoader>();
    a->AddLoader(l2);
    EXPECT_EQ(l2->completed, 1);
    EXPECT_EQ(a->useCount(), 2);
    // A held asset survives Dispose(false); a holder that let go does not keep it.
    a->Dispose(false);
    EXPECT_EQ(a->status(), Asset::STATUS_DONE);
    l->held.clear();
    l2.reset();
    a->Dispose(false);
    EXPECT_EQ(a->status(), Asset::STATUS_INTERRUPTED);
    EXPECT_FALSE(a->hasLoader());
}

TEST_F(AssetHandleTest, CallbacksAreOneShotAndCountEveryOffer) {
    AssetPtr a = AssetManager::CreateAsset("hero");
    int n = 0;
    a->AddCallback(Counter(n, 1));
    a->AddCallback(Counter(n, 1));
    a->AddCallback(Asset::AssetRequest());
    EXPECT_EQ(a->useCount(), 2);
    EXPECT_TRUE(a->hasCallback());
    a->LoadImmediate();
    EXPECT_EQ(n, 1);
    EXPECT_FALSE(a->hasCallback());
    a->AddCallback(Counter(n, 1));
    a->AddCallback(Counter(n, 1));
    EXPECT_EQ(n, 3);
    EXPECT_EQ(a->useCount(), 4);
    a->Done(false);  // already done: nothing
    EXPECT_EQ(n, 3);
}

TEST_F(AssetHandleTest, ThrowingHolderOrCallbackDoesNotStopTheOthers) {
    AssetPtr a = AssetManager::CreateAsset("hero");
    auto bad = std::make_shared<TestLoader>();
    bad->throwOnComplete = true;
    auto good = std::make_shared<TestLoader>();
    a->AddLoader(bad);
    a->AddLoader(good);
    int before = 0, after = 0, reentered = 0;
    a->AddCallback(Counter(before, 1));
    a->AddCallback(Asset::AssetRequest::Keyed(
        [&](const AssetPtr& self) {
            // Re-entering the completion must not run a one-shot twice.
            self->Done(false);
            ++reentered;
            throw corelib::InvalidOperationException("callback failed");
        },
        corelib::DelegateKey::Of(&reentered, 2)));
    a->AddCallback(Counter(after, 3));
    a->LoadImmediate();
    EXPECT_EQ(bad->completed, 1);
    EXPECT_EQ(good->completed, 1);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(reentered, 1);
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(Logged("InvalidOperationException: loader failed"));
    EXPECT_TRUE(Logged("InvalidOperationException: callback failed"));
}

TEST_F(AssetHandleTest, DisposeLeavesFixedAndLoadingAssetsAlone) {
    AssetPtr k = AssetManager::LoadAsset("keep");
    ASSERT_EQ(k->status(), Asset::STATUS_DONE);
    k->Dispose(true);
    EXPECT_EQ(k->status(), Asset::STATUS_DONE);
    EXPECT_TRUE(k->res());

    AssetPtr s = AssetManager::LoadAssetAsync("slow");
    AssetManager::StepLoading();
    ASSERT_EQ(s->status(), Asset::STATUS_LOADING);
    s->Dispose(true);
    EXPECT_EQ(s->status(), Asset::STATUS_LOADING);
    // Forced release of a held asset.
    auto l = std::make_shared<TestLoader>();
    AssetPtr h = AssetManager::LoadAsset("hero", l);
    h->Dispose(true);
    EXPECT_EQ(h->status(), Asset::STATUS_INTERRUPTED);
    EXPECT_FALSE(h->res());
    // Reload while loading drops the routine; a waiting holder queues it again.
    s->AddLoader(l);
    s->Reload();
    EXPECT_EQ(s->status(), Asset::STATUS_IDLE);
    EXPECT_FALSE(s->hasLoadRoutine());
    EXPECT_TRUE(Finish(s));
    EXPECT_EQ(s->status(), Asset::STATUS_DONE);
}

TEST_F(AssetHandleTest, TypedAccess) {
    WriteAll(root_ / "packaged" / "hero.torvex3d", BundleBytes("hero", "main", 1, 1));
    AssetPtr a = AssetManager::LoadAsset("hero");
    ASSERT_TRUE(a->res());
    EXPECT_TRUE(a->GetAsset<torvex::TextAsset>());
    EXPECT_EQ(a->GetAsset(std::string_view(""), &torvex::TextAsset::StaticType()), a->res());
    EXPECT_FALSE(a->prefab());
    EXPECT_FALSE(a->GetAsset(static_cast<const corelib::Type*>(nullptr)));
    EXPECT_FALSE(a->GetAsset(std::string("No.Such.Type")));
    EXPECT_FALSE(a->GetAsset<torvex::TextAsset>("other"));
    // Without a bundle, a sub-object name gives none; an external record never falls back.
    AssetPtr p = AssetManager::LoadAsset("slow");
    EXPECT_FALSE(p->GetAsset<torvex::TextAsset>("other"));
    p->Dispose(false);
    p->meta()->AddTag(AssetMetaTag::IsExt);
    EXPECT_FALSE(p->GetAsset<torvex::TextAsset>());
    p->meta()->RemoveTag(AssetMetaTag::IsExt);
    EXPECT_EQ(p->GetAsset<torvex::TextAsset>()->text(), "slow text");
}

TEST_F(AssetHandleTest, PathsFollowTheCurrentSubPack) {
    AssetManager::ApplyUrl("http://h/", "", "", "");
    AssetPtr a = AssetManager::CreateAsset("hero");
    EXPECT_EQ(a->GetExtPath("/r", "hero.torvex3d"), "/r/hero.torvex3d");
    EXPECT_EQ(a->GetExtPath("", "hero.torvex3d"), "hero.torvex3d");
    EXPECT_EQ(a->GetExtUrl("hero.torvex3d"), "http://h/res/adr/hero.torvex3d");
    EXPECT_EQ(a->GetInPath(), "Prefab/hero");
    AssetManager::SetSub("en");
    EXPECT_EQ(a->meta()->sub, 1);
    EXPECT_EQ(a->GetExtPath("/r/", "hero.torvex3d"), "/r/_s/en/hero.torvex3d");
    EXPECT_EQ(a->GetExtUrl("hero.torvex3d"), "http://h/res/adr/_s/en/hero.torvex3d");
    EXPECT_EQ(a->GetInPath(), "_s/en/Prefab/hero");
    AssetPtr b = AssetManager::CreateAsset("hero one#2");
    EXPECT_EQ(b->GetExtUrl("hero one#2.torvex3d"), "http://h/res/adr/hero%20one%232.torvex3d");
    EXPECT_FALSE(b->IsAsync(524288));
    EXPECT_TRUE(b->IsAsync(524289));
    EXPECT_TRUE(AssetManager::CreateAsset("slow")->IsAsync(0));
}

TEST_F(AssetHandleTest, ReleaseOrderAndProgress) {
    AssetPtr a = AssetManager::CreateAsset("a");
    AssetPtr b = AssetManager::CreateAsset("b");
    int n = 0;
    b->AddCallback(Counter(n, 1));
    EXPECT_TRUE(Asset::weightComp(a, b));
    EXPECT_FALSE(Asset::weightComp(b, a));
    float p = -1;
    EXPECT_FALSE(a->doneAndProcess(p));
    EXPECT_EQ(p, 0.0f);
    a->SetDataNetPerm(true);
    EXPECT_EQ(a->dataNetPerm(), 2);
    a->SetDataNetPerm(false);
    EXPECT_EQ(a->dataNetPerm(), 1);
}

}  // namespace
}  // namespace assets_test
