#pragma once
// Reflection helpers over the class library's registry: a static call by type and method name,
// a field lookup and a callback's target function.

#include <span>
#include <string_view>

#include "platform/corelib/Delegate.h"
#include "platform/corelib/Type.h"
#include "platform/corelib/Value.h"

namespace vask::reflection {

class ReflectHelper {
public:
    // Invokes the static method `methodName` (public or not) of `type` with `args`, the
    // overload chosen by the registry's binder. None for an absent type; a missing method or a
    // failure inside it goes to the logger hook's LogError and gives none.
    static corelib::Value CallStatic(const corelib::Type* type, std::string_view methodName,
                                     std::span<const corelib::Value> args = {});
    // The same by type name: a plain full name from the utility library's own module or the
    // class library, "Name, Module" from that module. A name that finds no type gives none
    // silently.
    static corelib::Value CallStatic(std::string_view typeName, std::string_view methodName,
                                     std::span<const corelib::Value> args = {});
};

class ReflectionExtensions {
public:
    // The field of that name, instance or static, public or not; nullptr when none.
    static const corelib::FieldInfo* GetTypeField(const corelib::Type* type, std::string_view name);
    // The identity of the function that the callback calls.
    template <typename Sig>
    static const corelib::DelegateKey& GetDelegateMethod(const corelib::Delegate<Sig>& del) {
        return del.Key();
    }
};

}  // namespace vask::reflection
