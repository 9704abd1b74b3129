/*
 * Fades an object in or out and springs its anchored position towards a target, one step per
 * Update. The static entry points find or add the component and hand over to SetActive and
 * SetPosition, which store the goals in mAlpha and mTarget and enable the component when the
 * change is to be smooth. Update works towards both goals and disables the component once they are
 * met. OnDisable writes the goals out, so they must be set before anything that disables the
 * component or deactivates the object.
 */
#include "ui_widgets/UIWrapItemTween.h"

#include <algorithm>

#include "platform/engine/Renderer.h"
#include "platform/engine/Time.h"
#include "ui_widgets/UIMath.h"

namespace vask {

using torvex::Ref;
using torvex::SceneObject;
using torvex::Vec2;

const corelib::Type& UIWrapItemTween::StaticType() {
    static const corelib::Type& t = corelib::Type::Register<UIWrapItemTween>("UIWrapItemTween", "Vask")
                                        .Base<torvex::ScriptComponent>()
                                        .Field("strength", &UIWrapItemTween::strength)
                                        .Field("fadeTime", &UIWrapItemTween::fadeTime)
                                        .Done();
    return t;
}

namespace {

Ref<torvex::RectTransform> RectOf(SceneObject& go) {
    torvex::Transform* t = go.transform();
    if (!t || !t->IsRectTransform()) return {};
    return Ref<torvex::RectTransform>(static_cast<torvex::RectTransform*>(t));
}

}  // namespace

void UIWrapItemTween::Active(SceneObject* go, bool value, bool smoothly) {
    if (!go || go->IsDestroyed()) return;
    // An existing tween takes the instant case too, because its mAlpha has to follow; otherwise
    // its next OnDisable would write back the old goal.
    if (auto tween = go->GetComponent<UIWrapItemTween>()) {
        tween->SetActive(value, smoothly);
    } else if (smoothly) {
        go->AddComponent<UIWrapItemTween>()->SetActive(value, true);
    } else {
        go->SetActive(value);
    }
}

void UIWrapItemTween::Position(SceneObject* go, Vec2 value, Vec2 pivot, Vec2 size, bool smoothly) {
    if (!go || go->IsDestroyed()) return;
    Ref<torvex::RectTransform> rt = RectOf(*go);
    if (!rt) return;
    // Offset from the parent's pivot to the middle of the anchors, as a fraction of the parent's
    // size. With both anchors at (0, 1), pivot (0.5, 0.5), size (200, 100) and value (0, 0) it is
    // (-0.5, 0.5), and the position becomes (100, -50).
    const Vec2 anchor = (rt->anchorMin() + rt->anchorMax()) * 0.5f - pivot;
    const Vec2 position{value.x - size.x * anchor.x, value.y - size.y * anchor.y};
    auto tween = go->GetComponent<UIWrapItemTween>();
    if (!tween && !smoothly) {
        rt->SetAnchoredPosition(position);
        return;
    }
    if (!tween) tween = go->AddComponent<UIWrapItemTween>();
    tween->SetPosition(position, smoothly);
}

void UIWrapItemTween::Init() {
    // Each public path comes through here, and the first one does the work. The carrier is chosen
    // once, so one added to the object later is not picked up.
    if (mIsInit) return;
    mIsInit = true;
    mGo = Ref<SceneObject>(sceneObject());
    if (!mGo) return;
    mTrans = RectOf(*mGo);
    mGroup = mGo->GetComponent<torvex::CanvasGroup>();
    if (!mGroup && mTrans) mGroup = mGo->AddComponent<torvex::CanvasGroup>();
    mSr = mGo->GetComponent<torvex::SpriteRenderer>();
    if (mTrans) mTarget = mTrans->anchoredPosition();
    // The fade clock rests at its end. A tween started by SetPosition alone thus brings a
    // differing alpha to mAlpha in one step; only SetActive winds the clock back.
    mFadeTime = fadeTime;
    if (!mGroup && !mSr) {
        mLight = mGo->GetComponent<torvex::Light>();
        if (mLight) {
            mBaseIntensity = mLight->intensity();
        } else if (auto r = mGo->GetComponent<torvex::Renderer>()) {
            mMat = r->material();
        }
    }
}

void UIWrapItemTween::Awake() { Init(); }

float UIWrapItemTween::alpha() {
    Init();
    if (mGroup) return mGroup->alpha();
    if (mSr) return mSr->color().a;
    if (mMat) return mMat->color().a;
    return 1.0f;
}

void UIWrapItemTween::SetAlpha(float value) {
    Init();
    if (mGroup) {
        mGroup->SetAlpha(value);
    } else if (mSr) {
        torvex::Color c = mSr->color();
        c.a = value;
        mSr->SetColor(c);
    } else if (mMat) {
        torvex::Color c = mMat->color();
        c.a = value;
        mMat->SetColor(c);
    } else if (mLight) {
        mLight->SetIntensity(mBaseIntensity * value);
    }
}

void UIWrapItemTween::PlaceAtTarget() {
    if (mTrans) mTrans->SetAnchoredPosition(mTarget);
}

void UIWrapItemTween::SetActive(bool value, bool smoothly) {
    Init();
    if (!mGo) return;
    if (value) {
        mAlpha = 1.0f;
        if (!smoothly) {
            mGo->SetActive(true);
            SetAlpha(1.0f);
            return;
        }
        // Only a hidden object starts from alpha 0; one caught while fading out goes on from the
        // alpha it has.
        if (!mGo->activeInHierarchy()) {
            mGo->SetActive(true);
            SetAlpha(0.0f);
        }
        // Starts the clock at the share already covered: alpha 0.25 with a fadeTime of 0.2 starts
        // at 0.05. Hiding mirrors this with 1 - alpha.
        mFadeTime = alpha() * fadeTime;
        SetEnabled(true);
        return;
    }
    mAlpha = 0.0f;
    if (smoothly && mGo->activeInHierarchy()) {
        mFadeTime = (1.0f - alpha()) * fadeTime;
        SetEnabled(true);
        return;
    }
    SetAlpha(0.0f);
    mGo->SetActive(false);
}

void UIWrapItemTween::SetPosition(Vec2 value, bool smoothly) {
    Init();
    mTarget = value;
    if (smoothly && mGo && mGo->activeInHierarchy()) {
        SetEnabled(true);
        return;
    }
    PlaceAtTarget();
}

void UIWrapItemTween::OnEnable() {
    Init();
    mThreshold = 0.0f;
}

void UIWrapItemTween::OnDisable() {
    SetAlpha(mAlpha);
    mFadeTime = fadeTime;
    PlaceAtTarget();
}

void UIWrapItemTween::Update() {
    const float dt = torvex::Time::unscaledDeltaTime();
    float a = alpha();
    if (a != mAlpha) {
        if (fadeTime > 0.0001f) {
            mFadeTime += dt;
            // The share is applied to the remaining gap, so the fade runs ahead of linear: from 0
            // to 1 with steps of a quarter of fadeTime, alpha goes 0.25, 0.625, 0.906, 1. With a
            // light or no carrier alpha() stays 1, so a hide gives 1 minus the share and still
            // reaches 0.
            a = a + (mAlpha - a) * std::clamp(mFadeTime / fadeTime, 0.0f, 1.0f);
        } else {
            a = mAlpha;
        }
        SetAlpha(a);
    }
    // While hiding, the spring is skipped; the item takes its target position only when the fade
    // has reached 0, just before it is deactivated.
    if (mAlpha == 0.0f) {
        if (a == 0.0f) {
            PlaceAtTarget();
            SetEnabled(false);
            if (mGo) mGo->SetActive(false);
        }
        return;
    }
    if (!mTrans) {
        if (a == mAlpha) SetEnabled(false);
        return;
    }
    const Vec2 position = mTrans->anchoredPosition();
    // The move ends when the squared distance is down to 0.00001 of its first value: from 100
    // units away that is 0.1, or about 0.32 units. Zero means not yet measured, and OnEnable
    // resets it so that a new run measures again.
    if (mThreshold == 0.0f) mThreshold = 0.00001f * (mTarget - position).SqrMagnitude();
    const Vec2 moved = UIMath::SpringLerp(position, mTarget, strength, dt);
    mTrans->SetAnchoredPosition(moved);
    if (mThreshold >= (mTarget - moved).SqrMagnitude()) {
        mTrans->SetAnchoredPosition(mTarget);
        // The position may arrive before the fade does; the component stays enabled until both are
        // done.
        if (a == mAlpha) SetEnabled(false);
    }
}

}  // namespace vask
