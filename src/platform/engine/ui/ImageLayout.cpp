// The image widget as a layout element.

#include "platform/engine/ui/Image.h"

namespace torvex {

namespace {
float SpriteSize(const Image& img, int axis) {
    Ref<Sprite> s = img.overrideSprite();
    if (!Alive(s)) return 0;
    const float ppu = img.pixelsPerUnit();
    if (ppu <= 0) return 0;
    if (img.type() == Image::Type::Sliced && img.hasBorder()) {
        const Vec4 b = s->border();  // left, bottom, right, top
        return (axis == 0 ? b.x + b.z : b.y + b.w) / ppu;
    }
    return (axis == 0 ? s->rect().width : s->rect().height) / ppu;
}
}  // namespace

float Image::preferredWidth() const { return SpriteSize(*this, 0); }
float Image::preferredHeight() const { return SpriteSize(*this, 1); }

}  // namespace torvex
