/*
 * Draws one textured quad from a texture, a UV rect and an optional place in a shared page.
 * Setters store the new value and mark the graphic dirty, and OnPopulateMesh later rebuilds the
 * quad from that stored state. Packing reports through OnPackTexture, which fills mPack;
 * mainTexture and the mesh code both read mPack, so the bound texture and the UVs have to change
 * together.
 */
#include "ui_widgets/UIRawImage.h"

#include <cmath>

#include "assets/AssetLink.h"
#include "assets/PackTexture.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/ui/MeshBuilder.h"
#include "ui_widgets/UIImage.h"

namespace vask {

using torvex::Ref;

const corelib::Type& UIRawImage::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<UIRawImage>("UIRawImage", "Vask")
                                        .Base<torvex::MaskableGraphic>()
                                        .Field("mTex", &UIRawImage::mTex)
                                        .Field("mUVRect", &UIRawImage::mUVRect)
                                        .Field("mPackable", &UIRawImage::mPackable)
                                        .Done();
    return t;
}

void UIRawImage::SetTexture(const Ref<torvex::Texture>& value) {
    if (value.Get() == mTex.Get()) return;
    // Stored before registration, because PackTexture::Add is given only the widget and not the
    // new texture.
    mTex = value;
    // A successful registration handed the page over already, which marked the graphic.
    if (mPackable && PackTexture::Add(this)) return;
    SetVerticesDirty();
    SetMaterialDirty();
}

void UIRawImage::SetUVRect(const torvex::Rect& value) {
    const torvex::Rect& r = mUVRect;
    if (value.x == r.x && value.y == r.y && value.width == r.width && value.height == r.height) return;
    mUVRect = value;
    SetVerticesDirty();
}

void UIRawImage::SetPackable(bool value) {
    SetPackableFlag(*this, mPackable, value);
}

Ref<torvex::Texture> UIRawImage::mainTexture() const {
    if (mPack.Draws(mPackable)) return mPack.texture;
    if (torvex::Alive(mTex)) return mTex;
    if (Ref<torvex::Material> m = material(); torvex::Alive(m))
        if (Ref<torvex::Texture> t = m->mainTexture(); torvex::Alive(t)) return t;
    return torvex::Texture2D::WhiteTexture();
}

void UIRawImage::SetNativeSize() {
    // Reads mTex rather than mainTexture(), so a packed 64x64 texture gives 64x64 and not the
    // page's size.
    torvex::Texture* t = mTex.Get();
    torvex::RectTransform* rt = rectTransform();
    if (!t || !rt) return;
    // The default rounding mode rounds halves to the even neighbour.
    const float w = std::nearbyint(mUVRect.width * static_cast<float>(t->width()));
    const float h = std::nearbyint(mUVRect.height * static_cast<float>(t->height()));
    // With both anchors at one point, the size delta is the whole size rather than an offset from
    // the parent's.
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta({w, h});
}

void UIRawImage::OnPackTexture(const Ref<torvex::Texture>& tex, const util::Matrix2D& m2d) {
    if (!mPack.Set(tex, m2d)) return;
    SetVerticesDirty();
    SetMaterialDirty();
}

bool UIRawImage::OnApplyAsset(const std::string& field, Ref<torvex::Object>& from, const Ref<torvex::Object>& to) {
    return ApplyTextureAsset(*this, field, from, to);
}

void UIRawImage::OnEnable() {
    MaskableGraphic::OnEnable();
    if (mPackable && torvex::Alive(mTex)) PackTexture::Add(this);
}

void UIRawImage::OnDisable() {
    MaskableGraphic::OnDisable();
    if (mPackable) PackTexture::Remove(this);
}

void UIRawImage::OnPopulateMesh(torvex::MeshBuilder& vh) {
    vh.Clear();
    Ref<torvex::Texture> tex = mainTexture();
    if (!torvex::Alive(tex)) return;
    const torvex::Rect r = GetPixelAdjustedRect();
    // The matrix applies only when the page is what gets drawn; a fallback texture takes mUVRect
    // as it stands.
    const torvex::Rect u =
        mPackable && tex == mPack.texture && torvex::Alive(mPack.texture) ? mPack.matrix.MultiplyRect(mUVRect) : mUVRect;
    const torvex::Vec2 texel = tex->texelSize();
    // Comes to 1 when the texel size is 1/width, as in 256 * (1/256), which leaves the UVs
    // unchanged.
    const float sx = static_cast<float>(tex->width()) * texel.x;
    const float sy = static_cast<float>(tex->height()) * texel.y;
    const torvex::Rgba8 c(color());
    const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    const float u0 = u.x * sx, v0 = u.y * sy, u1 = (u.x + u.width) * sx, v1 = (u.y + u.height) * sy;
    // Corners run (x0, y0), (x0, y1), (x1, y1), (x1, y0), and the two triangles share the edge
    // between vertices 0 and 2.
    vh.AddVert({x0, y0, 0}, c, {u0, v0});
    vh.AddVert({x0, y1, 0}, c, {u0, v1});
    vh.AddVert({x1, y1, 0}, c, {u1, v1});
    vh.AddVert({x1, y0, 0}, c, {u1, v0});
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
}

}  // namespace vask
