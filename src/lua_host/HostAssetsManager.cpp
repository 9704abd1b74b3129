/*
 * Points HostAssets at AssetManager: loads, the sub-folder and releases go out through a table of
 * lambdas, and AssetManager's release event comes back through HostAssets::RaiseRelease.
 */
#include "assets/AssetManager.h"
#include "lua_host/HostAssets.h"

namespace vask {

namespace {

void ForwardRelease(int32_t level) { HostAssets::RaiseRelease(level); }

}  // namespace

void HostAssets::UseAssetManager() {
    Ops ops;
    ops.loadExtData = [](const std::string& name, bool isEnc) { return AssetManager::LoadExtData(name, isEnc); };
    ops.loadInData = [](const std::string& path, bool isEnc) { return AssetManager::LoadInData(path, isEnc); };
    ops.subDir = [] { return AssetManager::subDir(); };
    ops.releaseAsset = [](int32_t level) { AssetManager::ReleaseAsset(level); };
    Set(std::move(ops));
    // The same function is added each time, so a repeated call does not forward one release twice.
    AssetManager::onReleaseAsset.AddUnique(corelib::Delegate<void(int32_t)>(&ForwardRelease));
}

}  // namespace vask
