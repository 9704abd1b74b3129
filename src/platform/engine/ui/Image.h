#pragma once
// The image widget: a sprite drawn simple (one quad over the rect from the sprite's UV rect) or
// sliced (a 4 x 4 grid of 16 vertices from the sprite's border, the corners kept at their pixel
// size). Without a sprite it draws the base quad.

#include "platform/engine/assets/Sprite.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Layout.h"

namespace torvex {

class Image : public MaskableGraphic, public ContentLayoutElement {
public:
    static constexpr const char* kSpriteField = "m_Sprite";
    enum class Type : int { Simple = 0, Sliced = 1 };

    Image() = default;
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override;

    Ref<Sprite> sprite() const { return sprite_; }
    void SetSprite(Ref<Sprite> s);
    // Drawn in place of the sprite while set.
    Ref<Sprite> overrideSprite() const { return Alive(override_) ? override_ : sprite_; }
    void SetOverrideSprite(Ref<Sprite> s);
    Type type() const noexcept { return type_; }
    void SetType(Type t);
    bool fillCenter() const noexcept { return fillCenter_; }
    void SetFillCenter(bool on);

    // The sprite's pixels per unit over the canvas's reference pixels per unit.
    float pixelsPerUnit() const;
    bool hasBorder() const;

    // The sprite's texture, else the base's.
    Ref<Texture> mainTexture() const override;
    // anchorMax := anchorMin, size := the sprite's pixel size over pixelsPerUnit.
    void SetNativeSize() override;

    void CopyFieldsFrom(const Component& source, const CloneMap& map) override;

    // Layout element: the sprite's size over pixelsPerUnit (sliced: the border's), no minimum,
    // no flexibility.
    float preferredWidth() const override;
    float preferredHeight() const override;

protected:
    void OnPopulateMesh(MeshBuilder& vh) override;

private:
    void GenerateSimple(MeshBuilder& vh, const Sprite& s) const;
    void GenerateSliced(MeshBuilder& vh, const Sprite& s) const;

    Ref<Sprite> sprite_;
    Ref<Sprite> override_;
    Type type_ = Type::Simple;
    bool fillCenter_ = true;
};

}  // namespace torvex
