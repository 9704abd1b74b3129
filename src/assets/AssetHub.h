#pragma once
// A loader with a preset list: asset names, each with the component fields that receive it. It
// loads them when created and applies each asset to its fields when the asset completes, only
// over what the field was last known to hold. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/AssetLoader.h"
#include "platform/engine/Component.h"

namespace vask {

class AssetHub : public AssetLoader {
public:
    // The run-time type (registered with its base and serialized fields).
    static const corelib::Type& StaticType();
    struct CmpRef {
        torvex::Ref<torvex::Component> cmp;
        std::string path;
        torvex::Ref<torvex::Object> res;  // what the field is expected to hold now
    };
    struct AssetEntry {
        std::string name;
        std::string type;  // asset type id, component type name, or "" for the main object
        std::vector<CmpRef> refs;
        AssetPtr asset;
    };

    std::optional<std::vector<std::shared_ptr<AssetEntry>>> mAssets;
    std::unique_ptr<std::unordered_map<std::string, std::shared_ptr<AssetEntry>>> mAssetDic;

    void Awake() override;
    void OnAssetAdd(Asset* asset) override;
    void OnAssetComplete(Asset* asset) override;
    bool Contains(Asset* asset) override;
};

}  // namespace vask
