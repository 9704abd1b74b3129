/*
 * Does the work of CoreModule that does not depend on the module type. Init gets the object name
 * from PlainTypeName, may ask InstantiateTemplate for a copy of a prefab, then has KeepIfTopLevel
 * and MoveToMain settle the object. Prefabs come from one replaceable lookup function guarded by a
 * mutex.
 */
#include "core/CoreModule.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "core/CoreLog.h"
#include "core/Main.h"
#include "platform/engine/Transform.h"
#include "util/TorvexExtend.h"

namespace vask {

namespace {

// A function-local static is ready on first use, even while globals elsewhere are still being
// constructed.
std::mutex& TemplatesLock() {
    static std::mutex m;
    return m;
}
ModuleTemplates::Lookup& TemplatesSlot() {
    static ModuleTemplates::Lookup lookup;
    return lookup;
}

}  // namespace

void ModuleTemplates::SetLookup(Lookup lookup) {
    std::lock_guard lk(TemplatesLock());
    TemplatesSlot() = std::move(lookup);
}

torvex::Ref<torvex::SceneObject> ModuleTemplates::LoadPrefab(const std::string& typeName) {
    Lookup lookup;
    {
        std::lock_guard lk(TemplatesLock());
        // Copied under the lock but called after it is released, so a lookup that itself calls
        // SetLookup does not deadlock.
        lookup = TemplatesSlot();
    }
    return lookup ? lookup(typeName) : torvex::Ref<torvex::SceneObject>();
}

namespace detail {

std::string PlainTypeName(const std::type_info& type) {
    int status = 0;
    // The demangled text is allocated with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && d ? d.get() : type.name();
    // Drop namespaces (template arguments are not expected in module names).
    const auto pos = name.rfind("::");
    // "vask::LuaSDK" has its last "::" at 4, so the name starts at 6: "LuaSDK".
    return pos == std::string::npos ? name : name.substr(pos + 2);
}

void KeepIfTopLevel(torvex::Component* c) {
    if (!torvex::Alive(c)) return;
    if (!c->transform()->parent()) torvex::DontDestroyOnLoad(c->sceneObject());
}

void MoveToMain(torvex::Component* module) {
    auto root = Main::Instance();
    // Without a root the module stays where it is, with its active state unchanged.
    if (!root) return;
    torvex::SceneObject* go = module->sceneObject();
    if (go->GetComponent<Main>()) return;
    go->SetActive(true);
    torvex::SceneObject* rootGo = root->sceneObject();
    if (go == rootGo) return;
    if (go->layer() != rootGo->layer()) util::TorvexExtend::SetLayer(go, rootGo->layer());
    torvex::Transform* t = go->transform();
    t->SetParent(rootGo->transform());
    // Local values are relative to the parent, so they are set after SetParent.
    t->SetLocalPosition(torvex::Vec3{0.0f, 0.0f, 0.0f});
    t->SetLocalRotation(torvex::Quat::Identity());
    t->SetLocalScale(torvex::Vec3{1.0f, 1.0f, 1.0f});
}

torvex::Ref<torvex::SceneObject> InstantiateTemplate(const std::string& typeName) {
    auto prefab = ModuleTemplates::LoadPrefab(typeName);
    if (!prefab) {
        corelog::Info("Can't find prefab for [" + typeName + "]");
        // An empty result makes Init build the module on a new object.
        return {};
    }
    return torvex::Instantiate(prefab);
}

void LogMissingComponent(const std::string& typeName) {
    corelog::Info("Prefab for [" + typeName + "] dose not contains the component");
}

}  // namespace detail

}  // namespace vask
