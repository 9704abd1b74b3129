#pragma once
// The protocol of a holder of assets: it is offered an asset, told when the asset completes,
// and says whether it still holds it.

namespace vask {

class Asset;

class IAssetLoader {
public:
    virtual ~IAssetLoader() = default;
    virtual void OnAssetAdd(Asset* asset) = 0;
    virtual void OnAssetComplete(Asset* asset) = 0;
    virtual bool Contains(Asset* asset) = 0;
};

}  // namespace vask
