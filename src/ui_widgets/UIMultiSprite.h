#pragma once
// Multi-quad graphics over one texture: UIMultiSprite takes each unit's rectangle from a sprite
// of a UI atlas (one name per unit slot, or slot 0's for all), caching the sprites per slot;
// UIMultiTexture takes it from a list of uv rectangles (per slot, or slot 0's for all) and can
// be packed into the run-time texture pages, remapping every uv after the base build.

#include <optional>
#include <string>
#include <vector>

#include "assets/IAssetApply.h"
#include "assets/IPackable.h"
#include "platform/engine/assets/Sprite.h"
#include "ui_widgets/Packable.h"
#include "ui_widgets/UIAtlas.h"
#include "ui_widgets/UIMultiGraphic.h"

namespace vask {

class UIMultiSprite : public UIMultiGraphic, public IAtlasHolder, public IAssetApplySpecify, public IAssetApply {
public:
    static constexpr const char* kAtlasField = "mAtlas";

    UIMultiSprite() = default;
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    torvex::Ref<UIAtlas> atlas() const override { return mAtlas; }
    // Clears the sprite cache and refreshes; while enabled the registration moves to the new atlas.
    void SetAtlas(const torvex::Ref<UIAtlas>& value);
    bool isMulti() const noexcept { return mMulti; }
    void SetMulti(bool value);
    // The texture of slot 0's cached sprite, else none.
    torvex::Ref<torvex::Texture> mainTexture() const override;
    std::optional<std::string> GetSprite(int idx) const;
    void SetSprite(int idx, const std::string& spriteName);
    const std::optional<std::vector<std::string>>& spriteNames() const noexcept { return mSpriteNames; }
    const std::optional<std::vector<torvex::Ref<torvex::Sprite>>>& spriteCache() const noexcept { return mSprites; }
    void CheckCount();

    void SetUnitCount(int value) override;
    using UIMultiGraphic::AddUnit;
    Unit* AddUnit(torvex::Vec2 pos, torvex::Vec2 size, torvex::Color color, float rotate) override;
    void RemoveUnit(int idx) override;
    void UpdateAtlasSprite() override;

    std::string assetFieldName() const override { return kAtlasField; }
    bool OnApplyAsset(const std::string& field, torvex::Ref<torvex::Object>& from,
                      const torvex::Ref<torvex::Object>& to) override;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

protected:
    torvex::Vec4 OnGetUV(int idx) override;

private:
    torvex::Ref<UIAtlas> mAtlas;
    std::optional<std::vector<std::string>> mSpriteNames;
    bool mMulti = false;
    std::optional<std::vector<torvex::Ref<torvex::Sprite>>> mSprites;
};

class UIMultiTexture : public UIMultiGraphic, public IPackable, public IAssetApplySpecify, public IAssetApply {
public:
    static constexpr const char* kTextureField = "mTex";

    UIMultiTexture() = default;
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    torvex::Ref<torvex::Texture> texture() const override { return mTex; }
    void SetTexture(const torvex::Ref<torvex::Texture>& value);
    bool packable() const override { return mPackable; }
    void SetPackable(bool value);
    bool isMulti() const noexcept { return mMulti; }
    void SetMulti(bool value);
    // The page while packed; else mTex; else the material's main texture; else the default.
    torvex::Ref<torvex::Texture> mainTexture() const override;
    torvex::Vec4 GetUV(int idx) { return OnGetUV(idx); }
    void SetUV(int idx, torvex::Vec4 uv);
    const std::optional<std::vector<torvex::Vec4>>& uvs() const noexcept { return mUVs; }
    void CheckCount();

    void OnPackTexture(const torvex::Ref<torvex::Texture>& tex, const util::Matrix2D& m2d) override;
    torvex::Ref<torvex::Texture> packTexture() const { return mPack.texture; }

    void SetUnitCount(int value) override;
    using UIMultiGraphic::AddUnit;
    Unit* AddUnit(torvex::Vec2 pos, torvex::Vec2 size, torvex::Color color, float rotate) override;
    void RemoveUnit(int idx) override;

    std::string assetFieldName() const override { return kTextureField; }
    bool OnApplyAsset(const std::string& field, torvex::Ref<torvex::Object>& from,
                      const torvex::Ref<torvex::Object>& to) override;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

protected:
    torvex::Vec4 OnGetUV(int idx) override;
    void OnPopulateMesh(torvex::MeshBuilder& vh) override;

private:
    torvex::Ref<torvex::Texture> mTex;
    std::optional<std::vector<torvex::Vec4>> mUVs;
    bool mMulti = false;
    bool mPackable = false;
    PackState mPack;
};

}  // namespace vask
