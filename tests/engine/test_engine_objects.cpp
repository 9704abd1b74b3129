/*
 * Checks how scene objects and components are identified, found, copied and destroyed, using small
 * component classes defined here. A test usually builds a little hierarchy, acts on it through
 * creation, Instantiate or a destroy call, and then reads ids, references or search results back.
 * Holder carries most of the copying tests, because its fields show which values are taken over,
 * which references are redirected into the copy, and how often Awake ran. Order matters
 * throughout: searches are expected in creation or depth-first order, and deferred destruction
 * takes effect only once a frame has run.
 */
#include "engine/engine_fixture.h"
#include "platform/engine/Input.h"
#include "platform/engine/assets/TextAsset.h"

namespace torvex::test {
namespace {

using Objects = EngineTest;

// Not derived from any component class, so a lookup by this type has to find the component through
// its other base.
struct IWidget {
    virtual ~IWidget() = default;
    virtual int Kind() const = 0;
};

struct Base : ScriptComponent {};
struct Derived : Base, IWidget {
    int Kind() const override { return 7; }
};

// Probe component for copying. Its awakes counter is left out of CopyFieldsFrom, so on a copy it
// counts only the Awake calls that copy itself received. A new field is lost in copies unless it
// is added to CopyFieldsFrom too.
struct Holder : ScriptComponent {
    int count = 0;
    std::string label;
    Ref<SceneObject> target;  // may point inside or outside the copied subtree
    Ref<Holder> peer;
    int awakes = 0;
    void Awake() override { ++awakes; }
    void CopyFieldsFrom(const Component& source, const CloneMap& map) override {
        ScriptComponent::CopyFieldsFrom(source, map);
        // The cast is unchecked, so the source must really be a Holder.
        auto& s = static_cast<const Holder&>(source);
        count = s.count;
        label = s.label;
        // Remap turns a reference to something inside the copied subtree into its counterpart in
        // the copy, and leaves a reference to anything outside as it was. A plain assignment would
        // leave the copy pointing into its template.
        target = map.Remap(s.target);
        peer = map.Remap(s.peer);
    }
};

TEST_F(Objects, TextFormAndInstanceIdSign) {
    auto o = SceneObject::Create("Hero");
    EXPECT_EQ(o->ToString(), "Hero (SceneObject)");
    EXPECT_LT(o->GetInstanceID(), 0);
    auto h = o->AddComponent<Holder>();
    EXPECT_EQ(h->ToString(), "Hero (Holder)");
    EXPECT_LT(h->GetInstanceID(), 0);
    Ref<SceneObject> stored;
    {
        // The sign of an id tells the two origins apart: objects made while this scope is alive
        // get positive ids, those made at run time get negative ones. The inner braces end the
        // scope before the checks.
        StorageLoadScope scope;
        stored = SceneObject::CreateTemplate("Stored");
    }
    EXPECT_GT(stored->GetInstanceID(), 0);
    EXPECT_GT(stored->transform()->GetInstanceID(), 0);
    // The copy is a run-time object even though its source came from storage.
    EXPECT_LT(Instantiate(stored)->GetInstanceID(), 0);
}

TEST_F(Objects, CopiesMadeInsideAStorageLoadAreRunTimeObjects) {
    Ref<SceneObject> stored;
    Ref<TextAsset> text;
    {
        StorageLoadScope scope;
        stored = SceneObject::CreateTemplate("Stored");
        stored->AddComponent<Holder>();
        text = TextAsset::FromText("t", "x");
        // A copy made while storage is being read (a template's Awake instantiating) is still
        // made at run time.
        auto copy = Instantiate(stored);
        EXPECT_LT(copy->GetInstanceID(), 0);
        EXPECT_LT(copy->transform()->GetInstanceID(), 0);
        EXPECT_LT(copy->GetComponent<Holder>()->GetInstanceID(), 0);
        // Copying through a base-class reference to a component must give the same kind of id as
        // copying the object.
        EXPECT_LT(Instantiate(Ref<Component>(stored->GetComponent<Holder>()))->GetInstanceID(), 0);
        EXPECT_LT(Instantiate(text)->GetInstanceID(), 0);
        // What storage loads after the copies still counts as loaded.
        EXPECT_GT(TextAsset::FromText("u", "y")->GetInstanceID(), 0);
    }
    EXPECT_GT(stored->GetInstanceID(), 0);
    EXPECT_GT(text->GetInstanceID(), 0);
}

TEST_F(Objects, RefConvertsThroughWeakObject) {
    auto o = SceneObject::Create("a");
    auto h = o->AddComponent<Holder>();
    std::weak_ptr<corelib::Object> w = h.ToWeak();
    Ref<Holder> back = Ref<Holder>::FromWeak(w);
    EXPECT_TRUE(back == h);
    // The weak pointer refers to a Holder, so asking for a SceneObject gives a null reference
    // instead of a wrongly typed one.
    EXPECT_TRUE(Ref<SceneObject>::FromWeak(w) == nullptr);  // another class
    Ref<Component> asComponent = h;
    EXPECT_TRUE(asComponent.As<Holder>() == h);
    // Destroying the object takes its component along. The reference held in back then compares
    // equal to null, although nobody reset it.
    DestroyImmediate(o);
    EXPECT_TRUE(back == nullptr);
    EXPECT_TRUE(Ref<Holder>() == nullptr);
    // Access through a dead reference raises an exception the caller can catch, where a raw
    // pointer would give undefined behaviour.
    EXPECT_THROW(back->count++, MissingReferenceError);
}

TEST_F(Objects, GetComponentByExactTypeBaseAndInterface) {
    auto o = SceneObject::Create("a");
    auto d = o->AddComponent<Derived>();
    EXPECT_TRUE(o->GetComponent<Base>() == d);
    // The exact lookup ignores inheritance: only a Derived is attached, so asking for Base finds
    // nothing here while the plain lookup above succeeds.
    EXPECT_TRUE(o->GetComponentExact<Base>() == nullptr);
    EXPECT_TRUE(o->GetComponentExact<Derived>() == d);
    // A lookup by interface hands back a raw pointer, not a Ref, so it must not be kept beyond the
    // life of the component.
    IWidget* w = o->GetComponent<IWidget>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Kind(), 7);
    EXPECT_TRUE(o->GetComponent<Transform>() != nullptr);
    // The transform counts as a component: Transform plus Derived makes 2, so the valid indices
    // are 0 and 1 and index 2 below is out of range.
    EXPECT_EQ(o->componentCount(), 2);
    EXPECT_TRUE(o->GetComponent<Holder>() == nullptr);
    EXPECT_THROW(o->GetComponentAtIndex(2), corelib::ArgumentOutOfRangeException);
}

TEST_F(Objects, HierarchySearchesSkipInactiveByDefault) {
    auto root = SceneObject::Create("root");
    auto a = SceneObject::Create("a");
    auto b = SceneObject::Create("b");
    auto c = SceneObject::Create("c");
    // Builds root with children a and b, and c below a. The components are added in the order c,
    // b, root, so a result in creation order would differ from the expected depth-first one.
    a->transform()->SetParent(root->transform());
    b->transform()->SetParent(root->transform());
    c->transform()->SetParent(a->transform());
    auto hc = c->AddComponent<Holder>();
    auto hb = b->AddComponent<Holder>();
    auto hr = root->AddComponent<Holder>();
    // Self first, then depth first in sibling order: root, a, c, b.
    auto all = root->GetComponentsInChildren<Holder>();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_TRUE(all[0] == hr);
    EXPECT_TRUE(all[1] == hc);
    EXPECT_TRUE(all[2] == hb);
    // Only a is switched off, but c counts as inactive through its parent. That leaves the holders
    // on root and b, hence 2 by default and 3 when inactive ones are asked for.
    a->SetActive(false);
    EXPECT_EQ(root->GetComponentsInChildren<Holder>().size(), 2u);
    EXPECT_EQ(root->GetComponentsInChildren<Holder>(true).size(), 3u);
    EXPECT_TRUE(c->GetComponentInParent<Holder>() == hr);  // c and a are skipped
    EXPECT_TRUE(c->GetComponentInParent<Holder>(true) == hc);
    EXPECT_TRUE(b->GetComponentInParent<Holder>() == hb);
    // The upward search starts at the object itself, so it finds the holders of both b and root.
    EXPECT_EQ(b->GetComponentsInParent<Holder>().size(), 2u);
    EXPECT_TRUE(FindObjectOfType<Holder>() != nullptr);
    EXPECT_EQ(FindObjectsOfType<Holder>().size(), 2u);
    EXPECT_EQ(FindObjectsOfType<Holder>(true).size(), 3u);
}

// The name becomes the suffix of the generated test's name, so it must be unique and made of
// characters allowed in an identifier.
struct InstantiateCase {
    const char* name;
    bool templateActive;
};

class InstantiateAwake : public EngineTest, public ::testing::WithParamInterface<InstantiateCase> {};

TEST_P(InstantiateAwake, AwakeRunsInsideTheCallOnlyForActiveCopies) {
    auto tmpl = SceneObject::Create("tmpl");
    auto child = SceneObject::Create("child");
    child->transform()->SetParent(tmpl->transform());
    auto th = tmpl->AddComponent<Holder>();
    child->AddComponent<Holder>();
    tmpl->SetActive(GetParam().templateActive);
    Ref<SceneObject> copy = Instantiate(tmpl);
    // Inactive objects are included, as otherwise the inactive case would find no holders at all.
    auto copies = copy->GetComponentsInChildren<Holder>(true);
    ASSERT_EQ(copies.size(), 2u);
    int expected = GetParam().templateActive ? 1 : 0;
    for (auto& h : copies) EXPECT_EQ(h->awakes, expected);
    if (!GetParam().templateActive) {
        // Awake was only postponed: activating the root of the copy delivers it once to the root
        // and to the child, whose own active flag was never cleared.
        copy->SetActive(true);
        for (auto& h : copies) EXPECT_EQ(h->awakes, 1);
    }
    // Only the root of a copy gets the suffix. Descendants keep their names, so lookups by path
    // below the root go on working.
    EXPECT_EQ(copy->name(), "tmpl(Clone)");
    EXPECT_EQ(copy->transform()->GetChild(0)->sceneObject()->name(), "child");
    EXPECT_TRUE(copy->transform()->parent() == nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, InstantiateAwake,
                         ::testing::Values(InstantiateCase{"activeTemplate", true},
                                           InstantiateCase{"inactiveTemplate", false}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Objects, InstantiateOfStoredTemplateRunsOccasionsOnlyOnTheCopy) {
    auto tmpl = SceneObject::CreateTemplate("stored");
    auto h = tmpl->AddComponent<Holder>();
    EXPECT_EQ(h->awakes, 0);
    auto copy = Instantiate(tmpl);
    EXPECT_EQ(copy->GetComponent<Holder>()->awakes, 1);
    EXPECT_EQ(h->awakes, 0);
    // The template also has a Holder, but searches over live objects pass it by and find the one
    // on the copy.
    EXPECT_TRUE(FindObjectOfType<Holder>() == copy->GetComponent<Holder>());
}

TEST_F(Objects, InstantiateCopiesFieldsAndRemapsInnerReferences) {
    auto outside = SceneObject::Create("outside");
    auto tmpl = SceneObject::Create("tmpl");
    auto child = SceneObject::Create("child");
    child->transform()->SetParent(tmpl->transform());
    child->SetLayer(5);
    child->SetTag("Player");
    child->transform()->SetLocalPosition({1, 2, 3});
    auto a = tmpl->AddComponent<Holder>();
    auto b = child->AddComponent<Holder>();
    a->count = 3;
    a->label = "x";
    a->target = child;
    a->peer = b;
    // The two holders cover both kinds of reference: a points at the child and its component
    // inside the tree, b at an object outside it.
    b->target = outside;
    b->SetEnabled(false);

    auto copy = Instantiate(tmpl);
    auto ca = copy->GetComponent<Holder>();
    auto cchild = copy->transform()->GetChild(0)->sceneObject();
    auto cb = cchild->GetComponent<Holder>();
    EXPECT_EQ(ca->count, 3);
    EXPECT_EQ(ca->label, "x");
    // Must be the child of the copy. The outside reference checked below has to stay unchanged
    // instead.
    EXPECT_TRUE(ca->target == Ref<SceneObject>(cchild));
    EXPECT_TRUE(ca->peer == cb);
    EXPECT_TRUE(cb->target == outside);
    EXPECT_FALSE(cb->enabled());
    EXPECT_EQ(cchild->layer(), 5);
    EXPECT_TRUE(cchild->CompareTag("Player"));
    EXPECT_EQ(cchild->transform()->localPosition(), Vec3(1, 2, 3));

    // Instantiating a component copies the object that owns it and returns the matching component
    // on the copy. As the child is now the root of what is copied, it receives the suffix.
    auto viaComponent = Instantiate(b);
    EXPECT_TRUE(viaComponent != nullptr);
    EXPECT_EQ(viaComponent->sceneObject()->name(), "child(Clone)");
    EXPECT_EQ(viaComponent->transform()->position(), child->transform()->position());
}

TEST_F(Objects, LayerRangeIsChecked) {
    auto o = SceneObject::Create("a");
    // Layers run from 0 to 31. Both rejected calls below must leave the stored 31 untouched.
    o->SetLayer(31);
    EXPECT_THROW(o->SetLayer(32), corelib::ArgumentOutOfRangeException);
    EXPECT_THROW(o->SetLayer(-1), corelib::ArgumentOutOfRangeException);
    EXPECT_EQ(o->layer(), 31);
    EXPECT_EQ(Layers::NameToLayer("UI"), 5);
    // An unknown name gives -1 instead of an exception. SetLayer refuses that value, so a caller
    // has to check it first.
    EXPECT_EQ(Layers::NameToLayer("Nope"), -1);
}

TEST_F(Objects, FindByNameAndPath) {
    auto root = SceneObject::Create("UI");
    auto panel = SceneObject::Create("Panel");
    panel->transform()->SetParent(root->transform());
    // A bare name matches at any depth, whereas a path with a slash has to follow the parent
    // chain.
    EXPECT_TRUE(SceneObject::Find("Panel") == panel);
    EXPECT_TRUE(SceneObject::Find("UI/Panel") == panel);
    EXPECT_TRUE(SceneObject::Find("UI/None") == nullptr);
    EXPECT_EQ(root->transform()->Find(""), root->transform());
    EXPECT_EQ(root->transform()->Find("Panel"), panel->transform());
    panel->SetActive(false);
    EXPECT_TRUE(SceneObject::Find("Panel") == nullptr);
}

// Names of the live scene objects in enumeration order.
std::vector<std::string> SceneObjectNames() {
    std::vector<std::string> out;
    // The table lists components as well, so the cast keeps only the scene objects.
    ObjectTable::ForEach([&](Object& o) {
        if (dynamic_cast<SceneObject*>(&o)) out.push_back(o.name());
    });
    return out;
}

TEST_F(Objects, EnumerationKeepsCreationOrderAcrossRemovals) {
    std::vector<Ref<SceneObject>> made;
    for (int i = 0; i < 200; ++i) made.push_back(SceneObject::Create("o" + std::to_string(i)));
    // Read the id now: the first object is destroyed in the loop, and its reference cannot be
    // asked afterwards.
    const int32_t firstId = made[0]->GetInstanceID();
    // Remove most of them, from the front, the middle and the back, over several frames, so
    // the table compacts in between.
    std::vector<std::string> expect;
    for (int i = 0; i < 200; ++i) {
        // The survivors are 3, 10, 17 and so on up to 199, which makes 29. The other odd numbers
        // are destroyed at once and the other even ones are queued until a frame runs.
        if (i % 7 == 3 || i == 199) expect.push_back("o" + std::to_string(i));
        else if (i % 2) DestroyImmediate(made[static_cast<size_t>(i)]);
        else Destroy(made[static_cast<size_t>(i)]);
        if (i % 50 == 0) Frame();
    }
    // Flushes the destroys queued since the frame at 150. Without it those objects would still be
    // in the table.
    Frame();
    auto late = SceneObject::Create("late");
    expect.push_back("late");
    EXPECT_EQ(SceneObjectNames(), expect);
    // With the late object there are 30 survivors, so the table must hold 60 entries.
    EXPECT_EQ(ObjectTable::Count(), 2 * expect.size());  // each with its transform

    // Serials follow creation; the typed enumeration keeps the same order.
    std::vector<std::string> typed;
    uint64_t last = 0;
    for (auto& r : ObjectTable::All<SceneObject>()) {
        // Strictly greater, so two objects can never share a serial, and starting from 0 means
        // that the first one must be above 0.
        EXPECT_GT(r->creationSerial(), last);
        last = r->creationSerial();
        typed.push_back(r->name());
    }
    EXPECT_EQ(typed, expect);
    EXPECT_TRUE(ObjectTable::FindById(late->GetInstanceID()) == late.Get());
    // An id whose object is gone gives null, not whatever took its place in the table.
    EXPECT_EQ(ObjectTable::FindById(firstId), nullptr);
}

TEST_F(Objects, LookupsByNameAndTypeFollowRenamesAndSubclasses) {
    auto a = SceneObject::Create("a");
    auto b = SceneObject::Create("b");
    auto c = SceneObject::Create("a");
    EXPECT_TRUE(SceneObject::Find("a") == a);  // the first created of that name
    a->SetName("z");
    // The name lookup must forget the old name at once, so the younger object called a is now the
    // first match.
    EXPECT_TRUE(SceneObject::Find("a") == c);
    EXPECT_TRUE(SceneObject::Find("z") == a);
    b->SetName("a");  // renamed to an older object's name: creation order still decides
    EXPECT_TRUE(SceneObject::Find("a") == b);
    DestroyImmediate(b);
    EXPECT_TRUE(SceneObject::Find("a") == c);

    // Objects of several classes below the asked one come in creation order.
    auto d1 = c->AddComponent<Derived>();
    // Created between two Derived components, so a search that gathered the results class by class
    // would return them in the wrong order.
    auto base = a->AddComponent<Base>();
    auto d2 = SceneObject::Create("d")->AddComponent<Derived>();
    auto all = FindObjectsOfType<Base>();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_TRUE(all[0] == d1);
    EXPECT_TRUE(all[1] == base);
    EXPECT_TRUE(all[2] == d2);
    EXPECT_TRUE(FindObjectOfType<Base>() == d1);
    // This hides d1 only. The first Base found is then the one on a, and of the two Derived
    // components just d2 remains.
    c->SetActive(false);
    EXPECT_TRUE(FindObjectOfType<Base>() == base);
    EXPECT_EQ(FindObjectsOfType<Base>(true).size(), 3u);
    EXPECT_EQ(FindObjectsOfType<Derived>().size(), 1u);
    EXPECT_TRUE(FindObjectOfType<Holder>() == nullptr);
}

}  // namespace
}  // namespace torvex::test
