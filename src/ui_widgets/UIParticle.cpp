/*
 * Simulates a particle emitter on a canvas and draws its live particles as quads in one mesh.
 * LateUpdate refreshes the matrices, measures the emitter's movement and, unless paused, runs
 * Simulate, which emits new particles and then ages, moves and compacts the list. Positions are
 * stored in the space of mRelative, or in world space without it, while velocities stay in the
 * emitter's local space. Tile uvs are built lazily, with an mUVLength of -1 asking for GenUV at
 * the next mesh build. Random settings rely on a seed stored in each particle, so the order of
 * draws matters.
 */
#include "ui_widgets/UIParticle.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "assets/PackTexture.h"
#include "platform/corelib/Random.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/math/Random.h"
#include "platform/engine/ui/MeshBuilder.h"
#include "ui_widgets/GraphicAssetApply.h"
#include "util/MathEx.h"

namespace vask {

using torvex::Color;
using torvex::Mat4;
using torvex::Quat;
using torvex::Vec3;

namespace {

constexpr float kPi = 3.1415927f;

// Shared by the whole engine. Simulate reseeds it for each particle it updates and gives it a
// fresh seed after the loop.
torvex::Random& EngineRandom() { return torvex::Random::Global(); }

float Frac(float x) { return util::MathEx::FlotPart(x); }

// The axis value of an over-life array at age s; a missing entry reads as 0.
float Axis(UIParticle::VarFloats& arr, size_t i, float s, bool fromShared) {
    // The two generators behave differently in Simulate: the engine's was just reseeded for the
    // particle and repeats its values, while the shared one gives new values at each step.
    if (i >= arr.size() || !arr[i]) return 0.0f;
    return fromShared ? arr[i]->EvaluateRandom(s) : arr[i]->Evaluate(s);
}

// The result has length 1, as a is the angle from the z axis and b the turn around it. Start speed
// can therefore be multiplied in later.
Vec3 RandomDirection() {
    const float a = EngineRandom().Range(0.0f, kPi);
    const float b = EngineRandom().Range(0.0f, 2.0f * kPi);
    return {std::sin(a) * std::cos(b), std::sin(a) * std::sin(b), std::cos(a)};
}

}  // namespace

// ---- value types ------------------------------------------------------------------------------

template <class Draw>
float UIParticle::VarFloat::Eval(float s, Draw draw) {
    // The caller's draw decides which generator is used, so Evaluate and EvaluateRandom share one
    // set of style rules. A break out of the switch means that a needed curve is missing.
    switch (style) {
        case ValueStyle::Const:
            return min;
        case ValueStyle::Curve:
            if (!minCurve) break;
            return minCurve->Evaluate(s);
        case ValueStyle::RandomTwoConstants:
            return draw(min, max);
        case ValueStyle::RandomTwoCurves: {
            if (!minCurve || !maxCurve) break;
            const float lo = minCurve->Evaluate(s);
            const float hi = maxCurve->Evaluate(s);
            return draw(lo, hi);
        }
        default:
            return min;
    }
    // The fallback is stored: a setting without its curve stays Const, and a curve assigned later
    // is ignored until style is set again.
    style = ValueStyle::Const;
    return min;
}

// Draws from the engine generator, so a particle gets the same value at each step once Simulate
// has seeded it, and a random range acts as a fixed choice per particle.
float UIParticle::VarFloat::Evaluate(float s) {
    return Eval(s, [](float lo, float hi) { return EngineRandom().Range(lo, hi); });
}

// Draws from the shared generator, which the particle's seed does not touch, so the value jumps
// from step to step.
float UIParticle::VarFloat::EvaluateRandom(float s) {
    return Eval(s, [](float lo, float hi) { return RandomFloat(lo, hi); });
}

Color UIParticle::VarColor::Evaluate(float s) {
    switch (style) {
        case ValueStyle::Const:
            return min;
        case ValueStyle::Curve:
            if (!minCurve) break;
            return minCurve->Evaluate(s);
        case ValueStyle::RandomTwoConstants:
            // One draw blends all four channels together, so the result lies between the two
            // colours instead of mixing the channels independently.
            return Color::Lerp(min, max, EngineRandom().Value());
        case ValueStyle::RandomTwoCurves: {
            if (!minCurve || !maxCurve) break;
            const Color lo = minCurve->Evaluate(s);
            const Color hi = maxCurve->Evaluate(s);
            return Color::Lerp(lo, hi, EngineRandom().Value());
        }
        default:
            return min;
    }
    style = ValueStyle::Const;
    return min;
}

float UIParticle::RandomFloat(float min, float max) {
    // An empty or reversed range gives min, and so does a NaN bound, because the comparison is
    // then false. For 2 and 6, a draw of 0.25 gives 2 + 0.25 * 4 = 3.
    if (!(min < max)) return min;
    return min + static_cast<float>(corelib::Random::Shared().NextDouble()) * (max - min);
}

// ---- shapes -----------------------------------------------------------------------------------

void UIParticle::EmitShape::SetAngle(float v) noexcept { mAngle = std::clamp(v, 0.0f, 90.0f); }
// A NaN fails the comparison and ends up at the lower bound as well.
void UIParticle::EmitShape::SetRadius(float v) noexcept { mRadius = v > 0.01f ? v : 0.01f; }
void UIParticle::EmitShape::SetLength(float v) noexcept { mLength = v > 0.0f ? v : 0.0f; }

Vec3 UIParticle::EmitShape::GetRandomDirection() { return RandomDirection(); }

// Sets a start position and a direction in the emitter's local space; GenParticle multiplies the
// direction by the start speed afterwards. In general emitFrom 3 spreads the start through the
// shape and 4 puts it on the outside, while the remaining values depend on the style.
void UIParticle::EmitShape::Emit(Particle& p) const {
    torvex::Random& rnd = EngineRandom();
    switch (style) {
        case ShapeStyle::Sphere:
        case ShapeStyle::HemiSphere: {
            const float a = rnd.Range(0.0f, kPi);
            const float b = rnd.Range(0.0f, 2.0f * kPi);
            // Folds the turn into 0..pi for the y part, so y is never negative. A b of 3/2 pi
            // becomes 1/2 pi, which turns a y of -sin(a) into +sin(a); the length stays 1 because
            // only the sign changes.
            const float b2 = style == ShapeStyle::HemiSphere && b > kPi ? b - kPi : b;
            const Vec3 d{std::sin(a) * std::cos(b), std::sin(a) * std::sin(b2), std::cos(a)};
            p.velocity = d;
            if (emitFrom == 3) {
                // The square root pushes starts outwards: a draw of 0.25 lands at half the radius,
                // not at a quarter of it.
                p.position = d * (mRadius * std::sqrt(rnd.Range(0.0f, 1.0f)));
            } else if (emitFrom == 4) {
                p.position = d * mRadius;
            } else {
                p.position = Vec3{};
                // This leaves before the randomDirection test, since a second random direction
                // would change nothing in kind.
                break;  // the direction is random already
            }
            if (randomDirection) p.velocity = RandomDirection();
            break;
        }
        case ShapeStyle::Cone: {
            // The cone opens along +y from a base circle of mRadius, and c is a point on the unit
            // circle in the xz plane.
            const float b = rnd.Range(0.0f, 2.0f * kPi);
            const Vec3 c{std::cos(b), 0.0f, std::sin(b)};
            // The factor turns degrees into radians. At 45 degrees tanA is 1, so the side moves
            // out by as much as it rises.
            const float tanA = std::tan(mAngle * 0.017453292f);
            const Vec3 up{0.0f, mLength, 0.0f};
            if (emitFrom == 2) {
                // Starts on the rim of the base and heads along the side: with 45 degrees and
                // length 2 the direction is 2 outwards and 2 up before it is normalized.
                p.velocity = randomDirection ? RandomDirection() : (c * (tanA * mLength) + up).Normalized();
                p.position = c * mRadius;
            } else if (emitFrom == 3 || emitFrom == 4) {
                const float h = rnd.Range(0.0f, 1.0f) * mLength;
                const Vec3 ring = emitFrom == 3 ? c * std::sqrt(rnd.Range(0.0f, 1.0f)) : c;
                // The radius grows with the height: for 45 degrees, mRadius 1 and h 2, the outer
                // ring is 2 * 1 + 1 = 3 wide. Subtracting the matching base point then leaves the
                // line along the side as the direction.
                p.position = ring * (h * tanA + mRadius) + Vec3{0.0f, h, 0.0f};
                p.velocity = randomDirection ? RandomDirection() : (p.position - ring * mRadius).Normalized();
            } else {
                const Vec3 disc = c * std::sqrt(rnd.Range(0.0f, 1.0f));
                // The direction uses the same point of the disc as the position, so a particle
                // from the centre goes straight up and one from the rim follows the side.
                p.velocity = randomDirection ? RandomDirection() : (disc * (tanA * mLength) + up).Normalized();
                p.position = disc * mRadius;
            }
            break;
        }
        case ShapeStyle::Box: {
            const float x = rnd.Range(0.0f, box.x);
            const float y = rnd.Range(0.0f, box.y);
            const float z = rnd.Range(0.0f, box.z);
            // Centres the box on the origin: with a size of 4 the draw 0..4 becomes -2..2.
            Vec3 q = Vec3{x, y, z} - box * 0.5f;
            if (emitFrom == 2 || emitFrom == 4) {
                // Moves one coordinate onto a face and keeps the other two as drawn. The pick does
                // not look at the size of the faces.
                switch (rnd.Range(0, 6)) {
                    case 0: q.x = -box.x * 0.5f; break;
                    case 1: q.x = box.x * 0.5f; break;
                    case 2: q.y = -box.y * 0.5f; break;
                    case 3: q.y = box.y * 0.5f; break;
                    case 4: q.z = -box.z * 0.5f; break;
                    default: q.z = box.z * 0.5f; break;
                }
            }
            p.position = q;
            p.velocity = randomDirection ? RandomDirection() : Vec3{0.0f, 1.0f, 0.0f};
            break;
        }
        case ShapeStyle::Ellipsoid: {
            const float a = rnd.Range(0.0f, kPi);
            const float b = rnd.Range(0.0f, 2.0f * kPi);
            constexpr float kHalfPi = 1.5707964f;
            float P = a, A = b;
            // A box with one zero size is a flat ellipse. One angle is fixed and the other runs
            // the full turn, so e walks along the outline; with both angles free, e would fill the
            // inside as well. With several zero sizes the first test that matches decides.
            if (box.x == 0.0f) {
                P = b;
                A = kHalfPi;
            } else if (box.y == 0.0f) {
                P = b;
                A = 0.0f;
            } else if (box.z == 0.0f) {
                P = kHalfPi;
                A = b;
            }
            // The box sizes are full widths, so a box of 4, 2, 2 gives half axes of 2, 1, 1.
            const Vec3 e{std::sin(P) * std::cos(A) * box.x * 0.5f, std::sin(P) * std::sin(A) * box.y * 0.5f,
                         std::cos(P) * box.z * 0.5f};
            if (emitFrom == 3) p.position = e * std::sqrt(rnd.Range(0.0f, 1.0f));
            else if (emitFrom == 4) p.position = e;
            else p.position = Vec3{};
            // The direction comes from the outline point e, so particles that start at the centre
            // still fly outwards.
            p.velocity = randomDirection ? RandomDirection() : e.Normalized();
            break;
        }
        default:
            break;
    }
    // Runs after each style, including an unknown one. The direction takes the rotation alone,
    // while the position is rotated about the origin first and then moved, so center itself is not
    // rotated.
    p.velocity = rotation * p.velocity;
    p.position = rotation * p.position + center;
}

// ---- the emitter ------------------------------------------------------------------------------

UIParticle::UIParticle() = default;

void UIParticle::SetRelative(torvex::Transform* t) {
    if (mRelative.Raw() == t && static_cast<bool>(mRelative) == (t != nullptr)) return;
    mRelative = torvex::Ref<torvex::Transform>(t);
    // Particles emitted before the next LateUpdate already need the new space. Stored positions
    // are not converted, so living particles are read in the new space from now on.
    ComputeMatrices();
}

namespace {
UIParticle::VarFloats& ThreeEntries(UIParticle::VarFloats& arr) {
    // A shorter array is replaced and not extended, so its entries are lost. The new entries are
    // empty, which Axis reads as 0 and the speed limit as no limit.
    if (arr.size() < 3) arr = UIParticle::VarFloats(3);
    return arr;
}
}  // namespace

UIParticle::VarFloats& UIParticle::velocityByLife() { return ThreeEntries(mVelocityByLife); }
UIParticle::VarFloats& UIParticle::limitVelocityByLife() { return ThreeEntries(mLimitVelocityByLife); }
UIParticle::VarFloats& UIParticle::forceByLife() { return ThreeEntries(mForceByLife); }

// Simulate raises 1 minus this value to a power, so it has to stay within 0..1.
void UIParticle::SetLimitVelocityDampen(float v) noexcept { mLimitVelocityDampen = std::clamp(v, 0.0f, 1.0f); }

void UIParticle::SetTilesX(int v) noexcept {
    v = v > 1 ? v : 1;
    // The tile rectangles depend on the count, so a change makes the next mesh build run GenUV
    // again. The lower bound of 1 matters because GenUV divides by the count.
    if (v != mTilesX) mUVLength = -1;
    mTilesX = v;
}

void UIParticle::SetTilesY(int v) noexcept {
    v = v > 1 ? v : 1;
    if (v != mTilesY) mUVLength = -1;
    mTilesY = v;
}

// ---- drawing ----------------------------------------------------------------------------------

torvex::Ref<torvex::Texture> UIParticle::mainTexture() const {
    return mPack.Draws(mPackable) ? mPack.texture : mTex;
}

void UIParticle::SetTexture(torvex::Ref<torvex::Texture> t) {
    if (t == mTex && static_cast<bool>(t) == static_cast<bool>(mTex)) return;
    mTex = std::move(t);
    if (mPackable && PackTexture::Add(this)) return;
    SetVerticesDirty();
    SetMaterialDirty();
}

void UIParticle::SetPackable(bool on) {
    if (on == mPackable) return;
    mPackable = on;
    if (on) PackTexture::Add(this);
    else PackTexture::Remove(this);
}

void UIParticle::OnPackTexture(const torvex::Ref<torvex::Texture>& tex, const util::Matrix2D& m2d) {
    if (!mPack.Set(tex, m2d)) return;
    // While packed, the stored corners are already in page coordinates, so another page or place
    // needs them built from scratch.
    mUVLength = -1;
    SetVerticesDirty();
    SetMaterialDirty();
}

void UIParticle::SetFlip(UIFlip f) {
    if (f == mFlip) return;
    mFlip = f;
    // The flip is baked into the stored tile corners, so marking the vertices alone would redraw
    // the old orientation.
    mUVLength = -1;
    SetVerticesDirty();
}

namespace {
// Swaps left and right and keeps any vertical flip, so calling it twice gives back the first
// value: Vertically becomes Both and then Vertically again.
UIFlip Mirrored(UIFlip f) {
    switch (f) {
        case UIFlip::Nothing: return UIFlip::Horizontally;
        case UIFlip::Left: return UIFlip::Right;
        case UIFlip::Right: return UIFlip::Left;
        case UIFlip::Horizontally: return UIFlip::Nothing;
        case UIFlip::Vertically: return UIFlip::Both;
        case UIFlip::Both: return UIFlip::Vertically;
        default: return f;
    }
}
}  // namespace

void UIParticle::FlipHorizontal(bool withChild) {
    mFlip = Mirrored(mFlip);
    if (!withChild) return;
    torvex::Transform* t = transform();
    if (!t) return;
    const std::vector<torvex::Transform*> children = t->children();
    for (torvex::Transform* child : children) {
        torvex::SceneObject* go = child ? child->sceneObject() : nullptr;
        // The recursion covers deeper levels; a child without an emitter ends its branch.
        if (auto emitter = go ? go->GetComponent<UIParticle>() : nullptr) emitter->FlipHorizontal(true);
    }
}

bool UIParticle::OnApplyAsset(const std::string& field, torvex::Ref<torvex::Object>& from,
                              const torvex::Ref<torvex::Object>& to) {
    return ApplyTextureOrMaterial(*this, field, from, to);
}

namespace {

// Which slot each tile corner (BL, TL, TR, BR) goes to.
std::array<int, 4> FlipSlots(UIFlip f) {
    // Horizontally sends the tile's bottom-left uv to slot 3, the quad's bottom-right corner, and
    // so mirrors the picture. Left sends it to slot 1, the top-left corner, which turns the
    // picture a quarter clockwise.
    switch (f) {
        case UIFlip::Left: return {1, 2, 3, 0};
        case UIFlip::Right: return {3, 0, 1, 2};
        case UIFlip::Horizontally: return {3, 2, 1, 0};
        case UIFlip::Vertically: return {1, 0, 3, 2};
        case UIFlip::Both: return {2, 3, 0, 1};
        default: return {0, 1, 2, 3};
    }
}

void PutTile(std::array<torvex::Vec2, 4>& frame, const std::array<int, 4>& slots, float uL, float uR, float vB,
             float vT) {
    frame[static_cast<size_t>(slots[0])] = {uL, vB};
    frame[static_cast<size_t>(slots[1])] = {uL, vT};
    frame[static_cast<size_t>(slots[2])] = {uR, vT};
    frame[static_cast<size_t>(slots[3])] = {uR, vB};
}

}  // namespace

// Rebuilds all tile corners from the current tiles, flip and page. mUVLength, not the size of mUV,
// is the number of valid frames, because mUV grows but is not cut back.
void UIParticle::GenUV() {
    mUVLength = 0;
    const std::array<int, 4> slots = FlipSlots(mFlip);
    if (hasFrameAnimation) {
        const int L = mTilesX * mTilesY;
        mUVLength = L;
        // The setters keep both counts at 1 or more, but the registered fields can be filled
        // without them, so a product of 0 is possible here.
        if (L > 0) {
            if (mUV.size() < static_cast<size_t>(L)) mUV.resize(static_cast<size_t>(L));
            const float du = 1.0f / static_cast<float>(mTilesX);
            const float dv = 1.0f / static_cast<float>(mTilesY);
            for (int i = 0; i < mTilesY; ++i)
                for (int j = 0; j < mTilesX; ++j) {
                    // Frames run left to right from the top row, while v grows upwards. With 4 by
                    // 2 tiles, frame 5 is row 1, column 1: u 0.25..0.5 and v 0..0.5.
                    const float uL = static_cast<float>(j) * du;
                    const float vB = dv * static_cast<float>(mTilesY - 1 - i);
                    PutTile(mUV[static_cast<size_t>(i * mTilesX + j)], slots, uL, uL + du, vB, vB + dv);
                }
        }
    } else {
        mUVLength = 1;
        if (mUV.empty()) mUV.resize(1);
        PutTile(mUV[0], slots, 0.0f, 1.0f, 0.0f, 1.0f);
    }
    if (mUVLength < 1) return;
    // Maps the corners onto the page. This works on the fresh corners written above; running it
    // twice on the same ones would map them twice.
    if (mPack.Draws(mPackable) && mainTexture() == mPack.texture)
        for (int f = 0; f < mUVLength; ++f)
            for (torvex::Vec2& uv : mUV[static_cast<size_t>(f)]) uv = mPack.matrix.MultiplyPoint2x3(uv);
    // Living particles may hold a frame that no longer exists: after going from 16 tiles to 4,
    // frame 10 becomes 3.
    for (Particle& p : mParticles) p.SetAnimatedFrame(std::min(p.animatedFrame(), mUVLength - 1));
}

void UIParticle::OnPopulateMesh(torvex::MeshBuilder& vh) {
    vh.Clear();
    if (mParticles.empty() || !mainTexture()) return;
    // This is the lazy rebuild that the setters ask for with -1.
    if (mUVLength < 0) GenUV();
    if (mUVLength <= 0) return;
    const Color g = color();
    const torvex::Rect rect = GetPixelAdjustedRect();
    const float w = rect.width;
    const float h = rect.height;
    torvex::Transform* tr = transform();
    const Vec3 e = tr ? tr->eulerAngles() : Vec3{};
    int b = 0;
    for (const Particle& p : mParticles) {
        // Brings the stored position back into the emitter's local space, in which the mesh is
        // built.
        const Vec3 at = mR2L.MultiplyPoint3x4(p.position);
        const float scale = p.size() * p.animatedSize();
        const Vec3 s{scale, scale, scale};
        // Start colour, colour over life and the graphic's own tint multiply: alphas of 0.5, 0.5
        // and 1 give 0.25.
        const Color c{p.color.r * p.animatedColor.r * g.r, p.color.g * p.animatedColor.g * g.g,
                      p.color.b * p.animatedColor.b * g.b, p.color.a * p.animatedColor.a * g.a};
        const torvex::Rgba8 c32(c);
        // The frame can be negative, since % in Simulate keeps the sign of what the curve gives,
        // so it is clamped before it is used as an index.
        const int frame = std::clamp(p.animatedFrame(), 0, mUVLength - 1);
        const std::array<torvex::Vec2, 4>& uv = mUV[static_cast<size_t>(frame)];
        std::array<Vec3, 4> corners;
        if (!isStretched) {
            // The emitter's angles are subtracted to counter its own turn, and the particle's
            // rotation is negated: an emitter at 30 degrees around z and a particle at 10 give
            // -40.
            const Mat4 m = Mat4::TRS(at, Quat::Euler(-e.x, -e.y, -p.rotation() - e.z), s);
            corners = {m.MultiplyPoint3x4({-w / 2, -h / 2, 0}), m.MultiplyPoint3x4({-w / 2, h / 2, 0}),
                       m.MultiplyPoint3x4({w / 2, h / 2, 0}), m.MultiplyPoint3x4({w / 2, -h / 2, 0})};
        } else {
            const Vec3 v = p.velocity + p.animatedVelocity;
            // The quad starts at the particle and reaches forward along its movement, so rotation
            // plays no part. For a speed of 2, width 10, lengthScale 1 and speedScale 3 it is 10 +
            // 6 = 16 long; d is half the height, at right angles to the movement.
            const Vec3 f = v.Normalized() * (w * lengthScale) + v * speedScale;
            const Vec3 d = Vec3{-v.y, v.x, 0.0f}.Normalized() * (h * 0.5f);
            const Mat4 m = Mat4::TRS(at, Quat::Identity(), s);
            corners = {m.MultiplyPoint3x4(Vec3{} - d), m.MultiplyPoint3x4(d), m.MultiplyPoint3x4(f + d),
                       m.MultiplyPoint3x4(f - d)};
        }
        for (size_t k = 0; k < 4; ++k) vh.AddVert(corners[k], c32, uv[k]);
        // Each particle adds four vertices in the order bottom-left, top-left, top-right,
        // bottom-right, and b is the index of its first one.
        vh.AddTriangle(b, b + 1, b + 2);
        vh.AddTriangle(b + 2, b + 3, b);
        b += 4;
    }
}

void UIParticle::ComputeMatrices() {
    torvex::Transform* e = transform();
    if (!e) return;
    if (torvex::Transform* r = mRelative.Get()) {
        // The right-hand matrix applies first: local to world, then world to the relative space.
        // mR2L is the way back, so both must be refreshed together.
        mL2R = r->worldToLocalMatrix() * e->localToWorldMatrix();
        mR2L = e->worldToLocalMatrix() * r->localToWorldMatrix();
    } else {
        mL2R = e->localToWorldMatrix();
        mR2L = e->worldToLocalMatrix();
    }
}

void UIParticle::OnEnable() {
    ComputeMatrices();
    // Movement made while disabled must not count as speed, so the reference point is taken anew
    // with the formula MovementCheck uses.
    mMove = Vec3{};
    if (torvex::Transform* e = transform()) mLastPos = mL2R.MultiplyPoint3x4(e->localPosition());
    if (mPackable) PackTexture::Add(this);
    MaskableGraphic::OnEnable();
}

void UIParticle::OnDisable() {
    MaskableGraphic::OnDisable();
    if (mPackable) PackTexture::Remove(this);
}

// The start occasion: behaviours of the engine get none, so it runs at the first update, which
// comes after the start phase and before any late step.
void UIParticle::OnStart() {
    mStarted = true;
    // Loaded fields bypass the setters that ask for new uvs, so the first build is forced here.
    mUVLength = -1;
    if (mPlayOnAwake) Play(true);
}

void UIParticle::Update() {
    if (!mStarted) OnStart();
}

// Leaves in mMove the emitter's movement since the last call, turned into its local space, where
// GenParticle adds it to the velocity.
void UIParticle::MovementCheck() {
    ComputeMatrices();
    torvex::Transform* e = transform();
    if (!e) return;
    const Vec3 p = mL2R.MultiplyPoint3x4(e->localPosition());
    mMove = mR2L.MultiplyVector(p - mLastPos);
    mLastPos = p;
}

float UIParticle::FrameTime() const {
    return ignoreTimeScale ? torvex::Time::unscaledDeltaTime() : torvex::Time::deltaTime();
}

void UIParticle::LateUpdate() {
    if (!mStarted) OnStart();
    // Runs during a pause too; otherwise the whole distance moved while paused would be inherited
    // by the first particles afterwards.
    MovementCheck();
    // Children are left out because each one steps in its own LateUpdate.
    if (!mPause) Simulate(FrameTime(), false);
}

// Visits emitters below this one, parent before child. A child without an emitter ends its branch,
// so emitters beneath it are not reached. The action must not descend by itself, which is why
// callers pass false on.
void UIParticle::EachChild(const std::function<void(UIParticle&)>& action) const {
    torvex::Transform* t = transform();
    if (!t) return;
    // A copy: an action may move children.
    const std::vector<torvex::Transform*> children = t->children();
    for (torvex::Transform* child : children) {
        torvex::SceneObject* go = child ? child->sceneObject() : nullptr;
        if (!go) continue;
        auto emitter = go->GetComponent<UIParticle>();
        if (!emitter) continue;
        action(*emitter);
        emitter->EachChild(action);
    }
}

void UIParticle::Play(bool withChildren) {
    // While already playing, this merely lifts a pause and the clock runs on; Replay is the call
    // that starts over.
    if (!mPlay) {
        mPlay = true;
        mTime = 0.0f;
        mEmitTime = 0.0f;
        mBurstIndex = 0;
    }
    mPause = false;
    if (withChildren) EachChild([](UIParticle& p) { p.Play(false); });
}

void UIParticle::Pause(bool withChildren) {
    mPause = true;
    if (withChildren) EachChild([](UIParticle& p) { p.Pause(false); });
}

// Ends emission and resets the clock, but living particles stay: Simulate goes on ageing them,
// since mPlay guards emission alone.
void UIParticle::Stop(bool withChildren) {
    mPlay = false;
    mPause = false;
    mTime = 0.0f;
    mEmitTime = 0.0f;
    mBurstIndex = 0;
    if (withChildren) EachChild([](UIParticle& p) { p.Stop(false); });
}

// Restarts the clock even in the middle of playing and keeps the living particles; Clear removes
// those.
void UIParticle::Replay(bool withChildren) {
    mPlay = true;
    mPause = false;
    mTime = 0.0f;
    mEmitTime = 0.0f;
    mBurstIndex = 0;
    if (withChildren) EachChild([](UIParticle& p) { p.Replay(false); });
}

void UIParticle::Clear(bool withChildren) {
    mParticles.clear();
    // So that a cleared emitter that emits nothing more stops drawing at once.
    SetVerticesDirty();
    if (withChildren) EachChild([](UIParticle& p) { p.Clear(false); });
}

void UIParticle::EmitOwn(int n, float t) {
    const int room = mMaxParticles - particleCount();
    // With a maximum of 100 and 95 alive, asking for 10 makes 5. A full emitter gives 0 or less
    // and the loop does not run.
    const int k = std::min(n, room);
    for (int i = 0; i < k; ++i) GenParticle(t);
}

void UIParticle::Emit(int count, bool withChildren) {
    const float t = FrameTime();
    // The number is cut to this emitter's room before it goes to the children: a request for 10
    // with room for 5 asks each child for 5, which then applies its own limit.
    const int n = std::min(count, mMaxParticles - particleCount());
    EmitOwn(n, t);
    if (withChildren) EachChild([n, t](UIParticle& p) { p.EmitOwn(n, t); });
}

void UIParticle::GenParticle(float t) {
    Particle p;
    // The max keeps the curve time at 0 when particles are emitted by hand before the start delay
    // has passed.
    const float s = Frac(std::max(0.0f, mTime - mStartDelay));
    // Without a lifetime setting the life is 0, and the next update loop drops the particle.
    const float life = mStartLifeTime ? mStartLifeTime->Evaluate(s) : 0.0f;
    p.SetLifetime(life);
    p.SetStartLifetime(life);
    // Kept for the particle's whole life; Simulate seeds the engine generator with it before
    // evaluating the settings over life.
    p.SetRandomSeed(EngineRandom().Range(std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max()));
    p.SetRotation(mStartRotation ? mStartRotation->Evaluate(s) : 0.0f);
    p.SetSize(mStartSize ? mStartSize->Evaluate(s) : 0.0f);
    p.color = mStartColor ? mStartColor->Evaluate(s) : Color{};
    p.animatedColor = Color::White();
    if (hasShape && mShape) {
        mShape->Emit(p);
    } else {
        p.position = Vec3{};
        p.velocity = RandomDirection();
    }
    // Speed scales the shape's direction before the inherited part is added, so that part is not
    // scaled by it. mMove is a distance per step, so dividing by t makes it a speed: a move of 4
    // in 0.02 s with a factor of 0.5 adds 100.
    p.velocity = p.velocity * (mStartSpeed ? mStartSpeed->Evaluate(s) : 0.0f);
    // With a zero step (time scale 0) there is no movement per second to inherit.
    if (t > 0.0f) p.velocity = p.velocity + mMove * (mInheritVelocity / t);
    p.SetAngularVelocity(0.0f);
    p.axisOfRotation = Vec3{0.0f, 0.0f, -1.0f};
    // The shape worked in local space, so the position is converted last; the velocity stays local
    // until Simulate moves the particle.
    p.position = mL2R.MultiplyPoint3x4(p.position);
    mParticles.push_back(p);
}

void UIParticle::Simulate(float t, bool withChildren) {
    const std::int64_t frame = torvex::Time::frameCount();
    // One step per frame. A parent that simulates its children and the child's own LateUpdate
    // would otherwise advance it twice.
    if (frame == mLastSimulateFrame) return;
    mLastSimulateFrame = frame;
    if (withChildren) {
        torvex::Transform* tr = transform();
        const std::vector<torvex::Transform*> children = tr ? tr->children() : std::vector<torvex::Transform*>{};
        for (torvex::Transform* child : children) {
            torvex::SceneObject* go = child ? child->sceneObject() : nullptr;
            if (auto emitter = go ? go->GetComponent<UIParticle>() : nullptr) emitter->Simulate(t, true);
        }
    }
    int n = particleCount();
    if (mPlay) {
        const float d = mTime - mStartDelay;
        if (d < 0.0f) {
            mTime += t;
            // During the start delay nothing else runs, so particles emitted by hand stand still
            // and do not age.
            return;
        }
        // After the duration a non-looping emitter makes no more particles, but it stops, or is
        // destroyed, only once the last one is gone.
        if (!loop && d > mDuration) {
            if (n <= 0) {
                Stop(false);
                if (mAutoDestroy) torvex::Destroy(sceneObject());
            }
        } else if (mEnableEmit) {
            mEmitTime += t;
            const float rate = isEmitCurveRate && mEmitRate ? mEmitRate->Evaluate(Frac(d))
                                                            : static_cast<float>(mEmitRateConst);
            // The time not used up is carried over. At a rate of 10 and 0.26 s, 2.6 rounds to 3
            // and mEmitTime becomes 0.26 - 0.3 = -0.04, so the next step emits slightly later and
            // the average rate holds.
            int c = static_cast<int>(std::nearbyint(rate * mEmitTime));
            if (rate > 0.0f) mEmitTime -= static_cast<float>(c) / rate;
            const size_t bursts = mBurstsTime.size();
            if (bursts > 0) {
                // The time within the current round: 7 s into a duration of 5 gives 0.4 * 5 = 2.
                const float phase = Frac(d / mDuration) * mDuration;
                const auto index = static_cast<size_t>(std::max(mBurstIndex, 0));
                // One burst at most fires per step, and just the entry at mBurstIndex is looked
                // at, so mBurstsTime must be in ascending order.
                if (index < bursts) {
                    if (mBurstsTime[index] <= phase) {
                        // A burst without a particle count emits none.
                        if (index < mBurstsParticles.size()) c += mBurstsParticles[index];
                        ++mBurstIndex;
                    }
                }
                // Starts the list over when all bursts have fired and the next step wraps: with a
                // duration of 5, a phase of 4.99 and a step of 0.02, the next phase is 0.01.
                // Resetting earlier would fire the bursts twice in one round.
                if (static_cast<size_t>(mBurstIndex) >= bursts && phase > Frac((d + t) / mDuration) * mDuration)
                    mBurstIndex = 0;
            }
            const int k = std::min(c, mMaxParticles - n);
            for (int i = 0; i < k; ++i) GenParticle(t);
            // New particles count at once, so they are updated in this same step.
            if (k > 0) n += k;
        }
        mTime += t;
    }
    if (n >= 1) {
        // n was taken before dead particles are removed, so the step that drops the last one still
        // marks the mesh and the quads disappear.
        SetVerticesDirty();
        torvex::Random& rnd = EngineRandom();
        // Before the first GenUV mUVLength is not positive; using 1 keeps the % below valid and
        // gives frame 0.
        const int frames = mUVLength >= 2 ? mUVLength : 1;
        const bool swirl =
            hasSwirl && swirlRadius > 0.0f && !(swirlAxis.x == 0.0f && swirlAxis.y == 0.0f && swirlAxis.z == 0.0f);
        // The power makes the damping depend on time and not on the number of steps: two half
        // steps multiply to the same factor as one full step.
        const float keep = hasLimitVelocityByLife ? std::pow(1.0f - mLimitVelocityDampen, t * 52.0f) : 1.0f;
        size_t kept = 0;
        // Survivors are written back to the front of the same array. kept never passes i, so no
        // unread particle is overwritten, and the drawing order stays.
        for (size_t i = 0; i < mParticles.size(); ++i) {
            Particle p = mParticles[i];
            if (p.lifetime() <= 0.0f) continue;
            // Uses the lifetime before this step is taken off, so a new particle starts at 0: with
            // 1.5 of 2 seconds left, age is 0.25. Dead particles were skipped above.
            const float age = 1.0f - std::clamp(p.lifetime() / p.startLifetime(), 0.0f, 1.0f);
            p.SetLifetime(p.lifetime() - t);
            p.velocity.y -= mgGravityModifier * t;
            // Gives each particle the same random values at every step. They are handed out in the
            // order of the calls below, so adding, removing or reordering an Evaluate that draws
            // changes what the later settings get.
            rnd.Seed(p.randomSeed());
            if (hasForceByLife) {
                const Vec3 f{Axis(mForceByLife, 0, age, forceRandomize), Axis(mForceByLife, 1, age, forceRandomize),
                             Axis(mForceByLife, 2, age, forceRandomize)};
                // Force adds up in the velocity from step to step, while the velocity over life
                // below is replaced each time.
                p.velocity = p.velocity + f * t;
            }
            if (hasVelocityByLife) {
                p.animatedVelocity = Vec3{Axis(mVelocityByLife, 0, age, false), Axis(mVelocityByLife, 1, age, false),
                                          Axis(mVelocityByLife, 2, age, false)};
            } else {
                p.animatedVelocity = Vec3{};
            }
            if (hasColorByLife && mColorByLife) p.animatedColor = mColorByLife->Evaluate(age);
            p.SetAnimatedSize(hasSizeByLife && mSizeByLife ? mSizeByLife->Evaluate(age) : 1.0f);
            if (hasRotationByLife && mRotationByLife) p.SetAnimatedAngularVelocity(mRotationByLife->Evaluate(age));
            if (hasFrameAnimation && mFrameOverLifeTime) {
                // With 2 cycles, an age of 0.75 gives 1.5, so the curve is halfway through its
                // second run. The curve yields a frame number, which is rounded and wrapped: 17 of
                // 16 frames becomes 1.
                const float x = age * static_cast<float>(mCycles);
                const int frame = static_cast<int>(std::nearbyint(mFrameOverLifeTime->Evaluate(Frac(x))));
                p.SetAnimatedFrame(frame % frames);
            } else {
                p.SetAnimatedFrame(0);
            }
            if (swirl) {
                // Offset from the swirl centre in local space, to match the velocities that are
                // changed below.
                const Vec3 v = mR2L.MultiplyPoint3x4(p.position) - swirlCenter;
                const float m = v.Magnitude();
                if (m <= swirlRadius) {
                    // Damping is 1 at the edge of the swirl, and for a positive swirlDampen it
                    // falls towards the centre: at half the radius with swirlDampen 1, both
                    // velocities are halved.
                    const float k = std::pow(m / swirlRadius, swirlDampen);
                    // The angle grows with the time already lived. The offset's change under this
                    // turn is divided by t because the move below multiplies by t again.
                    const Quat q =
                        Quat::AngleAxis((p.startLifetime() - p.lifetime()) * swirlAngularSpeed * t, swirlAxis);
                    // The turn per second is left out of a zero step.
                    const Vec3 turn = t > 0.0f ? (q * v - v) * (1.0f / t) : Vec3{};
                    p.animatedVelocity = (p.animatedVelocity + turn) * k;
                    // Subtracting the outward direction pulls the particle towards the centre.
                    p.velocity = (p.velocity - v.Normalized() * (swirlSuckSpeed * t)) * k;
                }
            }
            // The limit below changes this sum alone, so it acts on the movement of this step and
            // not on the stored velocity.
            Vec3 w = p.velocity + p.animatedVelocity;
            if (hasLimitVelocityByLife) {
                // What is missing to 1 shrinks by the factor keep: from 0 with a keep of 0.9,
                // dampen goes to 0.1 and then 0.19, so the limit takes hold gradually.
                p.dampen = 1.0f - (1.0f - p.dampen) * keep;
                for (size_t axis = 0; axis < 3; ++axis) {
                    // A missing entry sets no limit on its axis.
                    if (axis >= mLimitVelocityByLife.size() || !mLimitVelocityByLife[axis]) continue;
                    const float limit = mLimitVelocityByLife[axis]->Evaluate(age);
                    float& wi = axis == 0 ? w.x : (axis == 1 ? w.y : w.z);
                    // Moves the speed part of the way to the limit: 10 with a limit of 4 and a
                    // dampen of 0.5 becomes 7.
                    wi = wi + (limit - wi) * p.dampen;
                }
            }
            // Converted as a vector, because the step has a direction and a length but must not
            // pick up the emitter's position.
            p.position = p.position + mL2R.MultiplyVector(w * t);
            p.SetRotation(p.rotation() + (p.angularVelocity() + p.animatedAngularVelocity()) * t);
            mParticles[kept++] = p;
        }
        mParticles.resize(kept);
    }
    // The loop leaves the engine generator in a state set by the last particle's seed. Without a
    // fresh seed, other users and the next particles' seeds would draw from that repeating
    // sequence.
    EngineRandom().Seed(corelib::Random::Shared().Next());
}

// ---- types ------------------------------------------------------------------------------------

const corelib::Type& StaticTypeOf(const UIFlip*) {
    // Registered once, on the first call. The names are plain strings, so renaming an enumerator
    // in the code does not change them.
    static const corelib::Type& t = corelib::Type::Register<UIFlip>("UIFlip", "Vask")
                                        .EnumValue("Nothing", UIFlip::Nothing)
                                        .EnumValue("Left", UIFlip::Left)
                                        .EnumValue("Right", UIFlip::Right)
                                        .EnumValue("Horizontally", UIFlip::Horizontally)
                                        .EnumValue("Vertically", UIFlip::Vertically)
                                        .EnumValue("Both", UIFlip::Both)
                                        .Done();
    return t;
}

const corelib::Type& StaticTypeOf(const UIParticle::ValueStyle*) {
    using S = UIParticle::ValueStyle;
    static const corelib::Type& t = corelib::Type::Register<S>("UIParticle.ValueStyle", "Vask")
                                        .EnumValue("Const", S::Const)
                                        .EnumValue("Curve", S::Curve)
                                        .EnumValue("RandomTwoConstants", S::RandomTwoConstants)
                                        .EnumValue("RandomTwoCurves", S::RandomTwoCurves)
                                        .Done();
    return t;
}

const corelib::Type& StaticTypeOf(const UIParticle::ShapeStyle*) {
    using S = UIParticle::ShapeStyle;
    static const corelib::Type& t = corelib::Type::Register<S>("UIParticle.ShapeStyle", "Vask")
                                        .EnumValue("Sphere", S::Sphere)
                                        .EnumValue("HemiSphere", S::HemiSphere)
                                        .EnumValue("Cone", S::Cone)
                                        .EnumValue("Box", S::Box)
                                        .EnumValue("Ellipsoid", S::Ellipsoid)
                                        .Done();
    return t;
}

const corelib::Type& UIParticle::VarFloat::StaticType() {
    // Style, min and max are registered but the curves are not; Eval turns a curve style without
    // its curve into Const.
    static const corelib::Type& t = corelib::Type::Register<VarFloat>("UIParticle.VarFloat", "Vask")
                                        .Constructor<>()
                                        .Field("style", &VarFloat::style)
                                        .Field("min", &VarFloat::min)
                                        .Field("max", &VarFloat::max)
                                        .Done();
    return t;
}

const corelib::Type& UIParticle::VarColor::StaticType() {
    // As with VarFloat, the colour curves are not among the registered fields.
    static const corelib::Type& t = corelib::Type::Register<VarColor>("UIParticle.VarColor", "Vask")
                                        .Constructor<>()
                                        .Field("style", &VarColor::style)
                                        .Field("min", &VarColor::min)
                                        .Field("max", &VarColor::max)
                                        .Done();
    return t;
}

const corelib::Type& UIParticle::EmitShape::StaticType() {
    // Angle, radius and length are registered as plain members, so values stored this way do not
    // pass through the limits of the setters.
    static const corelib::Type& t = corelib::Type::Register<EmitShape>("UIParticle.EmitShape", "Vask")
                                        .Constructor<>()
                                        .Field("style", &EmitShape::style)
                                        .Field("emitFrom", &EmitShape::emitFrom)
                                        .Field("mAngle", &EmitShape::mAngle)
                                        .Field("mRadius", &EmitShape::mRadius)
                                        .Field("mLength", &EmitShape::mLength)
                                        .Field("box", &EmitShape::box)
                                        .Field("randomDirection", &EmitShape::randomDirection)
                                        .Field("rotation", &EmitShape::rotation)
                                        .Field("center", &EmitShape::center)
                                        .Done();
    return t;
}

namespace {

// An array of three float settings as a field of records.
template <UIParticle::VarFloats UIParticle::*M>
void VarFloatArrayField(corelib::TypeBuilder<UIParticle>& b, const char* name) {
    const corelib::Type& item = UIParticle::VarFloat::StaticType();
    // Both lambdas outlive this call. Capturing item by reference is valid because it refers to
    // the type object returned by StaticType, not to a local.
    b.Field(
        name, item.MakeArrayType(), false,
        [&item](const corelib::Value& self) {
            std::vector<corelib::Value> items;
            for (const auto& v : (self.As<std::shared_ptr<UIParticle>>().get()->*M))
                items.push_back(corelib::Value::FromObject(v));
            return corelib::Value::MakeArray(item, std::move(items));
        },
        [](corelib::Value& self, const corelib::Value& v) {
            auto& arr = self.As<std::shared_ptr<UIParticle>>().get()->*M;
            // Old entries go first, so a value that is not an array leaves the setting empty. An
            // entry of another type becomes an empty pointer and keeps its place, so the later
            // axes do not shift.
            arr.clear();
            if (v.Kind() == corelib::ValueKind::Array)
                for (const auto& entry : v.AsArray()->items)
                    arr.push_back(std::dynamic_pointer_cast<UIParticle::VarFloat>(entry.RawObject()));
        });
}

}  // namespace

const corelib::Type& UIParticle::StaticType() {
    // The lambda lets the registration take several statements, with the array helper in between,
    // while the static still runs it once.
    static const corelib::Type& t = []() -> const corelib::Type& {
        auto b = corelib::Type::Register<UIParticle>("UIParticle", "Vask");
        b.Base<torvex::MaskableGraphic>();
        b.Field("mTex", &UIParticle::mTex)
            .Field("mFlip", &UIParticle::mFlip)
            .Field("mPackable", &UIParticle::mPackable)
            .Field("isStretched", &UIParticle::isStretched)
            .Field("lengthScale", &UIParticle::lengthScale)
            .Field("speedScale", &UIParticle::speedScale)
            .Field("mDuration", &UIParticle::mDuration)
            .Field("loop", &UIParticle::loop)
            .Field("ignoreTimeScale", &UIParticle::ignoreTimeScale)
            .Field("mStartDelay", &UIParticle::mStartDelay)
            .Field("mStartLifeTime", &UIParticle::mStartLifeTime)
            .Field("mStartSpeed", &UIParticle::mStartSpeed)
            .Field("mStartSize", &UIParticle::mStartSize)
            .Field("mStartRotation", &UIParticle::mStartRotation)
            .Field("mStartColor", &UIParticle::mStartColor)
            .Field("mgGravityModifier", &UIParticle::mgGravityModifier)
            .Field("mInheritVelocity", &UIParticle::mInheritVelocity)
            .Field("mRelative", &UIParticle::mRelative)
            .Field("mPlayOnAwake", &UIParticle::mPlayOnAwake)
            .Field("mAutoDestroy", &UIParticle::mAutoDestroy)
            .Field("mMaxParticles", &UIParticle::mMaxParticles)
            .Field("mEnableEmit", &UIParticle::mEnableEmit)
            .Field("isEmitCurveRate", &UIParticle::isEmitCurveRate)
            .Field("mEmitRateConst", &UIParticle::mEmitRateConst)
            .Field("mBurstsTime", &UIParticle::mBurstsTime)
            .Field("mBurstsParticles", &UIParticle::mBurstsParticles)
            .Field("hasShape", &UIParticle::hasShape)
            .Field("mShape", &UIParticle::mShape)
            .Field("hasVelocityByLife", &UIParticle::hasVelocityByLife);
        VarFloatArrayField<&UIParticle::mVelocityByLife>(b, "mVelocityByLife");
        b.Field("hasLimitVelocityByLife", &UIParticle::hasLimitVelocityByLife);
        VarFloatArrayField<&UIParticle::mLimitVelocityByLife>(b, "mLimitVelocityByLife");
        b.Field("mLimitVelocityDampen", &UIParticle::mLimitVelocityDampen)
            .Field("hasForceByLife", &UIParticle::hasForceByLife)
            .Field("forceRandomize", &UIParticle::forceRandomize);
        VarFloatArrayField<&UIParticle::mForceByLife>(b, "mForceByLife");
        b.Field("hasColorByLife", &UIParticle::hasColorByLife)
            .Field("mColorByLife", &UIParticle::mColorByLife)
            .Field("hasSizeByLife", &UIParticle::hasSizeByLife)
            .Field("mSizeByLife", &UIParticle::mSizeByLife)
            .Field("hasRotationByLife", &UIParticle::hasRotationByLife)
            .Field("mRotationByLife", &UIParticle::mRotationByLife)
            .Field("hasFrameAnimation", &UIParticle::hasFrameAnimation)
            .Field("mTilesX", &UIParticle::mTilesX)
            .Field("mTilesY", &UIParticle::mTilesY)
            .Field("mCycles", &UIParticle::mCycles)
            .Field("mFrameOverLifeTime", &UIParticle::mFrameOverLifeTime)
            .Field("hasSwirl", &UIParticle::hasSwirl)
            .Field("swirlCenter", &UIParticle::swirlCenter)
            .Field("swirlAxis", &UIParticle::swirlAxis)
            .Field("swirlRadius", &UIParticle::swirlRadius)
            .Field("swirlAngularSpeed", &UIParticle::swirlAngularSpeed)
            .Field("swirlSuckSpeed", &UIParticle::swirlSuckSpeed)
            .Field("swirlDampen", &UIParticle::swirlDampen);
        return b.Done();
    }();
    return t;
}

}  // namespace vask
