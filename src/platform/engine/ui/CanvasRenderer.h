#pragma once
// What a canvas graphic hands over for drawing: its last mesh, material, texture and alpha.

#include <cstdint>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/assets/Material.h"
#include "platform/engine/assets/Mesh.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Vec.h"

namespace torvex {

class MeshBuilder;

class CanvasRenderer : public Component {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override;

    // Copies the mesh's positions, colours, uv0 and indices.
    void SetMesh(const Mesh& mesh);
    void SetMesh(const MeshBuilder& builder);
    void Clear();

    const std::vector<Vec3>& positions() const noexcept { return positions_; }
    const std::vector<Rgba8>& colors() const noexcept { return colors_; }
    const std::vector<Vec2>& uv0() const noexcept { return uv0_; }
    const std::vector<int32_t>& indices() const noexcept { return indices_; }
    // Number of meshes handed over since creation (a clear does not count).
    int meshVersion() const noexcept { return meshVersion_; }

    Ref<Material> material() const { return material_; }
    void SetMaterial(Ref<Material> m) { material_ = std::move(m); }
    Ref<Texture> texture() const { return texture_; }
    void SetTexture(Ref<Texture> t) { texture_ = std::move(t); }
    // A colour multiplied into the drawing (a control's tint); white unless set.
    Color GetColor() const noexcept { return color_; }
    void SetColor(const Color& c) noexcept { color_ = c; }
    float GetAlpha() const noexcept { return alpha_; }
    void SetAlpha(float a) noexcept { alpha_ = a; }
    // The own alpha times the alpha of every enabled group on the object and above it.
    float GetInheritedAlpha() const;

private:
    std::vector<Vec3> positions_;
    std::vector<Rgba8> colors_;
    std::vector<Vec2> uv0_;
    std::vector<int32_t> indices_;
    int meshVersion_ = 0;
    Ref<Material> material_;
    Ref<Texture> texture_;
    float alpha_ = 1.0f;
    Color color_{1.0f, 1.0f, 1.0f, 1.0f};
};

}  // namespace torvex
