// The registry half of the asset manager that the asset handle relies on: finding or making
// assets by name, queuing asynchronous loads and stepping them, and the bundle helpers.

#include <algorithm>
#include <cctype>

#include "assets/AssetManager.h"
#include "assets/BundleFiles.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/assets/AssetBundle.h"

namespace vask {

using torvex::EngineLog;

// A pure lookup: an unknown name gives null and creates nothing.
AssetPtr AssetManager::GetAsset(std::string_view name) {
    auto it = _assetDic.find(std::string(name));
    return it == _assetDic.end() ? nullptr : it->second;
}

// One Asset per name: a second call with the same name returns the object made by the first, after
// InterruptRecovery. A name without metadata still gets an asset, built from the name alone.
AssetPtr AssetManager::CreateAsset(const std::string& name) {
    KeepHeldObjects();
    if (AssetPtr a = GetAsset(name)) {
        a->InterruptRecovery();
        return a;
    }
    AssetMetaPtr meta = GetAssetMeta(name);
    auto a = meta ? std::make_shared<Asset>(meta) : std::make_shared<Asset>(name);
    // Both containers are filled together, so an asset found by name is also present in the
    // creation order.
    _assetDic.emplace(name, a);
    _assetOrder.push_back(a);
    return a;
}

AssetPtr AssetManager::LoadAssetAsync(const std::string& name) {
    AssetPtr a = CreateAsset(name);
    if (a->status() == Asset::STATUS_DONE) return a;
    // The search keeps an asset from being queued twice, which would step it twice in one
    // StepLoading pass.
    if (std::find(_assetList.begin(), _assetList.end(), a) == _assetList.end()) _assetList.push_back(a);
    return a;
}

// The loader is added even when the asset is already done and was therefore not queued.
AssetPtr AssetManager::LoadAssetAsync(const std::string& name, const std::shared_ptr<IAssetLoader>& loader) {
    AssetPtr a = LoadAssetAsync(name);
    if (loader) a->AddLoader(loader);
    return a;
}

AssetPtr AssetManager::LoadAssetAsync(const std::string& name, const Asset::AssetRequest& callback) {
    AssetPtr a = LoadAssetAsync(name);
    if (callback) a->AddCallback(callback);
    return a;
}

AssetPtr AssetManager::LoadAsset(const std::string& name) {
    AssetPtr a = CreateAsset(name);
    a->LoadImmediate();
    return a;
}

// The loader is attached before LoadImmediate, so it is already registered while the load runs.
AssetPtr AssetManager::LoadAsset(const std::string& name, const std::shared_ptr<IAssetLoader>& loader) {
    AssetPtr a = CreateAsset(name);
    if (loader) a->AddLoader(loader);
    a->LoadImmediate();
    return a;
}

// Gives one step to each of the first max(_MaxParallelCount, 1) queued assets; later ones wait
// until places at the front free up. With five queued and a limit of 3, indexes 2, 1 and 0 are
// stepped. Going downwards means erasing a finished entry doesn't shift those still to be visited.
void AssetManager::StepLoading() {
    if (_assetList.empty()) return;
    const auto n = std::min(_assetList.size(), static_cast<std::size_t>(std::max(_MaxParallelCount, 1)));
    for (std::size_t i = n; i-- > 0;) {
        // Guards against a step that shortened the queue by more than its own entry.
        if (i >= _assetList.size()) continue;
        // This copy keeps the asset alive during its step even if the queue lets go of it.
        AssetPtr a = _assetList[i];
        bool more;
        try {
            more = a->Loading();
        } catch (...) {
            // A failing step ends this attempt; the next request tries again.
            EngineLog::Exception(std::current_exception());
            a->Done(true);
            more = false;
        }
        if (!more) {
            // Searched again by value, since Loading may have changed the queue and made i stale.
            auto it = std::find(_assetList.begin(), _assetList.end(), a);
            if (it != _assetList.end()) _assetList.erase(it);
        }
    }
}


// Returns the crc and hands the version out through `ver`. A read failure is logged and gives 0
// for both, the same result as a file too short for a trailer.
int32_t AssetManager::GetAssetCRCAndVer(const std::string& path, int32_t& ver) {
    try {
        const BundleTrailer t = BundleFiles::ReadTrailer(path);
        ver = t.ver;
        return t.crc;
    } catch (const std::exception& e) {
        EngineLog::Exception(e);
        ver = 0;
        return 0;
    }
}

int32_t AssetManager::GetAssetCRC(const std::string& path) {
    try {
        return BundleFiles::ReadCrc(path);
    } catch (const std::exception& e) {
        EngineLog::Exception(e);
        return 0;
    }
}

// Matches loaded bundles by lower-case name. A bundle that has no name yet but contains the asset
// is given that name, so the next search finds it by the name comparison.
torvex::Ref<torvex::AssetBundle> AssetManager::FindAssetBundle(const std::string& name) {
    if (name.empty()) return {};
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& b : torvex::AssetBundle::GetAllLoadedAssetBundles()) {
        if (!torvex::Alive(b)) continue;
        if (b->name() == lower) return b;
        if (b->name().empty() && b->Contains(name)) {
            b->SetName(lower);
            return b;
        }
    }
    return {};
}

bool AssetManager::isDataNet() {
    return torvex::Application::internetReachability() == torvex::NetworkReachability::ViaCarrierDataNetwork;
}

}  // namespace vask
