#pragma once
// A toast tip: fades in, rises into place, stays for `showTime`, fades out over `fadeTime` and
// destroys its object. Tips on screen together form a chain (newest last, `_Last`) and older
// tips are pushed up so they never overlap newer ones.

#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ScriptComponent.h"
#include "platform/engine/math/Vec.h"
#include "platform/engine/ui/CanvasGroup.h"
#include "platform/engine/ui/RawImage.h"
#include "platform/engine/ui/Text.h"

namespace vask {

class PopItemTip : public torvex::ScriptComponent {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // The most recently created tip (a destroyed newest tip hands the place back to its living
    // predecessor).
    static torvex::Ref<PopItemTip> _Last;

    PopItemTip();

    // Starts the fade-out now and destroys the object after `fadeTime`.
    void OnClick();
    void OnPointerClick() { OnClick(); }
    torvex::Transform* cacheTranform() const noexcept { return mTrans; }
    // The alpha the tip shows; written to the object's CanvasGroup when it has one.
    float alpha() const noexcept { return alpha_; }

    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

    torvex::Ref<torvex::RawImage> mBg;
    torvex::Ref<torvex::Text> mLbl;
    float showTime = 3.0f;
    float fadeTime = 1.0f;
    torvex::Ref<PopItemTip> mPrev;
    torvex::Ref<PopItemTip> mNext;
    torvex::Transform* mTrans = nullptr;
    torvex::RectTransform* rect = nullptr;
    torvex::Vec2 size{};
    torvex::Ref<torvex::CanvasGroup> cg;
    float alphaStart = 0.0f;
    float alphaEnd = 0.0f;
    float t = 1.0f;
    float dur = 0.0f;

private:
    void SetAlpha(float a);
    float alpha_ = 1.0f;
};

}  // namespace vask
