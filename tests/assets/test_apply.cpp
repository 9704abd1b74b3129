// Field-path conversions with their error texts, and application through a component's own
// callback, a handler of its type and reflection, only over the expected old value; type ids and
// the preset hub.

#include "assets/AssetHub.h"
#include "assets/AssetLink.h"
#include "assets_fixture.h"
#include "platform/engine/assets/Font.h"
#include "platform/engine/assets/Material.h"
#include "platform/engine/assets/Sprite.h"
#include "platform/engine/assets/Texture.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ScriptComponent.h"

namespace assets_test {

// Reflection targets: a private field on the base class, a reference to another component and
// an array of objects.
class ApplyBase : public torvex::ScriptComponent {
public:
    // Registered as private on the base type, so a lookup that starts from ApplyTarget or
    // ApplyLeaf has to search base types and non-public fields to find it. The C++ member itself
    // is public so that the tests can read it directly.
    torvex::Ref<torvex::Object> mHidden;
    static const corelib::Type& StaticType() {
        static const corelib::Type& t = corelib::Type::Register<ApplyBase>("Vask.Test.ApplyBase", "VaskTests")
                                            .Base<torvex::ScriptComponent>()
                                            .Field("mHidden", &ApplyBase::mHidden, corelib::Visibility::Private)
                                            .Done();
        return t;
    }
};

class ApplyTarget : public ApplyBase {
public:
    torvex::Ref<torvex::TextAsset> mText;
    // Has the type of its owner, so a dotted path can go through it to any field of ApplyTarget
    // again. It is empty until a test assigns it.
    torvex::Ref<ApplyTarget> mChild;
    std::shared_ptr<corelib::ValueArray> mArr;
    static const corelib::Type& StaticType() {
        static const corelib::Type& t = corelib::Type::Register<ApplyTarget>("Vask.Test.ApplyTarget", "VaskTests")
                                            .Base<ApplyBase>()
                                            .Field("mText", &ApplyTarget::mText)
                                            .Field("mChild", &ApplyTarget::mChild)
                                            .Field("mArr", &ApplyTarget::mArr)
                                            .Done();
        return t;
    }
};

// Adds no fields of its own. It gives the tests a type one step below ApplyTarget, so both
// handlers and fields must be found through a base.
class ApplyLeaf : public ApplyTarget {
public:
    static const corelib::Type& StaticType() {
        static const corelib::Type& t =
            corelib::Type::Register<ApplyLeaf>("Vask.Test.ApplyLeaf", "VaskTests").Base<ApplyTarget>().Done();
        return t;
    }
};

namespace {

using vask::AssetLink;
using torvex::Ref;

TEST(AssetLinkPaths, ConversionTable) {
    struct Case {
        const char* in;
        const char* field;
    };
    for (const Case& c : {Case{"m_Materials.Array.data[2]", "m_Materials.2"}, Case{"a.Array.data[1].b", "a.1.b"},
                          Case{"plain", "plain"}, Case{"a.Array.data[1].Array.data[0]", "a.1.0"}})
        EXPECT_EQ(AssetLink::PropertyToFieldPath(c.in), c.field) << c.in;
    // Only an all-digit segment that follows a name becomes an array index: "a.1.b" gives
    // "a.Array.data[1].b", while "a.1x" and ".1" come back unchanged.
    for (const Case& c : {Case{"m_Materials.2", "m_Materials.Array.data[2]"}, Case{"a.1.b", "a.Array.data[1].b"},
                          Case{"a.1x", "a.1x"}, Case{"a.b", "a.b"}, Case{".1", ".1"}, Case{"", ""}, Case{"a", "a"}})
        EXPECT_EQ(AssetLink::FieldToPropertyPath(c.in), c.field) << c.in;
    for (const char* bad : {"a.Array.data[1", "a.Array.data[1.b]"}) {
        try {
            AssetLink::PropertyToFieldPath(bad);
            ADD_FAILURE() << bad;
        } catch (const corelib::FormatException& e) {
            EXPECT_EQ(std::string(e.what()), std::string("propertyPath : ") + bad + "  wrap error : array idx parse failed");
        }
    }
    EXPECT_THROW(AssetLink::PropertyToFieldPath("a.Array.data[x]"), corelib::FormatException);
}

// A widget that owns "mAtlas".
class Widget : public torvex::ScriptComponent, public vask::IAssetApply {
public:
    // The result tells whether the field belongs to this component, not whether anything was
    // written. A mismatch on "mAtlas" still returns true, so a refused value is not offered to the
    // later steps.
    bool OnApplyAsset(const std::string& field, Ref<torvex::Object>& from, const Ref<torvex::Object>& to) override {
        if (field != "mAtlas") return false;
        // The force marker matches whatever is held; any other value must equal the current one.
        // On a write, from is updated to the new value, so the caller can pass it back as the next
        // expected value.
        if (from == AssetLink::FORCE_APPLY_FROM() || from == atlas) {
            atlas = to;
            from = atlas;
        }
        return true;
    }
    Ref<torvex::Object> atlas;
};

class ApplyTest : public AssetsTest {};

TEST_F(ApplyTest, CallbackThenHandlerOnlyOverTheExpectedValue) {
    auto go = torvex::SceneObject::Create("w");
    auto w = go->AddComponent<Widget>();
    auto x = torvex::SceneObject::Create("x");
    auto y = torvex::SceneObject::Create("y");
    Ref<torvex::Object> X(x.Get()), Y(y.Get());
    Ref<torvex::Object> from = AssetLink::FORCE_APPLY_FROM();
    AssetLink::ApplyAsset(w.Get(), "mAtlas", from, X);
    EXPECT_EQ(w->atlas, X);
    EXPECT_EQ(from, X);
    Ref<torvex::Object> stale = Y;
    // The field holds X while the caller expects Y, so the callback claims the field but writes
    // nothing.
    AssetLink::ApplyAsset(w.Get(), "mAtlas", stale, Y);
    EXPECT_EQ(w->atlas, X);  // not what the caller expected: left alone
    // The first call left from equal to X, which is still what the widget holds, so this write
    // goes through without the force marker.
    AssetLink::ApplyAsset(w.Get(), "mAtlas", from, Y);
    EXPECT_EQ(w->atlas, Y);
    // A field the callback does not own goes to the handler of the nearest registered type.
    static std::string seen;
    seen.clear();
    // This handler accepts every field and records its name, so seen would become "m_Sprite" if
    // the walk ever called it. It captures nothing and can reach seen only because that is static.
    AssetLink::SetAssetApply(&torvex::ScriptComponent::StaticType(),
                             [](torvex::Component*, const std::string& f, Ref<torvex::Object>&,
                                     const Ref<torvex::Object>&) {
                                 seen = f;
                                 return true;
                             });
    Ref<torvex::Object> any;
    AssetLink::ApplyAsset(w.Get(), "m_Sprite", any, X);
    EXPECT_EQ(seen, "");  // the script-component base stops the walk
    EXPECT_FALSE(AssetLink::GetAssetApply(nullptr));
}

class ReflectTest : public AssetsTest {
protected:
    void SetUp() override {
        AssetsTest::SetUp();
        vask::AssetTreeData t;
        t.subs = {""};
        t.assets = {Rec("a")};
        InitWith(t);
        // Asks the manager for the path instead of spelling it out, so the text sits where loading
        // "a" will look for it.
        AddResource(AssetManager::GetInPath(std::string_view("a")), "A");
        go_ = torvex::SceneObject::Create("target");
        cmp_ = go_->AddComponent<ApplyTarget>();
        // Both are plain scene objects: valid values for a field of type Object, but the wrong
        // kind for mText. The handler test relies on that.
        x_ = Ref<torvex::Object>(torvex::SceneObject::Create("x").Get());
        y_ = Ref<torvex::Object>(torvex::SceneObject::Create("y").Get());
    }
    Ref<torvex::SceneObject> go_;
    Ref<ApplyTarget> cmp_;
    Ref<torvex::Object> x_, y_;
};

TEST_F(ReflectTest, OnlyOverTheExpectedValue) {
    // A private field of the base class, reached directly and through a dotted path.
    Ref<torvex::Object> from;  // the field holds nothing yet
    AssetLink::ApplyAsset(cmp_.Get(), "mHidden", from, x_);
    EXPECT_EQ(cmp_->mHidden, x_);
    EXPECT_EQ(from, x_);
    Ref<torvex::Object> stale = y_;
    // The field holds x_ and the caller expects y_, so the write is refused. The caller's
    // reference stays as it was, and the log line names the value found in the field.
    AssetLink::ApplyAsset(cmp_.Get(), "mHidden", stale, y_);
    EXPECT_EQ(cmp_->mHidden, x_);
    EXPECT_EQ(stale, y_);
    EXPECT_TRUE(LoggedContaining("[mHidden] error : res[" + x_->ToString() + "] exists"));
    Ref<torvex::Object> force = AssetLink::FORCE_APPLY_FROM();
    AssetLink::ApplyAsset(cmp_.Get(), "mHidden", force, y_);
    EXPECT_EQ(cmp_->mHidden, y_);
    EXPECT_EQ(force, y_);
    // A destroyed value equals null.
    torvex::DestroyImmediate(y_.Get());
    Ref<torvex::Object> none;
    // mHidden still refers to the destroyed y_, so an empty expected value matches only because a
    // destroyed object compares equal to null.
    AssetLink::ReflectApply(cmp_.Get(), "mHidden", none, x_);
    EXPECT_EQ(cmp_->mHidden, x_);

    auto child = torvex::SceneObject::Create("child")->AddComponent<ApplyTarget>();
    cmp_->mChild = child;
    Ref<torvex::Object> f2 = AssetLink::FORCE_APPLY_FROM();
    // The walk steps through mChild and writes on the child component, including its private base
    // field.
    AssetLink::ApplyAsset(cmp_.Get(), "mChild.mHidden", f2, x_);
    EXPECT_EQ(child->mHidden, x_);

    // Array elements by index; a bad index changes nothing.
    auto arr = std::make_shared<corelib::ValueArray>();
    arr->elementType = &torvex::Object::StaticType();
    arr->items = {corelib::Value(), corelib::Value()};
    cmp_->mArr = arr;
    Ref<torvex::Object> f3;
    // Indexes count from zero, so "mArr.1" is the second of the two slots. The slot is empty and
    // so is f3, so the expected value matches; slot 0 must stay empty.
    AssetLink::ApplyAsset(cmp_.Get(), "mArr.1", f3, x_);
    EXPECT_FALSE(arr->items[0].AsObject());
    EXPECT_EQ(arr->items[1].AsObject().get(), x_.Get());
}

TEST_F(ReflectTest, PathFailuresAreLogLines) {
    struct Case {
        const char* path;
        const char* line;
    };
    // The array exists but has no items, so the index cases fail on the index and not on a null
    // array. mChild stays empty for the "value is null" case.
    cmp_->mArr = std::make_shared<corelib::ValueArray>();
    cmp_->mArr->elementType = &torvex::Object::StaticType();
    for (const Case& c : {Case{"mNope", "[mNope] error : can not get FieldInfo"},
                          Case{"mChild.mHidden", "[mChild.mHidden] error : value is null"},
                          Case{"mArr.x", "[x] IList index invalid"}, Case{"mArr.3", "[3] IList index invalid"}}) {
        // Clearing the log for each path keeps a line from an earlier case from satisfying this
        // one.
        ClearLog();
        Ref<torvex::Object> from = AssetLink::FORCE_APPLY_FROM();
        EXPECT_NO_THROW(AssetLink::ApplyAsset(cmp_.Get(), c.path, from, x_)) << c.path;
        EXPECT_TRUE(LoggedContaining(std::string("AssetLink.ApplyAsset ") + cmp_->ToString() + c.line)) << c.path;
    }
    // The path up to the missing part, at depth.
    cmp_->mChild = torvex::SceneObject::Create("child")->AddComponent<ApplyTarget>();
    ClearLog();
    Ref<torvex::Object> from = AssetLink::FORCE_APPLY_FROM();
    // The walk stops at mNope, so the message carries the path up to that segment and never
    // mentions z.
    AssetLink::ApplyAsset(cmp_.Get(), "mChild.mNope.z", from, x_);
    EXPECT_TRUE(LoggedContaining(cmp_->ToString() + "[mChild.mNope] error : can not get FieldInfo"));
}

TEST_F(ReflectTest, TypeHandlerOfTheNearestBaseBeforeReflection) {
    auto leaf = torvex::SceneObject::Create("leaf")->AddComponent<ApplyLeaf>();
    // The table lives for the process: the handler keeps no state of this test's frame.
    static int calls;
    calls = 0;
    // Registered for ApplyTarget but used below on an ApplyLeaf, which has no handler of its own.
    // It stays registered after this test, so later tests that apply mText to these types in the
    // same process go through it as well.
    AssetLink::SetAssetApply(&ApplyTarget::StaticType(),
                             [](torvex::Component* c, const std::string& f, Ref<torvex::Object>& from,
                                      const Ref<torvex::Object>& to) {
                                 if (f != "mText") return false;
                                 // Counts before the comparison, so a refused value counts too.
                                 // The forced, stale and wrong-kind calls on mText make 3; the
                                 // mHidden call returns earlier and adds nothing.
                                 ++calls;
                                 auto* t = static_cast<ApplyTarget*>(c);
                                 if (from == AssetLink::FORCE_APPLY_FROM() || from.Get() == t->mText.Get()) {
                                     t->mText = to.As<torvex::TextAsset>();  // a wrong kind clears it
                                     // Read back from the field rather than copied from the
                                     // argument, so after a wrong kind the caller sees an empty
                                     // reference, matching what was stored.
                                     from = Ref<torvex::Object>(t->mText.Get());
                                 }
                                 return true;
                             });
    AssetPtr a = AssetManager::LoadAsset("a");
    Ref<torvex::Object> from = AssetLink::FORCE_APPLY_FROM();
    AssetLink::ApplyAsset(leaf.Get(), "mText", from, a->res());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(leaf->mText.Get(), a->res().Get());
    Ref<torvex::Object> stale = x_;
    AssetLink::ApplyAsset(leaf.Get(), "mText", stale, x_);
    EXPECT_EQ(leaf->mText.Get(), a->res().Get());
    // from still holds the text applied first, so the expected value matches. x_ is not a text
    // asset, the conversion gives none, and the field is cleared.
    AssetLink::ApplyAsset(leaf.Get(), "mText", from, x_);
    EXPECT_FALSE(leaf->mText);
    // A field the handler does not own goes on to reflection.
    Ref<torvex::Object> none;
    AssetLink::ApplyAsset(leaf.Get(), "mHidden", none, x_);
    EXPECT_EQ(leaf->mHidden, x_);
    EXPECT_EQ(calls, 3);
}

TEST_F(ReflectTest, TypeIdsAndTypesAtAPath) {
    AssetPtr a = AssetManager::LoadAsset("a");
    EXPECT_EQ(AssetLink::GetTypeId(a->res()), std::optional<std::string>("10"));
    EXPECT_EQ(AssetLink::GetTypeId(Ref<torvex::Object>(go_.Get())), std::optional<std::string>("2"));
    // A script component's id is its registered type name and the second registration argument,
    // joined by a comma without a space.
    EXPECT_EQ(AssetLink::GetTypeId(Ref<torvex::Object>(cmp_.Get())), "Vask.Test.ApplyTarget,VaskTests");
    EXPECT_EQ(AssetLink::GetTypeId(nullptr), std::nullopt);
    EXPECT_EQ(AssetLink::GetTypeById("10"), &torvex::TextAsset::StaticType());
    EXPECT_EQ(AssetLink::GetTypeById("8"), &torvex::Material::StaticType());
    EXPECT_EQ(AssetLink::GetTypeById(""), &torvex::Object::StaticType());
    // An empty id and an unknown id both resolve to the Object type, so this result alone cannot
    // show that an id was valid.
    EXPECT_EQ(AssetLink::GetTypeById("No.Such.Type"), &torvex::Object::StaticType());
    EXPECT_EQ(AssetLink::GetAssetByTypeId(a, "10"), a->res());
    EXPECT_EQ(AssetLink::GetAssetByTypeId(a, ""), a->res());
    EXPECT_FALSE(AssetLink::GetAssetByTypeId(a, "1"));
    // An unknown id finds no asset, even though the type lookup above falls back to Object for the
    // same string. An empty id does return the main object.
    EXPECT_FALSE(AssetLink::GetAssetByTypeId(a, "No.Such.Type"));
    EXPECT_FALSE(AssetLink::GetAssetByTypeId(nullptr, "10"));

    const corelib::Type* t = &ApplyLeaf::StaticType();
    EXPECT_EQ(AssetLink::ReflectType(t, "mHidden"), &torvex::Object::StaticType());
    // Works on declared types only: no instance exists here, yet the path goes through mChild to
    // the type of mText.
    EXPECT_EQ(AssetLink::ReflectType(t, "mChild.mText"), &torvex::TextAsset::StaticType());
    EXPECT_EQ(AssetLink::ReflectType(t, "mChild.mNope"), nullptr);
    EXPECT_EQ(AssetLink::ReflectType(t, "mText.0"), nullptr);
    EXPECT_EQ(AssetLink::ReflectType(nullptr, "mText"), nullptr);
}

TEST_F(ReflectTest, HubAppliesEachAssetOnCompletion) {
    auto hubGo = torvex::SceneObject::CreateTemplate("hub");
    auto hub = hubGo->AddComponent<vask::AssetHub>();
    auto e = std::make_shared<vask::AssetHub::AssetEntry>();
    e->name = "a";
    e->type = AssetLink::ASSET_TYPE_TEXT;
    // The first reference is forced. The second expects x_ while mHidden is empty, so it must be
    // refused without stopping the first.
    e->refs = {{Ref<torvex::Component>(cmp_.Get()), "mText", AssetLink::FORCE_APPLY_FROM()},
               {Ref<torvex::Component>(cmp_.Get()), "mHidden", x_}};  // expects something else
    hub->mAssets = std::vector<std::shared_ptr<vask::AssetHub::AssetEntry>>{e};
    hub->Awake();  // the creation step (a template's components get no occasions of their own)
    // Awake drops the hub's list. The test keeps its own pointer to the entry, which is how the
    // references can still be checked below.
    EXPECT_FALSE(hub->mAssets);
    AssetPtr a = AssetManager::GetAsset("a");
    // No loading step is run by the test, so the asset must already be complete when Awake
    // returns.
    ASSERT_TRUE(a && a->isDone());
    EXPECT_EQ(e->asset, a);
    EXPECT_TRUE(hub->Contains(a.get()));
    EXPECT_EQ(cmp_->mText.Get(), a->res().Get());
    EXPECT_EQ(e->refs[0].res.Get(), a->res().Get());  // tracks what was applied
    EXPECT_FALSE(cmp_->mHidden);                       // held something other than expected
    // A refused reference keeps its expected value; only an applied one moves on to the new
    // object.
    EXPECT_EQ(e->refs[1].res, x_);
}

}  // namespace
}  // namespace assets_test
