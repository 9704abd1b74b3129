#pragma once
// A raw-image widget whose texture can be packed into the run-time texture pages: its own quad
// through mUVRect, remapped into the page while packed; reached by the asset linking under
// "mTex" and "m_Material".

#include <string>

#include "assets/IAssetApply.h"
#include "assets/IPackable.h"
#include "platform/engine/math/Rect.h"
#include "platform/engine/ui/Graphic.h"
#include "ui_widgets/Packable.h"

namespace vask {

class UIRawImage : public torvex::MaskableGraphic, public IPackable, public IAssetApplySpecify, public IAssetApply {
public:
    static constexpr const char* kTextureField = "mTex";

    UIRawImage() = default;
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    torvex::Ref<torvex::Texture> texture() const override { return mTex; }
    void SetTexture(const torvex::Ref<torvex::Texture>& value);
    torvex::Rect uvRect() const noexcept { return mUVRect; }
    void SetUVRect(const torvex::Rect& value);
    bool packable() const override { return mPackable; }
    void SetPackable(bool value);
    // The page while packed; else mTex; else the material's main texture; else plain white.
    torvex::Ref<torvex::Texture> mainTexture() const override;
    // anchorMax := anchorMin; size := mUVRect's size times mTex's pixel size, rounded half to even.
    void SetNativeSize() override;

    void OnPackTexture(const torvex::Ref<torvex::Texture>& tex, const util::Matrix2D& m2d) override;
    torvex::Ref<torvex::Texture> packTexture() const { return mPack.texture; }
    const util::Matrix2D& packMatrix() const noexcept { return mPack.matrix; }

    std::string assetFieldName() const override { return kTextureField; }
    bool OnApplyAsset(const std::string& field, torvex::Ref<torvex::Object>& from,
                      const torvex::Ref<torvex::Object>& to) override;

    void OnEnable() override;
    void OnDisable() override;

protected:
    void OnPopulateMesh(torvex::MeshBuilder& vh) override;

private:
    torvex::Ref<torvex::Texture> mTex;
    torvex::Rect mUVRect{0.0f, 0.0f, 1.0f, 1.0f};
    bool mPackable = false;
    PackState mPack;
};

}  // namespace vask
