#pragma once
// Type lookup by name over an ordered list of searched code modules, made from the modules
// loaded at each lookup (a module that registers later is searched from then on).
//
// Module names: the framework's own module is "Vask" (its types are found by the first lookup
// step and it is never in the list), the game's module "Game", the engine's module (every
// engine class registers there), and extra modules whose names start with "Ostrel.".

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/corelib/Type.h"
#include "platform/engine/EngineModule.h"

namespace vask::util {

class TypeUtil {
public:
    static constexpr std::string_view kFrameworkModule = "Vask";
    static constexpr std::string_view kGameModule = "Game";
    static constexpr std::string_view kEngineModule = torvex::kEngineModule;
    static constexpr std::string_view kExtraModulePrefix = "Ostrel.";

    // The type of that full name: from the framework's own module (and the class library, or
    // the module named after a comma), then, for a name without a comma, from each searched
    // module in list order. None when not found, or with `throwOnError` a
    // corelib::TypeLoadException "TypeUtil.GetType can not find type by name : " + name.
    static const corelib::Type* GetType(std::string_view typeName, bool throwOnError = false);

    // Names of the searched modules plus the framework's own, in the order they joined.
    static std::vector<std::string> GetComAssembly();
    // Appends every loaded module of that name to the list (nothing for an empty name or one
    // already known); the name joins the set.
    static void AddComAssembly(std::string_view assemblyName);
    static void AddComAssembly(std::span<const std::string> assemblyNames);
    // Removes the first module of that name from the list and the name from the set.
    static bool RemoveComAssembly(std::string_view assemblyName);
    // Empties the list and the set (the framework's own name stays in the set).
    static void ClearComAssembly();
    // Back to the list of the start-up walk over the loaded modules, nothing added or removed
    // (tests that change the process-wide list).
    static void ResetForTest();

    // The searched modules in search order.
    static std::vector<const corelib::Module*> ComAssemblies();

    // The lookup of the first step alone: a plain full name in the framework's own module or
    // the class library; "Name, Module" in that module.
    static const corelib::Type* FindFromFramework(std::string_view typeName);
};

}  // namespace vask::util
