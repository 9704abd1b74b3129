#pragma once
// A button's click sound: loads one clip by asset name and plays it through the framework's
// effect channel when the object is clicked while enabled. Main thread only.

#include <optional>
#include <string>

#include "assets/Asset.h"
#include "assets/IAssetLoader.h"
#include "platform/engine/ScriptComponent.h"
#include "platform/engine/assets/AudioClip.h"
#include "platform/engine/ui/EventSystem.h"

namespace vask {

class UIButtonSoe : public torvex::ScriptComponent, public IAssetLoader, public torvex::IPointerClickHandler {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    std::string mSoeName;

    const std::string& soeName() const noexcept { return mSoeName; }
    // A new name loads its clip at once; an empty one keeps the current clip.
    void SetSoeName(const std::optional<std::string>& name);
    torvex::Ref<torvex::AudioClip> clip() const { return mClip; }
    const AssetPtr& asset() const noexcept { return mAsset; }

    void Start() override;
    void OnDestroy() override;
    void OnPointerClick(torvex::PointerEventData& eventData) override;
    void OnAssetAdd(Asset* asset) override;
    void OnAssetComplete(Asset* asset) override;
    bool Contains(Asset* asset) override;

private:
    void LoadClip();
    void Release();

    AssetPtr mAsset;
    torvex::Ref<torvex::AudioClip> mClip;
};

}  // namespace vask
