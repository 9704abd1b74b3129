/*
 * Answers a component's name, tag and transform by asking its owning scene object, and gives empty
 * or null answers when there is no owner. Destruction and changes of the enabled flag are handed
 * on to Lifecycle.
 */
#include "platform/engine/Component.h"

#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/detail/Engine.h"

namespace torvex {

namespace {
// The name and tag getters return references, so the case without an owner needs a string that
// outlives the call.
const std::string& EmptyText() {
    static const std::string s;
    return s;
}
}  // namespace

Component::Component() = default;

Transform* Component::transform() const noexcept { return owner_ ? owner_->transform() : nullptr; }

const std::string& Component::name() const { return owner_ ? owner_->name() : EmptyText(); }

void Component::SetName(std::string name) {
    if (owner_) owner_->SetName(std::move(name));
}

const std::string& Component::tag() const { return owner_ ? owner_->tag() : EmptyText(); }

bool Component::CompareTag(std::string_view tag) const { return owner_ && owner_->CompareTag(tag); }

void Component::CopyFieldsFrom(const Component&, const CloneMap&) {}

bool Component::OnDestroyNow() {
    // While its scene object is alive a transform refuses to go: the request is logged and false
    // returned. Once the owner counts as destroyed, the transform passes through like the rest.
    if (dynamic_cast<Transform*>(this) && owner_ && !owner_->IsDestroyed()) {
        EngineLog::Error("The transform of " + owner_->ToString() +
                             " cannot be destroyed on its own; destroy the scene object instead.",
                         this);
        return false;
    }
    Lifecycle::DestroyComponent(*this);
    return true;
}

Behaviour::Behaviour() { behaviour_ = true; }

void Behaviour::SetEnabled(bool on) {
    if (enabled_ == on) return;
    // Stored before Lifecycle is told, so isActiveAndEnabled() already uses the new value there.
    enabled_ = on;
    if (!IsDestroyed()) Lifecycle::BehaviourToggled(*this);
}

bool Behaviour::isActiveAndEnabled() const noexcept {
    return enabled_ && sceneObject() && sceneObject()->activeInHierarchy() && !IsDestroyed();
}

void Behaviour::CopyFieldsFrom(const Component& source, const CloneMap& map) {
    Component::CopyFieldsFrom(source, map);
    // Written straight to the field, so copying fires no enable or disable occasion.
    if (auto* b = dynamic_cast<const Behaviour*>(&source)) enabled_ = b->enabled_;
}

}  // namespace torvex
