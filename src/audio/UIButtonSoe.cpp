/*
 * Holds one clip loaded by name and hands it to AudioManager on a click. LoadClip requests the
 * asset, OnAssetAdd takes hold of it, and OnAssetComplete draws out the clip. Release ends the
 * hold on destruction or when another asset takes over.
 */
#include "audio/UIButtonSoe.h"

#include "assets/AssetManager.h"
#include "audio/AudioManager.h"

namespace vask {

const corelib::Type& UIButtonSoe::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<UIButtonSoe>("UIButtonSoe", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("mSoeName", &UIButtonSoe::mSoeName)
                                        .Done();
    return t;
}

void UIButtonSoe::SetSoeName(const std::optional<std::string>& name) {
    const std::string value = name.value_or("");
    if (value == mSoeName) return;
    mSoeName = value;
    if (!mSoeName.empty()) LoadClip();
}

void UIButtonSoe::LoadClip() {
    // Empty when no shared pointer owns this component; no request is made then.
    auto self = std::dynamic_pointer_cast<IAssetLoader>(weak_from_this().lock());
    if (self) AssetManager::LoadAsset(mSoeName, self);
}

void UIButtonSoe::Start() {
    if (!mSoeName.empty()) LoadClip();
}

void UIButtonSoe::Release() {
    AssetPtr held = std::move(mAsset);
    mAsset = nullptr;
    if (!held) return;
    if (auto self = std::dynamic_pointer_cast<IAssetLoader>(weak_from_this().lock())) held->RemoveLoader(self);
}

void UIButtonSoe::OnDestroy() { Release(); }

void UIButtonSoe::OnPointerClick(torvex::PointerEventData&) {
    if (enabled() && torvex::Alive(mClip)) AudioManager::PlaySoe(mClip);
}

void UIButtonSoe::OnAssetAdd(Asset* asset) {
    if (!asset || asset->name() != mSoeName) return;
    // A repeated announcement of the held asset must stop here, since Release would remove this
    // loader from it.
    if (asset == mAsset.get()) return;
    Release();
    mAsset = std::static_pointer_cast<Asset>(asset->shared_from_this());
}

void UIButtonSoe::OnAssetComplete(Asset* asset) {
    // Until the new asset is done, mClip keeps the previous clip and clicks still play it.
    if (asset && asset == mAsset.get() && asset->isDone()) mClip = mAsset->audio();
}

bool UIButtonSoe::Contains(Asset* asset) { return asset && asset == mAsset.get(); }

}  // namespace vask
