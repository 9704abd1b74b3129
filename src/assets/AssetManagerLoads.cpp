// The asset manager's tag loads, typed synchronous loads, unloading by name, progress and the
// list of available assets.

#include "assets/AssetManager.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/AudioClip.h"
#include "platform/engine/assets/Material.h"
#include "platform/engine/assets/TextAsset.h"
#include "platform/engine/assets/Texture.h"
#include "util/TypeUtil.h"

namespace vask {

using torvex::Ref;

// ---- Tag loads ----

std::optional<std::vector<AssetPtr>> AssetManager::LoadTagged(const std::vector<AssetMetaPtr>& metas,
                                                               const std::shared_ptr<IAssetLoader>& loader) {
    // One loader is shared by the whole batch; the overloads that take none pass null. Assets are
    // queued in the order of the records, so the result lines up with them index by index.
    std::vector<AssetPtr> out;
    out.reserve(32);
    for (const auto& m : metas) out.push_back(LoadAssetAsync(m->name, loader));
    return out;
}

// An empty list and none differ: empty means the catalogue was read but no record matched, none
// means it was too early to ask.
std::optional<std::vector<AssetPtr>> AssetManager::LoadAssetByTag(AssetMetaTag tag) {
    if (NotInit()) return std::nullopt;
    return LoadTagged(FindMetaByTag(tag), nullptr);
}

void AssetManager::LoadAssetByTag(AssetMetaTag tag, const std::shared_ptr<IAssetLoader>& loader) {
    if (NotInit()) return;
    LoadTagged(FindMetaByTag(tag), loader);
}

std::optional<std::vector<AssetPtr>> AssetManager::LoadAssetByAnyTag(AssetMetaTag tag) {
    if (NotInit()) return std::nullopt;
    return LoadTagged(FindMetaByAnyTag(tag), nullptr);
}

void AssetManager::LoadAssetByAnyTag(AssetMetaTag tag, const std::shared_ptr<IAssetLoader>& loader) {
    if (NotInit()) return;
    LoadTagged(FindMetaByAnyTag(tag), loader);
}

// Has no catalogue check, unlike the tag loads, so an empty result alone does not tell an unread
// catalogue from one without a match.
std::vector<AssetPtr> AssetManager::FindAssetByTag(AssetMetaTag tag) {
    std::vector<AssetPtr> out;
    for (const auto& m : FindMetaByTag(tag)) out.push_back(CreateAsset(m->name));
    return out;
}

// ---- Typed loads ----

Ref<torvex::Object> AssetManager::Load(const std::optional<std::string>& name, const corelib::Type* type) {
    // The asset is dereferenced at once below, so LoadAsset must hand back an object for every
    // name, even when the load itself fails.
    if (!name) return nullptr;
    return LoadAsset(*name)->GetAsset(type);
}

Ref<torvex::Object> AssetManager::Load(const std::optional<std::string>& name, const std::string& typeName) {
    if (!name) return nullptr;
    // The type is resolved before anything is loaded, so an unknown type name returns null without
    // touching the asset.
    const corelib::Type* type = util::TypeUtil::GetType(typeName, false);
    if (!type) return nullptr;
    return Load(name, type);
}

Ref<torvex::Texture> AssetManager::LoadTexture(const std::optional<std::string>& name) { return LoadTexture(name, true); }

Ref<torvex::Texture> AssetManager::LoadTexture(const std::optional<std::string>& name, bool loadDefault) {
    Ref<torvex::Texture> tex = Load<torvex::Texture>(name);
    // A missing name takes this path too, since Load gives null for it. Pass loadDefault as false
    // to tell a failed load from a real texture.
    if (!tex && loadDefault) return defaultTexture();
    return tex;
}

Ref<torvex::Material> AssetManager::LoadMaterial(const std::optional<std::string>& name) {
    return Load<torvex::Material>(name);
}

Ref<torvex::TextAsset> AssetManager::LoadTextAsset(const std::optional<std::string>& name) {
    return Load<torvex::TextAsset>(name);
}

std::optional<std::string> AssetManager::LoadText(const std::optional<std::string>& name, bool unLoad) {
    Ref<torvex::TextAsset> t = LoadTextAsset(name);
    std::optional<std::string> out;
    // The text is copied into out before the unload below, so the returned string does not depend
    // on the asset staying loaded.
    if (t) out = t->text();
    if (unLoad && name) UnLoadAsset(*name);
    return out;
}

std::optional<std::vector<uint8_t>> AssetManager::LoadBytes(const std::optional<std::string>& name, bool unLoad) {
    Ref<torvex::TextAsset> t = LoadTextAsset(name);
    std::optional<std::vector<uint8_t>> out;
    if (t) out = t->bytes();
    // Runs even when no bytes were found, so a failed load is disposed of as well. The dispose is
    // the unforced one.
    if (unLoad && name) UnLoadAsset(*name);
    return out;
}

Ref<torvex::SceneObject> AssetManager::LoadPrefab(const std::optional<std::string>& name) {
    return Load<torvex::SceneObject>(name);
}

Ref<torvex::AudioClip> AssetManager::LoadAudioClip(const std::optional<std::string>& name) {
    return Load<torvex::AudioClip>(name);
}

// Looks the name up without loading it, and does nothing when there is no such asset. The entry is
// not taken out of the registry here.
void AssetManager::UnLoadAsset(const std::string& name, bool force) {
    if (AssetPtr a = GetAsset(name)) a->Dispose(force);
}

// ---- Progress ----

namespace {
// A finished asset counts as 1 whatever its process() reports.
float Part(const Asset& a) { return a.isDone() ? 1.0f : a.process(); }
}  // namespace

// Plain average over the loading list, unweighted by size. An empty list gives 0 here but 1 in the
// overload that takes a total.
float AssetManager::loadingProgress() {
    if (_assetList.empty()) return 0.0f;
    float sum = 0.0f;
    for (const auto& a : _assetList) sum += Part(*a);
    return sum / static_cast<float>(_assetList.size());
}

float AssetManager::GetLoadingProgress(int32_t total) {
    if (_assetList.empty()) return 1.0f;
    const auto count = static_cast<int64_t>(_assetList.size());
    if (total < count) return 0.0f;
    // Those of the total no longer in the list count as finished. With total 10 and 4 entries at
    // 0.5 each, the sum is 6 + 2 and the result 0.8. The checks above leave total at 1 or more, so
    // the division is sound.
    float sum = static_cast<float>(total - count);
    for (const auto& a : _assetList) sum += Part(*a);
    return sum / static_cast<float>(total);
}

// Two assets of bundle size 300 (done) and 100 (half loaded) give (300 + 50) / 400 = 0.875 and
// false. Null entries are skipped; a null or empty list is complete.
bool AssetManager::GetLoadingProgress(const std::vector<AssetPtr>* assets, float& pro) {
    if (!assets || assets->empty()) {
        pro = 1.0f;
        return true;
    }
    bool all = true;
    double size = 0.0, weighted = 0.0;
    for (const auto& a : *assets) {
        if (!a) continue;
        // An asset without a record weighs 0: it does not move pro, yet while unfinished it still
        // makes the result false.
        const double bsize = a->meta() ? a->meta()->bundleSize : 0;
        size += bsize;
        // An invalid asset has ended: it counts as done and the walk goes on.
        if (a->isInvalid() || a->isDone()) {
            weighted += bsize;
        } else {
            weighted += static_cast<double>(a->process()) * bsize;
            all = false;
        }
    }
    // When the sizes add up to 0, pro stays 0 even if every asset is done, so completion must be
    // read from the return value.
    pro = size >= 1.0 && weighted > 0.0 ? static_cast<float>(weighted / size) : 0.0f;
    return all;
}

std::vector<AssetPtr> AssetManager::GetAvailableAssets() {
    std::vector<AssetPtr> out;
    out.reserve(8);
    for (const auto& a : _assetOrder)
        if (a->isDone() && !a->isInvalid()) out.push_back(a);
    return out;
}

}  // namespace vask
