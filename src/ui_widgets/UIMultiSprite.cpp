/*
 * Supplies the texture rectangles for two multi-quad graphics, one by looking up named atlas
 * sprites and one from stored uv rectangles. The base class owns the units while these classes
 * keep parallel arrays by slot, so their overrides let the base change the count first and then
 * resize or shift the arrays. During a mesh build OnGetUV turns a unit index into a rectangle,
 * with slot 0 serving all units in single mode. The texture graphic can also draw from a packed
 * page, which changes both its texture and its final uvs.
 */
#include "ui_widgets/UIMultiSprite.h"

#include <algorithm>

#include "assets/AssetLink.h"
#include "assets/PackTexture.h"
#include "ui_widgets/UIImage.h"

namespace vask {

using torvex::Ref;
using torvex::Vec4;

namespace {
constexpr Vec4 kNoUV{0, 0, 0, 0};
constexpr Vec4 kWholeUV{0, 0, 1, 1};

// The slot count of the per-unit arrays: 1 in single mode, else the capacity; none when a
// multi-mode graphic has no count or no store.
std::optional<std::size_t> SlotCount(bool multi, int count, int capacity) {
    if (!multi) return 1;
    // No value tells CheckCount to leave the arrays alone, so entries set earlier survive a count
    // of 0.
    if (count <= 0 || capacity == 0) return std::nullopt;
    return static_cast<std::size_t>(capacity);
}
}  // namespace

// ---- UIMultiSprite ----

const corelib::Type& UIMultiSprite::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<UIMultiSprite>("UIMultiSprite", "Vask")
                                        .Base<UIMultiGraphic>()
                                        .Field("mAtlas", &UIMultiSprite::mAtlas)
                                        .Field("mSpriteNames", &UIMultiSprite::mSpriteNames)
                                        .Field("mMulti", &UIMultiSprite::mMulti)
                                        .Done();
    return t;
}

// Needs the base to have settled its count and capacity first. Growing from 4 to 8 slots adds
// empty names, which OnGetUV maps to the zero rectangle; shrinking drops the names past the new
// length. The sprite cache is resized here but created in OnGetUV.
void UIMultiSprite::CheckCount() {
    const auto n = SlotCount(mMulti, unitCount(), capacity());
    if (!n) return;
    if (!mSpriteNames) mSpriteNames.emplace(*n);
    else if (mSpriteNames->size() != *n) mSpriteNames->resize(*n);
    if (mSprites && mSprites->size() != *n) {
        mSprites->resize(*n);
        // Slots past the shown count hold no sprite reference after a resize.
        for (std::size_t i = static_cast<std::size_t>(std::max(unitCount(), 0)); i < *n; ++i) (*mSprites)[i] = nullptr;
    }
}

void UIMultiSprite::SetUnitCount(int value) {
    UIMultiGraphic::SetUnitCount(value);
    CheckCount();
}

UIMultiGraphic::Unit* UIMultiSprite::AddUnit(torvex::Vec2 pos, torvex::Vec2 size, torvex::Color color, float rotate) {
    Unit* u = UIMultiGraphic::AddUnit(pos, size, color, rotate);
    CheckCount();
    return u;
}

void UIMultiSprite::RemoveUnit(int idx) {
    UIMultiGraphic::RemoveUnit(idx);
    CheckCount();
    if (!mMulti || idx < 0 || !mSpriteNames) return;
    // m: the old last unit's slot (the count is already one less).
    const int m = std::min(unitCount() + 1, static_cast<int>(mSpriteNames->size())) - 1;
    // With 7 units in 8 slots and idx 4, the count is now 6 and m is 6, so names 5 and 6 move to
    // slots 4 and 5.
    if (idx >= m) return;
    // Copied, not moved: slot m keeps its old name.
    std::copy(mSpriteNames->begin() + idx + 1, mSpriteNames->begin() + m + 1, mSpriteNames->begin() + idx);
    if (mSprites && static_cast<int>(mSprites->size()) > m) {
        // The cache shifts with the names so the sprites stay valid for their slots, and the freed
        // slot lets go of its sprite.
        std::copy(mSprites->begin() + idx + 1, mSprites->begin() + m + 1, mSprites->begin() + idx);
        (*mSprites)[static_cast<std::size_t>(m)] = nullptr;
    }
}

// Single mode ignores idx and gives slot 0's name. No value means there is no such slot, which
// differs from a slot with an empty name.
std::optional<std::string> UIMultiSprite::GetSprite(int idx) const {
    if (!mSpriteNames) return std::nullopt;
    if (!mMulti) {
        if (mSpriteNames->empty()) return std::nullopt;
        return mSpriteNames->front();
    }
    if (idx < 0 || idx >= static_cast<int>(mSpriteNames->size())) return std::nullopt;
    return (*mSpriteNames)[static_cast<std::size_t>(idx)];
}

void UIMultiSprite::SetSprite(int idx, const std::string& spriteName) {
    if (idx < 0 || !mSpriteNames || idx >= static_cast<int>(mSpriteNames->size())) return;
    std::string& slot = (*mSpriteNames)[static_cast<std::size_t>(idx)];
    if (slot == spriteName) return;
    slot = spriteName;
    // Dropping the cached sprite makes the next OnGetUV look the new name up.
    if (mSprites && idx < static_cast<int>(mSprites->size())) (*mSprites)[static_cast<std::size_t>(idx)] = nullptr;
    SetVerticesDirty();
}

Vec4 UIMultiSprite::OnGetUV(int idx) {
    if (!torvex::Alive(mAtlas) || !mSpriteNames || mSpriteNames->empty()) return kNoUV;
    const int slot = mMulti ? idx : 0;
    if (slot < 0 || slot >= static_cast<int>(mSpriteNames->size())) return kNoUV;
    const std::string& name = (*mSpriteNames)[static_cast<std::size_t>(slot)];
    if (name.empty()) return kNoUV;
    // The cache always gets the length of the name list here, so one slot index is valid in both.
    if (!mSprites) mSprites.emplace(mSpriteNames->size());
    else if (mSprites->size() != mSpriteNames->size()) mSprites->resize(mSpriteNames->size());
    Ref<torvex::Sprite>& cached = (*mSprites)[static_cast<std::size_t>(slot)];
    // Comparing the sprite's own name catches a cache entry that no longer fits its slot. A lookup
    // that finds nothing is not remembered and is repeated at the next call.
    if (!torvex::Alive(cached) || cached->name() != name) cached = mAtlas->GetSprite(name);
    return torvex::Alive(cached) ? cached->outerUV() : kNoUV;
}

// The whole mesh draws with this one texture, so the other units' sprites must lie on the same
// texture as slot 0's.
Ref<torvex::Texture> UIMultiSprite::mainTexture() const {
    if (!mSprites || mSprites->empty() || !torvex::Alive(mSprites->front())) return nullptr;
    return mSprites->front()->texture();
}

void UIMultiSprite::SetMulti(bool value) {
    // The name list keeps its length until the next CheckCount, which in single mode cuts it down
    // to slot 0.
    mMulti = value;
    SetVerticesDirty();
}

void UIMultiSprite::SetAtlas(const Ref<UIAtlas>& value) {
    // While enabled the registration moves along, so the new atlas's change notices arrive.
    if (!SwapAtlas(*this, mAtlas, value, isActiveAndEnabled())) return;
    // A sprite of the old atlas with the same name would pass the name test in OnGetUV, so the
    // cache has to be emptied.
    if (mSprites) std::fill(mSprites->begin(), mSprites->end(), nullptr);
    SetAllDirty();
}

// Without a cache no sprite was looked up yet, so there is nothing to refresh.
void UIMultiSprite::UpdateAtlasSprite() {
    if (!mSprites) return;
    std::fill(mSprites->begin(), mSprites->end(), nullptr);
    SetVerticesDirty();
}

bool UIMultiSprite::OnApplyAsset(const std::string& field, Ref<torvex::Object>& from, const Ref<torvex::Object>& to) {
    return ApplyAtlasAsset(*this, field, from, to);
}

void UIMultiSprite::Start() {
    UIMultiGraphic::Start();
    // The count follows the loaded store in the base's start, so the arrays can be sized only
    // after it.
    CheckCount();
}

void UIMultiSprite::OnEnable() {
    UIMultiGraphic::OnEnable();
    // Paired with UnRegister in OnDisable; both use the atlas held at that moment, which is why
    // SetAtlas moves the registration itself.
    if (UIAtlas* a = mAtlas.Get()) a->Register(this);
}

void UIMultiSprite::OnDisable() {
    UIMultiGraphic::OnDisable();
    if (UIAtlas* a = mAtlas.Get()) a->UnRegister(this);
}

// ---- UIMultiTexture ----

const corelib::Type& UIMultiTexture::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<UIMultiTexture>("UIMultiTexture", "Vask")
                                        .Base<UIMultiGraphic>()
                                        .Field("mTex", &UIMultiTexture::mTex)
                                        // Data stored under the former name.
                                        .Field("m_Tex", &UIMultiTexture::mTex)
                                        .Field("mUVs", &UIMultiTexture::mUVs)
                                        .Field("mMulti", &UIMultiTexture::mMulti)
                                        .Field("mPackable", &UIMultiTexture::mPackable)
                                        .Done();
    return t;
}

void UIMultiTexture::CheckCount() {
    const auto n = SlotCount(mMulti, unitCount(), capacity());
    if (!n) return;
    // New slots get the zero rectangle, whereas a graphic with no list at all shows the whole
    // texture.
    if (!mUVs) mUVs.emplace(*n, kNoUV);
    else if (mUVs->size() != *n) mUVs->resize(*n, kNoUV);
}

void UIMultiTexture::SetUnitCount(int value) {
    UIMultiGraphic::SetUnitCount(value);
    CheckCount();
}

UIMultiGraphic::Unit* UIMultiTexture::AddUnit(torvex::Vec2 pos, torvex::Vec2 size, torvex::Color color, float rotate) {
    Unit* u = UIMultiGraphic::AddUnit(pos, size, color, rotate);
    CheckCount();
    return u;
}

void UIMultiTexture::RemoveUnit(int idx) {
    UIMultiGraphic::RemoveUnit(idx);
    if (!mMulti || idx < 0 || !mUVs) return;
    // Here m is one past the old last unit. The list is not resized first, so that unit's entry is
    // still present even if the store has just shrunk: removing 1 of 5 leaves a count of 4, m is
    // 5, and entries 2..4 move to 1..3.
    const int m = std::min(unitCount() + 1, static_cast<int>(mUVs->size()));
    if (idx < m - 1) std::copy(mUVs->begin() + idx + 1, mUVs->begin() + m, mUVs->begin() + idx);
}

Vec4 UIMultiTexture::OnGetUV(int idx) {
    if (!mUVs || mUVs->empty()) return kWholeUV;
    if (!mMulti) return mUVs->front();
    if (idx < 0 || idx >= unitCount() || idx >= static_cast<int>(mUVs->size())) return kNoUV;
    return (*mUVs)[static_cast<std::size_t>(idx)];
}

void UIMultiTexture::SetUV(int idx, Vec4 uv) {
    // Creates the list before its first use; a multi-mode graphic without units still has none,
    // and the call is then ignored.
    CheckCount();
    if (idx < 0 || !mUVs || idx >= static_cast<int>(mUVs->size())) return;
    Vec4& slot = (*mUVs)[static_cast<std::size_t>(idx)];
    const float dx = slot.x - uv.x, dy = slot.y - uv.y, dz = slot.z - uv.z, dw = slot.w - uv.w;
    // The squared distance 1e-10 is a distance of 0.00001, so a smaller change causes no rebuild.
    // Moving one edge by 0.001 gives 0.000001 and is stored.
    if (dx * dx + dy * dy + dz * dz + dw * dw < 1e-10f) return;
    slot = uv;
    SetVerticesDirty();
}

void UIMultiTexture::SetMulti(bool value) {
    mMulti = value;
    SetVerticesDirty();
}

void UIMultiTexture::SetTexture(const Ref<torvex::Texture>& value) {
    if (value.Get() == mTex.Get()) return;
    mTex = value;
    // A successful registration handed the page over already, which marked the graphic.
    if (mPackable && PackTexture::Add(this)) return;
    SetVerticesDirty();
    SetMaterialDirty();
}

void UIMultiTexture::SetPackable(bool value) {
    SetPackableFlag(*this, mPackable, value);
}

Ref<torvex::Texture> UIMultiTexture::mainTexture() const {
    // OnPopulateMesh remaps the uvs under this same condition; the two must agree, or page uvs
    // would be used on the plain texture.
    if (mPack.Draws(mPackable)) return mPack.texture;
    if (torvex::Alive(mTex)) return mTex;
    if (Ref<torvex::Material> m = material(); torvex::Alive(m))
        if (Ref<torvex::Texture> t = m->mainTexture(); torvex::Alive(t)) return t;
    return defaultGraphicTexture();
}

void UIMultiTexture::OnPackTexture(const Ref<torvex::Texture>& tex, const util::Matrix2D& m2d) {
    if (!mPack.Set(tex, m2d)) return;
    SetVerticesDirty();
    SetMaterialDirty();
}

void UIMultiTexture::OnPopulateMesh(torvex::MeshBuilder& vh) {
    UIMultiGraphic::OnPopulateMesh(vh);
    // Every unit's rectangle from the texture's own uv space onto its place in the page.
    if (mPack.Draws(mPackable)) RemapUv0(vh, mPack.matrix);
}

bool UIMultiTexture::OnApplyAsset(const std::string& field, Ref<torvex::Object>& from, const Ref<torvex::Object>& to) {
    return ApplyTextureAsset(*this, field, from, to);
}

void UIMultiTexture::Start() {
    UIMultiGraphic::Start();
    CheckCount();
}

void UIMultiTexture::OnEnable() {
    UIMultiGraphic::OnEnable();
    if (mPackable && torvex::Alive(mTex)) PackTexture::Add(this);
}

void UIMultiTexture::OnDisable() {
    UIMultiGraphic::OnDisable();
    if (mPackable) PackTexture::Remove(this);
}

}  // namespace vask
