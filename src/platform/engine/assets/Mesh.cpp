/*
 * Stores mesh geometry as parallel per-vertex arrays plus a triangle index list. The setters check
 * their input against the vertices present at that moment, so SetVertices has to come before the
 * others. Bounds follow the vertices.
 */
#include "platform/engine/assets/Mesh.h"

#include <algorithm>

#include "platform/corelib/Exceptions.h"
#include "platform/engine/assets/AssetTypes.h"

namespace torvex {

const corelib::Type& Mesh::StaticType() {
    static const corelib::Type& t = RegisterAssetType<Mesh>("Torvex.Mesh").Done();
    return t;
}

Ref<Mesh> Mesh::Create() { return New<Mesh>(); }

void Mesh::Clear() {
    vertices_.clear();
    normals_.clear();
    uv_.clear();
    colors_.clear();
    triangles_.clear();
    bounds_ = Bounds();
}

// The other arrays stay as they are, so call Clear first when the vertex count changes.
void Mesh::SetVertices(std::span<const Vec3> v) {
    vertices_.assign(v.begin(), v.end());
    RecalculateBounds();
}

namespace {
template <typename T>
void CheckPerVertex(std::span<const T> s, std::size_t n, const char* what) {
    // An empty span passes and so removes the channel. With 4 vertices, 0 or 4 normals are
    // accepted and 3 throw.
    if (!s.empty() && s.size() != n)
        throw corelib::ArgumentException(std::string("The ") + what + " count must match the vertex count.", what);
}
}  // namespace

void Mesh::SetNormals(std::span<const Vec3> n) {
    CheckPerVertex(n, vertices_.size(), "normals");
    normals_.assign(n.begin(), n.end());
}

void Mesh::SetUV(std::span<const Vec2> uv) {
    CheckPerVertex(uv, vertices_.size(), "uv");
    uv_.assign(uv.begin(), uv.end());
}

void Mesh::SetColors(std::span<const Rgba8> c) {
    CheckPerVertex(c, vertices_.size(), "colors");
    colors_.assign(c.begin(), c.end());
}

// Everything is checked before the assignment, so a refused list leaves the old triangles. With 4
// vertices, 0 1 2 2 3 0 passes and 0 1 4 throws.
void Mesh::SetTriangles(std::span<const std::int32_t> t) {
    if (t.size() % 3 != 0) throw corelib::ArgumentException("Triangle indexes come in threes.", "triangles");
    for (std::int32_t i : t)
        if (i < 0 || static_cast<std::size_t>(i) >= vertices_.size())
            throw corelib::ArgumentException("A triangle index is outside the vertices.", "triangles");
    triangles_.assign(t.begin(), t.end());
}

void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = Bounds();
        return;
    }
    // Starting from the first vertex keeps the origin out of the box: x values 5 and 7 give 5..7,
    // not 0..7.
    Vec3 mn = vertices_[0], mx = vertices_[0];
    for (const Vec3& v : vertices_) {
        mn = Vec3(std::min(mn.x, v.x), std::min(mn.y, v.y), std::min(mn.z, v.z));
        mx = Vec3(std::max(mx.x, v.x), std::max(mx.y, v.y), std::max(mx.z, v.z));
    }
    bounds_.SetMinMax(mn, mx);
}

std::shared_ptr<Object> Mesh::CloneObject() const {
    auto m = std::make_shared<Mesh>();
    m->SetName(name());
    m->vertices_ = vertices_;
    m->normals_ = normals_;
    m->uv_ = uv_;
    m->colors_ = colors_;
    m->triangles_ = triangles_;
    m->bounds_ = bounds_;
    return m;
}

}  // namespace torvex
