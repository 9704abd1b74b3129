#pragma once
// Writes back references that a build step stripped from object templates. Each RefRes names the
// field (target + dot path) and the in-package resource it pointed to. References into assets
// that are not resident wait for them: a run-time copy holds those assets and fills the fields
// when they complete. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/IAssetLoader.h"
#include "platform/engine/Object.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ScriptComponent.h"

namespace vask {

class Asset;

class AssetStripper : public torvex::ScriptComponent, public IAssetLoader {
public:
    // The run-time type (registered with its base and serialized fields).
    static const corelib::Type& StaticType();
    struct RefRes {
        torvex::Ref<torvex::Object> target;
        std::string fieldPath;
        std::string resPath;
        std::string assetName;  // set when the reference waits for that asset
        std::shared_ptr<RefRes> next;

        // `asset` is null on the first pass, the completed asset on a retry.
        void Restore(Asset* asset);
    };
    using RefResPtr = std::shared_ptr<RefRes>;

    // Only the deferred entries after a pass; none when nothing is left.
    std::optional<std::vector<RefResPtr>> mRef;
    // Asset name -> first entry of the chain that waits for it.
    std::unique_ptr<std::unordered_map<std::string, RefResPtr>> mRefDic;

    static void RestoreGo(const torvex::Ref<torvex::SceneObject>& go);
    void Restore();

    void Awake() override;
    void OnAssetAdd(Asset*) override {}
    void OnAssetComplete(Asset* asset) override;
    bool Contains(Asset* asset) override;
    void CopyFieldsFrom(const torvex::Component& source, const torvex::CloneMap& map) override;
};

}  // namespace vask
