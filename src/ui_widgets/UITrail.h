#pragma once
// A ribbon behind a moving UI element: the graphic records the positions its own rect transform
// passes through (in the space of `relative`'s parent when there is one), ages them out over
// its lifetime and builds a strip along them, from the end width at the oldest point to the
// start width at the current position, coloured by a gradient; the texture is stretched once
// along the strip. A straight run of points collapses into one quad.

#include <array>
#include <deque>
#include <string>

#include "assets/IAssetApply.h"
#include "assets/IPackable.h"
#include "platform/engine/Transform.h"
#include "platform/engine/math/Gradient.h"
#include "platform/engine/math/Vec.h"
#include "platform/engine/ui/Graphic.h"
#include "ui_widgets/Packable.h"
#include "ui_widgets/UIParticle.h"
#include "util/Matrix2D.h"

namespace vask {

class UITrail : public torvex::MaskableGraphic, public IPackable, public IAssetApplySpecify, public IAssetApply {
public:
    struct Trail {
        torvex::Vec3 position{};
        torvex::Vec3 vector{};  // unit normal of the path here, in the x/y plane
        float dis = 0.0f;       // distance from the previous point
        float life = 1.0f;      // fraction left
    };
    // Frames after enabling before the first point is recorded.
    static constexpr int START_FRAME_QTY = 2;

    UITrail() = default;
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    torvex::Ref<torvex::Texture> texture() const override { return mTex; }
    void SetTexture(torvex::Ref<torvex::Texture> t);
    bool packable() const override { return mPackable; }
    void SetPackable(bool on);
    void OnPackTexture(const torvex::Ref<torvex::Texture>& tex, const util::Matrix2D& m2d) override;
    torvex::Ref<torvex::Texture> mainTexture() const override;
    UIFlip flip() const noexcept { return mFlip; }
    void SetFlip(UIFlip f);
    torvex::Transform* relative() const noexcept { return mRelative.Get(); }
    // A different transform clears the trail.
    void SetRelative(torvex::Transform* t);
    // The four setters store at least 0 and redraw on a change.
    float startWidth() const noexcept { return mStartWidth; }
    void SetStartWidth(float v);
    float endWidth() const noexcept { return mEndWidth; }
    void SetEndWidth(float v);
    float lifeTime() const noexcept { return mTime; }
    void SetLifeTime(float v);
    float minVertexDistance() const noexcept { return mMinVertexDis; }
    void SetMinVertexDistance(float v);
    std::string assetFieldName() const override { return "mTex"; }
    bool OnApplyAsset(const std::string& field, torvex::Ref<torvex::Object>& from,
                      const torvex::Ref<torvex::Object>& to) override;

    // Forgets every point; the head goes to the origin.
    void Clear();
    const std::deque<Trail>& trails() const noexcept { return mTrails; }
    const Trail& head() const noexcept { return mTrail; }
    float listDis() const noexcept { return mListDis; }
    const std::array<torvex::Vec2, 4>& uvCorners() const noexcept { return mUV; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override;

    torvex::Ref<torvex::Texture> mTex;
    bool mPackable = false;
    UIFlip mFlip = UIFlip::Nothing;
    torvex::Ref<torvex::Transform> mRelative;
    torvex::Gradient mGradient;
    float mStartWidth = 1.0f;
    float mEndWidth = 1.0f;
    float mTime = 5.0f;
    float mMinVertexDis = 0.1f;

protected:
    void OnPopulateMesh(torvex::MeshBuilder& vh) override;

private:
    void UpdateUV();
    // Where recorded points live: `relative`'s parent, else the world (nullptr).
    torvex::Transform* RecordSpace() const;

    std::array<torvex::Vec2, 4> mUV{};
    bool mUpdateUV = true;
    std::int64_t mStartFrame = 0;
    std::deque<Trail> mTrails;  // oldest first; expiry from the front costs nothing per point
    float mListDis = 0.0f;
    Trail mTrail;
    PackState mPack;  // the packer's page texture and uv matrix
    bool mStarted = false;
};

}  // namespace vask
