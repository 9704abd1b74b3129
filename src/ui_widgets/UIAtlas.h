#pragma once
// The UI sprite atlas: a data object holding sprites by name for the atlas widgets, with a weak
// registry of the graphics that show them and an optional replacement atlas that answers every
// lookup. An atlas whose catalogue record is an external copy (tag IsExt) requests that copy at
// wake and, when it arrives, uses it as its replacement. It is a data object of its own (bundle
// kind 3); the engine's sprite atlas (kind 6) is not used by the UI widgets.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "assets/IAssetLoader.h"
#include "platform/engine/Object.h"
#include "platform/engine/assets/DataObject.h"
#include "platform/engine/assets/Sprite.h"
#include "util/WeakHashSet.h"

namespace vask {

class UIAtlas;

// A graphic that shows sprites of a UIAtlas. Implemented by components (owned through the
// object table), so the atlas can hold them weakly.
class IAtlasHolder {
public:
    virtual ~IAtlasHolder() = default;
    virtual torvex::Ref<UIAtlas> atlas() const = 0;
    // Re-reads the sprite or sprites from the atlas.
    virtual void UpdateAtlasSprite() = 0;
};

class UIAtlas : public torvex::DataObject, public IAssetLoader {
public:
    static constexpr int32_t HOLDER_TRIM_STEP = 16;

    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    UIAtlas();

    // Wake: compaction and the name map, then the external-copy request.
    void OnCreated() override { Wake(); }
    void OnLoaded() override { Wake(); }

    // Sprites of this atlas itself (the replacement is not consulted).
    int32_t spriteCount() const noexcept { return static_cast<int32_t>(mSprites.size()); }
    torvex::Ref<UIAtlas> replacement() const { return mRep; }
    // The atlas itself clears the replacement; a change refreshes the holders.
    void SetReplacement(const torvex::Ref<UIAtlas>& value);

    // Through the replacement chain; an empty name gives none.
    torvex::Ref<torvex::Sprite> GetSprite(std::string_view spriteName) const;
    // The first sprites, from index 0; gives the count written.
    int32_t GetSprites(std::span<torvex::Ref<torvex::Sprite>> sprites) const;
    // The sprites whose names equal `match` ignoring case; when there are none, those whose
    // lower-cased names contain every blank-separated word of it. Gives the count written.
    int32_t GetSprites(std::span<torvex::Ref<torvex::Sprite>> sprites, std::optional<std::string_view> match) const;

    void Register(IAtlasHolder* holder);
    void UnRegister(IAtlasHolder* holder);
    // Asks every valid holder to re-read its sprites; purges the invalid ones seen.
    void NotifyHolderUpdate();
    int32_t holderCount() const { return mHolder.Count(); }
    int32_t holderTrimCount() const noexcept { return mHolderTrimCount; }

    // The loader of the external-copy request.
    void OnAssetAdd(Asset* asset) override;
    void OnAssetComplete(Asset* asset) override;
    bool Contains(Asset* asset) override;

    // Serialized: the content in stored order (absent entries are dropped at wake).
    std::vector<torvex::Ref<torvex::Sprite>> mSprites;

private:
    using HolderSet = collections::WeakHashSet<IAtlasHolder>;

    void Wake();
    const UIAtlas* Last() const;
    bool InvalidHolder(const HolderSet::Member& holder) const;
    void TrimHolders();
    // The holder as a shared owner handle (empty when it is not a live table object).
    static HolderSet::Member Share(IAtlasHolder* holder);

    // Looks names up without making a string.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };

    torvex::Ref<UIAtlas> mRep;
    std::optional<std::unordered_map<std::string, torvex::Ref<torvex::Sprite>, NameHash, std::equal_to<>>> mSpriteDic;
    HolderSet mHolder;
    int32_t mHolderTrimCount = HOLDER_TRIM_STEP;
    // The external copy requested at wake, until it completes.
    std::weak_ptr<corelib::Object> mRequested;
    bool mRequesting = false;
};

}  // namespace vask
