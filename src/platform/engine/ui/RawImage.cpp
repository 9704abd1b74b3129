/*
 * Draws one texture as a single quad over the widget's rect. The setters ignore equal values and
 * otherwise mark the graphic dirty; OnPopulateMesh then builds the quad from the current UV rect
 * and colour.
 */
#include "platform/engine/ui/RawImage.h"

#include "platform/engine/RectTransform.h"
#include "platform/engine/ui/MeshBuilder.h"

namespace torvex {

void RawImage::SetTexture(Ref<Texture> t) {
    if (t.Get() == texture_.Get()) return;
    texture_ = std::move(t);
    SetVerticesDirty();
    SetMaterialDirty();
}

void RawImage::SetUVRect(const Rect& r) {
    if (r.x == uvRect_.x && r.y == uvRect_.y && r.width == uvRect_.width && r.height == uvRect_.height) return;
    uvRect_ = r;
    SetVerticesDirty();
}

Ref<Texture> RawImage::mainTexture() const {
    if (Alive(texture_)) return texture_;
    return Graphic::mainTexture();
}

void RawImage::SetNativeSize() {
    RectTransform* rt = rectTransform();
    Ref<Texture> t = mainTexture();
    if (!rt || !Alive(t)) return;
    // Bringing both anchors together makes the size delta the whole size, independent of the
    // parent. A 256 by 128 texture with a UV rect of size 0.5 by 1 gives 128 by 128.
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta({static_cast<float>(t->width()) * uvRect_.width, static_cast<float>(t->height()) * uvRect_.height});
}

void RawImage::OnPopulateMesh(MeshBuilder& vh) {
    vh.Clear();
    const Rect& u = uvRect_;
    // The UV rect holds an origin and a size, but the quad wants minimum and maximum: x 0.25 with
    // width 0.5 becomes u from 0.25 to 0.75.
    AddRectQuad(vh, GetPixelAdjustedRect(), Rgba8(color()), {u.x, u.y, u.x + u.width, u.y + u.height});
}

void RawImage::CopyFieldsFrom(const Component& source, const CloneMap& map) {
    MaskableGraphic::CopyFieldsFrom(source, map);
    const auto& s = static_cast<const RawImage&>(source);
    texture_ = map.Remap(s.texture_);
    uvRect_ = s.uvRect_;
}

}  // namespace torvex
