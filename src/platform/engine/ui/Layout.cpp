#include "platform/engine/ui/Layout.h"

#include <map>
#include <memory>

#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"

namespace torvex {

namespace {

// Enabled behaviours count; other components always do.
bool Counts(const Component* c) {
    auto* b = dynamic_cast<const Behaviour*>(c);
    return !b || b->isActiveAndEnabled();
}

template <typename I, typename Fn>
void ForEachOn(const Transform* t, Fn&& fn) {
    SceneObject* o = t ? t->sceneObject() : nullptr;
    if (!o) return;
    // A copy: a controller may add or remove components.
    std::vector<Component*> list = o->components();
    for (Component* c : list)
        if (auto* i = dynamic_cast<I*>(c); i && Counts(c)) fn(*i);
}

bool HasController(const Transform* t) {
    bool found = false;
    ForEachOn<ILayoutController>(t, [&](ILayoutController&) { found = true; });
    return found;
}

struct Pending {
    std::map<std::uint64_t, std::unique_ptr<LayoutRebuilder>> byRoot;  // by the root's creation serial
};

Pending& P() {
    static Pending p;
    return p;
}

// Inputs of the children before their parent's.
void Calculate(Transform* t, void (ILayoutElement::*step)()) {
    if (!dynamic_cast<RectTransform*>(t)) return;
    for (int i = 0; i < t->childCount(); ++i) Calculate(t->GetChild(i), step);
    ForEachOn<ILayoutElement>(t, [&](ILayoutElement& e) { (e.*step)(); });
}

// Controllers of the parent before their children's; self controllers first on one object.
void Control(Transform* t, void (ILayoutController::*step)()) {
    if (!dynamic_cast<RectTransform*>(t)) return;
    ForEachOn<ILayoutController>(t, [&](ILayoutController& c) {
        if (dynamic_cast<ILayoutSelfController*>(&c)) (c.*step)();
    });
    ForEachOn<ILayoutController>(t, [&](ILayoutController& c) {
        if (!dynamic_cast<ILayoutSelfController*>(&c)) (c.*step)();
    });
    for (int i = 0; i < t->childCount(); ++i) Control(t->GetChild(i), step);
}

RectTransform* LayoutRootOf(RectTransform* rect) {
    for (Transform* t = rect; t; t = t->parent()) {
        auto* rt = dynamic_cast<RectTransform*>(t);
        if (!rt) return nullptr;
        if (HasController(rt)) return rt;
    }
    return nullptr;
}

}  // namespace

float LayoutUtility::GetLayoutProperty(const RectTransform* rect,
                                       const std::function<float(const ILayoutElement&)>& property,
                                       float defaultValue) {
    float best = defaultValue;
    int bestPriority = INT32_MIN;
    ForEachOn<ILayoutElement>(rect, [&](ILayoutElement& e) {
        const int priority = e.layoutPriority();
        if (priority < bestPriority) return;
        const float v = property(e);
        if (v < 0) return;
        if (priority > bestPriority || v > best) best = v;
        bestPriority = priority;
    });
    return best;
}

float LayoutUtility::GetMinSize(const RectTransform* rect, int axis) {
    return axis == 0 ? GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.minWidth(); }, 0)
                     : GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.minHeight(); }, 0);
}

float LayoutUtility::GetPreferredSize(const RectTransform* rect, int axis) {
    const float pref = axis == 0 ? GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.preferredWidth(); }, 0)
                                 : GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.preferredHeight(); }, 0);
    return std::max(GetMinSize(rect, axis), pref);
}

float LayoutUtility::GetFlexibleSize(const RectTransform* rect, int axis) {
    return axis == 0 ? GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.flexibleWidth(); }, 0)
                     : GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.flexibleHeight(); }, 0);
}

LayoutRebuilder::LayoutRebuilder(RectTransform* root) : root_(root) {}

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect) {
    if (!Alive(rect)) return;
    RectTransform* root = LayoutRootOf(rect);
    if (!root) return;
    auto& slot = P().byRoot[root->creationSerial()];
    if (slot && CanvasUpdateRegistry::IsRebuildingLayout()) return;  // this pass handles it
    if (!slot) slot = std::make_unique<LayoutRebuilder>(root);
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(slot.get());
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* rect) {
    if (RectTransform* root = Alive(rect) ? LayoutRootOf(rect) : nullptr) Run(root);
}

int LayoutRebuilder::pendingCount() { return static_cast<int>(P().byRoot.size()); }

void LayoutRebuilder::Run(RectTransform* root) {
    Calculate(root, &ILayoutElement::CalculateLayoutInputHorizontal);
    Control(root, &ILayoutController::SetLayoutHorizontal);
    Calculate(root, &ILayoutElement::CalculateLayoutInputVertical);
    Control(root, &ILayoutController::SetLayoutVertical);
}

void LayoutRebuilder::Rebuild(CanvasUpdate step) {
    if (step != CanvasUpdate::Layout) return;
    if (RectTransform* root = root_.Get()) Run(root);
}

Transform* LayoutRebuilder::elementTransform() const { return root_.Get(); }

void LayoutRebuilder::LayoutComplete() {
    // Drops this rebuilder (the queue does not touch it again).
    auto& m = P().byRoot;
    for (auto it = m.begin(); it != m.end(); ++it)
        if (it->second.get() == this) {
            std::unique_ptr<LayoutRebuilder> self = std::move(it->second);
            m.erase(it);
            return;
        }
}

LayoutElement::~LayoutElement() = default;

void LayoutElement::Set(float& slot, float v) {
    if (slot == v) return;
    slot = v;
    SetDirty();
}

void LayoutElement::SetLayoutPriority(int v) {
    if (layoutPriority_ == v) return;
    layoutPriority_ = v;
    SetDirty();
}

void LayoutElement::SetDirty() {
    if (!isActiveAndEnabled()) return;
    LayoutRebuilder::MarkLayoutForRebuild(dynamic_cast<RectTransform*>(transform()));
}

void LayoutElement::OnEnable() { SetDirty(); }

void LayoutElement::OnDisable() {
    LayoutRebuilder::MarkLayoutForRebuild(dynamic_cast<RectTransform*>(transform()));
}

void LayoutElement::OnTransformParentChanged() { SetDirty(); }

void LayoutElement::CopyFieldsFrom(const Component& source, const CloneMap& map) {
    Behaviour::CopyFieldsFrom(source, map);
    const auto& s = static_cast<const LayoutElement&>(source);
    minWidth_ = s.minWidth_;
    minHeight_ = s.minHeight_;
    preferredWidth_ = s.preferredWidth_;
    preferredHeight_ = s.preferredHeight_;
    flexibleWidth_ = s.flexibleWidth_;
    flexibleHeight_ = s.flexibleHeight_;
    layoutPriority_ = s.layoutPriority_;
}

}  // namespace torvex
