/*
 * Runs a tip through its life and keeps the tips on screen stacked. Awake links the new tip behind
 * the last one, Start sizes it and launches the fade-in, the rise and the timed call to OnClick,
 * and LateUpdate advances the fade. Each tip watches only its newer neighbour, so a push travels
 * up the chain from tip to tip. OnDestroy joins the two neighbours to keep that chain whole.
 */
#include "ui_input/PopItemTip.h"

#include <cmath>

#include "platform/engine/Time.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Tween.h"

namespace vask {

using torvex::Ref;

Ref<PopItemTip> PopItemTip::_Last;

const corelib::Type& PopItemTip::StaticType() {
    static const corelib::Type& type = corelib::Type::Register<PopItemTip>("PopItemTip", "Vask")
                                           .Base<torvex::ScriptComponent>()
                                           .Field("mBg", &PopItemTip::mBg)
                                           .Field("mLbl", &PopItemTip::mLbl)
                                           .Field("showTime", &PopItemTip::showTime)
                                           .Field("fadeTime", &PopItemTip::fadeTime)
                                           .Done();
    return type;
}

PopItemTip::PopItemTip() {
    RegisterMethod("OnClick", [this] { OnClick(); });
}

void PopItemTip::SetAlpha(float a) {
    alpha_ = a;
    if (torvex::CanvasGroup* group = cg.Get()) group->SetAlpha(a);
}

void PopItemTip::Awake() {
    torvex::SceneObject* go = sceneObject();
    mTrans = transform();
    if (!mBg) mBg = go->GetComponent<torvex::RawImage>();
    cg = go->GetComponent<torvex::CanvasGroup>();
    rect = mTrans->IsRectTransform() ? static_cast<torvex::RectTransform*>(mTrans) : nullptr;
    // Set before the tip is linked, so the older neighbour has a height to stack against even
    // before Start measures the label.
    if (rect) size = {rect->rect().width, rect->rect().height};
    mPrev = _Last;
    if (_Last) _Last->mNext = Ref<PopItemTip>(this);
    _Last = Ref<PopItemTip>(this);
}

void PopItemTip::Start() {
    sceneObject()->SetActive(true);
    if (mLbl) {
        // Padding around the text: a label measuring 100.6 by 20.4 gives a tip of 324 by 35.
        size = {std::floor(mLbl->preferredWidth()) + 224.0f, std::floor(mLbl->preferredHeight()) + 15.0f};
        if (rect) {
            rect->SetSizeWithCurrentAnchors(torvex::RectAxis::Horizontal, size.x);
            rect->SetSizeWithCurrentAnchors(torvex::RectAxis::Vertical, size.y);
        }
    }
    mTrans->SetLocalPosition({0.0f, -100.0f, 0.0f});
    SetAlpha(0.0f);
    alphaStart = 0.0f;
    alphaEnd = 1.0f;
    t = 0.0f;
    dur = 0.1f;
    tween::MoveLocalY(sceneObject(), 0.0f, 0.7f, static_cast<int>(tween::EaseType::easeOutElastic));
    Invoke("OnClick", showTime);
}

void PopItemTip::LateUpdate() {
    if (t < 1.0f) {
        // A duration of 0 jumps straight to the end value and avoids the division. t may overshoot
        // 1 on the last step, which is why k is clamped.
        t = dur > 0.0f ? t + torvex::Time::deltaTime() / dur : 1.0f;
        const float k = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        SetAlpha(alphaStart + (alphaEnd - alphaStart) * k);
    }
    if (PopItemTip* next = mNext.Get()) {
        // Half of each height plus a gap of 3: two tips 35 high need 38 between their positions.
        const float spacing = (next->size.y + size.y) * 0.5f + 3.0f;
        const torvex::Vec3 nextAt = next->mTrans->localPosition();
        if (spacing > mTrans->localPosition().y - nextAt.y) {
            // The rise tween must stop first, or it would go on writing the height and undo the
            // push.
            tween::StopAll(sceneObject());
            mTrans->SetLocalPosition(nextAt + torvex::Vec3(0.0f, spacing, 0.0f));
        }
    }
}

void PopItemTip::OnClick() {
    // An early click leaves the timed call pending, and that call would start the fade again.
    CancelInvoke("OnClick");
    alphaStart = 1.0f;
    alphaEnd = 0.0f;
    t = 0.0f;
    dur = fadeTime;
    torvex::Destroy(sceneObject(), fadeTime);
}

void PopItemTip::OnDestroy() {
    if (PopItemTip* prev = mPrev.Get()) prev->mNext = mNext;
    if (PopItemTip* next = mNext.Get()) next->mPrev = mPrev;
    // The newest tip gone: the next tip links to the living older ones and stacks above them.
    if (_Last.Raw() == this) _Last = mPrev;
}

}  // namespace vask
