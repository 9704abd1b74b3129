#pragma once
// How the grid shows, hides and places its items: a fade through the object's alpha carrier
// (group alpha, sprite renderer colour, the renderer's own material colour, light intensity)
// and a spring move of the anchored position, stepped while the component is enabled.
// Disabling it ends an interrupted tween in its final state.

#include "platform/engine/Light.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ScriptComponent.h"
#include "platform/engine/SpriteRenderer.h"
#include "platform/engine/assets/Material.h"
#include "platform/engine/math/Vec.h"
#include "platform/engine/ui/CanvasGroup.h"

namespace vask {

class UIWrapItemTween : public torvex::ScriptComponent {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // Shows or hides `go`: through its tween when it has one; else smoothly through a new one,
    // or at once by activating or deactivating it.
    static void Active(torvex::SceneObject* go, bool value, bool smoothly);
    // Places `go` at `value` relative to its parent's pivot (`pivot` and `size` are the
    // parent's pivot and rect size), through its tween when it has one or `smoothly`, else at
    // once. Nothing for an object without a rect transform.
    static void Position(torvex::SceneObject* go, torvex::Vec2 value, torvex::Vec2 pivot, torvex::Vec2 size,
                         bool smoothly);

    void SetActive(bool value, bool smoothly);
    void SetPosition(torvex::Vec2 value, bool smoothly);
    // The alpha of the first carrier the object has; 1 with none or a light.
    float alpha();
    void SetAlpha(float value);
    bool isActive() const noexcept { return mAlpha != 0.0f; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    float strength = 9.0f;
    float fadeTime = 0.2f;
    torvex::Ref<torvex::SceneObject> mGo;
    torvex::Ref<torvex::RectTransform> mTrans;
    torvex::Ref<torvex::CanvasGroup> mGroup;
    torvex::Ref<torvex::SpriteRenderer> mSr;
    torvex::Ref<torvex::Light> mLight;
    torvex::Ref<torvex::Material> mMat;
    float mBaseIntensity = 1.0f;
    bool mIsInit = false;
    float mAlpha = 1.0f;
    float mThreshold = 0.0f;
    torvex::Vec2 mTarget{};
    float mFadeTime = 0.0f;

private:
    void Init();
    void PlaceAtTarget();
};

}  // namespace vask
