#include "platform/engine/ui/Image.h"

#include "platform/engine/RectTransform.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/MeshBuilder.h"

namespace torvex {

void Image::SetSprite(Ref<Sprite> s) {
    if (s.Get() == sprite_.Get()) return;
    sprite_ = std::move(s);
    SetAllDirty();
}

void Image::SetOverrideSprite(Ref<Sprite> s) {
    if (s.Get() == override_.Get()) return;
    override_ = std::move(s);
    SetAllDirty();
}

void Image::SetType(Type t) {
    if (t == type_) return;
    type_ = t;
    SetVerticesDirty();
}

void Image::SetFillCenter(bool on) {
    if (on == fillCenter_) return;
    fillCenter_ = on;
    SetVerticesDirty();
}

float Image::pixelsPerUnit() const {
    Ref<Sprite> s = overrideSprite();
    float spritePpu = Alive(s) ? s->pixelsPerUnit() : 100.0f;
    float ref = canvas() ? canvas()->referencePixelsPerUnit() : 100.0f;
    return ref > 0.0f ? spritePpu / ref : spritePpu / 100.0f;
}

bool Image::hasBorder() const {
    Ref<Sprite> s = overrideSprite();
    if (!Alive(s)) return false;
    Vec4 b = s->border();
    return b.x != 0.0f || b.y != 0.0f || b.z != 0.0f || b.w != 0.0f;
}

Ref<Texture> Image::mainTexture() const {
    Ref<Sprite> s = overrideSprite();
    if (Alive(s) && Alive(s->texture())) return s->texture();
    return Graphic::mainTexture();
}

void Image::SetNativeSize() {
    Ref<Sprite> s = overrideSprite();
    RectTransform* rt = rectTransform();
    if (!Alive(s) || !rt) return;
    float ppu = pixelsPerUnit();
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta({s->rect().width / ppu, s->rect().height / ppu});
    SetAllDirty();
}

void Image::OnPopulateMesh(MeshBuilder& vh) {
    Ref<Sprite> s = overrideSprite();
    if (!Alive(s)) {
        Graphic::OnPopulateMesh(vh);
        return;
    }
    vh.Clear();
    if (type_ == Type::Sliced && hasBorder()) GenerateSliced(vh, *s);
    else GenerateSimple(vh, *s);
}

void Image::GenerateSimple(MeshBuilder& vh, const Sprite& s) const {
    AddRectQuad(vh, GetPixelAdjustedRect(), Rgba8(color()), s.outerUV());
}

namespace {
// Borders larger than the rect shrink in proportion so the two sides meet.
Vec4 AdjustedBorders(Vec4 b, const Rect& r) {
    float w = r.width < 0 ? -r.width : r.width;
    float h = r.height < 0 ? -r.height : r.height;
    float sx = b.x + b.z;
    if (sx > w && sx > 0.0f) {
        b.x *= w / sx;
        b.z *= w / sx;
    }
    float sy = b.y + b.w;
    if (sy > h && sy > 0.0f) {
        b.y *= h / sy;
        b.w *= h / sy;
    }
    return b;
}
}  // namespace

void Image::GenerateSliced(MeshBuilder& vh, const Sprite& s) const {
    Rect r = GetPixelAdjustedRect();
    Vec4 outer = s.outerUV();
    Vec4 inner = s.innerUV();
    float ppu = pixelsPerUnit();
    Vec4 b = s.border();
    b = AdjustedBorders({b.x / ppu, b.y / ppu, b.z / ppu, b.w / ppu}, r);
    const float xs[4] = {r.x, r.x + b.x, r.x + r.width - b.z, r.x + r.width};
    const float ys[4] = {r.y, r.y + b.y, r.y + r.height - b.w, r.y + r.height};
    const float us[4] = {outer.x, inner.x, inner.z, outer.z};
    const float vs[4] = {outer.y, inner.y, inner.w, outer.w};
    Rgba8 c(color());
    // Vertex (x, y) of the grid is number y * 4 + x, rows from the bottom.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) vh.AddVert({xs[x], ys[y], 0}, c, {us[x], vs[y]});
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            if (!fillCenter_ && x == 1 && y == 1) continue;
            int bl = y * 4 + x;
            int tl = bl + 4, tr = bl + 5, br = bl + 1;
            vh.AddTriangle(bl, tl, tr);
            vh.AddTriangle(tr, br, bl);
        }
}

void Image::CopyFieldsFrom(const Component& source, const CloneMap& map) {
    MaskableGraphic::CopyFieldsFrom(source, map);
    const auto& s = static_cast<const Image&>(source);
    sprite_ = map.Remap(s.sprite_);
    override_ = map.Remap(s.override_);
    type_ = s.type_;
    fillCenter_ = s.fillCenter_;
}

}  // namespace torvex
