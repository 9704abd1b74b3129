#pragma once
// A particle system simulated on the processor inside the canvas: one component is one emitter,
// a maskable graphic whose particles become quads of its mesh, so effects are masked, sorted
// and packed like any widget. Emitters nest on child objects; the control operations can run
// over the whole chain below an emitter. Positions are kept in the space of `Relative` (world
// space without one), velocities in the emitter's local space.

#include <array>
#include <cstdint>
#include <string>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/corelib/Object.h"
#include "platform/engine/Transform.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Curve.h"
#include "platform/engine/math/Gradient.h"
#include "platform/engine/math/Mat4.h"
#include "platform/engine/math/Quat.h"
#include "platform/engine/math/Vec.h"
#include "platform/engine/ui/Graphic.h"
#include "assets/IAssetApply.h"
#include "assets/IPackable.h"
#include "ui_widgets/Packable.h"
#include "util/Matrix2D.h"

namespace vask {

// The UV flip of particles and trails.
enum class UIFlip : std::int32_t { Nothing = 0, Left = 1, Right = 2, Horizontally = 3, Vertically = 4, Both = 5 };
const corelib::Type& StaticTypeOf(const UIFlip*);

class UIParticle : public torvex::MaskableGraphic, public IPackable, public IAssetApplySpecify, public IAssetApply {
public:
    enum class ValueStyle : std::int32_t { Const = 0, Curve = 1, RandomTwoConstants = 2, RandomTwoCurves = 3 };
    enum class ShapeStyle : std::int32_t { Sphere = 0, HemiSphere = 1, Cone = 2, Box = 3, Ellipsoid = 4 };

    // A float setting: a constant, a curve over 0..1, or a draw between two constants or curves.
    class VarFloat : public corelib::Object {
    public:
        VarFloat() = default;
        explicit VarFloat(float v) : min(v), max(v) {}
        static const corelib::Type& StaticType();
        const corelib::Type* GetType() const noexcept override { return &StaticType(); }

        // Draws from the engine's global generator. A curve style missing its curve becomes Const.
        float Evaluate(float s);
        // As Evaluate, drawing from the class library's shared generator.
        float EvaluateRandom(float s);

        ValueStyle style = ValueStyle::Const;
        float min = 0.0f;
        float max = 0.0f;
        std::optional<torvex::Curve> minCurve;
        std::optional<torvex::Curve> maxCurve;

    private:
        template <class Draw>
        float Eval(float s, Draw draw);
    };

    class VarColor : public corelib::Object {
    public:
        VarColor() = default;
        explicit VarColor(const torvex::Color& c) : min(c), max(c) {}
        static const corelib::Type& StaticType();
        const corelib::Type* GetType() const noexcept override { return &StaticType(); }

        torvex::Color Evaluate(float s);

        ValueStyle style = ValueStyle::Const;
        torvex::Color min{};
        torvex::Color max{};
        std::optional<torvex::Gradient> minCurve;
        std::optional<torvex::Gradient> maxCurve;
    };

    struct Particle {
        torvex::Vec3 velocity{};
        torvex::Vec3 animatedVelocity{};
        torvex::Vec3 position{};
        float dampen = 0.0f;
        torvex::Vec3 axisOfRotation{};
        float mAngularVelocity = 0.0f;
        float mAnimatedAngularVelocity = 0.0f;
        float mRotation = 0.0f;
        float mSize = 0.0f;
        float mAnimatedSize = 0.0f;
        torvex::Color color{};
        torvex::Color animatedColor{};
        std::int32_t mRandomSeed = 0;
        float mLifetime = 0.0f;
        float mStartLifetime = 0.0f;
        std::int32_t mAnimatedFrame = 0;

        float lifetime() const noexcept { return mLifetime; }
        void SetLifetime(float v) noexcept { mLifetime = v > 0.0f ? v : 0.0f; }
        float startLifetime() const noexcept { return mStartLifetime; }
        void SetStartLifetime(float v) noexcept { mStartLifetime = v > 0.05f ? v : 0.05f; }
        float size() const noexcept { return mSize; }
        void SetSize(float v) noexcept { mSize = v; }
        float animatedSize() const noexcept { return mAnimatedSize; }
        void SetAnimatedSize(float v) noexcept { mAnimatedSize = v; }
        std::int32_t animatedFrame() const noexcept { return mAnimatedFrame; }
        void SetAnimatedFrame(std::int32_t v) noexcept { mAnimatedFrame = v > 0 ? v : 0; }
        float rotation() const noexcept { return mRotation; }
        void SetRotation(float v) noexcept { mRotation = v; }
        float animatedAngularVelocity() const noexcept { return mAnimatedAngularVelocity; }
        void SetAnimatedAngularVelocity(float v) noexcept { mAnimatedAngularVelocity = v; }
        float angularVelocity() const noexcept { return mAngularVelocity; }
        void SetAngularVelocity(float v) noexcept { mAngularVelocity = v; }
        std::int32_t randomSeed() const noexcept { return mRandomSeed; }
        void SetRandomSeed(std::int32_t v) noexcept { mRandomSeed = v; }
    };

    // Where a particle starts and which way it goes, in the shape's frame, then turned by
    // `rotation` and moved by `center`.
    class EmitShape : public corelib::Object {
    public:
        static const corelib::Type& StaticType();
        const corelib::Type* GetType() const noexcept override { return &StaticType(); }

        // Sets the particle's position and its direction (in `velocity`, not yet scaled).
        void Emit(Particle& particle) const;
        static torvex::Vec3 GetRandomDirection();

        float angle() const noexcept { return mAngle; }
        void SetAngle(float v) noexcept;  // clamped to 0..90
        float radius() const noexcept { return mRadius; }
        void SetRadius(float v) noexcept;  // at least 0.01
        float length() const noexcept { return mLength; }
        void SetLength(float v) noexcept;  // at least 0

        ShapeStyle style = ShapeStyle::Sphere;
        std::uint8_t emitFrom = 0;
        float mAngle = 0.0f;
        float mRadius = 0.0f;
        float mLength = 0.0f;
        torvex::Vec3 box{};
        bool randomDirection = false;
        torvex::Quat rotation = torvex::Quat::Identity();
        torvex::Vec3 center{};
    };

    using VarFloats = std::vector<std::shared_ptr<VarFloat>>;

    UIParticle();
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // Control. With `withChildren` the operation also runs on every emitter of the chain below
    // (EachChild), parents before children.
    void Play(bool withChildren);
    void Pause(bool withChildren);
    void Stop(bool withChildren);
    void Replay(bool withChildren);
    void Clear(bool withChildren);
    // Up to `count` particles at once, as room allows; each emitter below gets as many as its
    // own room allows of this emitter's number.
    void Emit(int count, bool withChildren);
    // One step of t seconds; at most one per emitter and engine frame. With children, the
    // direct child emitters step first.
    void Simulate(float t, bool withChildren);
    // For each child carrying an emitter, in sibling order: the action, then its own children.
    void EachChild(const std::function<void(UIParticle&)>& action) const;

    // min + (next double of the shared class-library generator) x (max - min); min unless min < max.
    static float RandomFloat(float min, float max);

    bool isPaused() const noexcept { return mPause; }
    bool isPlaying() const noexcept { return mPlay && !mPause; }
    bool isStopped() const noexcept { return !mPlay; }
    float time() const noexcept { return mTime; }
    int particleCount() const noexcept { return static_cast<int>(mParticles.size()); }
    const std::vector<Particle>& Particles() const noexcept { return mParticles; }
    const torvex::Mat4& localToRelative() const noexcept { return mL2R; }
    const torvex::Mat4& relativeToLocal() const noexcept { return mR2L; }

    // Settings with their rules.
    float duration() const noexcept { return mDuration; }
    void SetDuration(float v) noexcept { mDuration = v > 0.1f ? v : 0.1f; }
    float startDelay() const noexcept { return mStartDelay; }
    void SetStartDelay(float v) noexcept { mStartDelay = v > 0.0f ? v : 0.0f; }
    const std::shared_ptr<VarFloat>& startLifetime() const noexcept { return mStartLifeTime; }
    const std::shared_ptr<VarFloat>& startSpeed() const noexcept { return mStartSpeed; }
    const std::shared_ptr<VarFloat>& startSize() const noexcept { return mStartSize; }
    const std::shared_ptr<VarFloat>& startRotation() const noexcept { return mStartRotation; }
    const std::shared_ptr<VarColor>& startColor() const noexcept { return mStartColor; }
    float gravityModifier() const noexcept { return mgGravityModifier; }
    void SetGravityModifier(float v) noexcept { mgGravityModifier = v; }
    float inheritVelocity() const noexcept { return mInheritVelocity; }
    void SetInheritVelocity(float v) noexcept { mInheritVelocity = v; }
    torvex::Transform* Relative() const noexcept { return mRelative.Get(); }
    // A new transform recomputes both matrices; live particles stay where they are stored.
    void SetRelative(torvex::Transform* t);
    bool playOnAwake() const noexcept { return mPlayOnAwake; }
    void SetPlayOnAwake(bool v) noexcept { mPlayOnAwake = v; }
    bool autoDestroy() const noexcept { return mAutoDestroy; }
    void SetAutoDestroy(bool v) noexcept { mAutoDestroy = v; }
    int maxParticles() const noexcept { return mMaxParticles; }
    void SetMaxParticles(int v) noexcept { mMaxParticles = v > 0 ? v : 0; }
    bool enableEmission() const noexcept { return mEnableEmit; }
    void SetEnableEmission(bool v) noexcept { mEnableEmit = v; }
    int emissionRateConst() const noexcept { return mEmitRateConst; }
    void SetEmissionRateConst(int v) noexcept { mEmitRateConst = v > 0 ? v : 0; }
    const std::optional<torvex::Curve>& emissionRate() const noexcept { return mEmitRate; }
    void SetEmissionRate(std::optional<torvex::Curve> c) { mEmitRate = std::move(c); }
    const std::shared_ptr<EmitShape>& shape() const noexcept { return mShape; }
    // Three entries (x, y, z) each; a shorter or missing array is replaced by three empty ones.
    VarFloats& velocityByLife();
    VarFloats& limitVelocityByLife();
    VarFloats& forceByLife();
    float limitVelocityDampen() const noexcept { return mLimitVelocityDampen; }
    void SetLimitVelocityDampen(float v) noexcept;  // clamped to 0..1
    const std::shared_ptr<VarColor>& colorByLife() const noexcept { return mColorByLife; }
    const std::shared_ptr<VarFloat>& sizeByLife() const noexcept { return mSizeByLife; }
    const std::shared_ptr<VarFloat>& rotationByLife() const noexcept { return mRotationByLife; }
    int tilesX() const noexcept { return mTilesX; }
    void SetTilesX(int v) noexcept;  // at least 1; a change marks the UV table stale
    int tilesY() const noexcept { return mTilesY; }
    void SetTilesY(int v) noexcept;
    int cycles() const noexcept { return mCycles; }
    void SetCycles(int v) noexcept { mCycles = v > 1 ? v : 1; }
    const std::shared_ptr<VarFloat>& frameOverLifeTime() const noexcept { return mFrameOverLifeTime; }

    // The drawing side. The page texture while packed and handed one, else `mTex`.
    torvex::Ref<torvex::Texture> mainTexture() const override;
    torvex::Ref<torvex::Texture> texture() const override { return mTex; }
    // A new texture redraws, unless the packer takes it (it answers through OnPackTexture).
    void SetTexture(torvex::Ref<torvex::Texture> t);
    bool packable() const override { return mPackable; }
    void SetPackable(bool on);
    void OnPackTexture(const torvex::Ref<torvex::Texture>& tex, const util::Matrix2D& m2d) override;
    UIFlip flip() const noexcept { return mFlip; }
    // A change regenerates the uv table and redraws.
    void SetFlip(UIFlip f);
    // Mirrors the flip left to right, storing it only: it shows at the next regeneration of
    // the uv table. With `withChild`, every child emitter in sibling order, recursively.
    void FlipHorizontal(bool withChild);
    std::string assetFieldName() const override { return "mTex"; }
    bool OnApplyAsset(const std::string& field, torvex::Ref<torvex::Object>& from,
                      const torvex::Ref<torvex::Object>& to) override;
    // The uv table: `uvLength()` valid frames of four corner slots (BL, TL, TR, BR of a quad).
    int uvLength() const noexcept { return mUVLength; }
    const std::vector<std::array<torvex::Vec2, 4>>& uvTable() const noexcept { return mUV; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override;

    // Settings (serialized).
    torvex::Ref<torvex::Texture> mTex;
    UIFlip mFlip = UIFlip::Nothing;
    bool mPackable = false;
    bool isStretched = false;
    float lengthScale = 1.0f;
    float speedScale = 0.0f;
    float mDuration = 1.0f;
    bool loop = true;
    bool ignoreTimeScale = false;
    float mStartDelay = 0.0f;
    std::shared_ptr<VarFloat> mStartLifeTime = std::make_shared<VarFloat>(1.0f);
    std::shared_ptr<VarFloat> mStartSpeed = std::make_shared<VarFloat>(1.0f);
    std::shared_ptr<VarFloat> mStartSize = std::make_shared<VarFloat>(1.0f);
    std::shared_ptr<VarFloat> mStartRotation = std::make_shared<VarFloat>(0.0f);
    std::shared_ptr<VarColor> mStartColor = std::make_shared<VarColor>(torvex::Color::White());
    float mgGravityModifier = 0.0f;
    float mInheritVelocity = 0.0f;
    torvex::Ref<torvex::Transform> mRelative;
    bool mPlayOnAwake = true;
    bool mAutoDestroy = false;
    std::int32_t mMaxParticles = 100;
    bool mEnableEmit = true;
    bool isEmitCurveRate = false;
    std::int32_t mEmitRateConst = 10;
    std::optional<torvex::Curve> mEmitRate;
    std::vector<float> mBurstsTime;
    std::vector<std::int32_t> mBurstsParticles;
    bool hasShape = true;
    std::shared_ptr<EmitShape> mShape;
    bool hasVelocityByLife = false;
    VarFloats mVelocityByLife = VarFloats(3);
    bool hasLimitVelocityByLife = false;
    VarFloats mLimitVelocityByLife = VarFloats(3);
    float mLimitVelocityDampen = 1.0f;
    bool hasForceByLife = false;
    bool forceRandomize = false;
    VarFloats mForceByLife = VarFloats(3);
    bool hasColorByLife = false;
    std::shared_ptr<VarColor> mColorByLife;
    bool hasSizeByLife = false;
    std::shared_ptr<VarFloat> mSizeByLife;
    bool hasRotationByLife = false;
    std::shared_ptr<VarFloat> mRotationByLife;
    bool hasFrameAnimation = false;
    std::int32_t mTilesX = 1;
    std::int32_t mTilesY = 1;
    std::int32_t mCycles = 1;
    std::shared_ptr<VarFloat> mFrameOverLifeTime;
    bool hasSwirl = false;
    torvex::Vec3 swirlCenter{};
    torvex::Vec3 swirlAxis{0.0f, 0.0f, 1.0f};
    float swirlRadius = 1.0f;
    float swirlAngularSpeed = 1.0f;
    float swirlSuckSpeed = 1.0f;
    float swirlDampen = 0.1f;

protected:
    // The quads come with the drawing side; until then an emitter draws nothing.
    void OnPopulateMesh(torvex::MeshBuilder& vh) override;
    // Regenerates the uv table (flip, tiles, the pack matrix) and clamps the live frames.
    void GenUV();

private:
    void OnStart();
    void ComputeMatrices();
    void MovementCheck();
    void GenParticle(float t);
    void EmitOwn(int n, float t);
    float FrameTime() const;

    std::vector<Particle> mParticles;
    torvex::Vec3 mLastPos{};
    torvex::Vec3 mMove{};
    torvex::Mat4 mL2R = torvex::Mat4::Identity();
    torvex::Mat4 mR2L = torvex::Mat4::Identity();
    std::int64_t mLastSimulateFrame = -1;
    float mTime = 0.0f;
    float mEmitTime = 0.0f;
    std::int32_t mBurstIndex = 0;
    bool mPlay = false;
    bool mPause = false;
    bool mStarted = false;

    // Frames of the texture-sheet table that are valid (-1: stale, 0: nothing to draw).
    std::int32_t mUVLength = -1;
    std::vector<std::array<torvex::Vec2, 4>> mUV;
    PackState mPack;  // the packer's page texture and uv matrix
};

const corelib::Type& StaticTypeOf(const UIParticle::ValueStyle*);
const corelib::Type& StaticTypeOf(const UIParticle::ShapeStyle*);

}  // namespace vask
