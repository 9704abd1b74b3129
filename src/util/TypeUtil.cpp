/*
 * Resolves type names first in the framework module and class library, then in a search list of
 * modules. The list is not stored: Search rebuilds it from the loaded modules and the process-wide
 * SearchState, which the add, remove, clear and reset calls edit. Names runs the same rebuild to
 * collect names, so membership tests follow the same state as lookups.
 */
#include "util/TypeUtil.h"

#include <algorithm>

#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Text.h"
#include "platform/engine/Log.h"

namespace vask::util {
namespace {

// The search list is made anew at each lookup from the modules loaded then: the modules the
// start-up walk takes (unless cleared, and less those removed), then the added names.
struct SearchState {
    bool walk = true;
    std::vector<std::string> dropped;  // walked modules removed by name
    std::vector<std::string> added;    // names added, in joining order
};

SearchState& State() {
    static SearchState state;
    return state;
}

bool Has(const std::vector<std::string>& names, std::string_view n) {
    return std::find(names.begin(), names.end(), n) != names.end();
}

// The walk over the loaded modules: the game's module first, the engine's second, the extra
// modules after them; `joined` gets the names in the order the walk met them.
std::vector<const corelib::Module*> Walk(const SearchState& s, std::vector<std::string>* joined) {
    std::vector<const corelib::Module*> list;
    if (!s.walk) return list;
    try {
        for (const corelib::Module* m : corelib::Module::Loaded()) {
            const std::string& name = m->Name();
            if (name == TypeUtil::kFrameworkModule) continue;
            if (name == TypeUtil::kGameModule) {
                list.insert(list.begin(), m);
            } else if (name == TypeUtil::kEngineModule) {
                // The index comes from the list as it stands now: with the game's module,
                // "Ostrel.A" and the engine's module loaded in that order, the list is already two
                // long and the engine's module goes between them.
                if (list.size() > 1) list.insert(list.begin() + 1, m);
                else list.push_back(m);
            } else if (corelib::StartsWith(name, TypeUtil::kExtraModulePrefix)) {
                list.push_back(m);
            } else {
                continue;
            }
            if (joined && !Has(s.dropped, name) && !Has(s.added, name)) joined->push_back(name);
        }
    } catch (const std::exception& e) {
        // A failure ends the walk but not the lookup; the modules gathered so far are still
        // searched.
        torvex::EngineLog::Exception(e);
    }
    // Removed (or re-added) modules leave their places, the others keep theirs.
    std::erase_if(list, [&](const corelib::Module* m) { return Has(s.dropped, m->Name()) || Has(s.added, m->Name()); });
    return list;
}

std::vector<const corelib::Module*> Search(std::vector<std::string>* joined = nullptr) {
    const SearchState& s = State();
    std::vector<const corelib::Module*> list = Walk(s, joined);
    for (const std::string& name : s.added) {
        // The name is reported even if no loaded module bears it, so it can be added before its
        // module registers.
        if (joined) joined->push_back(name);
        for (const corelib::Module* m : corelib::Module::Loaded())
            if (m->Name() == name) list.push_back(m);
    }
    return list;
}

std::vector<std::string> Names() {
    std::vector<std::string> names{std::string(TypeUtil::kFrameworkModule)};
    Search(&names);
    return names;
}

}  // namespace

const corelib::Type* TypeUtil::FindFromFramework(std::string_view typeName) {
    // A name with a comma states its own module, so a miss here has no fallback.
    if (typeName.find(',') != std::string_view::npos) return corelib::Type::Find(typeName);
    if (const corelib::Module* own = corelib::Module::Find(kFrameworkModule)) {
        if (const corelib::Type* t = own->FindType(typeName)) return t;
    }
    return corelib::Module::Core().FindType(typeName);
}

const corelib::Type* TypeUtil::GetType(std::string_view typeName, bool throwOnError) {
    const corelib::Type* t = FindFromFramework(typeName);
    if (!t && !typeName.empty() && typeName.find(',') == std::string_view::npos) {
        for (const corelib::Module* m : Search()) {
            // The first hit wins, so list order decides between modules that both hold a type of
            // this name.
            if ((t = m->FindType(typeName))) break;
        }
    }
    if (!t && throwOnError) {
        throw corelib::TypeLoadException("TypeUtil.GetType can not find type by name : " + std::string(typeName));
    }
    return t;
}

std::vector<std::string> TypeUtil::GetComAssembly() { return Names(); }

void TypeUtil::AddComAssembly(std::string_view assemblyName) {
    if (assemblyName.empty() || Has(Names(), assemblyName)) return;
    SearchState& s = State();
    // Added names follow the walked ones, so removing "Game" and then adding it moves that module
    // from the front of the list to the end.
    s.added.emplace_back(assemblyName);
    std::erase(s.dropped, assemblyName);
}

void TypeUtil::AddComAssembly(std::span<const std::string> assemblyNames) {
    for (const std::string& name : assemblyNames) AddComAssembly(name);
}

bool TypeUtil::RemoveComAssembly(std::string_view assemblyName) {
    if (assemblyName.empty() || !Has(Names(), assemblyName)) return false;
    bool listed = false;
    for (const corelib::Module* m : Search())
        if (m->Name() == assemblyName) listed = true;
    // A name can be known without a module in the list, as the framework's own name is; such a
    // name gives false and nothing changes.
    if (!listed) return false;
    SearchState& s = State();
    // A walked module has no stored entry to erase, so its name is remembered in dropped, or the
    // next walk would bring it back.
    if (Has(s.added, assemblyName)) std::erase(s.added, assemblyName);
    else s.dropped.emplace_back(assemblyName);
    return true;
}

void TypeUtil::ClearComAssembly() {
    SearchState& s = State();
    // With the walk off, modules that load later are not searched either until added by name.
    // FindFromFramework does not use this state and keeps working.
    s.walk = false;
    s.dropped.clear();
    s.added.clear();
}

void TypeUtil::ResetForTest() { State() = SearchState{}; }

std::vector<const corelib::Module*> TypeUtil::ComAssemblies() { return Search(); }

}  // namespace vask::util
