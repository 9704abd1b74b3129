#include <algorithm>

#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/detail/Engine.h"

namespace torvex {

namespace detail {

EngineState& Engine() {
    static EngineState s;
    return s;
}

void ResetEngineState() {
    EngineState& e = Engine();
    for (auto& r : e.routines)
        if (r && r->handle) {
            r->handle.destroy();
            r->handle = {};
        }
    e = EngineState{};
}

void OccasionList::Compact(int32_t Behaviour::*slotMember) {
    if (!holes) return;
    size_t w = 0;
    for (size_t r = 0; r < items.size(); ++r) {
        if (Behaviour* c = items[r]) {
            items[w] = c;
            c->*slotMember = static_cast<int32_t>(w);
            ++w;
        }
    }
    items.resize(w);
    holes = false;
}

void LogOccasionError(const Component* context, std::exception_ptr e) { EngineLog::Exception(e, context); }

bool FindFilter(const Object& o, bool includeInactive) {
    const SceneObject* so = dynamic_cast<const SceneObject*>(&o);
    if (!so) {
        if (auto* c = dynamic_cast<const Component*>(&o)) so = c->sceneObject();
        else return true;
        if (!so) return false;
    }
    if (so->IsTemplate()) return false;
    return includeInactive || so->activeInHierarchy();
}

}  // namespace detail

namespace {

void CollectSubtree(SceneObject& o, std::vector<SceneObject*>& out) {
    out.push_back(&o);
    for (Transform* t : o.transform()->children()) CollectSubtree(*t->sceneObject(), out);
}

ScriptComponent* AsScript(Component* c) {
    return c && c->IsScriptComponent() ? static_cast<ScriptComponent*>(c) : nullptr;
}

Behaviour* AsBehaviour(Component* c) { return c && c->IsBehaviour() ? static_cast<Behaviour*>(c) : nullptr; }

}  // namespace

void Lifecycle::SetClass(Component& c, const ComponentClass& cls) {
    c.class_ = &cls;
    if (auto* b = AsBehaviour(&c)) b->occasions_ = cls.occasions;
}

void Lifecycle::Awake(ScriptComponent& c) {
    if (c.awoken_ || c.IsDestroyed()) return;
    c.awoken_ = true;
    detail::Guard(&c, [&] { c.Awake(); });
}

void Lifecycle::Enable(Behaviour& c) {
    if (c.enableDelivered_ || c.IsDestroyed()) return;
    auto& e = detail::Engine();
    c.enableDelivered_ = true;
    // The frame lists hold started components only; the start phase adds the others.
    if (c.started_) JoinFrameLists(c);
    if (!c.started_ && !c.startQueued_) {
        c.startQueued_ = true;
        e.startQueue.push_back(&c);
    }
    if (c.occasions_ & kOccasionEnable) detail::Guard(&c, [&] { c.OnEnable(); });
}

void Lifecycle::JoinFrameLists(Behaviour& c) {
    auto& e = detail::Engine();
    if (c.occasions_ & kOccasionUpdate) e.update.Add(&c, c.updateSlot_);
    if (c.occasions_ & kOccasionLateUpdate) e.lateUpdate.Add(&c, c.lateSlot_);
    if (c.occasions_ & kOccasionFixedUpdate) e.fixedUpdate.Add(&c, c.fixedSlot_);
    if (c.occasions_ & kOccasionGui) e.gui.Add(&c, c.guiSlot_);
}

void Lifecycle::LeaveFrameLists(Behaviour& c) {
    auto& e = detail::Engine();
    e.update.Remove(c.updateSlot_);
    e.lateUpdate.Remove(c.lateSlot_);
    e.fixedUpdate.Remove(c.fixedSlot_);
    e.gui.Remove(c.guiSlot_);
}

void Lifecycle::Disable(Behaviour& c) {
    if (!c.enableDelivered_) return;
    c.enableDelivered_ = false;
    LeaveFrameLists(c);
    if (auto* s = AsScript(&c)) StopRoutinesOf(*s, false);
    if (c.occasions_ & kOccasionDisable) detail::Guard(&c, [&] { c.OnDisable(); });
}

void Lifecycle::Wake(Behaviour& c) {
    SceneObject* o = c.owner_;
    if (auto* s = AsScript(&c)) Awake(*s);
    if (!c.IsDestroyed() && c.enabled() && o->activeInHierarchy_) Enable(c);
}

void Lifecycle::Attached(Component& c) {
    SceneObject* o = c.owner_;
    Behaviour* b = AsBehaviour(&c);
    if (!b || !o->activeInHierarchy_) return;
    Wake(*b);
}

void Lifecycle::BehaviourToggled(Behaviour& c) {
    SceneObject* o = c.owner_;
    if (!o || !o->activeInHierarchy_ || o->destroying_) return;
    if (c.enabled()) Wake(c);
    else Disable(c);
}

void Lifecycle::SetActiveRaw(SceneObject& o, bool active) { o.activeSelf_ = active; }

void Lifecycle::SetScene(SceneObject& root, int scene) {
    root.scene_ = scene;
    RefreshActive(root);
}

void Lifecycle::RefreshActive(SceneObject& root) {
    // First every flag, so occasions see the final state of the whole subtree.
    std::vector<SceneObject*> changed;
    struct Walk {
        static void Run(SceneObject& o, bool parentActive, std::vector<SceneObject*>& changed) {
            bool now = parentActive && o.activeSelf_ && !o.destroying_;
            if (now == o.activeInHierarchy_) return;
            o.activeInHierarchy_ = now;
            changed.push_back(&o);
            for (Transform* t : o.transform_->children_) Run(*t->sceneObject(), now, changed);
        }
    };
    SceneObject* parent = root.ParentObject();
    bool parentActive = parent ? parent->activeInHierarchy_ : root.scene_ != 0;
    Walk::Run(root, parentActive, changed);

    std::vector<Ref<SceneObject>> refs(changed.begin(), changed.end());
    for (auto& r : refs) {
        SceneObject* o = r.Get();
        if (!o) continue;
        // Index loop: occasions may add components.
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Behaviour* b = AsBehaviour(o->components_[i]);
            if (!b) continue;
            if (o->activeInHierarchy_) Wake(*b);
            else Disable(*b);
        }
    }
}

void Lifecycle::StopRoutinesOf(ScriptComponent& c, bool destroy) {
    for (auto& r : detail::Engine().routines) {
        if (!r || r->owner != &c || r->finished) continue;
        r->stopped = true;
        if (destroy) r->owner = nullptr;
        if (!r->running && r->handle) {
            r->handle.destroy();
            r->handle = {};
            r->finished = true;
        }
    }
}

void Lifecycle::CancelInvokesOf(ScriptComponent& c) {
    for (auto& inv : detail::Engine().invokes)
        if (inv.owner == &c) inv.cancelled = true;
}

void Lifecycle::Retire(Object& o) {
    o.destroyed_ = true;
    ObjectTable::Remove(&o);
}

// Completes a component's destruction after its occasions.
void Lifecycle::FinishComponent(Component& c) {
    if (c.IsDestroyed()) return;
    auto& e = detail::Engine();
    if (auto* b = AsBehaviour(&c)) {
        LeaveFrameLists(*b);
        if (b->startQueued_) {
            std::replace(e.startQueue.begin(), e.startQueue.end(), b, static_cast<Behaviour*>(nullptr));
            b->startQueued_ = false;
        }
    }
    if (auto* s = AsScript(&c)) {
        Lifecycle::StopRoutinesOf(*s, true);
        Lifecycle::CancelInvokesOf(*s);
    }
}

void Lifecycle::DestroyComponent(Component& c) {
    if (c.IsDestroyed()) return;
    SceneObject* o = c.owner_;
    if (auto* b = AsBehaviour(&c)) Disable(*b);
    if (auto* s = AsScript(&c)) {
        if (s->awoken_ && !s->destroyDelivered_) {
            s->destroyDelivered_ = true;
            detail::Guard(s, [&] { s->OnDestroy(); });
        }
    }
    if (c.IsDestroyed()) return;
    FinishComponent(c);
    if (o) {
        auto& list = o->components_;
        list.erase(std::remove(list.begin(), list.end(), &c), list.end());
    }
    c.destroyed_ = true;
    ObjectTable::Remove(&c);
}

void Lifecycle::DestroySceneObject(SceneObject& root) {
    if (root.destroying_ || root.IsDestroyed()) return;
    std::shared_ptr<corelib::Object> keepRoot = root.shared_from_this();
    std::vector<SceneObject*> all;
    CollectSubtree(root, all);
    std::vector<std::shared_ptr<corelib::Object>> keep;
    for (SceneObject* o : all) {
        o->destroying_ = true;
        keep.push_back(o->shared_from_this());
    }
    // Disable, then destroy occasions.
    for (SceneObject* o : all)
        for (size_t i = 0; i < o->components_.size(); ++i)
            if (auto* b = AsBehaviour(o->components_[i])) Disable(*b);
    for (SceneObject* o : all) {
        for (size_t i = 0; i < o->components_.size(); ++i) {
            auto* s = AsScript(o->components_[i]);
            if (s && s->awoken_ && !s->destroyDelivered_) {
                s->destroyDelivered_ = true;
                detail::Guard(s, [&] { s->OnDestroy(); });
            }
        }
    }
    // Detach from the parent that stays.
    if (Transform* p = root.transform_->parent_) {
        auto& ch = p->children_;
        ch.erase(std::remove(ch.begin(), ch.end(), root.transform_), ch.end());
        root.transform_->parent_ = nullptr;
        if (!p->sceneObject()->destroying_) p->MarkChanged();
    }
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        SceneObject* o = *it;
        o->activeInHierarchy_ = false;
        std::vector<Component*> comps = o->components_;
        for (Component* c : comps) {
            FinishComponent(*c);
            c->destroyed_ = true;
            ObjectTable::Remove(c);
        }
        o->components_.clear();
        o->transform_ = nullptr;
        o->destroyed_ = true;
        ObjectTable::Remove(o);
    }
}

void Lifecycle::DeliverRectChange(SceneObject& o) {
    if (!o.activeInHierarchy_ || o.destroying_) return;
    for (size_t i = 0; i < o.components_.size(); ++i) {
        auto* b = AsBehaviour(o.components_[i]);
        if (b && b->enableDelivered_ && (b->occasions_ & kOccasionRectChanged))
            detail::Guard(b, [&] { b->OnRectTransformDimensionsChange(); });
    }
}

void Lifecycle::DeliverParentChange(SceneObject& root, bool before) {
    std::vector<SceneObject*> all;
    CollectSubtree(root, all);
    std::vector<Ref<SceneObject>> refs(all.begin(), all.end());
    for (auto& r : refs) {
        SceneObject* o = r.Get();
        if (!o || !o->activeInHierarchy_) continue;
        for (size_t i = 0; i < o->components_.size(); ++i) {
            auto* b = AsBehaviour(o->components_[i]);
            if (!b || !b->enableDelivered_ || !(b->occasions_ & kOccasionParentChanged)) continue;
            if (before) detail::Guard(b, [&] { b->OnBeforeTransformParentChanged(); });
            else detail::Guard(b, [&] { b->OnTransformParentChanged(); });
        }
    }
}

}  // namespace torvex
