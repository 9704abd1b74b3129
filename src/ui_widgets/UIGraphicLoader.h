#pragma once
// The loader that puts a named asset (texture, sprite, font, or a graphic's own asset field) and
// a named material into the canvas graphic of its scene object. It is also that graphic's mesh
// modifier: while a `smoothly` fade runs it scales every vertex alpha. A slow main asset gets a
// loading spinner (UIAssetLoadAnim) on a hidden child after 0.5 s of game time.

#include <string>

#include "assets/AssetLink.h"
#include "assets/AssetLoader.h"
#include "assets/AssetManager.h"
#include "platform/engine/assets/Material.h"
#include "platform/engine/assets/Texture.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/MeshModifier.h"

namespace vask {

class UIGraphicLoader : public AssetLoader, public torvex::IMeshModifier {
public:
    static constexpr const char* kAddLoadingAnim = "AddLoadingAnim";
    // Fade speeds, per second of unscaled time.
    static constexpr float kFadeInSpeed = 3.33f;
    static constexpr float kFadeOutSpeed = 5.0f;

    UIGraphicLoader();
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // Stored settings of the next load.
    bool async = false;
    bool showDefault = false;
    bool showLoading = false;
    bool smoothly = false;

    // A raw image, an image, a text widget (or a class below one) or a graphic naming its field.
    static bool ValidGraphic(const torvex::Graphic* graphic);
    // The asset-linking field the main asset goes to; empty when none can be named.
    static std::string GetGraphicField(const torvex::Graphic* graphic);

    // Creation: disabled; takes the graphic of its object and loads the stored names.
    void Awake() override;
    void Update() override;

    void Load(const std::string& assetName);
    void LoadMaterial(const std::string& matName);
    void SetAsset();
    void SetMaterial();
    void DisposeAsset();
    void DisposeMaterial();
    void Dispose() override;
    void AddLoadingAnim();

    void OnAssetAdd(Asset* asset) override;
    void OnAssetComplete(Asset* asset) override;
    bool Contains(Asset* asset) override;

    float process() const override { return mAsset ? mAsset->process() : 0.0f; }
    bool isDone() const override { return mAsset ? mAsset->isDone() : false; }
    bool isTimeOut() const override { return mAsset ? mAsset->isTimeOut() : false; }
    std::string processMsg() const override { return mAsset ? mAsset->processMsg() : std::string(); }
    bool isSuccess() const;

    torvex::Graphic* target() const { return mTarget.Get(); }
    const std::string& assetName() const noexcept { return mAssetName; }
    const std::string& matName() const noexcept { return mMatName; }
    const std::string& assetType() const noexcept { return mAssetType; }
    void SetAssetType(std::string typeId) { mAssetType = std::move(typeId); }
    const AssetPtr& asset() const noexcept { return mAsset; }
    const AssetPtr& matAsset() const noexcept { return mMatAsset; }
    float fadeValue() const noexcept { return mFadeValue; }
    // The main asset's texture once done, else the default texture with showDefault, else none.
    torvex::Ref<torvex::Texture> texture() const;
    // The material asset's material once done, else none.
    torvex::Ref<torvex::Material> material() const;
    // True (after a warning) when no graphic can be found for this loader.
    bool NoTarget();

    template <typename T>
    torvex::Ref<T> GetAsset() const {
        if (!Ready()) return nullptr;
        if (torvex::Ref<T> t = mAsset->template GetAsset<T>()) return t;
        if constexpr (std::is_same_v<T, torvex::Texture>)
            if (showDefault) return AssetManager::defaultTexture();
        return nullptr;
    }

    void ModifyMesh(torvex::MeshBuilder& vh) override;
    void ModifyMesh(torvex::Mesh& mesh) override;

private:
    bool Ready() const { return mAsset && mAsset->isDone(); }
    void Begin(const std::string& name);

    std::string mAssetName;
    std::string mAssetType;
    std::string mMatName;
    torvex::Ref<torvex::Graphic> mTarget;
    AssetPtr mAsset;
    AssetPtr mMatAsset;
    float mFadeValue = 0.0f;
    torvex::Ref<torvex::Object> mRes;
};

// Loads on a canvas graphic through the UIGraphicLoader of its object (added when missing);
// each load returns that loader, or none for an absent graphic or an empty name.
class GrapchicAssetExtend {
public:
    static torvex::Ref<UIGraphicLoader> LoadAsync(torvex::Graphic* graphic, const std::string& assetName,
                                                  bool showDefault = false, bool showLoading = true,
                                                  bool smoothly = true);
    static torvex::Ref<UIGraphicLoader> LoadSync(torvex::Graphic* graphic, const std::string& assetName,
                                                 bool showDefault = false);
    static torvex::Ref<UIGraphicLoader> LoadMatAsync(torvex::Graphic* graphic, const std::string& assetName);
    static torvex::Ref<UIGraphicLoader> LoadMatSync(torvex::Graphic* graphic, const std::string& assetName);
    // Disposes the loader of the graphic's object when it serves this graphic.
    static void UnLoad(torvex::Graphic* graphic);
};

}  // namespace vask
