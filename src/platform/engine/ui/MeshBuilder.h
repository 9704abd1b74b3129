#pragma once
// Collects the vertices and triangles of a canvas graphic's mesh during its build.

#include <cstdint>
#include <vector>

#include "platform/engine/assets/Mesh.h"
#include "platform/engine/math/Rect.h"
#include "platform/engine/ui/UiVertex.h"

namespace torvex {

class MeshBuilder {
public:
    void Clear();
    int currentVertCount() const noexcept { return static_cast<int>(verts_.size()); }
    int currentIndexCount() const noexcept { return static_cast<int>(indices_.size()); }

    void AddVert(const Vec3& position, Rgba8 color, Vec2 uv0);
    void AddVert(const UiVertex& v) { verts_.push_back(v); }
    // Throws ArgumentOutOfRangeException for an index outside the vertices.
    void AddTriangle(int a, int b, int c);
    // Four vertices as (b, b+1, b+2), (b+2, b+3, b), b being the count before the add.
    void AddUIVertexQuad(const UiVertex (&quad)[4]);

    // Throws ArgumentOutOfRangeException outside 0..count-1.
    UiVertex PopulateUIVertex(int i) const;
    void SetUIVertex(const UiVertex& v, int i);

    // Three records per triangle, in index order.
    void GetUIVertexStream(std::vector<UiVertex>& out) const;
    // Replaces the contents with a stream of three records per triangle.
    void AddUIVertexTriangleStream(const std::vector<UiVertex>& stream);

    // Writes positions, colours, uv0 and triangles into `mesh`, replacing what it held.
    void FillMesh(Mesh& mesh) const;

    const std::vector<UiVertex>& vertices() const noexcept { return verts_; }
    const std::vector<int32_t>& indices() const noexcept { return indices_; }

private:
    void CheckIndex(int i) const;
    std::vector<UiVertex> verts_;
    std::vector<int32_t> indices_;
};

// Adds a quad over `r` (BL, TL, TR, BR) in one colour, uv0 from (u min, v min, u max, v max).
void AddRectQuad(MeshBuilder& vh, const Rect& r, Rgba8 color, Vec4 uv);

}  // namespace torvex
