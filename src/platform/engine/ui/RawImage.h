#pragma once
// The raw-image widget: a texture (any kind) drawn over the rect through a UV rect.

#include "platform/engine/math/Rect.h"
#include "platform/engine/ui/Graphic.h"

namespace torvex {

class RawImage : public MaskableGraphic {
public:
    static constexpr const char* kTextureField = "m_Texture";

    RawImage() = default;
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override;

    Ref<Texture> texture() const { return texture_; }
    void SetTexture(Ref<Texture> t);
    Rect uvRect() const noexcept { return uvRect_; }
    void SetUVRect(const Rect& r);

    // The texture, else the base's.
    Ref<Texture> mainTexture() const override;
    // The rect's size := the texture's pixel size times the UV rect's size.
    void SetNativeSize() override;

    void CopyFieldsFrom(const Component& source, const CloneMap& map) override;

protected:
    void OnPopulateMesh(MeshBuilder& vh) override;

private:
    Ref<Texture> texture_;
    Rect uvRect_{0.0f, 0.0f, 1.0f, 1.0f};
};

}  // namespace torvex
