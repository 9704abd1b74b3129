/*
 * Creates scene objects, attaches and looks up their components, finds objects by name or path,
 * and deep-copies whole subtrees. An object and its components are registered in ObjectTable and
 * point at each other with raw pointers; the transform sits at index 0 of components_. Copying
 * runs in phases: CloneBuilder builds inactive objects and components, then copies component
 * fields with a map from sources to copies, and only then gives the top copy a scene and lets it
 * wake. Hierarchy activity and destruction are handed to Lifecycle, so an object's links must be
 * complete before those calls.
 */
#include "platform/engine/SceneObject.h"

#include <algorithm>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/ComponentClasses.h"
#include "platform/engine/Log.h"
#include "platform/engine/detail/Engine.h"

namespace torvex {

namespace {

// Must equal SceneManager::kKeptSceneHandle, the scene whose objects survive a load.
constexpr int kDontDestroyScene = 1;

}  // namespace

SceneObject::SceneObject(std::string name) : Object(std::move(name)) {}
SceneObject::~SceneObject() = default;

// The shared pointers made here end with the call and components_ holds raw pointers, so the
// lifetime of both objects rests on their registration in ObjectTable.
Ref<SceneObject> SceneObject::Create(std::string name) {
    auto o = std::make_shared<SceneObject>(std::move(name));
    ObjectTable::Add(o);
    auto t = std::make_shared<Transform>();
    ObjectTable::Add(t);
    t->owner_ = o.get();
    o->components_.push_back(t.get());
    o->transform_ = t.get();
    o->scene_ = detail::Engine().activeScene;
    o->activeInHierarchy_ = true;
    return Ref<SceneObject>(o);
}

// Takes back the scene and activity that Create sets; activeSelf_ stays true, and Build copies
// that flag to clones.
Ref<SceneObject> SceneObject::CreateTemplate(std::string name) {
    Ref<SceneObject> o = Create(std::move(name));
    o->scene_ = 0;
    o->activeInHierarchy_ = false;
    return o;
}

SceneObject* SceneObject::ParentObject() const noexcept {
    return transform_ && transform_->parent() ? transform_->parent()->sceneObject() : nullptr;
}

// Only the root's scene_ counts. A child's own value can differ: in a cloned subtree the children
// keep 0 and just the top copy is given a scene.
int SceneObject::sceneHandle() const noexcept {
    const SceneObject* o = this;
    while (SceneObject* p = o->ParentObject()) o = p;
    return o->scene_;
}

void SceneObject::SetLayer(int layer) {
    if (layer < 0 || layer >= kLayerCount)
        throw corelib::ArgumentOutOfRangeException("layer", "A layer must be in the range 0 to 31.");
    layer_ = layer;
}

// Changes only this object's own flag; RefreshActive works out what that means for the hierarchy.
// Setting the current value again does nothing.
void SceneObject::SetActive(bool active) {
    if (IsDestroyed() || destroying_ || activeSelf_ == active) return;
    activeSelf_ = active;
    Lifecycle::RefreshActive(*this);
}

Component* SceneObject::GetComponentAtIndex(int index) const {
    if (index < 0 || index >= componentCount())
        throw corelib::ArgumentOutOfRangeException("index", "Component index is out of range.");
    return components_[static_cast<size_t>(index)];
}

// The requirement check comes first, so a throw there leaves the object and the table unchanged.
// Owner, class and the entry in components_ are set before Lifecycle::Attached, because Awake can
// run inside it and may look up its own object or component.
void SceneObject::Attach(std::shared_ptr<Component> c, const ComponentClass& cls) {
    if (IsDestroyed() || destroying_)
        throw MissingReferenceError("Cannot add a component to a destroyed scene object.");
    Component* raw = c.get();
    raw->CheckRequiredComponents(*this);
    ObjectTable::Add(c);
    raw->owner_ = this;
    Lifecycle::SetClass(*raw, cls);
    components_.push_back(raw);
    Lifecycle::Attached(*raw);
}

Ref<Component> SceneObject::AddComponent(const ComponentClass& cls) {
    if (!cls.create) throw corelib::ArgumentException("The component class has no factory.", "cls");
    auto c = cls.create();
    Component* raw = c.get();
    // The kind of component is known only from an instance. For a RectTransform that instance is
    // dropped and the existing transform is converted, or returned if it is one already.
    if (dynamic_cast<Transform*>(raw)) {
        if (dynamic_cast<RectTransform*>(raw)) return Ref<Component>(EnsureRectTransform());
        throw corelib::ArgumentException("A scene object has exactly one transform.", "cls");
    }
    Attach(std::move(c), cls);
    return Ref<Component>(raw);
}

Ref<Component> SceneObject::AddComponent(const corelib::Type& type) {
    const ComponentClass* cls = detail::ComponentClassForType(type);
    if (!cls)
        throw corelib::ArgumentException("Type " + type.FullName() + " is not a component class that can be added.",
                                         "type");
    return AddComponent(*cls);
}

Ref<Component> SceneObject::GetComponent(const corelib::Type& type) const {
    for (Component* c : components_)
        if (type.IsInstanceOfType(*c)) return Ref<Component>(c);
    return {};
}

Ref<Component> SceneObject::GetComponent(std::string_view typeName) const {
    // The full name first, then a registered class's Lua-visible name, then any short name.
    const corelib::Type* t = corelib::Type::Find(typeName);
    if (!t)
        if (const ComponentClasses::Entry* e = ComponentClasses::Find(typeName)) t = e->type;
    if (!t) t = corelib::Type::FindByName(typeName);
    if (!t) return {};
    return GetComponent(*t);
}

// Swaps the transform for a RectTransform: placement, parent and children move over, and the links
// of both parent and children are redirected before the old transform is retired. Raw pointers to
// the old transform held elsewhere are not updated.
RectTransform* SceneObject::EnsureRectTransform() {
    if (transform_->IsRectTransform()) return static_cast<RectTransform*>(transform_);
    Transform* old = transform_;
    auto rt = std::make_shared<RectTransform>();
    ObjectTable::Add(rt);
    RectTransform* r = rt.get();
    r->owner_ = this;
    r->localPosition_ = old->localPosition_;
    r->localRotation_ = old->localRotation_;
    r->localScale_ = old->localScale_;
    r->hasChanged_ = true;
    r->parent_ = old->parent_;
    r->children_ = std::move(old->children_);
    old->children_.clear();
    for (Transform* c : r->children_) c->parent_ = r;
    // Replacing the entry where it stands keeps the sibling order, which depth-first walks follow.
    if (r->parent_) std::replace(r->parent_->children_.begin(), r->parent_->children_.end(), old, static_cast<Transform*>(r));
    // With neither parent nor children left, the old transform no longer leads into the live
    // hierarchy when it is retired.
    old->parent_ = nullptr;
    components_[0] = r;
    transform_ = r;
    Lifecycle::Retire(*old);
    r->OnLocalPositionSet();
    r->Refresh();
    r->MarkChanged();
    return r;
}

bool SceneObject::OnDestroyNow() {
    Lifecycle::DestroySceneObject(*this);
    return true;
}

Ref<SceneObject> SceneObject::Find(std::string_view nameOrPath) {
    Ref<SceneObject> found;
    size_t slash = nameOrPath.find('/');
    if (slash == std::string_view::npos) {
        ObjectTable::ForEachNamed(nameOrPath, [&](Object& o) {
            auto* so = dynamic_cast<SceneObject*>(&o);
            if (!so || !so->activeInHierarchy_) return true;
            found = Ref<SceneObject>(so);
            return false;
        });
        return found;
    }
    // For "a/b/c" the root name is "a" and the rest, "b/c", is resolved by that root's transform.
    std::string_view first = nameOrPath.substr(0, slash);
    std::string_view rest = nameOrPath.substr(slash + 1);
    ObjectTable::ForEachNamed(first, [&](Object& o) {
        auto* so = dynamic_cast<SceneObject*>(&o);
        if (!so || !so->activeInHierarchy_ || so->ParentObject()) return true;
        if (Transform* t = so->transform_->Find(rest))
            if (t->sceneObject()->activeInHierarchy_) found = Ref<SceneObject>(t->sceneObject());
        // Goes on to the next root of the same name when this one lacks the path or its target is
        // inactive.
        return !found;
    });
    return found;
}

// ----------------------------------------------------------------------------------------------
// Instantiate

namespace {

struct ClonePair {
    const Component* source;
    Component* copy;
};

}  // namespace

struct CloneBuilder {
    CloneMap map;
    std::vector<ClonePair> pairs;

    // Copies one object, then recurses into its children. The copies start as templates, so
    // nothing wakes while the subtree is half made.
    SceneObject* Build(const SceneObject& src) {
        Ref<SceneObject> ref = SceneObject::CreateTemplate(src.name());
        SceneObject* copy = ref.Get();
        copy->layer_ = src.layer_;
        copy->tag_ = src.tag_;
        copy->activeSelf_ = src.activeSelf_;
        // Must precede the field copy and the map entries: the conversion replaces transform_, and
        // the map would otherwise hold the retired one.
        if (src.transform_->IsRectTransform()) copy->EnsureRectTransform();
        copy->transform_->CopyFieldsFrom(*src.transform_, map);
        map.Add(&src, copy);
        map.Add(src.transform_, copy->transform_);
        for (size_t i = 1; i < src.components_.size(); ++i) {
            const Component* sc = src.components_[i];
            const ComponentClass* cls = sc->componentClass();
            // A component whose class has no factory is left out, so the copy can have fewer
            // components than the source.
            if (!cls || !cls->create) continue;
            auto c = cls->create();
            Component* raw = c.get();
            ObjectTable::Add(c);
            // Wired by hand instead of through Attach, which would start the component's lifecycle
            // before its fields are copied.
            raw->owner_ = copy;
            Lifecycle::SetClass(*raw, *cls);
            copy->components_.push_back(raw);
            map.Add(sc, raw);
            pairs.push_back({sc, raw});
        }
        for (Transform* child : src.transform_->children()) {
            SceneObject* cc = Build(*child->sceneObject());
            // Linked directly rather than with SetParent; appending in source order keeps the
            // sibling order.
            cc->transform_->parent_ = copy->transform_;
            copy->transform_->children_.push_back(cc->transform_);
        }
        return copy;
    }

    static Ref<SceneObject> Run(const SceneObject* original, Transform* parent, bool worldPositionStays,
                                CloneBuilder& b);

    static std::vector<Ref<SceneObject>> RunAll(const std::vector<const SceneObject*>& originals) {
        // All originals are checked before any is built, so a bad entry throws with nothing to
        // undo.
        for (const SceneObject* o : originals)
            if (!Alive(o) || o->destroying_)
                throw corelib::ArgumentException("An object to copy is null or destroyed.", "originals");
        // One builder serves all subtrees, so its map can turn a reference from one original to
        // another into a reference between their copies.
        CloneBuilder b;
        std::vector<Ref<SceneObject>> copies;
        for (const SceneObject* o : originals) copies.emplace_back(b.Build(*o));
        try {
            for (const ClonePair& p : b.pairs) {
                detail::CopyRegisteredFields(*p.source, *p.copy, b.map);
                p.copy->CopyFieldsFrom(*p.source, b.map);
            }
        } catch (...) {
            for (auto& c : copies) DestroyImmediate(c);
            throw;
        }
        // Every copy has its scene before the first one wakes, so an Awake that looks at another
        // copy does not find a template.
        for (auto& c : copies) c->scene_ = detail::Engine().activeScene;
        // An Awake run for an earlier copy can destroy a later one, hence the check.
        for (auto& c : copies)
            if (Alive(c)) Lifecycle::RefreshActive(*c);
        return copies;
    }
};

Ref<SceneObject> CloneBuilder::Run(const SceneObject* original, Transform* parent, bool worldPositionStays,
                                   CloneBuilder& b) {
    if (!Alive(original) || original->destroying_)
        throw corelib::ArgumentException("The object to copy is null or destroyed.", "original");
    if (parent && (!Alive(parent) || parent->sceneObject()->destroying_))
        throw corelib::ArgumentException("The parent is destroyed.", "parent");
    // The copy is complete before it gets a parent, so a parent inside the original does not make
    // the walk meet its own output.
    SceneObject* copy = b.Build(*original);
    Ref<SceneObject> ref(copy);
    try {
        for (const ClonePair& p : b.pairs) {
            detail::CopyRegisteredFields(*p.source, *p.copy, b.map);
            p.copy->CopyFieldsFrom(*p.source, b.map);
        }
    } catch (...) {
        // Fields may be only partly copied here, so the copy is destroyed before it could wake.
        DestroyImmediate(copy);
        throw;
    }
    copy->SetName(original->name() + "(Clone)");
    Transform* t = copy->transform();
    const Transform* ot = original->transform();
    // Without this the copy would keep values relative to the original's parent. An original at
    // local x 2 under an unrotated, unscaled parent at x 5 gives a copy at x 7. With a new parent
    // and worldPositionStays false, the local values are kept instead.
    if (ot->parent() && (!parent || worldPositionStays)) {
        // The top-level copy starts at the original's world placement.
        t->localPosition_ = ot->position();
        t->localRotation_ = ot->rotation();
        t->localScale_ = ot->lossyScale();
        t->OnLocalPositionSet();
        t->MarkChanged();
    }
    if (parent) {
        // This branch has no RefreshActive call of its own; activation is left to SetParent, so
        // the scene is set before it.
        copy->scene_ = parent->sceneObject()->sceneHandle();
        t->SetParent(parent, worldPositionStays);
    } else {
        copy->scene_ = detail::Engine().activeScene;
        Lifecycle::RefreshActive(*copy);
    }
    return ref;
}

Ref<SceneObject> Instantiate(const SceneObject* original, Transform* parent, bool worldPositionStays) {
    RunTimeScope runTime;
    CloneBuilder b;
    return CloneBuilder::Run(original, parent, worldPositionStays, b);
}

std::vector<Ref<SceneObject>> InstantiateAll(const std::vector<const SceneObject*>& originals) {
    return CloneBuilder::RunAll(originals);
}

Ref<Component> Instantiate(const Component* original, Transform* parent, bool worldPositionStays) {
    if (!Alive(original) || !original->sceneObject())
        throw corelib::ArgumentException("The object to copy is null or destroyed.", "original");
    RunTimeScope runTime;
    CloneBuilder b;
    // The builder is passed in so that its map can still be read after Run, to find the copy of
    // this very component.
    Ref<SceneObject> copy = CloneBuilder::Run(original->sceneObject(), parent, worldPositionStays, b);
    // The copy may have been destroyed during the call, for example by its own Awake.
    if (!copy) return {};
    return Ref<Component>(dynamic_cast<Component*>(b.map.Find(original)));
}

void DontDestroyOnLoad(Object* obj) {
    if (!Alive(obj)) return;
    SceneObject* so = dynamic_cast<SceneObject*>(obj);
    if (!so)
        if (auto* c = dynamic_cast<Component*>(obj)) so = c->sceneObject();
    if (!so) return;  // assets are not in a scene
    if (so->ParentObject()) {
        EngineLog::Warning("Only top-level objects can be kept across scene loads: " + so->ToString(), so);
        return;
    }
    // A template is recognised by scene 0, so moving it to the kept scene would turn it into a
    // scene object.
    if (so->IsTemplate()) return;
    Lifecycle::SetScene(*so, kDontDestroyScene);
}

}  // namespace torvex
