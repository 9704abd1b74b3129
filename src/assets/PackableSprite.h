#pragma once
// The packer holder a sprite widget embeds: it registers the widget's sprite with the texture
// packer and passes the page texture on to the widget (ISpriteHolder::SetPackTexture). The
// widget owns it through a std::shared_ptr (the packer holds it weakly) and outlives it; it
// reads as gone once the widget is destroyed.

#include <array>
#include <memory>

#include "assets/IPackable.h"
#include "assets/ISpriteHolder.h"
#include "platform/corelib/Object.h"
#include "platform/engine/assets/Sprite.h"
#include "util/Matrix2D.h"

namespace vask {

class PackableSprite : public corelib::Object, public IPackable {
    struct Tag {};

public:
    // Made through Create, so that the packer can hold it weakly from its first registration.
    PackableSprite(Tag, ISpriteHolder* sh, bool packable);

    static std::shared_ptr<PackableSprite> Create(ISpriteHolder* sh);
    static std::shared_ptr<PackableSprite> Create(ISpriteHolder* sh, torvex::Ref<torvex::Sprite> sprite);
    static std::shared_ptr<PackableSprite> Create(ISpriteHolder* sh, torvex::Ref<torvex::Sprite> sprite,
                                                  bool packable);

    torvex::Ref<torvex::Sprite> sprite() const { return mSprite; }
    // A change registers the new sprite (or unregisters without a live one) while packable.
    void SetSprite(torvex::Ref<torvex::Sprite> sprite);
    bool packable() const override { return mPackable; }
    void SetPackable(bool packable);
    // The sprite's texture while the sprite is alive.
    torvex::Ref<torvex::Texture> texture() const override;
    void OnPackTexture(const torvex::Ref<torvex::Texture>& tex, const util::Matrix2D& m2d) override;

    torvex::Ref<torvex::Texture> packTexture() const { return mPackTexture; }
    const util::Matrix2D& packMatrix() const noexcept { return mPackMatrix; }

    // Maps the first texture coordinate of the four vertices idx .. idx + 3 of a mesh under
    // construction through the pack matrix. The builder reads a vertex with
    // PopulateVertex(vertex, i) and writes it with SetVertex(vertex, i); the vertex has a uv0
    // whose x and y are the coordinate.
    template <typename Builder>
    void OnPopulateMesh(Builder& toFill, int idx) {
        std::array<typename Builder::Vertex, 4> vertex{};
        for (int i = 0; i < 4; ++i) {
            auto& v = vertex[static_cast<std::size_t>(i)];
            toFill.PopulateVertex(v, idx + i);
            const auto uv = mPackMatrix.MultiplyPoint2x3(v.uv0.x, v.uv0.y);
            v.uv0.x = uv.x;
            v.uv0.y = uv.y;
            toFill.SetVertex(v, idx + i);
        }
    }

    // Gone once the owning widget is destroyed.
    bool IsAlive() const noexcept override;
    std::string ToString() const override;

private:
    torvex::Ref<torvex::Sprite> mSprite;
    ISpriteHolder* sh;
    bool mPackable = true;
    torvex::Ref<torvex::Texture> mPackTexture;
    util::Matrix2D mPackMatrix;
};

}  // namespace vask
