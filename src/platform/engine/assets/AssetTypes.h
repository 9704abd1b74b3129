#pragma once
// Registration helper for the asset classes' run-time types (in the engine's module).

#include <string>

#include "platform/corelib/Type.h"
#include "platform/engine/EngineModule.h"
#include "platform/engine/Object.h"

namespace torvex {

// Registers T under `fullName` as an engine-object class whose base is the engine object type
// when that is registered (callers chain .Base<>() for deeper bases).
template <typename T>
corelib::TypeBuilder<T> RegisterAssetType(std::string fullName) {
    auto b = corelib::Type::Register<T>(std::move(fullName), kEngineModule);
    b.Flags(corelib::TypeFlags::EngineObject);
    if (const corelib::Type* base = corelib::Type::TryOf<Object>()) b.Base(*base);
    return b;
}

// True when `type` is none or `o` is of it (by its run-time type).
inline bool IsOfType(const Object& o, const corelib::Type* type) {
    if (!type || type->IsInstanceOfType(o)) return true;
    const corelib::Type* actual = o.GetType();
    return actual && type->IsAssignableFrom(actual);
}

}  // namespace torvex
