#pragma once
// A renderer of one sprite with a tint colour of its own (white by default). Data only: the
// rasteriser does not draw it.

#include "platform/engine/Renderer.h"
#include "platform/engine/assets/Sprite.h"
#include "platform/engine/math/Color.h"

namespace torvex {

class SpriteRenderer : public Renderer {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    Ref<Sprite> sprite() const { return sprite_; }
    void SetSprite(Ref<Sprite> s) { sprite_ = std::move(s); }
    // The sprite's tint, apart from the material's colour.
    Color color() const noexcept { return color_; }
    void SetColor(const Color& c) noexcept { color_ = c; }

private:
    Ref<Sprite> sprite_;
    Color color_ = Color::White();
};

}  // namespace torvex
