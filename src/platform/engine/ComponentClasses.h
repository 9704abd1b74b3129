#pragma once
// Component classes registered at library registration. One call makes a class known before any
// instance of it exists: to the by-type factory (SceneObject::AddComponent(type)), to object
// templates (by full and short name), and to name lookups from scripts under its Lua-visible
// name. T's run-time type is its own: T::StaticType() registers T with its base and its
// serialized fields, beside the class.
//
//   torvex::ComponentClasses::Register<vask::AssetLoader>();           // Lua name "AssetLoader"
//
// Name lookups take the full name first, then the short (or Lua-visible) name.

#include <string>
#include <string_view>
#include <vector>

#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Type.h"
#include "platform/engine/Component.h"
#include "platform/engine/assets/ObjectTemplate.h"

namespace torvex {

class ComponentClasses {
public:
    struct Entry {
        const corelib::Type* type = nullptr;
        const ComponentClass* cls = nullptr;
        std::string luaName;  // the type's short name unless given
    };

    // Registers T; registering it again changes nothing but a new Lua name. Throws
    // InvalidOperationException when T has no run-time type of its own.
    template <typename T>
    static const corelib::Type& Register(std::string luaName = {}) {
        static_assert(std::is_base_of_v<Component, T>, "T must be a component class");
        const corelib::Type& type = T::StaticType();
        if (corelib::Type::Registered<T>() != &type)
            throw corelib::InvalidOperationException("component class " + type.FullName() +
                                                     " has no run-time type of its own");
        const ComponentClass& cls = ComponentClassOf<T>();
        ObjectTemplate::RegisterComponent(type, cls);
        Add(type, cls, std::move(luaName));
        return type;
    }

    // The entry of a full name, else of a Lua-visible name; nullptr when none.
    static const Entry* Find(std::string_view name);
    static const Entry* Find(const corelib::Type& type);
    // Registered classes in registration order.
    static std::vector<Entry> All();

private:
    static void Add(const corelib::Type& type, const ComponentClass& cls, std::string luaName);
};

}  // namespace torvex
