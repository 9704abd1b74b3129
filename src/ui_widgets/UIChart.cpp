/*
 * Draws a polygon chart textured with a sprite, one corner per value, each corner as far from the
 * centre as its value says. UIChartBase keeps the values and builds the mesh, and the two derived
 * classes differ in how they get the sprite. UIChart reads it straight from a UIAtlas and
 * registers as a holder while enabled. UIChartNew asks a UISpriteLoader on the same object, and
 * the sprite is taken in later by the UpdateAtlasSprite overloads that receive an asset or a
 * bundle.
 */
#include "ui_widgets/UIChart.h"

#include <algorithm>
#include <cmath>

#include "assets/Asset.h"
#include "assets/AssetLink.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/AssetBundle.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/MeshBuilder.h"
#include "ui_widgets/UIImage.h"
#include "ui_widgets/UISpriteLoader.h"

namespace vask {

using torvex::Ref;

const corelib::Type& UIChartBase::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<UIChartBase>("UIChartBase", "Vask")
                                        .Base<torvex::MaskableGraphic>()
                                        .Field("mSpriteName", &UIChartBase::mSpriteName)
                                        .Field("mCount", &UIChartBase::mCount)
                                        .Field("mStretchUV", &UIChartBase::mStretchUV)
                                        .Done();
    return t;
}

const corelib::Type& UIChart::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<UIChart>("UIChart", "Vask")
                                        .Base<UIChartBase>()
                                        .Field("mAtlas", &UIChart::mAtlas)
                                        .Done();
    return t;
}

const corelib::Type& UIChartNew::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<UIChartNew>("UIChartNew", "Vask")
                                        .Base<UIChartBase>()
                                        .Field("mAbName", &UIChartNew::mAbName)
                                        .Done();
    return t;
}

// Brings the list to mCount entries on demand, which is why SetCount does not touch it. Going from
// 3 to 5 keeps the three values and adds two of 1; a smaller count cuts the tail.
const std::vector<float>& UIChartBase::values() {
    if (!mHasValues) {
        mValues.assign(static_cast<std::size_t>(mCount), 1.0f);
        mHasValues = true;
    } else if (mValues.size() != static_cast<std::size_t>(mCount)) {
        mValues.resize(static_cast<std::size_t>(mCount), 1.0f);
    }
    return mValues;
}

void UIChartBase::SetCount(int value) {
    value = std::max(3, value);
    if (value == mCount) return;
    mCount = value;
    SetVerticesDirty();
}

void UIChartBase::SetStretchUV(bool value) {
    if (value == mStretchUV) return;
    mStretchUV = value;
    SetVerticesDirty();
}

float UIChartBase::GetValue(int idx) {
    if (idx < 0 || idx >= mCount) return 0.0f;
    return values()[static_cast<std::size_t>(idx)];
}

void UIChartBase::SetValue(int idx, float value) {
    if (idx < 0 || idx >= mCount) return;
    // Called for its effect: afterwards mValues has mCount entries and the index below is valid.
    values();
    const float v = std::clamp(value, 0.0f, 1.0f);
    // Compared after clamping, so setting 1.5 on a value of 1 causes no rebuild.
    if (v == mValues[static_cast<std::size_t>(idx)]) return;
    mValues[static_cast<std::size_t>(idx)] = v;
    SetVerticesDirty();
}

void UIChartBase::SetValues(const std::vector<float>& values) {
    std::vector<float> v = values;
    // Missing entries become 0 here, unlike the 1 that values() fills in. With four corners, {0.5,
    // 2} ends as 0.5, 1, 0, 0.
    v.resize(static_cast<std::size_t>(mCount), 0.0f);
    for (float& f : v) f = std::clamp(f, 0.0f, 1.0f);
    mValues = std::move(v);
    // Without this flag the next values() call would overwrite the list with ones.
    mHasValues = true;
    SetVerticesDirty();
}

Ref<torvex::Texture> UIChartBase::mainTexture() const {
    if (torvex::Sprite* s = mSprite.Get()) return s->texture();
    return {};
}

void UIChartBase::SetNativeSize() {
    torvex::Sprite* s = mSprite.Get();
    torvex::RectTransform* rt = rectTransform();
    if (!s || !rt) return;
    const float ppu = s->pixelsPerUnit();
    const float ref = canvas() ? canvas()->referencePixelsPerUnit() : 100.0f;
    // A sprite 200 pixels wide at 200 pixels per unit, on a canvas with a reference of 100, has
    // ratio 2 and becomes 100 wide.
    const float ratio = ppu / ref;
    // With both anchors at one point the size delta is the size itself, independent of the parent.
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta({s->rect().width / ratio, s->rect().height / ratio});
    SetAllDirty();
}

float UIChartBase::preferredWidth() const {
    torvex::Sprite* s = mSprite.Get();
    return s ? s->rect().width / s->pixelsPerUnit() : 0.0f;
}

float UIChartBase::preferredHeight() const {
    torvex::Sprite* s = mSprite.Get();
    return s ? s->rect().height / s->pixelsPerUnit() : 0.0f;
}

void UIChartBase::OnPopulateMesh(torvex::MeshBuilder& vh) {
    vh.Clear();
    torvex::Sprite* s = mSprite.Get();
    // SetCount keeps at least three corners, but mCount is also a registered field, so the limit
    // is tested again here.
    if (mCount < 3 || !s) return;
    const torvex::Rgba8 c(color());
    const torvex::Rect r = GetPixelAdjustedRect();
    const torvex::Vec4 uv = s->outerUV();
    const torvex::Vec2 p{r.x + r.width / 2, r.y + r.height / 2};
    // Half the shorter side, so that a value of 1 stays inside the rectangle; the texture circle
    // is measured in the same way.
    const float radius = std::min(r.width, r.height) / 2;
    const torvex::Vec2 q{uv.x + (uv.z - uv.x) / 2, uv.y + (uv.w - uv.y) / 2};
    const float uvRadius = std::min((uv.z - uv.x) / 2, (uv.w - uv.y) / 2);
    const std::vector<float>& v = values();
    const float step = 2.0f * 3.1415927f / static_cast<float>(v.size());
    for (int i = 0; i < mCount; ++i) {
        const float angle = step * static_cast<float>(i);
        // Sine gives x and cosine gives y, so corner 0 points straight up and the rest follow
        // clockwise: four corners are top, right, bottom and left.
        const float sn = std::sin(angle), cs = std::cos(angle);
        const float value = v[static_cast<std::size_t>(i)];
        // When stretched, each corner samples the rim of the texture circle and the sprite is
        // squeezed into the polygon. Otherwise a value of 0.5 samples half way out and the sprite
        // is cropped.
        const float t = mStretchUV ? uvRadius : uvRadius * value;
        vh.AddVert({p.x + sn * radius * value, p.y + cs * radius * value, 0}, c, {q.x + sn * t, q.y + cs * t});
    }
    if (mCount == 3) {
        vh.AddTriangle(0, 1, 2);
    } else if (mCount == 4) {
        vh.AddTriangle(0, 1, 2);
        vh.AddTriangle(2, 3, 0);
    } else {
        // The centre becomes vertex mCount and the triangles fan out from it. With five corners
        // the loop gives 5,0,1 up to 5,3,4, and the last call closes the ring with 5,4,0.
        vh.AddVert({p.x, p.y, 0}, c, q);
        for (int i = 1; i < mCount; ++i) vh.AddTriangle(mCount, i - 1, i);
        vh.AddTriangle(mCount, mCount - 1, 0);
    }
}

// ---- UIChart ----

void UIChart::SetAtlas(const Ref<UIAtlas>& value) {
    if (!SwapAtlas(*this, mAtlas, value, isActiveAndEnabled())) return;
    UpdateAtlasSprite();
    SetAllDirty();
}

void UIChart::SetSpriteName(const std::string& value) {
    if (value == mSpriteName) return;
    mSpriteName = value;
    UpdateAtlasSprite();
    SetAllDirty();
}

void UIChart::UpdateAtlasSprite() {
    UIAtlas* a = mAtlas.Get();
    // Without an atlas the sprite is cleared, and OnPopulateMesh then leaves the mesh empty.
    mSprite = a ? a->GetSprite(mSpriteName) : Ref<torvex::Sprite>();
}

bool UIChart::OnApplyAsset(const std::string& field, Ref<torvex::Object>& from, const Ref<torvex::Object>& to) {
    return ApplyAtlasAsset(*this, field, from, to);
}

void UIChart::OnEnable() {
    // A disabled chart is not registered and misses the atlas's notifications, so the sprite is
    // read again here.
    UpdateAtlasSprite();
    MaskableGraphic::OnEnable();
    if (UIAtlas* a = mAtlas.Get()) a->Register(this);
}

void UIChart::OnDisable() {
    MaskableGraphic::OnDisable();
    if (UIAtlas* a = mAtlas.Get()) a->UnRegister(this);
}

// ---- UIChartNew ----

UISpriteLoader* UIChartNew::spriteLoader() const { return static_cast<UISpriteLoader*>(mSpriteLoader.Get()); }

void UIChartNew::SetAbName(std::string value) {
    if (value == mAbName) return;
    mAbName = std::move(value);
    // Looks for an existing loader but adds none; that is left to the first OnEnable.
    if (!spriteLoader()) mSpriteLoader = Ref<torvex::Component>(sceneObject()->GetComponent<UISpriteLoader>().Get());
    if (!mAbName.empty() && !mSpriteName.empty() && spriteLoader()) spriteLoader()->Reset(mAbName);
}

void UIChartNew::SetSpriteName(const std::string& value) {
    if (value == mSpriteName) return;
    mSpriteName = value;
    UpdateAtlasSprite();
    SetAllDirty();
}

void UIChartNew::UpdateAtlasSprite() {
    // Only restarts the loader. mSprite stays as it is until Take runs.
    if (!mAbName.empty() && spriteLoader()) spriteLoader()->Reset(mAbName);
}

// An empty name clears the sprite, while a sprite that was not found leaves the previous one
// showing.
void UIChartNew::Take(const Ref<torvex::Sprite>& s) {
    if (mSpriteName.empty()) mSprite = nullptr;
    else if (torvex::Alive(s)) mSprite = s;
    SetAllDirty();
}

void UIChartNew::UpdateAtlasSprite(const std::shared_ptr<Asset>& asset) {
    if (!asset) return;
    // With an empty name the asset is not searched, and Take clears the sprite.
    Take(mSpriteName.empty() ? Ref<torvex::Sprite>() : asset->GetAsset<torvex::Sprite>(mSpriteName));
}

void UIChartNew::UpdateAtlasSprite(const Ref<torvex::AssetBundle>& bundle) {
    if (!torvex::Alive(bundle)) return;
    Take(mSpriteName.empty() ? Ref<torvex::Sprite>() : bundle->LoadAsset<torvex::Sprite>(mSpriteName));
}

void UIChartNew::OnEnable() {
    // Creation: the loader of the scene object, added when there is none.
    if (!created_) {
        created_ = true;
        mSpriteLoader = Ref<torvex::Component>(sceneObject()->GetComponent<UISpriteLoader>().Get());
        if (!spriteLoader()) mSpriteLoader = Ref<torvex::Component>(sceneObject()->AddComponent<UISpriteLoader>().Get());
    }
    // Comes after the loader has been set up, since without one this call does nothing.
    UpdateAtlasSprite();
    MaskableGraphic::OnEnable();
}

}  // namespace vask
