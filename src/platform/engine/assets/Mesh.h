#pragma once
// Meshes: vertices with normals, colours and one texture-coordinate channel, and triangles.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/corelib/Type.h"
#include "platform/engine/Object.h"
#include "platform/engine/math/Bounds.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Vec.h"

namespace torvex {

class Mesh : public Object {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }
    static Ref<Mesh> Create();
    Mesh() = default;

    void Clear();
    int vertexCount() const noexcept { return static_cast<int>(vertices_.size()); }
    const std::vector<Vec3>& vertices() const noexcept { return vertices_; }
    // Replaces the vertices and recomputes the bounds.
    void SetVertices(std::span<const Vec3> v);
    const std::vector<Vec3>& normals() const noexcept { return normals_; }
    // Channel 0 texture coordinates.
    const std::vector<Vec2>& uv() const noexcept { return uv_; }
    const std::vector<Rgba8>& colors() const noexcept { return colors_; }
    const std::vector<std::int32_t>& triangles() const noexcept { return triangles_; }
    // The per-vertex arrays must be empty or as long as the vertices; triangle indexes must be
    // below the vertex count and come in threes (ArgumentException otherwise).
    void SetNormals(std::span<const Vec3> n);
    void SetUV(std::span<const Vec2> uv);
    void SetColors(std::span<const Rgba8> c);
    void SetTriangles(std::span<const std::int32_t> t);
    const Bounds& bounds() const noexcept { return bounds_; }
    void RecalculateBounds();

protected:
    std::shared_ptr<Object> CloneObject() const override;

private:
    std::vector<Vec3> vertices_;
    std::vector<Vec3> normals_;
    std::vector<Vec2> uv_;
    std::vector<Rgba8> colors_;
    std::vector<std::int32_t> triangles_;
    Bounds bounds_;
};

}  // namespace torvex
