#pragma once
// Radar charts: a polygon of `count` corners on equally spaced spokes round the centre of the
// rect, corner i at the distance values[i] (0..1) of the radius, clockwise from straight up,
// filled with a sprite cut by the same shape (or by its full circle with stretchUV). UIChart
// takes the sprite from a UI atlas, UIChartNew from a bundle through its UISpriteLoader.

#include <string>
#include <vector>

#include "assets/IAssetApply.h"
#include "assets/ISpriteHolder.h"
#include "platform/engine/assets/Sprite.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Layout.h"
#include "ui_widgets/UIAtlas.h"

namespace vask {

class UISpriteLoader;

class UIChartBase : public torvex::MaskableGraphic, public torvex::ContentLayoutElement {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // Exactly `count` entries (made with every entry 1; resized keeping the prefix, new entries 1).
    const std::vector<float>& values();
    int count() const noexcept { return mCount; }
    // At least 3.
    void SetCount(int value);
    bool stretchUV() const noexcept { return mStretchUV; }
    void SetStretchUV(bool value);
    float GetValue(int idx);
    // Clamped to 0..1; outside 0..count-1 ignored.
    void SetValue(int idx, float value);
    // Resized to count (new entries 0), each clamped to 0..1.
    void SetValues(const std::vector<float>& values);
    const std::string& spriteName() const noexcept { return mSpriteName; }
    torvex::Ref<torvex::Sprite> sprite() const { return mSprite; }

    // The sprite's texture, or none.
    torvex::Ref<torvex::Texture> mainTexture() const override;
    void SetNativeSize() override;
    float preferredWidth() const override;
    float preferredHeight() const override;

protected:
    UIChartBase() = default;
    void OnPopulateMesh(torvex::MeshBuilder& vh) override;

    std::string mSpriteName;
    int mCount = 3;
    std::vector<float> mValues;
    bool mHasValues = false;
    bool mStretchUV = false;
    torvex::Ref<torvex::Sprite> mSprite;
};

class UIChart : public UIChartBase, public IAtlasHolder, public IAssetApplySpecify, public IAssetApply {
public:
    UIChart() = default;
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    torvex::Ref<UIAtlas> atlas() const override { return mAtlas; }
    void SetAtlas(const torvex::Ref<UIAtlas>& value);
    void SetSpriteName(const std::string& value);
    void UpdateAtlasSprite() override;
    std::string assetFieldName() const override { return "mAtlas"; }
    bool OnApplyAsset(const std::string& field, torvex::Ref<torvex::Object>& from,
                      const torvex::Ref<torvex::Object>& to) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    torvex::Ref<UIAtlas> mAtlas;
};

class UIChartNew : public UIChartBase, public ISpriteHolder {
public:
    UIChartNew() = default;
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    std::string abName() const override { return mAbName; }
    void SetAbName(std::string value) override;
    void SetSpriteName(const std::string& value);
    torvex::Ref<torvex::Texture> packTexture() const override { return mPackTexture; }
    void SetPackTexture(torvex::Ref<torvex::Texture> tex) override { mPackTexture = std::move(tex); }
    torvex::Ref<torvex::Texture> texture() const { return mainTexture(); }
    // Restarts the bundle load.
    void UpdateAtlasSprite();
    void UpdateAtlasSprite(const std::shared_ptr<Asset>& asset) override;
    void UpdateAtlasSprite(const torvex::Ref<torvex::AssetBundle>& bundle) override;
    UISpriteLoader* spriteLoader() const;
    void OnEnable() override;

private:
    void Take(const torvex::Ref<torvex::Sprite>& s);

    std::string mAbName;
    torvex::Ref<torvex::Component> mSpriteLoader;
    torvex::Ref<torvex::Texture> mPackTexture;
    bool created_ = false;
};

}  // namespace vask
