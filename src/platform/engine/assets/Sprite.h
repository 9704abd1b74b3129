#pragma once
// Sprites: a rectangle of a texture with a pivot, a border and pixels per unit; and sprite
// atlases, named collections of sprites.

#include <string_view>
#include <vector>

#include "platform/corelib/Type.h"
#include "platform/engine/Object.h"
#include "platform/engine/assets/Texture.h"
#include "platform/engine/math/Rect.h"
#include "platform/engine/math/Vec.h"

namespace torvex {

class Sprite : public Object {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // rect in texture pixels from the bottom-left corner; pivot in 0..1 of the rect; border
    // (left, bottom, right, top) in pixels. Throws ArgumentException for a missing texture or a
    // rect outside it.
    static Ref<Sprite> Create(const Ref<Texture2D>& texture, const Rect& rect, Vec2 pivot = {0.5f, 0.5f},
                              float pixelsPerUnit = 100.0f, Vec4 border = {});
    Sprite(Ref<Texture2D> texture, const Rect& rect, Vec2 pivot, float pixelsPerUnit, Vec4 border);

    Ref<Texture2D> texture() const { return texture_; }
    const Rect& rect() const noexcept { return rect_; }
    // The rect inside the texture (the same rect: sprites are not trimmed).
    const Rect& textureRect() const noexcept { return rect_; }
    // Pivot in pixels from the rect's bottom-left corner.
    Vec2 pivot() const noexcept { return {pivot_.x * rect_.width, pivot_.y * rect_.height}; }
    Vec2 normalizedPivot() const noexcept { return pivot_; }
    Vec4 border() const noexcept { return border_; }
    float pixelsPerUnit() const noexcept { return ppu_; }
    // (u min, v min, u max, v max) of the rect in the texture (zero without a live texture).
    Vec4 outerUV() const;
    // (u min, v min, u max, v max) inside the border.
    Vec4 innerUV() const;

protected:
    std::shared_ptr<Object> CloneObject() const override;

private:
    Ref<Texture2D> texture_;
    Rect rect_;
    Vec2 pivot_;
    float ppu_;
    Vec4 border_;
};

class SpriteAtlas : public Object {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    static Ref<SpriteAtlas> Create(std::string name, std::vector<Ref<Sprite>> sprites);
    SpriteAtlas(std::string name, std::vector<Ref<Sprite>> sprites);

    int spriteCount() const noexcept { return static_cast<int>(sprites_.size()); }
    // The live sprite of that name, or none.
    Ref<Sprite> GetSprite(std::string_view name) const;
    // The live sprites, in atlas order.
    std::vector<Ref<Sprite>> GetSprites() const;

private:
    std::vector<Ref<Sprite>> sprites_;
};

}  // namespace torvex
