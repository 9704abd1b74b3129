#pragma once
// An image widget that takes its sprite by name out of an asset bundle: the UISpriteLoader of
// its scene object loads the asset named abName and hands it back; the widget then takes the
// sprite named spriteName from it. Packable like the atlas image.

#include <string>

#include "assets/IPackable.h"
#include "assets/ISpriteHolder.h"
#include "platform/engine/ui/Image.h"
#include "ui_widgets/Packable.h"

namespace vask {

class UISpriteLoader;

class UISprite : public torvex::Image, public IPackable, public ISpriteHolder {
public:
    UISprite() = default;
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    std::string abName() const override { return mAbName; }
    // A new name is written into the loader, which starts loading it.
    void SetAbName(std::string value) override;
    const std::string& spriteName() const noexcept { return mSpriteName; }
    // A new name loads through the loader; the empty name clears the sprite at once.
    void SetSpriteName(const std::string& value);
    bool packable() const override { return mPackable; }
    void SetPackable(bool value);
    // The colour applied once a sprite is present (in the first frame after it arrived).
    torvex::Color co() const noexcept { return mColor; }
    void SetCo(const torvex::Color& c);
    bool isSetNative = false;

    torvex::Ref<torvex::Texture> texture() const override { return Image::mainTexture(); }
    torvex::Ref<torvex::Texture> mainTexture() const override;
    torvex::Ref<torvex::Texture> packTexture() const override { return mPack.texture; }
    void SetPackTexture(torvex::Ref<torvex::Texture> tex) override { mPack.texture = std::move(tex); }
    const util::Matrix2D& packMatrix() const noexcept { return mPack.matrix; }
    void OnPackTexture(const torvex::Ref<torvex::Texture>& tex, const util::Matrix2D& m2d) override;

    // Restarts the load of abName.
    void UpdateAtlasSprite();
    void UpdateAtlasSprite(const std::shared_ptr<Asset>& asset) override;
    void UpdateAtlasSprite(const torvex::Ref<torvex::AssetBundle>& bundle) override;
    // Shows `sprite` (none keeps the old one); resizes to its native size when isSetNative.
    void UpdateSprite(const torvex::Ref<torvex::Sprite>& sprite);
    UISpriteLoader* spriteLoader() const;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

protected:
    void OnPopulateMesh(torvex::MeshBuilder& vh) override;

private:
    // The loader of the scene object (looked up again while none is known).
    UISpriteLoader* FindLoader();
    // Writes abName into the loader and runs its start step.
    void StartLoader();
    void ClearSprite();
    void TakeSprite(const torvex::Ref<torvex::Sprite>& s);

    std::string mSpriteName;
    bool mPackable = false;
    PackState mPack;
    torvex::Color mColor{0, 0, 0, 0};
    bool isSetColor = false;
    std::string mAbName;
    torvex::Ref<torvex::Component> mSpriteLoader;
    bool created_ = false;
};

}  // namespace vask
