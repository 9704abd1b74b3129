/*
 * Frees engine objects, makes and packs plain textures and estimates how much memory an object
 * takes. The list overloads hand each element to the single-object version; UnLoadObject picks a
 * branch by type, and textures, materials and unrecognised kinds end in DestroyOrUnload, where the
 * sign of the instance id decides the way out. Both CreatTexture overloads and PackTextures share
 * Settle for their sampling settings. GetResSize prefers the profiler hook and otherwise falls
 * back to estimates from format tables. The one object kept between calls is the parking object.
 */
#include "assets/EngineObjectHelpers.h"

#include <cmath>
#include <string>

#include "assets/AssetManager.h"
#include "assets/AssetPreset.h"
#include "assets/BundleFiles.h"
#include "assets/PathJoin.h"
#include "platform/engine/Log.h"
#include "platform/engine/assets/AssetBundle.h"
#include "platform/engine/assets/BuiltinResources.h"
#include "platform/engine/assets/RenderTexture.h"
#include "platform/engine/assets/Shader.h"
#include "platform/engine/assets/TextAsset.h"
#include "util/VFile.h"

namespace vask {

using torvex::Ref;

namespace {

// Destroys what was made at run time; unloads what was loaded from storage.
void DestroyOrUnload(torvex::Object* obj) {
    if (!torvex::Alive(obj)) return;
    // Zero counts as made at run time here, so just ids above zero take the unload path.
    if (obj->GetInstanceID() > 0) {
        torvex::BuiltinResources::UnloadAsset(obj);
    } else {
        torvex::Destroy(obj);
    }
}

void Settle(torvex::Texture2D& tex) {
    tex.SetHideFlags(torvex::HideFlags::HideAndDontSave);
    tex.SetWrapMode(torvex::TextureWrapMode::Clamp);
    tex.SetFilterMode(torvex::TextureFilterMode::Trilinear);
    tex.SetAnisoLevel(4);
}

// Block formats come out as fractions: DXT1 keeps 4x4 pixels in 8 bytes, so 8 / 16 = 0.5, and ASTC
// keeps each block in 16 bytes, so 5x5 gives 16 / 25 = 0.64. A format that is not listed counts as
// one byte.
float BytesPerPixel(torvex::TextureFormat f) {
    using F = torvex::TextureFormat;
    switch (f) {
        case F::ARGB4444:
        case F::RGB565:
        case F::RGBA4444: return 2.0f;
        case F::RGB24: return 3.0f;
        case F::RGBA32:
        case F::ARGB32:
        case F::BGRA32: return 4.0f;
        case F::DXT1:
        case F::PvrtcRgb4:
        case F::PvrtcRgba4:
        case F::EtcRgb4:
        case F::Etc2Rgb:
        case F::Etc2Rgba1: return 0.5f;
        case F::PvrtcRgb2:
        case F::PvrtcRgba2:
        case F::AstcRgb8x8:
        case F::AstcRgba8x8: return 0.25f;
        case F::AstcRgb5x5:
        case F::AstcRgba5x5: return 0.64f;
        case F::AstcRgb6x6:
        case F::AstcRgba6x6: return 0.445f;
        case F::AstcRgb10x10:
        case F::AstcRgba10x10: return 0.16f;
        case F::AstcRgb12x12:
        case F::AstcRgba12x12: return 0.11125f;
        default: return 1.0f;
    }
}

// The figure is channels times channel width, for example four 16-bit halves in ARGBHalf make 8
// bytes and four 32-bit floats in ARGBFloat make 16. Unlisted formats count as four bytes.
float BytesPerPixel(torvex::RenderTextureFormat f) {
    using F = torvex::RenderTextureFormat;
    switch (f) {
        case F::Depth: return 0.0f;
        case F::R8:
        case F::ARGBInt:
        case F::RGInt:
        case F::RInt: return 1.0f;
        case F::RGB565:
        case F::ARGB4444:
        case F::ARGB1555:
        case F::RHalf: return 2.0f;
        case F::ARGBHalf:
        case F::DefaultHDR:
        case F::RGFloat: return 8.0f;
        case F::ARGBFloat: return 16.0f;
        default: return 4.0f;
    }
}

}  // namespace

// ---- Unloading ----

void EngineObjectHelpers::UnLoadTexture(const Ref<torvex::Texture>& texture) { DestroyOrUnload(texture.Get()); }

void EngineObjectHelpers::UnLoadTexture(const std::vector<Ref<torvex::Texture>>* textures) {
    UnLoadTextures(textures);
}

void EngineObjectHelpers::UnLoadMaterial(const Ref<torvex::Material>& material) {
    auto* m = material.Get();
    if (!m) return;
    // The texture is reached through the material, so it has to go first. It is freed even if
    // another material still shows it.
    UnLoadTexture(m->mainTexture());
    DestroyOrUnload(m);
}

void EngineObjectHelpers::UnLoadMaterial(const std::vector<Ref<torvex::Material>>* materials) {
    if (materials) UnLoadMaterials(*materials);
}

void EngineObjectHelpers::UnLoadObject(const Ref<torvex::Object>& object) {
    torvex::Object* o = object.Get();
    if (!o) return;
    // The exact type is compared, so a class derived from SceneObject falls through to the later
    // branches. A scene object whose id is not negative is left alone.
    if (typeid(*o) == typeid(torvex::SceneObject)) {
        if (o->GetInstanceID() < 0) torvex::Destroy(o);
        return;
    }
    // A bundle is closed through its own Unload and must not reach the generic destroy-or-unload
    // step.
    if (auto* bundle = dynamic_cast<torvex::AssetBundle*>(o)) {
        bundle->Unload(true);
        return;
    }
    // Tested ahead of the generic case so that the main texture is released along with the
    // material.
    if (auto* material = dynamic_cast<torvex::Material*>(o)) {
        UnLoadMaterial(Ref<torvex::Material>(material));
        return;
    }
    if (auto* cmp = dynamic_cast<torvex::Component*>(o)) {
        // The whole owning scene object is destroyed, which takes its other components with it. A
        // component with a non-negative id, or without an owner, is left as it is.
        if (cmp->GetInstanceID() < 0 && cmp->sceneObject()) torvex::Destroy(cmp->sceneObject());
        return;
    }
    DestroyOrUnload(o);
}

void EngineObjectHelpers::UnLoadObject(const std::vector<Ref<torvex::Object>>* objects) { UnLoadObjects(objects); }

void EngineObjectHelpers::DeleteLocalAsset(std::string_view name) {
    const std::string n(name);
    // The name becomes part of a file path, so it is checked before any path is built.
    if (!BundleFiles::IsSafeName(n)) {
        torvex::EngineLog::Error("asset name refused for deletion [" + n + "]");
        return;
    }
    std::string dir = AssetManager::resPath();
    const int32_t sub = AssetManager::subDirIndex();
    const auto& tables = AssetManager::assetMetas();
    // Index 0 never selects a sub-directory, and the size test guards the table access. With index
    // 2 and "hero" listed in tables[2], the files are deleted under subDir; if it is not listed
    // there, under resPath itself.
    if (sub > 0 && static_cast<std::size_t>(sub) < tables.size() && tables[static_cast<std::size_t>(sub)].Contains(n))
        dir = detail::JoinPath(dir, AssetManager::subDir());
    io::VFile::Delete(detail::JoinPath(dir, n + AssetPreset::BUNDLE_EXTENSION));
    io::VFile::Delete(detail::JoinPath(dir, n + AssetPreset::BUNDLE_DL_EXTENSION));
}

// ---- Textures ----

Ref<torvex::Texture2D> EngineObjectHelpers::CreatTexture(int32_t width, int32_t height, torvex::TextureFormat format) {
    auto tex = torvex::Texture2D::Create(width, height, format, false);
    tex->SetName(TEMP_TEXTURE);
    Settle(*tex);
    return tex;
}

Ref<torvex::Texture2D> EngineObjectHelpers::CreatTexture(int32_t width, int32_t height, torvex::Color color,
                                                        torvex::TextureFormat format, bool apply) {
    auto tex = CreatTexture(width, height, format);
    tex->Fill(torvex::Rgba8(color));
    // Without this call the fill stays in the texture's pixel data, so a caller passing false can
    // edit further and upload once.
    if (apply) tex->Apply();
    return tex;
}

std::vector<torvex::Rect> EngineObjectHelpers::PackTextures(const std::vector<Ref<torvex::Texture2D>>& textures,
                                                            Ref<torvex::Material>& material, bool unloadTexs,
                                                            int32_t padding, int32_t maxSize) {
    // The 1 by 1 size is just a start; the packed result goes into this same object.
    auto packed = CreatTexture(1, 1, torvex::TextureFormat::RGBA32);
    packed->Apply();
    std::vector<torvex::Texture2D*> inputs;
    inputs.reserve(textures.size());
    // Every input is passed on, empty ones included, so positions in `inputs` match those in
    // `textures`.
    for (const auto& t : textures) inputs.push_back(t.Get());
    auto rects = packed->PackTextures(inputs, padding, maxSize, true);
    // Inputs may go only now, because packing reads their pixels.
    if (unloadTexs) {
        for (const auto& t : textures) UnLoadTexture(Ref<torvex::Texture>(t));
    }
    // Applied a second time so that the settings hold for the texture as packing left it.
    Settle(*packed);
    auto shader = torvex::Shader::Find(PACKED_SHADER);
    // When the shader is missing the caller's material is emptied, not left at its old value, and
    // the rectangles are still returned.
    if (torvex::Alive(shader)) {
        material = torvex::Material::Create(shader);
        material->SetMainTexture(Ref<torvex::Texture>(packed));
    } else {
        material = {};
        torvex::EngineLog::Error(std::string("Shader[") + PACKED_SHADER + "] can not find");
    }
    return rects;
}

// ---- Size estimates ----

int32_t EngineObjectHelpers::GetResSize(const torvex::Object* object) {
    // The order matters: the profiler answers for any live object when set, then come textures,
    // texts and plain audio clips. Other kinds report 0.
    if (!torvex::Alive(object)) return 0;
    if (profilerSize) return static_cast<int32_t>(profilerSize(*object));
    if (auto* tex = dynamic_cast<const torvex::Texture*>(object)) return GetTextureSize(tex);
    if (auto* text = dynamic_cast<const torvex::TextAsset*>(object)) return static_cast<int32_t>(text->size());
    if (typeid(*object) == typeid(torvex::AudioClip)) return GetAudioClipSize(static_cast<const torvex::AudioClip*>(object));
    return 0;
}

int32_t EngineObjectHelpers::GetTextureSize(const torvex::Texture* texture) {
    if (!torvex::Alive(texture)) return 0;
    const float pixels = static_cast<float>(texture->width()) * static_cast<float>(texture->height());
    if (typeid(*texture) == typeid(torvex::Texture2D)) {
        const auto* t = static_cast<const torvex::Texture2D*>(texture);
        float size = pixels * BytesPerPixel(t->format());
        // A full mip chain adds 1/4 + 1/16 + ..., about a third. A 256x256 RGBA32 texture is
        // 262144 bytes, or 348651 with mip levels.
        if (t->mipmapCount() >= 2) size *= 1.33f;
        return static_cast<int32_t>(size);
    }
    if (const auto* rt = dynamic_cast<const torvex::RenderTexture*>(texture)) {
        float size = pixels * BytesPerPixel(rt->format());
        if (rt->depth() == 16) size += 2.0f;
        if (rt->depth() == 24) size += 4.0f;
        // Each sample stores its own copy: 512x512 at 4 bytes without depth is 1048576, and
        // 4194304 with 4 samples.
        if (rt->antiAliasing() >= 1) size *= static_cast<float>(rt->antiAliasing());
        return static_cast<int32_t>(size);
    }
    // Other texture kinds count as one byte per pixel.
    return static_cast<int32_t>(pixels);
}

int32_t EngineObjectHelpers::GetAudioClipSize(const torvex::AudioClip* clip) {
    if (!torvex::Alive(clip)) return 0;
    // The estimate depends on length alone, not on channels or sample rate: a length of 2.5 gives
    // 10000.
    return static_cast<int32_t>(std::ceil(clip->length() * 4000.0f));
}

int32_t EngineObjectHelpers::GetMeshSize(const torvex::Mesh* /*mesh*/) { return 0; }

// ---- Parking object ----

torvex::Transform* EngineObjectHelpers::garbageDump() {
    // A destroyed parking object is replaced here, so fetch the transform anew each time and do
    // not keep it.
    if (!torvex::Alive(_GarbageDump)) {
        _GarbageDump = torvex::SceneObject::Create(GARBAGE_DUMP);
        _GarbageDump->SetActive(false);
    }
    return _GarbageDump->transform();
}

}  // namespace vask
