#pragma once
// Object templates: scene-object subtrees built from the template text format (TemplateText)
// outside every scene, with components made by registered class and their registered fields
// set through the run-time type registry (records and persistent call lists included).
// Instantiate copies a built template into the scene.

#include <functional>
#include <string_view>
#include <vector>

#include "platform/corelib/Type.h"
#include "platform/engine/Component.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/TemplateText.h"

namespace torvex {

// Resolves an asset reference (@"name") for a field of the given declared type (nullptr when
// the field's type is unknown); none when there is no such asset.
using AssetResolver = std::function<Ref<Object>(std::string_view name, const corelib::Type* fieldType)>;

class ObjectTemplate {
public:
    // Makes component class T (with a registered run-time type) available to templates under
    // its type's full and short names.
    template <typename T>
    static void RegisterComponent() {
        RegisterComponent(corelib::Type::Of<T>(), ComponentClassOf<T>());
    }
    static void RegisterComponent(const corelib::Type& type, const ComponentClass& cls);
    // By full name first, then by short name.
    static const ComponentClass* FindComponentClass(std::string_view typeName, const corelib::Type** type = nullptr);

    // Builds the template's objects (not in any scene; loaded-from-storage ids while a
    // StorageLoadScope is open). Throws corelib::FormatException "template line N: ..." for an
    // unknown component class or field, a value of the wrong kind, or a missing asset; nothing
    // of a failed build is left behind.
    static Ref<SceneObject> Build(const TemplateDocument& doc, const AssetResolver& resolveAsset);
    static Ref<SceneObject> Build(std::string_view text, const AssetResolver& resolveAsset);
    // Builds a scene document: an inactive template named after the scene whose children are
    // the scene's top-level objects, in order (references may cross them). Same errors.
    static Ref<SceneObject> BuildScene(const TemplateDocument& doc, const AssetResolver& resolveAsset);

    // Sets fields of `target` (an object of `type`) by the registry; local references are
    // looked up through `resolveLocal` (may be empty: then they are refused).
    static void ApplyFields(const corelib::Value& target, const corelib::Type& type,
                            const std::vector<TemplateField>& fields, const AssetResolver& resolveAsset,
                            const std::function<Object*(std::int32_t)>& resolveLocal = {});
};

}  // namespace torvex
