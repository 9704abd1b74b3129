// The preset hub: loads its assets on creation and applies them to the listed fields.

#include "assets/AssetHub.h"
#include "assets/AssetLink.h"
#include "assets/AssetManager.h"

namespace vask {

void AssetHub::Awake() {
    if (!mAssets || mAssets->empty()) return;
    mAssetDic = std::make_unique<std::unordered_map<std::string, std::shared_ptr<AssetEntry>>>(mAssets->size());
    auto holder = std::dynamic_pointer_cast<IAssetLoader>(weak_from_this().lock());
    for (const auto& e : *mAssets) {
        if (!e) continue;
        (*mAssetDic)[e->name] = e;
        AssetManager::LoadAsset(e->name, holder);
    }
    mAssets.reset();
}

bool AssetHub::Contains(Asset* asset) {
    return asset && mAssetDic && !mAssetDic->empty() && mAssetDic->count(asset->name()) > 0;
}

void AssetHub::OnAssetAdd(Asset* asset) {
    if (!asset || !mAssetDic) return;
    auto it = mAssetDic->find(asset->name());
    if (it != mAssetDic->end()) it->second->asset = std::static_pointer_cast<Asset>(asset->shared_from_this());
}

void AssetHub::OnAssetComplete(Asset* asset) {
    if (!asset || !mAssetDic) return;
    auto it = mAssetDic->find(asset->name());
    if (it == mAssetDic->end()) return;
    AssetEntry& entry = *it->second;
    // The asset offers itself only to holders that do not yet claim it, and the hub claims its
    // names from the start: record the handle here as well.
    if (!entry.asset) entry.asset = std::static_pointer_cast<Asset>(asset->shared_from_this());
    if (entry.refs.empty()) return;
    const torvex::Ref<torvex::Object> to =
        AssetLink::GetAssetByTypeId(std::static_pointer_cast<Asset>(asset->shared_from_this()), entry.type);
    if (!torvex::Alive(to)) return;
    for (CmpRef& r : entry.refs) AssetLink::ApplyAsset(r.cmp.Get(), r.path, r.res, to);
}

const corelib::Type& AssetHub::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<AssetHub>("AssetHub", "Vask")
                                        .Base<AssetLoader>()
                                        .Done();
    return t;
}

}  // namespace vask
