#pragma once
// Screen layout adaptation: a screen's root re-lays out its named panels (top bar, tab bar,
// content, options, centred design box) for the aspect ratio, the orientation and the
// device's safe area whenever the screen turns or resizes, at once or with a short ease-out
// animation. Main thread only.

#include <array>
#include <cstdint>
#include <memory>

#include "platform/corelib/Delegate.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Routine.h"
#include "platform/engine/ScriptComponent.h"
#include "platform/engine/math/Vec.h"

namespace vask {

class BaseUIAdapt : public torvex::ScriptComponent {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    enum class Fit : int32_t { Fixed = 0, Unidirection = 1, Bidirection = 2 };
    // Flags. Top..Right name the device's edges in its natural portrait position.
    enum class SafeArea : int32_t { None = 0, Constrained = 1, Top = 2, Bottom = 4, Left = 8, Right = 16 };

    struct Style {
        Fit fit = Fit::Fixed;
        SafeArea safeArea = SafeArea::None;
        float portraitHeight = 0.0f;
        float landscapeHeight = 0.0f;
    };

    // The layout computed for one panel; an absent panel (no component) stays all zeros.
    struct UITrans {
        UITrans() = default;
        explicit UITrans(torvex::Component* c) : cmp(c) {}
        torvex::Component* cmp = nullptr;
        torvex::Vec2 anMin{}, anMax{}, ofMin{}, ofMax{};

        void ApplyHorizontalFixed(float width);
        void ApplyHorizontalAuto(SafeArea sa, int o);
        void ApplyVerticalFixed(float height, float top);
        void ApplyVerticalAuto(SafeArea sa, int o, float top);
    };

    class AdaptTween {
    public:
        virtual ~AdaptTween() = default;
        // Puts the panel at `factor` (0..1) of its way from its old to its new layout.
        virtual void Sample(float factor) = 0;
    };

    class AdaptTweener {
    public:
        static constexpr float TIME = 0.2f;
        std::array<std::shared_ptr<AdaptTween>, 4> tweens{};
        float time = 0.0f;

        // One frame of `dt` real seconds; false once the end is reached (the slots are emptied).
        bool Step(float dt);
        // Jumps to the end and empties the slots.
        void Done();

    private:
        void SampleAll(float f);
    };

    static constexpr const char* PANEL_TOP = "pnl_top";
    static constexpr const char* PANEL_TAB = "pnl_tab";
    static constexpr const char* PANEL_SHOW = "pnl_show";
    static constexpr const char* PANEL_OPT = "pnl_opt";
    static constexpr const char* PANEL_ROOT = "pnl_root";
    static constexpr int PANEL_COUNT = 4;

    // Class state, shared by every instance.
    static corelib::Event<void()> _OnResize;
    static torvex::Vec2 _BaseEdge;
    static float _BaseRatio;

    static float BaseRatio();
    // A different value is stored and the letterbox margins are computed again.
    static void SetBaseRatio(float ratio);
    // The class's own resize step: letterbox margins, then a re-layout of every enabled
    // instance when the size changed without a rotation.
    static void OnScreenResizeStatic();

    static int TransEdge(int s, int o);
    static float GetSafeEdge(SafeArea cur, SafeArea s, int o);

    // Instance resize handler: a re-layout for the current orientation without animation.
    void OnScreenResize();
    // Orientation handler: a re-layout for `o`, animated when animateSmoothly.
    void OnScreenRotation(int o);
    void OnScreenRotation(int o, bool anim);

    void StopTween();
    void SetTween(int pos, std::shared_ptr<AdaptTween> tween);
    void StartTween();

    void OnEnable() override;
    void OnDisable() override;

    // The panel's component for a child transform (or null), its size, its layout and its tween.
    virtual torvex::Component* CheckTransform(torvex::Transform* t) = 0;
    virtual void CheckSize(torvex::Component* cmp, float& width, float& height) = 0;
    virtual void ApplyUITrans(const UITrans& ut) = 0;
    virtual std::shared_ptr<AdaptTween> ApplyTween(const UITrans& ut) = 0;

    Style mTopStyle, mTabStyle, mShowStyle, mOptStyle, mRootStyle;
    bool animateSmoothly = false;
    std::shared_ptr<AdaptTweener> mTweener;

    // Test support: the class state back to before its first use.
    static void ResetForTest();

private:
    static void EnsureClassInit();
    static torvex::Routine RunTweener(std::shared_ptr<AdaptTweener> tweener);
    corelib::Delegate<void()> ResizeHandler();
    corelib::Delegate<void(int)> RotationHandler();

    torvex::RoutineHandle mRoutine;
};

// Run-time types of the style, its fit and its safe-area flags (the panels' styles are template fields).
const corelib::Type& StaticTypeOf(const BaseUIAdapt::Fit*);
const corelib::Type& StaticTypeOf(const BaseUIAdapt::SafeArea*);
const corelib::Type& StaticTypeOf(const BaseUIAdapt::Style*);

class UIAdapt : public BaseUIAdapt {
public:
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    class TweenRT : public AdaptTween {
    public:
        TweenRT(torvex::RectTransform* rect, const UITrans& target);
        void Sample(float factor) override;

        torvex::Ref<torvex::RectTransform> rt;
        std::array<torvex::Vec2, 4> from{};
        UITrans ut;
    };

    torvex::Component* CheckTransform(torvex::Transform* t) override;
    void CheckSize(torvex::Component* cmp, float& width, float& height) override;
    void ApplyUITrans(const UITrans& ut) override;
    std::shared_ptr<AdaptTween> ApplyTween(const UITrans& ut) override;
};

}  // namespace vask
