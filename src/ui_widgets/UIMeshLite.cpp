/*
 * Draws a mesh asset through the canvas renderer, and separately offers an effect that shifts a
 * graphic's vertices. Changes of texture, mesh or page only mark the graphic dirty; the mesh is
 * handed over later in UpdateGeometry, which picks the source mesh or its remapped copy by what
 * mainTexture answers. The copy depends on the page's matrix, so OnPackTexture stores the page and
 * matrix before rebuilding it. Since the mesh bypasses modifiers, a UIMeshModifier beside a
 * UIMeshLite still dirties it but does not alter what is drawn.
 */
#include "ui_widgets/UIMeshLite.h"

#include <vector>

#include "assets/AssetLink.h"
#include "assets/PackTexture.h"
#include "platform/engine/Log.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/ui/CanvasRenderer.h"
#include "platform/engine/ui/MeshBuilder.h"
#include "ui_widgets/UIGraphicLoader.h"
#include "ui_widgets/UIImage.h"

namespace vask {

using torvex::Ref;

// ---- UIMeshLite ----

const corelib::Type& UIMeshLite::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<UIMeshLite>("UIMeshLite", "Vask")
                                        .Base<torvex::MaskableGraphic>()
                                        .Field("mTex", &UIMeshLite::mTex)
                                        .Field("mMesh", &UIMeshLite::mMesh)
                                        .Field("mPackable", &UIMeshLite::mPackable)
                                        // Data stored under the former names.
                                        .Field("m_Tex", &UIMeshLite::mTex)
                                        .Field("m_Mesh", &UIMeshLite::mMesh)
                                        .Done();
    return t;
}

// The geometry code compares this result with the page to learn whether the page is really what
// gets drawn, so a change in this order also changes which mesh is shown.
Ref<torvex::Texture> UIMeshLite::mainTexture() const {
    if (mPack.Draws(mPackable)) return mPack.texture;
    if (torvex::Alive(mTex)) return mTex;
    if (Ref<torvex::Material> m = material(); torvex::Alive(m))
        if (Ref<torvex::Texture> t = m->mainTexture(); torvex::Alive(t)) return t;
    return nullptr;
}

void UIMeshLite::UpdateGeometry() {
    torvex::CanvasRenderer* cr = canvasRenderer();
    if (!cr) return;
    if (!torvex::Alive(mMesh)) {
        cr->Clear();
        return;
    }
    // The copy's uv fit only the page. If any other texture is drawn, the source mesh with its own
    // uv must be used.
    const bool packed = torvex::Alive(mPack.texture) && mainTexture() == mPack.texture && torvex::Alive(mPackMesh);
    // As it stands: no colour, no mesh modifiers.
    cr->SetMesh(packed ? *mPackMesh : *mMesh);
}

void UIMeshLite::UpdatePackMesh() {
    // Does nothing unless the page is the texture being drawn, as the remapping would have no use
    // otherwise.
    if (!torvex::Alive(mMesh) || !torvex::Alive(mPack.texture) || mainTexture() != mPack.texture) return;
    const int count = mMesh->vertexCount();
    // Exactly 64000 vertices still pass. Above that the method withdraws from the packer and
    // returns before touching the copy.
    if (count > kMaxPackVertices) {
        torvex::EngineLog::Error("the UIMeshLite.mesh has to manay vertexCount[" + std::to_string(count) +
                                     "] can not be packable",
                                 this);
        PackTexture::Remove(this);
        return;
    }
    // The existing copy is reused. It must be cleared first, because the channels below are
    // written only when the source has them, and an old normal or uv array would otherwise remain.
    if (torvex::Alive(mPackMesh)) mPackMesh->Clear();
    else mPackMesh = torvex::Mesh::Create();
    torvex::Mesh& copy = *mPackMesh;
    if (!mMesh->vertices().empty()) copy.SetVertices(mMesh->vertices());
    if (!mMesh->triangles().empty()) copy.SetTriangles(mMesh->triangles());
    if (!mMesh->normals().empty()) copy.SetNormals(mMesh->normals());
    if (!mMesh->uv().empty()) {
        std::vector<torvex::Vec2> uv(mMesh->uv().size());
        // The matrix carries uv from the source texture to its place on the page. With a scale of
        // 0.5 and a shift of 0.25, u = 0 becomes 0.25 and u = 1 becomes 0.75.
        for (std::size_t i = 0; i < uv.size(); ++i) uv[i] = mPack.matrix.MultiplyPoint2x3(mMesh->uv()[i]);
        copy.SetUV(uv);
    }
}

void UIMeshLite::OnPackTexture(const Ref<torvex::Texture>& tex, const util::Matrix2D& m2d) {
    // Must be compared before the stored matrix is overwritten below.
    const bool same = m2d == mPack.matrix;
    if (same && tex.Get() == mPack.texture.Get()) return;
    mPack.texture = tex;
    // A null or dead page leaves the matrix and the copy alone; UpdateGeometry then uses the
    // source mesh, since its test needs a living page.
    if (torvex::Alive(tex)) {
        mPack.matrix = m2d;
        if (!same || !torvex::Alive(mPackMesh)) UpdatePackMesh();
    }
    // Both are needed: the vertices because the mesh to draw may switch, the material because the
    // texture does.
    SetVerticesDirty();
    SetMaterialDirty();
}

void UIMeshLite::SetTexture(const Ref<torvex::Texture>& value) {
    if (value.Get() == mTex.Get()) return;
    mTex = value;
    // A successful registration handed the page over already, which marked the graphic.
    if (mPackable && PackTexture::Add(this)) return;
    SetVerticesDirty();
    SetMaterialDirty();
}

// Compares identity, so a mesh edited in place is not noticed here. With a null mesh the copy is
// left alone and the next geometry update clears the renderer.
void UIMeshLite::SetMesh(const Ref<torvex::Mesh>& value) {
    if (value.Get() == mMesh.Get()) return;
    mMesh = value;
    UpdatePackMesh();
    SetVerticesDirty();
}

void UIMeshLite::SetPackable(bool value) {
    SetPackableFlag(*this, mPackable, value);
}

void UIMeshLite::SetNativeSize() {
    torvex::RectTransform* rt = rectTransform();
    if (!torvex::Alive(mMesh) || !rt) return;
    const torvex::Vec3 size = mMesh->bounds().Size();
    // With both anchors at one point, the size delta is the size itself and not an addition to the
    // parent's span.
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta({size.x, size.y});
}

void UIMeshLite::OnAssetChange(UIGraphicLoader& loader) {
    Ref<torvex::Texture> t = loader.texture();
    // A texture that did not come from this loader stays.
    if (!torvex::Alive(t) && (!torvex::Alive(mTex) || mTex->name() != loader.assetName())) return;
    SetTexture(t);
}

bool UIMeshLite::OnApplyAsset(const std::string& field, Ref<torvex::Object>& from, const Ref<torvex::Object>& to) {
    return ApplyTextureAsset(*this, field, from, to);
}

void UIMeshLite::OnEnable() {
    // Also without a texture (the packer then answers false).
    if (mPackable) PackTexture::Add(this);
    MaskableGraphic::OnEnable();
}

void UIMeshLite::OnDisable() {
    MaskableGraphic::OnDisable();
    if (mPackable) PackTexture::Remove(this);
}

bool UIMeshLite::OnDestroyNow() {
    // The copy was created by this object and is destroyed with it. mMesh was given from outside
    // and is left alone.
    if (torvex::Alive(mPackMesh)) torvex::DestroyImmediate(mPackMesh);
    return MaskableGraphic::OnDestroyNow();
}

// ---- UIMeshModifier ----

const corelib::Type& UIMeshModifier::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<UIMeshModifier>("UIMeshModifier", "Vask")
                                        .Base<torvex::BaseMeshEffect>()
                                        .Field("offsetLeftButtom", &UIMeshModifier::offsetLeftButtom)
                                        .Field("offsetRightButtom", &UIMeshModifier::offsetRightButtom)
                                        .Field("offsetLeftTop", &UIMeshModifier::offsetLeftTop)
                                        .Field("offsetRightTop", &UIMeshModifier::offsetRightTop)
                                        .Done();
    return t;
}

void UIMeshModifier::OnCreated() {
    // Set first, so that later enables keep the graphic found here instead of looking it up again.
    created_ = true;
    g = Ref<torvex::Graphic>(graphic());
    Refresh();
}

void UIMeshModifier::OnEnable() {
    // Engine components have no creation occasion: the first enable is it.
    if (!created_) OnCreated();
    BaseMeshEffect::OnEnable();
}

void UIMeshModifier::Refresh() {
    // Before OnCreated has run g is empty, so a setter called early just stores its value; the
    // refresh at creation then shows it.
    if (torvex::Graphic* gr = g.Get(); torvex::Alive(gr)) gr->SetAllDirty();
}

void UIMeshModifier::SetOffsetLeftButtom(torvex::Vec3 v) {
    offsetLeftButtom = v;
    Refresh();
}
void UIMeshModifier::SetOffsetRightButtom(torvex::Vec3 v) {
    offsetRightButtom = v;
    Refresh();
}
void UIMeshModifier::SetOffsetLeftTop(torvex::Vec3 v) {
    offsetLeftTop = v;
    Refresh();
}
void UIMeshModifier::SetOffsetRightTop(torvex::Vec3 v) {
    offsetRightTop = v;
    Refresh();
}

// The cases follow the vertex order of a quad drawn from left-bottom through left-top and
// right-top to right-bottom.
torvex::Vec3 UIMeshModifier::GetOffsetVector(int i) const {
    switch (i) {
        case 0: return offsetLeftButtom;
        case 1: return offsetLeftTop;
        case 2: return offsetRightTop;
        default: return offsetRightButtom;
    }
}

// Intended for graphics with four vertices in that order: every vertex from index 3 on takes the
// right-bottom offset.
void UIMeshModifier::ModifyMesh(torvex::MeshBuilder& vh) {
    for (int i = 0; i < vh.currentVertCount(); ++i) {
        torvex::UiVertex v = vh.PopulateUIVertex(i);
        v.position = v.position + GetOffsetVector(i);
        // The vertex was read into a local copy, so the move takes effect only when it is written
        // back.
        vh.SetUIVertex(v, i);
    }
}

}  // namespace vask
