/*
 * Turns the movement of a UI element into a textured strip. LateUpdate ages the recorded points,
 * follows the transform with the head mTrail and appends the head to mTrails once it is far enough
 * from the last point; OnPopulateMesh later builds the strip from both. mListDis holds the summed
 * distances of the recorded points and has to follow each append and removal, since the mesh
 * divides by it plus the head's distance. Setters just mark what is stale: mUpdateUV defers the
 * corner computation to the next mesh build.
 */
#include "ui_widgets/UITrail.h"

#include <algorithm>
#include <cmath>

#include "assets/PackTexture.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/math/Mat4.h"
#include "platform/engine/ui/MeshBuilder.h"
#include "ui_widgets/GraphicAssetApply.h"

namespace vask {

using torvex::Color;
using torvex::Mat4;
using torvex::Vec2;
using torvex::Vec3;

const corelib::Type& UITrail::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<UITrail>("UITrail", "Vask")
                                        .Base<torvex::MaskableGraphic>()
                                        .Field("mTex", &UITrail::mTex)
                                        .Field("mPackable", &UITrail::mPackable)
                                        .Field("mFlip", &UITrail::mFlip)
                                        .Field("mRelative", &UITrail::mRelative)
                                        .Field("mStartWidth", &UITrail::mStartWidth)
                                        .Field("mEndWidth", &UITrail::mEndWidth)
                                        .Field("mTime", &UITrail::mTime)
                                        .Field("mMinVertexDis", &UITrail::mMinVertexDis)
                                        .Done();
    return t;
}

// ---- settings ---------------------------------------------------------------------------------

void UITrail::SetTexture(torvex::Ref<torvex::Texture> t) {
    if (t == mTex && static_cast<bool>(t) == static_cast<bool>(mTex)) return;
    mTex = std::move(t);
    if (mPackable && PackTexture::Add(this)) return;
    SetVerticesDirty();
    SetMaterialDirty();
}

void UITrail::SetPackable(bool on) {
    if (on == mPackable) return;
    mPackable = on;
    if (on) PackTexture::Add(this);
    else PackTexture::Remove(this);
}

void UITrail::OnPackTexture(const torvex::Ref<torvex::Texture>& tex, const util::Matrix2D& m2d) {
    if (!mPack.Set(tex, m2d)) return;
    mUpdateUV = true;
    SetVerticesDirty();
    SetMaterialDirty();
}

torvex::Ref<torvex::Texture> UITrail::mainTexture() const {
    // UpdateUV makes the same Draws test, so page texture and page coordinates switch together.
    return mPack.Draws(mPackable) ? mPack.texture : mTex;
}

void UITrail::SetFlip(UIFlip f) {
    if (f == mFlip) return;
    mFlip = f;
    mUpdateUV = true;
    SetVerticesDirty();
}

void UITrail::SetRelative(torvex::Transform* t) {
    if (mRelative.Raw() == t && static_cast<bool>(mRelative) == (t != nullptr)) return;
    mRelative = torvex::Ref<torvex::Transform>(t);
    // Recorded points are coordinates in the old parent's space and would land elsewhere in the
    // new one.
    Clear();
}

namespace {
bool StoreNonNegative(float& field, float v) {
    // With this argument order NaN becomes 0 as well, because the comparison with it is false.
    v = std::max(0.0f, v);
    if (v == field) return false;
    field = v;
    return true;
}
}  // namespace

void UITrail::SetStartWidth(float v) {
    if (StoreNonNegative(mStartWidth, v)) SetVerticesDirty();
}
void UITrail::SetEndWidth(float v) {
    if (StoreNonNegative(mEndWidth, v)) SetVerticesDirty();
}
void UITrail::SetLifeTime(float v) {
    if (StoreNonNegative(mTime, v)) SetVerticesDirty();
}
void UITrail::SetMinVertexDistance(float v) {
    if (StoreNonNegative(mMinVertexDis, v)) SetVerticesDirty();
}

bool UITrail::OnApplyAsset(const std::string& field, torvex::Ref<torvex::Object>& from,
                           const torvex::Ref<torvex::Object>& to) {
    return ApplyTextureOrMaterial(*this, field, from, to);
}

void UITrail::Clear() {
    mListDis = 0.0f;
    mTrail.position = Vec3{};
    mTrail.dis = 0.0f;
    mTrail.life = 1.0f;
    mTrails.clear();
}

// ---- occasions --------------------------------------------------------------------------------

void UITrail::OnEnable() {
    // Enabled in frame 100, the trail takes its first point in frame 102 at the earliest.
    mStartFrame = torvex::Time::frameCount() + START_FRAME_QTY;
    if (mPackable) PackTexture::Add(this);
    MaskableGraphic::OnEnable();
}

void UITrail::OnDisable() {
    MaskableGraphic::OnDisable();
    Clear();
    if (mPackable) PackTexture::Remove(this);
}

// Behaviours of the engine get no start occasion: it runs at the first update.
void UITrail::Update() {
    if (mStarted) return;
    mStarted = true;
    mUpdateUV = true;
    Clear();
}

torvex::Transform* UITrail::RecordSpace() const {
    torvex::Transform* r = mRelative.Get();
    return r ? r->parent() : nullptr;
}

void UITrail::LateUpdate() {
    if (!mStarted) Update();
    bool rebuild = false;
    // Ageing. Lives are recorded equal and age equally, so points expire from the front.
    const float f = torvex::Time::deltaTime() / mTime;
    // Lifetime 5 and a frame of 0.05 s take 0.01 from each life, about 100 frames. Lifetime 0
    // makes f infinite or NaN, the comparison fails and all points expire. After an erase i stays,
    // as the next point has moved into its place.
    for (size_t i = 0; i < mTrails.size();) {
        Trail& point = mTrails[i];
        if (point.life - f > 0.0f) {
            point.life -= f;
            ++i;
            continue;
        }
        if (i + 1 < mTrails.size()) {
            Trail& next = mTrails[i + 1];
            // The new front has no predecessor, so its distance leaves the sum: distances 0, 3, 4
            // with sum 7 become 0, 4 with sum 4. Further back the distance passes to the next
            // point and the sum holds.
            if (i == 0) {
                mListDis = std::max(0.0f, mListDis - next.dis);
                next.dis = 0.0f;
            } else {
                next.dis = point.dis + next.dis;
            }
        }
        mTrails.erase(mTrails.begin() + static_cast<std::ptrdiff_t>(i));
        rebuild = true;
    }
    torvex::Transform* own = transform();
    if (own && own->hasChanged()) {
        own->SetHasChanged(false);
        Vec3 p = own->position();
        if (torvex::Transform* space = RecordSpace()) p = space->InverseTransformPoint(p);
        if (mTrails.empty()) {
            if (torvex::Time::frameCount() >= mStartFrame) {
                mTrail = Trail{p, mTrail.vector, 0.0f, 1.0f};
                mListDis = 0.0f;
                mTrails.push_back(mTrail);
            }
        } else {
            const Trail& last = mTrails.back();
            mTrail.position = p;
            const Vec3 d = p - last.position;
            // The step turned by 90 degrees: (3, 4) gives (-4, 3), normalized to (-0.8, 0.6).
            mTrail.vector = Vec3{-d.y, d.x, 0.0f}.Normalized();
            mTrail.dis = d.Magnitude();
            // A lone first point has no segment of its own and borrows the direction of the first
            // movement.
            if (mTrails.size() == 1) mTrails.front().vector = mTrail.vector;
            // The head is measured from the last recorded point, so small steps add up: with 0.1
            // and steps of 0.04 in one direction the third one is recorded. Its distance then
            // drops to 0 because mListDis already contains it.
            if (mTrail.dis >= mMinVertexDis) {
                mListDis += mTrail.dis;
                mTrails.push_back(mTrail);
                mTrail.dis = 0.0f;
            }
        }
        rebuild = true;
    }
    if (rebuild) SetVerticesDirty();
}

// ---- mesh -------------------------------------------------------------------------------------

void UITrail::UpdateUV() {
    mUpdateUV = false;
    // Corners 0 and 1 belong to the oldest end, 3 and 2 to the head. By default x grows along the
    // strip; Left and Right let y run along it instead.
    switch (mFlip) {
        case UIFlip::Left: mUV = {Vec2{1, 0}, Vec2{0, 0}, Vec2{0, 1}, Vec2{1, 1}}; break;
        case UIFlip::Right: mUV = {Vec2{0, 1}, Vec2{1, 1}, Vec2{1, 0}, Vec2{0, 0}}; break;
        case UIFlip::Horizontally: mUV = {Vec2{1, 0}, Vec2{1, 1}, Vec2{0, 1}, Vec2{0, 0}}; break;
        case UIFlip::Vertically: mUV = {Vec2{0, 1}, Vec2{0, 0}, Vec2{1, 0}, Vec2{1, 1}}; break;
        case UIFlip::Both: mUV = {Vec2{1, 1}, Vec2{1, 0}, Vec2{0, 0}, Vec2{0, 1}}; break;
        default: mUV = {Vec2{0, 0}, Vec2{0, 1}, Vec2{1, 1}, Vec2{1, 0}}; break;
    }
    if (mPack.Draws(mPackable))
        for (Vec2& c : mUV) c = mPack.matrix.MultiplyPoint2x3(c);
}

namespace {
Color Times(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
Vec2 Lerp(Vec2 a, Vec2 b, float t) { return Vec2::LerpUnclamped(a, b, t); }
}  // namespace

void UITrail::OnPopulateMesh(torvex::MeshBuilder& vh) {
    vh.Clear();
    if (mTrails.empty() || !mainTexture()) return;
    if (mUpdateUV) UpdateUV();
    torvex::Transform* own = transform();
    if (!own) return;
    Mat4 m = own->worldToLocalMatrix();
    if (torvex::Transform* space = RecordSpace()) m = m * space->localToWorldMatrix();
    const Color c = color();
    const float hs = mStartWidth * 0.5f;
    const float he = mEndWidth * 0.5f;
    const float total = mListDis + mTrail.dis;
    auto pair = [&](const Trail& q, float half, float gradientTime, Vec2 uvA, Vec2 uvB) {
        // Normalized again after the transform, so scale does not change the width.
        const Vec3 w = m.MultiplyVector(q.vector).Normalized() * half;
        const Vec3 p = m.MultiplyPoint3x4(q.position);
        const torvex::Rgba8 c32(Times(c, mGradient.Evaluate(gradientTime)));
        vh.AddVert(p - w, c32, uvA);
        vh.AddVert(p + w, c32, uvB);
    };
    pair(mTrails.front(), he, 1.0f, mUV[0], mUV[1]);
    int j = 0;
    float s = 0.0f;
    const size_t k = mTrails.size();
    for (size_t i = 1; i < k; ++i) {
        const Trail& q = mTrails[i];
        // A trail of no length has every point at its start.
        if (total > 0.0f) s += q.dis / total;
        const Vec3& nextNormal = i + 1 < k ? mTrails[i + 1].vector : mTrail.vector;
        // An equal normal means the path goes straight on here. s has already grown, so the
        // skipped length still counts for the next pair.
        if (q.vector == nextNormal) continue;
        // With distances 2, 3 and head 5, s is 0.2 and 0.5; at 0.2 start width 4 and end width 0
        // give a half width of 0.4.
        pair(q, std::lerp(he, hs, s), 1.0f - s, Lerp(mUV[0], mUV[3], s), Lerp(mUV[1], mUV[2], s));
        vh.AddTriangle(j, j + 1, j + 3);
        vh.AddTriangle(j + 3, j + 2, j);
        j += 2;
    }
    // Runs for a single recorded point too, joining it to the head with one quad.
    pair(mTrail, hs, 0.0f, mUV[3], mUV[2]);
    vh.AddTriangle(j, j + 1, j + 3);
    vh.AddTriangle(j + 3, j + 2, j);
}

}  // namespace vask
