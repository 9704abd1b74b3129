#pragma once
// A sprite widget that shows a sprite from a bundle. The packer's sprite holder only sets
// packTexture: the page texture to draw with, or none while unpacked.

#include <memory>
#include <string>

#include "platform/engine/Object.h"
#include "platform/engine/assets/Texture.h"

namespace torvex {
class AssetBundle;
}

namespace vask {

class Asset;

class ISpriteHolder {
public:
    virtual ~ISpriteHolder() = default;
    virtual std::string abName() const = 0;
    virtual void SetAbName(std::string name) = 0;
    virtual torvex::Ref<torvex::Texture> packTexture() const = 0;
    virtual void SetPackTexture(torvex::Ref<torvex::Texture> tex) = 0;
    virtual void UpdateAtlasSprite(const std::shared_ptr<Asset>& asset) = 0;
    virtual void UpdateAtlasSprite(const torvex::Ref<torvex::AssetBundle>& bundle) = 0;
};

}  // namespace vask
