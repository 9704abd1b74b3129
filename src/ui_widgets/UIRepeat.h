#pragma once
// Bars of repeated icons: `total` slots in a row, a column or an arc; the first `count` show the
// front sprite, the last `extend` the extend sprite, the others the back sprite, each one quad
// of `size` in one mesh. UIRepeat takes its sprites from a UI atlas, UIRepeatNew from a bundle
// through its UISpriteLoader.

#include <string>

#include "assets/IAssetApply.h"
#include "assets/ISpriteHolder.h"
#include "platform/engine/assets/Sprite.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Vec.h"
#include "platform/engine/ui/Graphic.h"
#include "ui_widgets/UIAtlas.h"

namespace vask {

class UISpriteLoader;

class UIRepeatBase : public torvex::MaskableGraphic {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    const std::string& frontSpriteName() const noexcept { return mFrontSpriteName; }
    const std::string& extendSpriteName() const noexcept { return mExtendSpriteName; }
    const std::string& backSpriteName() const noexcept { return mBackSpriteName; }
    torvex::Color frontColor() const noexcept { return mFrontColor; }
    torvex::Color backColor() const noexcept { return mBackColor; }
    torvex::Color extendColor() const noexcept { return mExtendColor; }
    void SetFrontColor(const torvex::Color& c);
    void SetBackColor(const torvex::Color& c);
    void SetExtendColor(const torvex::Color& c);
    // 0 row, 1 column, 2, 3 and 4 arcs of 90, 180 and 360 degrees.
    int layout() const noexcept { return mLayout; }
    void SetLayout(int value);
    torvex::Vec2 size() const noexcept { return mSize; }
    void SetSize(torvex::Vec2 value);
    // Linear layouts: the gap between icons; arcs: the start angle in degrees.
    float padding() const noexcept { return mPadding; }
    void SetPadding(float value);
    int count() const noexcept { return mCount; }
    int extend() const noexcept { return mExtend; }
    int total() const noexcept { return mTotal; }
    // Clamped so that 0 <= count, 0 <= extend and count + extend <= total.
    void SetCount(int value);
    void SetExtend(int value);
    // A change clears extend and lowers count to it when above.
    void SetTotal(int value);

    torvex::Ref<torvex::Sprite> FrontSprite() const { return mFrontSprite; }
    torvex::Ref<torvex::Sprite> BackSprite() const { return mBackSprite; }
    torvex::Ref<torvex::Sprite> ExtendSprite() const { return mExtendSprite; }

    // The front sprite's texture, else the back's, else the extend's.
    torvex::Ref<torvex::Texture> mainTexture() const override;
    // A linear bar first resizes its rect to fit the icons.
    void SetVerticesDirty() override;
    // size := the smallest sprite's pixel size.
    void SetNativeSize() override;

protected:
    UIRepeatBase() = default;
    void OnPopulateMesh(torvex::MeshBuilder& vh) override;
    // A setting changed: UIRepeat marks its vertices dirty, UIRepeatNew reloads its sprites.
    virtual void Changed() = 0;
    // UIRepeat draws a back or extend pass only from the front texture.
    virtual bool DrawsPass(const torvex::Sprite& sprite) const = 0;
    virtual bool storesTotalFirst() const = 0;

    std::string mFrontSpriteName, mExtendSpriteName, mBackSpriteName;
    torvex::Color mBackColor{1, 1, 1, 1}, mFrontColor{1, 1, 1, 1}, mExtendColor{1, 1, 1, 1};
    int mLayout = 0;
    torvex::Vec2 mSize{0, 0};
    float mPadding = 0;
    int mCount = 0;
    int mExtend = 0;
    int mTotal = 1;
    torvex::Ref<torvex::Sprite> mFrontSprite, mExtendSprite, mBackSprite;

private:
    void AddQuad(torvex::MeshBuilder& vh, float x, float y, torvex::Rgba8 c, torvex::Vec4 uv) const;
};

class UIRepeat : public UIRepeatBase, public IAtlasHolder, public IAssetApplySpecify, public IAssetApply {
public:
    UIRepeat() = default;
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    torvex::Ref<UIAtlas> atlas() const override { return mAtlas; }
    void SetAtlas(const torvex::Ref<UIAtlas>& value);
    void SetFrontSpriteName(const std::string& value);
    void SetExtendSpriteName(const std::string& value);
    void SetBackSpriteName(const std::string& value);
    void UpdateAtlasSprite() override;
    void SetNativeSize() override;
    std::string assetFieldName() const override { return "mAtlas"; }
    bool OnApplyAsset(const std::string& field, torvex::Ref<torvex::Object>& from,
                      const torvex::Ref<torvex::Object>& to) override;
    void OnEnable() override;
    void OnDisable() override;

protected:
    void Changed() override { SetVerticesDirty(); }
    bool DrawsPass(const torvex::Sprite& sprite) const override;
    bool storesTotalFirst() const override { return false; }

private:
    torvex::Ref<UIAtlas> mAtlas;
};

class UIRepeatNew : public UIRepeatBase, public ISpriteHolder {
public:
    UIRepeatNew() = default;
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    std::string abName() const override { return mAbName; }
    void SetAbName(std::string value) override;
    void SetFrontSpriteName(const std::string& value);
    void SetExtendSpriteName(const std::string& value);
    void SetBackSpriteName(const std::string& value);
    torvex::Ref<torvex::Texture> packTexture() const override { return mPackTexture; }
    void SetPackTexture(torvex::Ref<torvex::Texture> tex) override { mPackTexture = std::move(tex); }
    // Restarts the bundle load when a bundle and a sprite name are set.
    void ResetSprite();
    void UpdateAtlasSprite() { ResetSprite(); }
    void UpdateAtlasSprite(const std::shared_ptr<Asset>& asset) override;
    void UpdateAtlasSprite(const torvex::Ref<torvex::AssetBundle>& bundle) override;
    void SetVerticesDirty() override;
    void SetNativeSize() override;
    UISpriteLoader* spriteLoader() const;
    void OnEnable() override;
    void OnDisable() override;

protected:
    void Changed() override { ResetSprite(); }
    bool DrawsPass(const torvex::Sprite&) const override { return true; }
    bool storesTotalFirst() const override { return true; }
    // The object's own SetName(name) stays visible beside the private helper below.
    using torvex::Component::SetName;

private:
    template <typename Find>
    void TakeSprites(Find find);
    void SetName(std::string& field, torvex::Ref<torvex::Sprite>& sprite, const std::string& value);

    std::string mAbName;
    torvex::Ref<torvex::Texture> mPackTexture;
    torvex::Ref<torvex::Component> mSpriteLoader;
};

}  // namespace vask
