#pragma once
// Applies loaded objects to component fields by field path: the component's own callback, then
// a handler registered for its type (the nearest base type wins). Converts between serialized
// property paths ("a.Array.data[1].b") and field paths ("a.1.b"), names asset kinds by short type
// ids and falls back to reflection along the path. Nothing is written over a value other than
// the expected one. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "assets/IAssetApply.h"
#include "platform/corelib/Type.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

namespace vask {

class Asset;

class AssetLink {
public:
    static constexpr const char* ASSET_TYPE_TEXTURE = "1";
    static constexpr const char* ASSET_TYPE_GAME_OBJECT = "2";
    static constexpr const char* ASSET_TYPE_SCRIPTABLE_OBJECT = "3";
    static constexpr const char* ASSET_TYPE_FONT = "4";
    static constexpr const char* ASSET_TYPE_ANIMATOR_CONTROLLER = "5";
    static constexpr const char* ASSET_TYPE_ANIMATOR_SPRITE_ATLAS = "6";
    static constexpr const char* ASSET_TYPE_AUDIO_CLIP = "7";
    static constexpr const char* ASSET_TYPE_MATERIAL = "8";
    static constexpr const char* ASSET_TYPE_MESH = "9";
    static constexpr const char* ASSET_TYPE_TEXT = "10";
    static constexpr const char* ASSET_TYPE_SPRITE = "11";

    static constexpr const char* FIELD_RENDERER_MAT = "m_Materials.";
    static constexpr const char* FIELD_ANIMATOR_CONTROLLER = "m_Controller";
    static constexpr const char* FIELD_UI_GRAPHIC_MAT = "m_Material";
    static constexpr const char* FIELD_UI_IMAGE_SPRITE = "m_Sprite";
    static constexpr const char* FIELD_UI_IMAGE_TEXTURE = "m_Texture";
    static constexpr const char* FIELD_UI_TEXT_FONT = "m_FontData.m_Font";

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

    static bool InvalidType(const corelib::Type* type);

    // Type id of an engine object; none for a null/destroyed object or a kind outside the table.
    static std::optional<std::string> GetTypeId(const torvex::Ref<torvex::Object>& res);
    // The type name that stands for a component kind.
    static std::string GetTypeName(const corelib::Type* type);
    // Never null: unknown ids give the engine object type.
    static const corelib::Type* GetTypeById(const std::string& typeId);
    static torvex::Ref<torvex::Object> GetAssetByTypeId(const std::shared_ptr<Asset>& asset, const std::string& typeId);

    // Callback, then handler, then reflection.
    static void ApplyAsset(torvex::Component* cmp, const std::string& field, torvex::Ref<torvex::Object>& from,
                           const torvex::Ref<torvex::Object>& to);
    static void ReflectApply(torvex::Component* cmp, const std::string& field, torvex::Ref<torvex::Object>& from,
                             const torvex::Ref<torvex::Object>& to);
    // Declared type at the end of a field path, or null.
    static const corelib::Type* ReflectType(const corelib::Type* type, const std::string& field);

private:
    static std::unordered_map<const corelib::Type*, OnApplyAsset>& Handlers();
};

}  // namespace vask
