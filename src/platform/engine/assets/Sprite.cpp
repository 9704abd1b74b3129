/*
 * Builds sprites from texture rectangles, converts those pixel rectangles to texture coordinates,
 * and looks sprites up in atlases. Create checks its arguments while the constructor stores them
 * as given. A texture or an atlas entry can die while still referenced, so readers test Alive
 * first and return zero or skip the entry.
 */
#include "platform/engine/assets/Sprite.h"

#include "platform/corelib/Exceptions.h"
#include "platform/engine/assets/AssetTypes.h"

namespace torvex {

const corelib::Type& Sprite::StaticType() {
    static const corelib::Type& t = RegisterAssetType<Sprite>("Torvex.Sprite").Done();
    return t;
}

const corelib::Type& SpriteAtlas::StaticType() {
    static const corelib::Type& t = RegisterAssetType<SpriteAtlas>("Torvex.SpriteAtlas").Done();
    return t;
}

Sprite::Sprite(Ref<Texture2D> texture, const Rect& rect, Vec2 pivot, float pixelsPerUnit, Vec4 border)
    : texture_(std::move(texture)), rect_(rect), pivot_(pivot), ppu_(pixelsPerUnit), border_(border) {}

Ref<Sprite> Sprite::Create(const Ref<Texture2D>& texture, const Rect& rect, Vec2 pivot, float pixelsPerUnit, Vec4 border) {
    if (!Alive(texture)) throw corelib::ArgumentNullException("texture");
    // The test is a negated conjunction so that a NaN, which fails each comparison, is refused
    // too. Touching the edge is allowed: in a texture 64 wide, x 32 with width 32 passes and width
    // 33 throws.
    if (!(rect.x >= 0 && rect.y >= 0 && rect.width >= 0 && rect.height >= 0 &&
          rect.x + rect.width <= static_cast<float>(texture->width()) &&
          rect.y + rect.height <= static_cast<float>(texture->height())))
        throw corelib::ArgumentException("The sprite rectangle lies outside the texture.", "rect");
    if (!(pixelsPerUnit > 0)) throw corelib::ArgumentOutOfRangeException("pixelsPerUnit");
    return New<Sprite>(texture, rect, pivot, pixelsPerUnit, border);
}

Vec4 Sprite::outerUV() const {
    if (!Alive(texture_) || texture_->width() == 0 || texture_->height() == 0) return {};
    float w = static_cast<float>(texture_->width()), h = static_cast<float>(texture_->height());
    return {rect_.x / w, rect_.y / h, (rect_.x + rect_.width) / w, (rect_.y + rect_.height) / h};
}

Vec4 Sprite::innerUV() const {
    if (!Alive(texture_) || texture_->width() == 0 || texture_->height() == 0) return {};
    float w = static_cast<float>(texture_->width()), h = static_cast<float>(texture_->height());
    // The border's z and w are measured inward from the far edges. With x 10, width 20, border x 2
    // and z 4 in a texture 100 wide, u runs from 0.12 to 0.26.
    return {(rect_.x + border_.x) / w, (rect_.y + border_.y) / h, (rect_.x + rect_.width - border_.z) / w,
            (rect_.y + rect_.height - border_.w) / h};
}

std::shared_ptr<Object> Sprite::CloneObject() const {
    auto s = std::make_shared<Sprite>(texture_, rect_, pivot_, ppu_, border_);
    // The constructor takes no name, so the clone would lose it without this call.
    s->SetName(name());
    return s;
}

SpriteAtlas::SpriteAtlas(std::string name, std::vector<Ref<Sprite>> sprites)
    : Object(std::move(name)), sprites_(std::move(sprites)) {}

Ref<SpriteAtlas> SpriteAtlas::Create(std::string name, std::vector<Ref<Sprite>> sprites) {
    return New<SpriteAtlas>(std::move(name), std::move(sprites));
}

Ref<Sprite> SpriteAtlas::GetSprite(std::string_view name) const {
    // When names repeat, the first live sprite in atlas order wins.
    for (const auto& s : sprites_)
        if (Alive(s) && s->name() == name) return s;
    return {};
}

std::vector<Ref<Sprite>> SpriteAtlas::GetSprites() const {
    std::vector<Ref<Sprite>> out;
    for (const auto& s : sprites_)
        if (Alive(s)) out.push_back(s);
    return out;
}

}  // namespace torvex
