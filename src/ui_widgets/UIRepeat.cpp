/*
 * Builds one mesh of repeated icons from three slot ranges and keeps the sprites and the bar's
 * size current. Setters in the base class report through the virtual Changed(), which redraws in
 * UIRepeat and restarts the sprite load in UIRepeatNew; loaded sprites then come back through
 * TakeSprites, which asks for the redraw. Both subclasses drop their sprites on disable but keep
 * the names, from which OnEnable gets the sprites again. All passes share one mesh and so one
 * texture, the one mainTexture picks.
 */
#include "ui_widgets/UIRepeat.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "assets/Asset.h"
#include "assets/AssetLink.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/AssetBundle.h"
#include "platform/engine/ui/MeshBuilder.h"
#include "ui_widgets/UIImage.h"
#include "ui_widgets/UISpriteLoader.h"

namespace vask {

using torvex::Ref;

const corelib::Type& UIRepeatBase::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<UIRepeatBase>("UIRepeatBase", "Vask")
                                        .Base<torvex::MaskableGraphic>()
                                        .Field("mFrontSpriteName", &UIRepeatBase::mFrontSpriteName)
                                        .Field("mExtendSpriteName", &UIRepeatBase::mExtendSpriteName)
                                        .Field("mBackSpriteName", &UIRepeatBase::mBackSpriteName)
                                        .Field("mBackColor", &UIRepeatBase::mBackColor)
                                        .Field("mFrontColor", &UIRepeatBase::mFrontColor)
                                        .Field("mExtendColor", &UIRepeatBase::mExtendColor)
                                        .Field("mLayout", &UIRepeatBase::mLayout)
                                        .Field("mSize", &UIRepeatBase::mSize)
                                        .Field("mPadding", &UIRepeatBase::mPadding)
                                        .Field("mCount", &UIRepeatBase::mCount)
                                        .Field("mExtend", &UIRepeatBase::mExtend)
                                        .Field("mTotal", &UIRepeatBase::mTotal)
                                        .Done();
    return t;
}

const corelib::Type& UIRepeat::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<UIRepeat>("UIRepeat", "Vask")
                                        .Base<UIRepeatBase>()
                                        .Field("mAtlas", &UIRepeat::mAtlas)
                                        .Done();
    return t;
}

const corelib::Type& UIRepeatNew::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<UIRepeatNew>("UIRepeatNew", "Vask")
                                        .Base<UIRepeatBase>()
                                        .Field("mAbName", &UIRepeatNew::mAbName)
                                        .Done();
    return t;
}

// ---- settings ----

void UIRepeatBase::SetFrontColor(const torvex::Color& c) {
    // Colours bypass Changed(), since a new tint needs new vertices but no sprite reload.
    mFrontColor = c;
    SetVerticesDirty();
}
void UIRepeatBase::SetBackColor(const torvex::Color& c) {
    mBackColor = c;
    SetVerticesDirty();
}
void UIRepeatBase::SetExtendColor(const torvex::Color& c) {
    mExtendColor = c;
    SetVerticesDirty();
}

void UIRepeatBase::SetLayout(int value) {
    if (value == mLayout) return;
    mLayout = value;
    Changed();
}

void UIRepeatBase::SetPadding(float value) {
    if (value == mPadding) return;
    mPadding = value;
    Changed();
}

void UIRepeatBase::SetSize(torvex::Vec2 value) {
    const float dx = value.x - mSize.x, dy = value.y - mSize.y;
    // Compares squared distance, so a move shorter than 1e-5 counts as no change.
    if (dx * dx + dy * dy < 1e-10f) return;
    mSize = value;
    Changed();
}

void UIRepeatBase::SetCount(int value) {
    // With total 10 and extend 3, a request for 9 gives 7. The inner max keeps the upper bound at
    // 0 or above, because std::clamp needs its low bound not to exceed its high one.
    value = std::clamp(value, 0, std::max(0, mTotal - mExtend));
    if (value == mCount) return;
    mCount = value;
    Changed();
}

void UIRepeatBase::SetExtend(int value) {
    // Mirrors SetCount: with total 10 and count 8, a request for 5 gives 2.
    value = std::clamp(value, 0, std::max(0, mTotal - mCount));
    if (value == mExtend) return;
    mExtend = value;
    Changed();
}

void UIRepeatBase::SetTotal(int value) {
    const int t = std::max(0, value);
    if (t == mTotal) return;
    // Extend goes first so that it takes no room from count in the clamp inside SetCount. Going
    // from total 10, count 6, extend 3 to total 4 ends with count 4 and extend 0.
    SetExtend(0);
    if (storesTotalFirst()) {
        mTotal = t;
        // SetCount(t) is sure to change the count here and so calls Changed() itself; the else
        // branch covers the other case, so this step reports once, with the new total in place.
        if (t < mCount) SetCount(t);
        else Changed();
        return;
    }
    // Count is lowered while the old total still holds, so the Changed() inside SetCount sees the
    // old total and the call at the end brings the bar to the new one.
    if (t < mCount) SetCount(t);
    mTotal = t;
    Changed();
}

Ref<torvex::Texture> UIRepeatBase::mainTexture() const {
    // The order matters: a front sprite, when present, decides the texture for the whole mesh.
    for (const auto* s : {&mFrontSprite, &mBackSprite, &mExtendSprite})
        if (torvex::Sprite* sp = s->Get()) return sp->texture();
    return {};
}

void UIRepeatBase::SetVerticesDirty() {
    // Arcs are left out because they take their radius from the rect, so its size is an input
    // there and not a result.
    if (mLayout == 0 || mLayout == 1) {
        if (torvex::RectTransform* rt = rectTransform()) {
            // There is one gap fewer than there are icons: 5 icons 20 wide with padding 4 need 5 *
            // 20 + 4 * 4 = 116. A total of 0 or 1 has no gap.
            const float gap = mTotal >= 2 ? mPadding * static_cast<float>(mTotal - 1) : 0.0f;
            const float n = static_cast<float>(mTotal);
            rt->SetSizeDelta(mLayout == 0 ? torvex::Vec2{mSize.x * n + gap, mSize.y}
                                          : torvex::Vec2{mSize.x, mSize.y * n + gap});
        }
    }
    MaskableGraphic::SetVerticesDirty();
}

void UIRepeatBase::SetNativeSize() {
    // Starting at the largest float lets the first sprite found set both minimums.
    constexpr float kNone = std::numeric_limits<float>::max();
    float w = kNone, h = kNone;
    bool any = false;
    for (const auto* s : {&mFrontSprite, &mBackSprite, &mExtendSprite})
        if (torvex::Sprite* sp = s->Get()) {
            any = true;
            // Each axis is reduced separately, so sprites of 32x20 and 24x40 give 24x20, which
            // matches neither.
            w = std::min(w, sp->textureRect().width);
            h = std::min(h, sp->textureRect().height);
        }
    torvex::RectTransform* rt = rectTransform();
    if (!any || !rt) return;
    rt->SetAnchorMax(rt->anchorMin());
    // Only stores the size; the overrides in the subclasses follow up with the redraw or the
    // reload.
    mSize = {w, h};
}

// ---- mesh ----

void UIRepeatBase::AddQuad(torvex::MeshBuilder& vh, float x, float y, torvex::Rgba8 c, torvex::Vec4 uv) const {
    // Indices count over the whole mesh, so each quad's triangles must start from the vertices
    // already added.
    const int b = vh.currentVertCount();
    vh.AddVert({x, y, 0}, c, {uv.x, uv.y});
    vh.AddVert({x, y + mSize.y, 0}, c, {uv.x, uv.w});
    vh.AddVert({x + mSize.x, y + mSize.y, 0}, c, {uv.z, uv.w});
    vh.AddVert({x + mSize.x, y, 0}, c, {uv.z, uv.y});
    vh.AddTriangle(b, b + 1, b + 2);
    vh.AddTriangle(b + 2, b + 3, b);
}

void UIRepeatBase::OnPopulateMesh(torvex::MeshBuilder& vh) {
    vh.Clear();
    if (mTotal <= 0 || !(mFrontSprite || mBackSprite || mExtendSprite)) return;
    // Past this check the layout is 0 to 4, so the default case in corner only meets the arcs.
    if (mLayout < 0 || mLayout > 4) return;
    const torvex::Rect r = GetPixelAdjustedRect();
    const torvex::Vec2 c{r.x + r.width / 2, r.y + r.height / 2};
    const float radius = 0.5f * std::min(r.width, r.height);
    const float span = mLayout == 2 ? 3.1415927f / 2 : mLayout == 3 ? 3.1415927f : 2 * 3.1415927f;
    // Divides by the total and not by total - 1, so the far end of the arc stays free: 3 icons
    // over 90 degrees sit at 0, 30 and 60. On a full circle this keeps the last icon off the
    // first.
    const float step = span / static_cast<float>(mTotal);
    const float a0 = mPadding * 0.017453292f;
    auto corner = [&](int i) -> torvex::Vec2 {
        const float fi = static_cast<float>(i);
        switch (mLayout) {
            case 0: return {r.x + fi * (mSize.x + mPadding), r.y};
            case 1: return {r.x, r.y + fi * (mSize.y + mPadding)};
            default: {
                const float theta = a0 + step * fi;
                // Angle 0 points along +y and grows towards +x, which is clockwise with y up.
                // AddQuad extends the icon from this point by mSize towards +x and +y.
                return {c.x + radius * std::sin(theta), c.y + radius * std::cos(theta)};
            }
        }
    };
    const torvex::Color g = color();
    // Draws slots from `from` up to but not including `to`. With `check` set, DrawsPass may refuse
    // the sprite: UIRepeat does so when its texture differs from mainTexture(), as one mesh cannot
    // bind two.
    auto pass = [&](const Ref<torvex::Sprite>& sprite, const torvex::Color& tint, int from, int to, bool check) {
        torvex::Sprite* s = sprite.Get();
        if (!s || from >= to || (check && !DrawsPass(*s))) return;
        // The graphic's own colour multiplies the tint per channel, alpha included, so fading the
        // graphic fades all the icons.
        const torvex::Rgba8 col(torvex::Color{tint.r * g.r, tint.g * g.g, tint.b * g.b, tint.a * g.a});
        const torvex::Vec4 uv = s->outerUV();
        for (int i = from; i < to; ++i) {
            const torvex::Vec2 p = corner(i);
            AddQuad(vh, p.x, p.y, col, uv);
        }
    };
    // With total 10, count 4 and extend 3, front takes slots 0 to 3, back 4 to 6 and extend 7 to
    // 9. Front needs no check, because mainTexture() prefers its texture.
    if (mCount > 0) pass(mFrontSprite, mFrontColor, 0, mCount, false);
    if (mCount + mExtend < mTotal) pass(mBackSprite, mBackColor, mCount, mTotal - mExtend, true);
    // The max keeps extend icons off the front ones should count and extend together exceed the
    // total.
    if (mExtend > 0 && mCount < mTotal) pass(mExtendSprite, mExtendColor, std::max(mCount, mTotal - mExtend), mTotal, true);
}

// ---- UIRepeat ----

bool UIRepeat::DrawsPass(const torvex::Sprite& sprite) const { return sprite.texture().Get() == mainTexture().Get(); }

void UIRepeat::SetAtlas(const Ref<UIAtlas>& value) {
    // A false result from SwapAtlas ends the call before any lookup or redraw.
    if (!SwapAtlas(*this, mAtlas, value, isActiveAndEnabled())) return;
    UpdateAtlasSprite();
    SetAllDirty();
}

namespace {
void SetAtlasName(UIRepeat& bar, std::string& field, Ref<torvex::Sprite>& sprite, const std::string& value) {
    if (value == field) return;
    // The name is kept even without an atlas, so that UpdateAtlasSprite can resolve it once one is
    // set.
    field = value;
    UIAtlas* a = bar.atlas().Get();
    sprite = a ? a->GetSprite(field) : Ref<torvex::Sprite>();
    bar.SetVerticesDirty();
}
}  // namespace

void UIRepeat::SetFrontSpriteName(const std::string& v) { SetAtlasName(*this, mFrontSpriteName, mFrontSprite, v); }
void UIRepeat::SetExtendSpriteName(const std::string& v) { SetAtlasName(*this, mExtendSpriteName, mExtendSprite, v); }
void UIRepeat::SetBackSpriteName(const std::string& v) { SetAtlasName(*this, mBackSpriteName, mBackSprite, v); }

// Looks up all three names afresh; without an atlas the sprites become null and OnPopulateMesh
// leaves the mesh empty.
void UIRepeat::UpdateAtlasSprite() {
    UIAtlas* a = mAtlas.Get();
    mFrontSprite = a ? a->GetSprite(mFrontSpriteName) : Ref<torvex::Sprite>();
    mExtendSprite = a ? a->GetSprite(mExtendSpriteName) : Ref<torvex::Sprite>();
    mBackSprite = a ? a->GetSprite(mBackSpriteName) : Ref<torvex::Sprite>();
}

void UIRepeat::SetNativeSize() {
    if (!(mFrontSprite || mBackSprite || mExtendSprite)) return;
    UIRepeatBase::SetNativeSize();
    SetAllDirty();
}

bool UIRepeat::OnApplyAsset(const std::string& field, Ref<torvex::Object>& from, const Ref<torvex::Object>& to) {
    return ApplyAtlasAsset(*this, field, from, to);
}

void UIRepeat::OnEnable() {
    // OnDisable cleared the sprites, so they are restored before the base class enables the
    // graphic.
    UpdateAtlasSprite();
    MaskableGraphic::OnEnable();
    if (UIAtlas* a = mAtlas.Get()) a->Register(this);
}

void UIRepeat::OnDisable() {
    MaskableGraphic::OnDisable();
    if (UIAtlas* a = mAtlas.Get()) a->UnRegister(this);
    mFrontSprite = mExtendSprite = mBackSprite = nullptr;
}

// ---- UIRepeatNew ----

UISpriteLoader* UIRepeatNew::spriteLoader() const { return static_cast<UISpriteLoader*>(mSpriteLoader.Get()); }

void UIRepeatNew::ResetSprite() {
    const bool named = !mFrontSpriteName.empty() || !mExtendSpriteName.empty() || !mBackSpriteName.empty();
    // Does nothing unless there is a bundle name, at least one sprite name and a loader. Setters
    // may therefore run before the first enable: they just store their values, and OnEnable starts
    // the load.
    if (!mAbName.empty() && named && spriteLoader()) spriteLoader()->Reset(mAbName);
}

void UIRepeatNew::SetAbName(std::string value) {
    if (value == mAbName) return;
    mAbName = std::move(value);
    // Only looks for an existing loader; adding one is left to OnEnable.
    if (!spriteLoader()) mSpriteLoader = Ref<torvex::Component>(sceneObject()->GetComponent<UISpriteLoader>().Get());
    ResetSprite();
}

void UIRepeatNew::SetName(std::string& field, Ref<torvex::Sprite>& sprite, const std::string& value) {
    if (value == field) return;
    field = value;
    // An empty name has nothing to load, so its sprite is dropped directly and the other two stay
    // untouched.
    if (field.empty()) sprite = nullptr;
    else ResetSprite();
}

void UIRepeatNew::SetFrontSpriteName(const std::string& v) { SetName(mFrontSpriteName, mFrontSprite, v); }
void UIRepeatNew::SetExtendSpriteName(const std::string& v) { SetName(mExtendSpriteName, mExtendSprite, v); }
void UIRepeatNew::SetBackSpriteName(const std::string& v) { SetName(mBackSpriteName, mBackSprite, v); }

// Shared by the asset and bundle overloads, which differ only in the lookup they pass as `find`.
// The definition can stay here because both callers are in this file.
template <typename Find>
void UIRepeatNew::TakeSprites(Find find) {
    // Pairs hold pointers, so assigning through `sprite` changes the member itself.
    for (auto [name, sprite] : {std::pair{&mFrontSpriteName, &mFrontSprite}, std::pair{&mExtendSpriteName, &mExtendSprite},
                                std::pair{&mBackSpriteName, &mBackSprite}}) {
        if (name->empty()) continue;
        // A failed lookup keeps the sprite already held, so one missing name does not blank its
        // slots.
        if (Ref<torvex::Sprite> s = find(*name); torvex::Alive(s)) *sprite = s;
    }
    SetVerticesDirty();
}

void UIRepeatNew::UpdateAtlasSprite(const std::shared_ptr<Asset>& asset) {
    // No asset at all clears the three sprites, unlike a single name that is not found in a valid
    // one.
    if (!asset) {
        mFrontSprite = mExtendSprite = mBackSprite = nullptr;
        return;
    }
    TakeSprites([&](const std::string& n) { return asset->GetAsset<torvex::Sprite>(n); });
}

void UIRepeatNew::UpdateAtlasSprite(const Ref<torvex::AssetBundle>& bundle) {
    if (!torvex::Alive(bundle)) {
        mFrontSprite = mExtendSprite = mBackSprite = nullptr;
        return;
    }
    TakeSprites([&](const std::string& n) { return bundle->LoadAsset<torvex::Sprite>(n); });
}

void UIRepeatNew::SetVerticesDirty() {
    UIRepeatBase::SetVerticesDirty();
    // Newly loaded sprites can change what mainTexture() returns, so the material is refreshed
    // along with the mesh.
    SetMaterialDirty();
}

void UIRepeatNew::SetNativeSize() {
    if (!(mFrontSprite || mBackSprite || mExtendSprite)) return;
    UIRepeatBase::SetNativeSize();
    // The reload ends in TakeSprites, whose SetVerticesDirty call applies the new mSize.
    ResetSprite();
}

void UIRepeatNew::OnEnable() {
    if (!spriteLoader()) mSpriteLoader = Ref<torvex::Component>(sceneObject()->GetComponent<UISpriteLoader>().Get());
    // Runs only if the object had no loader, so spriteLoader() can be used without a check below.
    if (!spriteLoader()) mSpriteLoader = Ref<torvex::Component>(sceneObject()->AddComponent<UISpriteLoader>().Get());
    // Set before ResetSprite, so the load started there already finds the flag on.
    spriteLoader()->immediate = true;
    ResetSprite();
    MaskableGraphic::OnEnable();
}

void UIRepeatNew::OnDisable() {
    mFrontSprite = mExtendSprite = mBackSprite = nullptr;
    MaskableGraphic::OnDisable();
}

}  // namespace vask
