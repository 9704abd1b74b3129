/*
 * Keeps a graphic's latest mesh as separate position, colour, uv and index arrays, replaced as a
 * whole by either form of SetMesh and read back through the header's accessors.
 */
#include "platform/engine/ui/CanvasRenderer.h"

#include "platform/engine/ui/CanvasGroup.h"
#include "platform/engine/ui/MeshBuilder.h"

namespace torvex {

void CanvasRenderer::SetMesh(const Mesh& mesh) {
    positions_ = mesh.vertices();
    colors_ = mesh.colors();
    uv0_ = mesh.uv();
    indices_ = mesh.triangles();
    ++meshVersion_;
}

void CanvasRenderer::SetMesh(const MeshBuilder& builder) {
    positions_.clear();
    colors_.clear();
    uv0_.clear();
    for (const UiVertex& v : builder.vertices()) {
        positions_.push_back(v.position);
        colors_.push_back(v.color);
        uv0_.push_back({v.uv0.x, v.uv0.y});
    }
    indices_ = builder.indices();
    ++meshVersion_;
}

float CanvasRenderer::GetInheritedAlpha() const { return alpha_ * CanvasGroup::AlphaAt(transform()); }

// Material, texture, tint and alpha stay as they were; only the geometry goes.
void CanvasRenderer::Clear() {
    positions_.clear();
    colors_.clear();
    uv0_.clear();
    indices_.clear();
}

}  // namespace torvex
