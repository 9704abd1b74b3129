#pragma once
// Components that apply assets to their own fields: OnApplyAsset owns some field paths, writes
// `to` only over the expected old value `from` (or always, for AssetLink's force sentinel) and
// then sets `from` to what the field holds. IAssetApplySpecify names the field a graphic loader
// applies its asset to.

#include <string>

#include "platform/engine/Object.h"

namespace vask {

class IAssetApply {
public:
    virtual ~IAssetApply() = default;
    // False for a field this component does not own (nothing changed).
    virtual bool OnApplyAsset(const std::string& field, torvex::Ref<torvex::Object>& from,
                              const torvex::Ref<torvex::Object>& to) = 0;
};

class IAssetApplySpecify {
public:
    virtual ~IAssetApplySpecify() = default;
    virtual std::string assetFieldName() const = 0;
};

}  // namespace vask
