// Stripped-reference restore: immediate references on the template pass, deferred ones written
// into a run-time copy when their asset completes, and the copy holding those assets.

#include "assets/AssetLoader.h"
#include "assets/AssetStripper.h"
#include "assets_fixture.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ScriptComponent.h"

namespace assets_test {

// A component whose references were stripped (registered fields, as the engine stores them).
class StrippedRefs : public torvex::ScriptComponent {
public:
    // The fields stand for different outcomes of a restore: this one waits for its asset, mFixed
    // and mPlain are filled at once, mKept already has a value, and mNext stays null to break a
    // path in the middle.
    torvex::Ref<torvex::TextAsset> mLate;
    torvex::Ref<torvex::TextAsset> mFixed;
    torvex::Ref<torvex::TextAsset> mPlain;
    torvex::Ref<torvex::TextAsset> mKept;
    torvex::Ref<StrippedRefs> mNext;
    // Elements are addressed by a zero-based number in the path, as in "mList.1".
    std::shared_ptr<corelib::ValueArray> mList;

    static const corelib::Type& StaticType() {
        // The static local registers the type once. The registered names are what field paths are
        // resolved by, so they must match the paths used in the tests; mFixed is registered as
        // private to show that visibility does not stop a restore.
        static const corelib::Type& t = corelib::Type::Register<StrippedRefs>("Vask.Test.StrippedRefs", "VaskTests")
                                            .Base<torvex::ScriptComponent>()
                                            .Field("mLate", &StrippedRefs::mLate)
                                            .Field("mFixed", &StrippedRefs::mFixed, corelib::Visibility::Private)
                                            .Field("mPlain", &StrippedRefs::mPlain)
                                            .Field("mKept", &StrippedRefs::mKept)
                                            .Field("mNext", &StrippedRefs::mNext)
                                            .Field("mList", &StrippedRefs::mList)
                                            .Done();
        return t;
    }
};

namespace {

using vask::AssetStripper;
using RefRes = AssetStripper::RefRes;

class StripperTest : public AssetsTest {
protected:
    void SetUp() override {
        AssetsTest::SetUp();
        vask::AssetTreeData t;
        t.subs = {""};
        // The Fixed tag makes the difference between the two: a reference to "fixed" is filled on
        // the template pass, one to "late" is deferred.
        t.assets = {Rec("late"), Rec("fixed", 0, 1, static_cast<int32_t>(AssetMetaTag::Fixed))};
        InitWith(t);
        // The one-letter texts tell afterwards which resource ended up in a field. The two "Loose"
        // ones are not in the catalogue and are loaded by path.
        AddResource(AssetManager::GetInPath(std::string_view("late")), "L");
        AddResource(AssetManager::GetInPath(std::string_view("fixed")), "F");
        AddResource("Loose/plain", "P");
        AddResource("Loose/kept", "K");
    }
    // Fills in the target, field path and resource path alone; the asset name stays empty until a
    // restore works it out.
    static std::shared_ptr<RefRes> Entry(torvex::Object* target, const std::string& field, const std::string& res) {
        auto r = std::make_shared<RefRes>();
        r->target = torvex::Ref<torvex::Object>(target);
        r->fieldPath = field;
        r->resPath = res;
        return r;
    }
    // A stored template with the component and the stripper's records.
    torvex::Ref<torvex::SceneObject> Template(std::vector<std::shared_ptr<RefRes>> (*make)(StrippedRefs*)) {
        // Must be open while the objects are created: it is what makes them count as stored ones
        // with positive ids, which the restore treats as a template.
        torvex::StorageLoadScope stored;
        auto go = torvex::SceneObject::CreateTemplate("stripped");
        auto cmp = go->AddComponent<StrippedRefs>();
        auto s = go->AddComponent<AssetStripper>();
        // The records point at the component, so it has to exist before they are made.
        s->mRef = make(cmp.Get());
        return go;
    }
};

TEST_F(StripperTest, DeferredReferencesWrittenOnCompletion) {
    auto kept = torvex::BuiltinResources::Load<torvex::TextAsset>("Loose/kept");
    // Template takes a plain function pointer, so this lambda cannot capture anything; that is why
    // mKept and mList are set afterwards.
    auto tmpl = Template([](StrippedRefs* c) {
        return std::vector<std::shared_ptr<RefRes>>{
            Entry(c, "mLate", AssetManager::GetInPath(std::string_view("late"))),
            Entry(c, "mFixed", AssetManager::GetInPath(std::string_view("fixed"))),
            Entry(c, "mPlain", "Loose/plain"),
            Entry(c, "mKept", "Loose/plain"),
            Entry(c, "mMissing", "Loose/plain"),
            Entry(c, "mNext.mLate", "Loose/plain"),
            Entry(c, "mList.1", "Loose/plain"),
            Entry(c, "mList.7", "Loose/plain"),
        };
    });
    ASSERT_GT(tmpl->GetInstanceID(), 0);
    auto cmp = tmpl->GetComponent<StrippedRefs>();
    cmp->mKept = kept;
    cmp->mList = std::make_shared<corelib::ValueArray>();
    cmp->mList->elementType = &torvex::TextAsset::StaticType();
    // Two empty slots: index 1 is valid and index 7 is out of range.
    cmp->mList->items = {corelib::Value(), corelib::Value()};
    auto stripper = tmpl->GetComponent<AssetStripper>();

    // The template pass fills what it can and keeps only the deferred entry.
    AssetStripper::RestoreGo(tmpl);
    ASSERT_TRUE(cmp->mFixed && cmp->mPlain);
    EXPECT_EQ(cmp->mFixed->text(), "F");
    EXPECT_EQ(cmp->mPlain->text(), "P");
    // The record for this field names "Loose/plain", so an overwrite would have changed its text
    // from K to P.
    EXPECT_EQ(cmp->mKept, kept);  // never overwritten
    EXPECT_FALSE(cmp->mLate);
    EXPECT_TRUE(LoggedContaining("AssetStripper Restore Warning : val was exist "));
    // A record that fails is logged and skipped without stopping the rest: "mList.1" comes after
    // two failing ones and is still filled.
    EXPECT_TRUE(LoggedContaining("[mMissing] error :can not get FieldInfo"));
    EXPECT_TRUE(LoggedContaining("[mNext.mLate] error :obj[1] is null"));
    EXPECT_TRUE(LoggedContaining("[mList.7] error[1] :"));
    EXPECT_FALSE(cmp->mList->items[0].AsObject());
    auto element = std::dynamic_pointer_cast<torvex::TextAsset>(cmp->mList->items[1].AsObject());
    ASSERT_TRUE(element);
    EXPECT_EQ(element->text(), "P");
    ASSERT_TRUE(stripper->mRef);
    ASSERT_EQ(stripper->mRef->size(), 1u);
    // The pass has derived the asset name from the resource path, and the later completion looks
    // the record up by it.
    EXPECT_EQ((*stripper->mRef)[0]->assetName, "late");
    AssetStripper::RestoreGo(tmpl);  // a second hand-out keeps it deferred
    ASSERT_TRUE(stripper->mRef);
    EXPECT_EQ(stripper->mRef->size(), 1u);
    // Deferring alone neither loads the asset nor creates it in the manager.
    EXPECT_FALSE(AssetManager::GetAsset("late"));
    ClearLog();
    EXPECT_FALSE(stripper->Contains(nullptr));
    EXPECT_TRUE(Logged("can not hold assset on asset"));

    // The copy holds "late" and gets its reference once it completes; the template does not.
    auto copy = torvex::Instantiate(tmpl.Get());
    // A negative id marks a run-time copy, for which the deferred record is now loaded instead of
    // being kept.
    ASSERT_LT(copy->GetInstanceID(), 0);
    auto copied = copy->GetComponent<StrippedRefs>();
    auto holder = copy->GetComponent<AssetStripper>();
    ASSERT_TRUE(holder);
    AssetPtr late = AssetManager::GetAsset("late");
    ASSERT_TRUE(late);
    ASSERT_TRUE(late->isDone());
    ASSERT_TRUE(copied->mLate);
    EXPECT_EQ(copied->mLate.Get(), late->res().Get());
    // The record was made for the template's component, yet the copy's field was written: its
    // target was carried over to the copy.
    EXPECT_FALSE(cmp->mLate);
    EXPECT_TRUE(holder->Contains(late.get()));
    EXPECT_FALSE(holder->mRef);

    AssetManager::releaseInterval = 0;
    // The copy's stripper holds the asset, so this release must leave it loaded.
    AssetManager::ReleaseAsset(80);
    EXPECT_EQ(late->status(), Asset::STATUS_DONE);
    torvex::DestroyImmediate(copy.Get());
    // Steps the unloading and the manager by hand, so the first release is over before the second
    // is requested.
    torvex::AssetRequestPump::StepAll();
    AssetManager::FrameStep();
    AssetManager::ReleaseAsset(80);
    // The same level now disposes the asset, which shows that the destroyed copy was what kept it.
    EXPECT_EQ(late->status(), Asset::STATUS_INTERRUPTED);
}

TEST_F(StripperTest, ChainOfOneAssetIsWrittenOnEachCompletion) {
    auto s = torvex::SceneObject::Create("copy")->AddComponent<StrippedRefs>();
    auto a = Entry(s.Get(), "mLate", "x/late");
    auto b = Entry(s.Get(), "mKept", "x/late");
    // Set by hand because no template pass runs here to derive the name.
    a->assetName = b->assetName = "late";
    // Records of one asset form a list through next. The dictionary gets just the head, b, and a
    // is reached from it.
    b->next = a;
    AssetPtr late = AssetManager::LoadAsset("late");
    auto stripper = s->sceneObject()->AddComponent<AssetStripper>();
    stripper->mRefDic = std::make_unique<std::unordered_map<std::string, std::shared_ptr<RefRes>>>();
    (*stripper->mRefDic)["late"] = b;
    // Called directly with an asset that is already loaded. This single call has to walk the chain
    // and write both fields.
    stripper->OnAssetComplete(late.get());
    ASSERT_TRUE(s->mLate && s->mKept);
    EXPECT_EQ(s->mLate->text(), "L");
    EXPECT_EQ(s->mKept->text(), "L");
}

TEST_F(StripperTest, CopyWithNothingPendingLosesTheComponent) {
    auto tmpl = Template([](StrippedRefs* c) {
        return std::vector<std::shared_ptr<RefRes>>{Entry(c, "mPlain", "Loose/plain")};
    });
    auto copy = torvex::Instantiate(tmpl.Get());
    // RestoreGo was not called for this template, so instantiating it is enough to fill the field.
    ASSERT_TRUE(copy->GetComponent<StrippedRefs>()->mPlain);
    auto s = copy->GetComponent<AssetStripper>();
    // The removal may be immediate or still waiting to be carried out, and both are accepted.
    EXPECT_TRUE(!s || s->IsDestroyPending());
}

}  // namespace
}  // namespace assets_test
