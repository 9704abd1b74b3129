/*
 * Gathers vertices and a list of triangle indices, and converts them to a mesh or to a flat
 * triangle stream and back. AddTriangle checks indices against the vertices present at that
 * moment, so vertices must go in before the triangles that use them. Wherever vertices are removed
 * the indices are reset too, which is why the stream export can look them up without checking
 * again.
 */
#include "platform/engine/ui/MeshBuilder.h"

#include <string>

#include "platform/corelib/Exceptions.h"

namespace torvex {

void MeshBuilder::Clear() {
    verts_.clear();
    indices_.clear();
}

void MeshBuilder::AddVert(const Vec3& position, Rgba8 color, Vec2 uv0) {
    UiVertex v;
    v.position = position;
    v.color = color;
    v.uv0 = {uv0.x, uv0.y, 0.0f, 0.0f};
    verts_.push_back(v);
}

void MeshBuilder::CheckIndex(int i) const {
    if (i < 0 || i >= currentVertCount())
        throw corelib::ArgumentOutOfRangeException("index", "vertex index " + std::to_string(i) +
                                                                " outside 0.." + std::to_string(currentVertCount() - 1));
}

void MeshBuilder::AddTriangle(int a, int b, int c) {
    // All three are checked before the insert, so a throw leaves the index list unchanged.
    CheckIndex(a);
    CheckIndex(b);
    CheckIndex(c);
    indices_.insert(indices_.end(), {a, b, c});
}

void MeshBuilder::AddUIVertexQuad(const UiVertex (&quad)[4]) {
    int b = currentVertCount();
    for (const UiVertex& v : quad) verts_.push_back(v);
    // With 4 vertices already present b is 4, giving triangles (4, 5, 6) and (6, 7, 4), which
    // share the diagonal from 4 to 6.
    AddTriangle(b, b + 1, b + 2);
    AddTriangle(b + 2, b + 3, b);
}

UiVertex MeshBuilder::PopulateUIVertex(int i) const {
    CheckIndex(i);
    return verts_[static_cast<size_t>(i)];
}

void MeshBuilder::SetUIVertex(const UiVertex& v, int i) {
    CheckIndex(i);
    verts_[static_cast<size_t>(i)] = v;
}

void MeshBuilder::GetUIVertexStream(std::vector<UiVertex>& out) const {
    out.clear();
    out.reserve(indices_.size());
    // Shared vertices are repeated: a quad of 4 vertices and 6 indices gives 6 records.
    for (int32_t i : indices_) out.push_back(verts_[static_cast<size_t>(i)]);
}

void MeshBuilder::AddUIVertexTriangleStream(const std::vector<UiVertex>& stream) {
    if (stream.size() % 3 != 0)
        throw corelib::ArgumentException("a triangle stream holds three records per triangle", "stream");
    // The size check comes first, so a rejected stream leaves the old contents in place. Sharing
    // is not restored: 6 records become 6 vertices with indices 0 to 5.
    Clear();
    verts_ = stream;
    indices_.reserve(stream.size());
    for (size_t i = 0; i < stream.size(); ++i) indices_.push_back(static_cast<int32_t>(i));
}

void MeshBuilder::FillMesh(Mesh& mesh) const {
    std::vector<Vec3> pos;
    std::vector<Rgba8> col;
    std::vector<Vec2> uv;
    pos.reserve(verts_.size());
    col.reserve(verts_.size());
    uv.reserve(verts_.size());
    for (const UiVertex& v : verts_) {
        pos.push_back(v.position);
        col.push_back(v.color);
        // Only the first two components of uv0 reach the mesh.
        uv.push_back({v.uv0.x, v.uv0.y});
    }
    mesh.Clear();
    mesh.SetVertices(pos);
    mesh.SetColors(col);
    mesh.SetUV(uv);
    mesh.SetTriangles(indices_);
}

void AddRectQuad(MeshBuilder& vh, const Rect& r, Rgba8 color, Vec4 uv) {
    int b = vh.currentVertCount();
    // A rect at (10, 20) of size 100 by 50 gives x from 10 to 110 and y from 20 to 70.
    float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    vh.AddVert({x0, y0, 0}, color, {uv.x, uv.y});
    vh.AddVert({x0, y1, 0}, color, {uv.x, uv.w});
    vh.AddVert({x1, y1, 0}, color, {uv.z, uv.w});
    vh.AddVert({x1, y0, 0}, color, {uv.z, uv.y});
    vh.AddTriangle(b, b + 1, b + 2);
    vh.AddTriangle(b + 2, b + 3, b);
}

}  // namespace torvex
