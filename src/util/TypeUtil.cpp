#include "util/TypeUtil.h"

#include <algorithm>

#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Text.h"
#include "platform/engine/Log.h"

namespace vask::util {
namespace {

struct SearchState {
    corelib::ModuleList modules;
    std::vector<std::string> names;  // a set kept in joining order

    bool HasName(std::string_view n) const { return std::find(names.begin(), names.end(), n) != names.end(); }
    void AddName(std::string_view n) {
        if (!HasName(n)) names.emplace_back(n);
    }
};

// Filled on first use from the modules loaded then.
SearchState& State() {
    static SearchState state = [] {
        SearchState s;
        s.AddName(TypeUtil::kFrameworkModule);
        try {
            for (const corelib::Module* m : corelib::Module::Loaded()) {
                const std::string& name = m->Name();
                if (name == TypeUtil::kFrameworkModule) continue;
                if (name == TypeUtil::kGameModule) {
                    if (s.modules.Size() == 0) s.modules.Add(*m);
                    else s.modules.Insert(0, *m);
                } else if (name == TypeUtil::kEngineModule) {
                    if (s.modules.Size() > 1) s.modules.Insert(1, *m);
                    else s.modules.Add(*m);
                } else if (corelib::StartsWith(name, TypeUtil::kExtraModulePrefix)) {
                    s.modules.Add(*m);
                } else {
                    continue;
                }
                s.AddName(name);
            }
        } catch (const std::exception& e) {
            torvex::EngineLog::Exception(e);
        }
        return s;
    }();
    return state;
}

}  // namespace

const corelib::Type* TypeUtil::FindFromFramework(std::string_view typeName) {
    if (typeName.find(',') != std::string_view::npos) return corelib::Type::Find(typeName);
    if (const corelib::Module* own = corelib::Module::Find(kFrameworkModule)) {
        if (const corelib::Type* t = own->FindType(typeName)) return t;
    }
    return corelib::Module::Core().FindType(typeName);
}

const corelib::Type* TypeUtil::GetType(std::string_view typeName, bool throwOnError) {
    const corelib::Type* t = FindFromFramework(typeName);
    if (!t && typeName.find(',') == std::string_view::npos) t = State().modules.FindType(typeName);
    if (!t && throwOnError) {
        throw corelib::TypeLoadException("TypeUtil.GetType can not find type by name : " + std::string(typeName));
    }
    return t;
}

std::vector<std::string> TypeUtil::GetComAssembly() { return State().names; }

void TypeUtil::AddComAssembly(std::string_view assemblyName) {
    SearchState& s = State();
    if (assemblyName.empty() || s.HasName(assemblyName)) return;
    try {
        s.modules.AddByName(assemblyName);
        s.AddName(assemblyName);
    } catch (const std::exception& e) {
        torvex::EngineLog::Exception(e);
    }
}

void TypeUtil::AddComAssembly(std::span<const std::string> assemblyNames) {
    SearchState& s = State();
    for (const std::string& name : assemblyNames) {
        if (name.empty() || s.HasName(name)) continue;
        s.modules.AddByName(name);
        s.AddName(name);
    }
}

bool TypeUtil::RemoveComAssembly(std::string_view assemblyName) {
    SearchState& s = State();
    if (assemblyName.empty() || !s.HasName(assemblyName)) return false;
    if (!s.modules.RemoveByName(assemblyName)) return false;
    s.names.erase(std::find(s.names.begin(), s.names.end(), assemblyName));
    return true;
}

void TypeUtil::ClearComAssembly() {
    SearchState& s = State();
    s.modules.Clear();
    s.names.clear();
    s.AddName(kFrameworkModule);
}

std::vector<const corelib::Module*> TypeUtil::ComAssemblies() { return State().modules.Modules(); }

}  // namespace vask::util
