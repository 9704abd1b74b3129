#pragma once
// The catalogue record of one asset and its flag set.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/corelib/Flags.h"
#include "platform/corelib/Object.h"

namespace vask {

// Flags of a catalogue record, stored as a 32-bit integer.
enum class AssetMetaTag : int32_t {
    None = 0,
    PreLoad = 1,
    Async = 2,
    Fixed = 4,
    HasSub = 8,
    IsExt = 0x1000,
    CrcChecked = 0x2000,
};

CORELIB_FLAG_OPERATORS(AssetMetaTag)

// One record, shared by the catalogue table that holds it and by every asset resolved to it.
class AssetMeta : public corelib::Object {
public:
    // Name unset, every number 0.
    AssetMeta() = default;
    // A record made by the catalogue itself: `path` -1, tag None.
    static std::shared_ptr<AssetMeta> Make(std::string name, int32_t sub = 0);

    std::string name;
    int32_t path = 0;
    int32_t size = 0;
    int32_t ver = 0;
    int32_t crc = 0;
    int32_t tag = 0;
    int32_t sub = 0;
    int32_t bundleSize = 0;
    int32_t mark = 0;

    void AddTag(AssetMetaTag t) noexcept { tag |= static_cast<int32_t>(t); }
    void RemoveTag(AssetMetaTag t) noexcept { tag &= ~static_cast<int32_t>(t); }
    void SwitchTag(AssetMetaTag t, bool flag) noexcept {
        if (flag) AddTag(t);
        else RemoveTag(t);
    }
    // Every bit of t is set (so HasTag(None) is always true).
    bool HasTag(AssetMetaTag t) const noexcept {
        return (tag & static_cast<int32_t>(t)) == static_cast<int32_t>(t);
    }
    // At least one bit of t is set.
    bool AnyTag(AssetMetaTag t) const noexcept { return (tag & static_cast<int32_t>(t)) != 0; }
};

using AssetMetaPtr = std::shared_ptr<AssetMeta>;

}  // namespace vask
