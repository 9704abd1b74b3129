#pragma once
// Applies loaded objects to component fields by field path: the component's own callback, then
// a handler registered for its type (the nearest base type wins). Converts between serialized
// property paths ("a.Array.data[1].b") and field paths ("a.1.b"). Main thread only.

#include <functional>
#include <string>
#include <unordered_map>

#include "assets/IAssetApply.h"
#include "platform/corelib/Type.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

namespace vask {

class AssetLink {
public:
    using OnApplyAsset = std::function<bool(torvex::Component* cmp, const std::string& field,
                                            torvex::Ref<torvex::Object>& from, const torvex::Ref<torvex::Object>& to)>;

    // The expected old value that means "apply whatever the field holds".
    static torvex::Ref<torvex::Object> FORCE_APPLY_FROM();

    // "m_Materials.Array.data[2]" -> "m_Materials.2"; malformed indexes throw.
    static std::string PropertyToFieldPath(const std::string& pp);
    // "m_Materials.2" -> "m_Materials.Array.data[2]".
    static std::string FieldToPropertyPath(const std::string& path);

    // Stored only for a strict subclass of the engine's component base.
    static void SetAssetApply(const corelib::Type* type, OnApplyAsset onApply);
    static OnApplyAsset GetAssetApply(const corelib::Type* type);
    static bool InvalidCmpType(const corelib::Type* type);

    static void ApplyAsset(torvex::Component* cmp, const std::string& field, torvex::Ref<torvex::Object>& from,
                           const torvex::Ref<torvex::Object>& to);

private:
    static std::unordered_map<const corelib::Type*, OnApplyAsset>& Handlers();
};

}  // namespace vask
