#pragma once
// Static helpers of the asset manager around engine objects: unloading by kind (what was made at
// run time is destroyed, what was loaded from storage is unloaded), deleting a downloaded
// bundle, plain and packed textures, memory size estimates and the hidden parking object for
// scene objects about to be destroyed. They keep no state apart from the parking object and do
// not touch the asset registry.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/AudioClip.h"
#include "platform/engine/assets/Material.h"
#include "platform/engine/assets/Mesh.h"
#include "platform/engine/assets/Texture.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Rect.h"

namespace vask {

class EngineObjectHelpers {
public:
    static constexpr const char* GARBAGE_DUMP = "__GarbageDump__";
    static constexpr const char* TEMP_TEXTURE = "temp_texture";
    static constexpr const char* PACKED_SHADER = "Unlit/Transparent Colored";

    // ---- Unloading ----
    // Nothing for none; made at run time (instance id not positive): destroyed; loaded from
    // storage: unloaded as an engine asset.
    static void UnLoadTexture(const torvex::Ref<torvex::Texture>& texture);
    static void UnLoadTexture(const std::vector<torvex::Ref<torvex::Texture>>* textures);
    template <typename Seq>
    static void UnLoadTextures(const Seq* textures) {
        if (!textures) return;
        for (const auto& t : *textures) UnLoadTexture(torvex::Ref<torvex::Texture>(t));
    }
    // Its main texture, then the material itself as a texture would be.
    static void UnLoadMaterial(const torvex::Ref<torvex::Material>& material);
    static void UnLoadMaterial(const std::vector<torvex::Ref<torvex::Material>>* materials);
    template <typename Seq>
    static void UnLoadMaterials(const Seq& materials) {
        for (const auto& m : materials) UnLoadMaterial(torvex::Ref<torvex::Material>(m));
    }
    // By kind: scene object, asset bundle, material, component, anything else.
    static void UnLoadObject(const torvex::Ref<torvex::Object>& object);
    static void UnLoadObject(const std::vector<torvex::Ref<torvex::Object>>* objects);
    template <typename Seq>
    static void UnLoadObjects(const Seq* objects) {
        if (!objects) return;
        for (const auto& o : *objects) UnLoadObject(torvex::Ref<torvex::Object>(o));
    }

    // Deletes the downloaded bundle file and the partial-download record of the name (in the
    // sub-pack's directory when the selected sub-pack has a record of it). A name that could
    // leave the directory is refused with an error in the log.
    static void DeleteLocalAsset(std::string_view name);

    // ---- Textures ----
    // An empty texture without mip levels, "temp_texture", hidden and never saved, clamped,
    // trilinear, anisotropic level 4.
    static torvex::Ref<torvex::Texture2D> CreatTexture(int32_t width, int32_t height, torvex::TextureFormat format);
    // The same, every pixel `color`; uploaded when `apply`.
    static torvex::Ref<torvex::Texture2D> CreatTexture(int32_t width, int32_t height, torvex::Color color,
                                                      torvex::TextureFormat format, bool apply);
    // Packs the textures into one (made unreadable) with a material on the transparent
    // coloured shader; one rectangle in texture coordinates per input.
    static std::vector<torvex::Rect> PackTextures(const std::vector<torvex::Ref<torvex::Texture2D>>& textures,
                                                  torvex::Ref<torvex::Material>& material, bool unloadTexs,
                                                  int32_t padding, int32_t maxSize);

    // ---- Size estimates (bytes) ----
    static int32_t GetResSize(const torvex::Object* object);
    static int32_t GetTextureSize(const torvex::Texture* texture);
    static int32_t GetAudioClipSize(const torvex::AudioClip* clip);
    static int32_t GetMeshSize(const torvex::Mesh* mesh);
    // The engine's profiler: while set, it is taken as available and enabled, and its measured
    // run-time size of an object is the estimate.
    static inline std::function<int64_t(const torvex::Object&)> profilerSize;

    // ---- Parking object ----
    // The hidden, inactive "__GarbageDump__", made on first use and again after destruction.
    static torvex::Transform* garbageDump();

private:
    static inline torvex::Ref<torvex::SceneObject> _GarbageDump;
};

}  // namespace vask
