#pragma once
// An image widget that shows a sprite of a UI atlas chosen by name, packable into the run-time
// texture pages and reached by the asset linking under "mAtlas" and "m_Material".

#include <string>

#include "assets/IAssetApply.h"
#include "assets/IPackable.h"
#include "platform/engine/ui/Image.h"
#include "ui_widgets/Packable.h"
#include "ui_widgets/UIAtlas.h"

namespace vask {

class UIImage : public torvex::Image, public IPackable, public IAtlasHolder, public IAssetApplySpecify, public IAssetApply {
public:
    static constexpr const char* kAtlasField = "mAtlas";

    UIImage() = default;
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    torvex::Ref<UIAtlas> atlas() const override { return mAtlas; }
    void SetAtlas(const torvex::Ref<UIAtlas>& value);
    const std::string& spriteName() const noexcept { return mSpriteName; }
    void SetSpriteName(const std::string& value);
    bool packable() const override { return mPackable; }
    void SetPackable(bool value);
    // The base image's own main texture (the sprite's).
    torvex::Ref<torvex::Texture> texture() const override { return Image::mainTexture(); }
    // The page while packed, else the sprite's texture.
    torvex::Ref<torvex::Texture> mainTexture() const override;

    void UpdateAtlasSprite() override;
    void OnPackTexture(const torvex::Ref<torvex::Texture>& tex, const util::Matrix2D& m2d) override;
    torvex::Ref<torvex::Texture> packTexture() const { return mPack.texture; }
    const util::Matrix2D& packMatrix() const noexcept { return mPack.matrix; }

    std::string assetFieldName() const override { return kAtlasField; }
    bool OnApplyAsset(const std::string& field, torvex::Ref<torvex::Object>& from,
                      const torvex::Ref<torvex::Object>& to) override;

    // The whole refresh also fetches a missing sprite and renews the packer registration.
    void SetAllDirty() override;
    void OnEnable() override;
    void OnDisable() override;

protected:
    void OnPopulateMesh(torvex::MeshBuilder& vh) override;

private:
    torvex::Ref<UIAtlas> mAtlas;
    std::string mSpriteName;
    bool mPackable = false;
    PackState mPack;
};

// Moves an atlas graphic `g` (an IAtlasHolder) from the atlas in `slot` to `value`: unregisters
// from the old one, stores, registers with the new one while enabled. False for the same atlas.
bool SwapAtlas(IAtlasHolder& g, torvex::Ref<UIAtlas>& slot, const torvex::Ref<UIAtlas>& value, bool enabled);

// The asset linking's fields of an atlas graphic: "mAtlas" through its SetAtlas and "m_Material"
// through the graphic's material, each over the expected old value; false for another field.
template <typename G>
bool ApplyAtlasAsset(G& g, const std::string& field, torvex::Ref<torvex::Object>& from,
                     const torvex::Ref<torvex::Object>& to);

// The graphic's own material (none while it draws with the default one).
torvex::Ref<torvex::Material> OwnMaterial(const torvex::Graphic& g);
// `from` is the asset linking's force marker or the field's current value.
bool IsExpectedOld(const torvex::Ref<torvex::Object>& from, const torvex::Object* current);
// The asset linking's material field of a graphic: writes `to` over the expected old value
// `from` (or always for the force marker) and reports the material now set.
void ApplyGraphicMaterial(torvex::Graphic& g, torvex::Ref<torvex::Object>& from, const torvex::Ref<torvex::Object>& to);

// The asset linking's fields of a textured graphic `g`: "mTex" through its SetTexture and
// "m_Material" through the graphic's material, each over the expected old value; false for
// another field.
template <typename G>
bool ApplyTextureAsset(G& g, const std::string& field, torvex::Ref<torvex::Object>& from,
                       const torvex::Ref<torvex::Object>& to) {
    if (field == "mTex") {
        if (IsExpectedOld(from, g.texture().Get())) {
            g.SetTexture(to.As<torvex::Texture>());
            from = torvex::Ref<torvex::Object>(g.texture());
        }
        return true;
    }
    if (field == "m_Material") {
        ApplyGraphicMaterial(g, from, to);
        return true;
    }
    return false;
}

template <typename G>
bool ApplyAtlasAsset(G& g, const std::string& field, torvex::Ref<torvex::Object>& from,
                     const torvex::Ref<torvex::Object>& to) {
    if (field == "mAtlas") {
        if (IsExpectedOld(from, g.atlas().Get())) {
            g.SetAtlas(to.As<UIAtlas>());
            from = torvex::Ref<torvex::Object>(g.atlas());
        }
        return true;
    }
    if (field == "m_Material") {
        ApplyGraphicMaterial(g, from, to);
        return true;
    }
    return false;
}

}  // namespace vask
