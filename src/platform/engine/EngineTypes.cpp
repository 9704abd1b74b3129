// Run-time types of the engine classes that are looked up by name.

#include <mutex>
#include <vector>

#include "platform/engine/EngineMembers.h"
#include "platform/engine/EngineModule.h"
#include "platform/engine/PersistentCalls.h"
#include "platform/engine/Records.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/AnimationController.h"
#include "platform/engine/assets/AssetBundle.h"
#include "platform/engine/assets/AudioClip.h"
#include "platform/engine/assets/DataObject.h"
#include "platform/engine/assets/SceneTemplate.h"
#include "platform/engine/assets/Font.h"
#include "platform/engine/assets/Material.h"
#include "platform/engine/assets/Mesh.h"
#include "platform/engine/assets/RenderTexture.h"
#include "platform/engine/assets/Shader.h"
#include "platform/engine/assets/Sprite.h"
#include "platform/engine/assets/TextAsset.h"
#include "platform/engine/assets/Texture.h"
#include "platform/engine/assets/VideoClip.h"

namespace torvex {

namespace {
constexpr std::string_view kModule = kEngineModule;

const corelib::Type* Safe(const corelib::Type* (*fn)()) noexcept {
    try {
        return fn ? fn() : nullptr;
    } catch (...) {
        return nullptr;
    }
}
}  // namespace

const corelib::Type& Object::StaticType() {
    static const corelib::Type& t = []() -> const corelib::Type& {
        auto b = corelib::Type::Register<Object>("Torvex.Object", kModule);
        b.Flags(corelib::TypeFlags::EngineObject).Property("name", &Object::name, &Object::SetName);
        detail::AddMembers(b);
        return b.Done();
    }();
    return t;
}
const corelib::Type* Object::GetType() const noexcept { return &StaticType(); }

const corelib::Type& SceneObject::StaticType() {
    static const corelib::Type& t = []() -> const corelib::Type& {
        auto b = corelib::Type::Register<SceneObject>("Torvex.SceneObject", kModule);
        b.Base<Object>().Flags(corelib::TypeFlags::SceneObject);
        detail::AddMembers(b);
        return b.Done();
    }();
    return t;
}
const corelib::Type* SceneObject::GetType() const noexcept { return &StaticType(); }

const corelib::Type& Component::StaticType() {
    static const corelib::Type& t = []() -> const corelib::Type& {
        auto b = corelib::Type::Register<Component>("Torvex.Component", kModule);
        b.Base<Object>().Flags(corelib::TypeFlags::Component);
        detail::AddMembers(b);
        return b.Done();
    }();
    return t;
}
const corelib::Type* Component::GetType() const noexcept {
    if (const corelib::Type* t = class_ ? Safe(class_->type) : nullptr) return t;
    return &StaticType();
}

const corelib::Type& Behaviour::StaticType() {
    static const corelib::Type& t = []() -> const corelib::Type& {
        auto b = corelib::Type::Register<Behaviour>("Torvex.Behaviour", kModule);
        b.Base<Component>().Property("enabled", &Behaviour::enabled, &Behaviour::SetEnabled);
        detail::AddMembers(b);
        return b.Done();
    }();
    return t;
}
const corelib::Type* Behaviour::GetType() const noexcept {
    if (const corelib::Type* t = componentClass() ? Safe(componentClass()->type) : nullptr) return t;
    return &StaticType();
}

const corelib::Type& ScriptComponent::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<ScriptComponent>("Torvex.ScriptComponent", kModule).Base<Behaviour>().Done();
    return t;
}
const corelib::Type* ScriptComponent::GetType() const noexcept {
    if (const corelib::Type* t = componentClass() ? Safe(componentClass()->type) : nullptr) return t;
    return &StaticType();
}

const corelib::Type& Transform::StaticType() {
    static const corelib::Type& t = []() -> const corelib::Type& {
        auto b = corelib::Type::Register<Transform>("Torvex.Transform", kModule);
        b.Base<Component>();
        detail::AddMembers(b);
        return b.Done();
    }();
    return t;
}
const corelib::Type* Transform::GetType() const noexcept { return &StaticType(); }

const corelib::Type& RectTransform::StaticType() {
    static const corelib::Type& t =
        corelib::Type::Register<RectTransform>("Torvex.RectTransform", kModule).Base<Transform>().Done();
    return t;
}
const corelib::Type* RectTransform::GetType() const noexcept { return &StaticType(); }

void RegisterEngineTypes() {
    (void)Object::StaticType();
    (void)SceneObject::StaticType();
    (void)Component::StaticType();
    (void)Behaviour::StaticType();
    (void)ScriptComponent::StaticType();
    (void)Transform::StaticType();
    (void)RectTransform::StaticType();
    static const bool services = (detail::RegisterServiceTypes(), true);
    (void)services;
    for (auto* type : {&TextAsset::StaticType, &Texture::StaticType, &Texture2D::StaticType, &RenderTexture::StaticType,
                       &Sprite::StaticType, &SpriteAtlas::StaticType, &Material::StaticType, &Shader::StaticType,
                       &Mesh::StaticType, &Font::StaticType, &AudioClip::StaticType, &VideoClip::StaticType,
                       &AnimationController::StaticType, &DataObject::StaticType, &AssetBundle::StaticType,
                       &SceneTemplate::StaticType, &PersistentCall::StaticType, &PersistentCallList::StaticType})
        (void)type();
}

// ----------------------------------------------------------------------------------------------
// Component classes by type.

namespace detail {

namespace {
std::mutex& ClassMutex() {
    static std::mutex m;
    return m;
}
std::vector<const ComponentClass*>& Classes() {
    static std::vector<const ComponentClass*> v;
    return v;
}
}  // namespace

void RememberComponentClass(const ComponentClass* c) {
    std::lock_guard lock(ClassMutex());
    Classes().push_back(c);
}

const ComponentClass* ComponentClassForType(const corelib::Type& type) {
    std::vector<const ComponentClass*> all;
    {
        std::lock_guard lock(ClassMutex());
        all = Classes();
    }
    for (const ComponentClass* c : all)
        if (Safe(c->type) == &type) return c;
    return nullptr;
}

// Copies the registered instance fields of `source` into `copy`, type by type up the base
// chain, remapping engine objects of the copied subtree; records are copied, never shared.
void CopyRegisteredFields(const Component& source, Component& copy, const CloneMap& map) {
    const corelib::Type* type = source.GetType();
    if (!type || type != copy.GetType()) return;
    using corelib::BindingFlags;
    using corelib::Value;
    auto remap = [&](const Value& v) -> Value {
        if (v.Kind() != corelib::ValueKind::EngineObject) return v;
        auto obj = std::dynamic_pointer_cast<Object>(v.RawObject());
        if (!obj) return v;
        if (Object* c = map.Find(obj.get())) return Value::FromObject(c->shared_from_this());
        return v;
    };
    Value from = Value::FromObject(std::const_pointer_cast<Component>(
        std::static_pointer_cast<const Component>(source.shared_from_this())));
    Value to = Value::FromObject(copy.shared_from_this());
    const auto flags = BindingFlags::Instance | BindingFlags::Public | BindingFlags::NonPublic |
                       BindingFlags::DeclaredOnly;
    for (const corelib::Type* t = type; t && t != &corelib::Type::ObjectType(); t = t->BaseType()) {
        for (const corelib::FieldInfo* f : t->GetFields(flags)) {
            if (f->isStatic || !f->getter || !f->setter) continue;
            f->SetValue(to, Records::Copy(f->GetValue(from), remap));
        }
    }
}

}  // namespace detail

}  // namespace torvex
