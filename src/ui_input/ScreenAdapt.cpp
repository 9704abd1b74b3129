/*
 * Computes anchors and offsets for up to five named child panels and writes them to their rects,
 * either at once or through a short tween. The class-wide resize step turns the screen size into
 * letterbox margins first, then raises an event that makes enabled components lay themselves out
 * again. Each layout is built in local UITrans values: the top and tab bars come first because the
 * content and options panels are measured against them. The base class does the arithmetic and the
 * timing, while the derived class reads and writes the actual rects. Subscriptions made on enable
 * are undone on disable, which also brings a running animation to its end.
 */
#include "ui_input/ScreenAdapt.h"

#include <algorithm>
#include <cmath>

#include "core/ScreenEvent.h"
#include "platform/engine/Screen.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"

namespace vask {

namespace {

using Fit = BaseUIAdapt::Fit;
using SafeArea = BaseUIAdapt::SafeArea;

// These bits must equal the SafeArea values: TransEdge compares them with a cast SafeArea, and its
// result is tested against a style's flags.
constexpr int kTop = 2, kBottom = 4, kLeft = 8, kRight = 16;
// Guards the one subscription to ScreenEvent; ResetForTest uses it to know whether there is one to
// remove.
bool classInit = false;

bool Has(SafeArea flags, int bit) { return (static_cast<int>(flags) & bit) != 0; }
bool Portrait(int o) { return o == 1 || o == 2; }

}  // namespace

corelib::Event<void()> BaseUIAdapt::_OnResize;
// Letterbox margins as fractions of the screen, in the device's natural portrait frame: x for its
// left and right edges, y for its top and bottom. At most one of the two is non-zero.
torvex::Vec2 BaseUIAdapt::_BaseEdge{};
// Long side over short side, so the same value serves portrait and landscape.
float BaseUIAdapt::_BaseRatio = 16.0f / 9.0f;

// --- layout helpers -------------------------------------------------------------------------

void BaseUIAdapt::UITrans::ApplyHorizontalFixed(float width) {
    // Both anchors sit on the centre line, so the offsets alone give the width: 300 becomes -150
    // to 150.
    anMin.x = 0.5f;
    anMax.x = 0.5f;
    ofMin.x = -width / 2.0f;
    ofMax.x = width / 2.0f;
}

// Stretches between the two side margins. With margins of 0.05 left and 0 right the anchors are
// 0.05 and 1, and zero offsets put the edges exactly on them.
void BaseUIAdapt::UITrans::ApplyHorizontalAuto(SafeArea sa, int o) {
    anMin.x = GetSafeEdge(sa, SafeArea::Left, o);
    anMax.x = 1.0f - GetSafeEdge(sa, SafeArea::Right, o);
    ofMin.x = 0.0f;
    ofMax.x = 0.0f;
}

// Centres the panel in the height left below the top bar. `top` is the bar's lower offset, zero or
// negative for a bar that hangs down: height 600 with top -100 gives -350 to 250, a centre shifted
// down by 50.
void BaseUIAdapt::UITrans::ApplyVerticalFixed(float height, float top) {
    anMin.y = 0.5f;
    anMax.y = 0.5f;
    ofMin.y = (top - height) / 2.0f;
    ofMax.y = (top + height) / 2.0f;
}

// Stretches between the bottom and top margins, then moves the upper edge by `top` so that the
// panel begins under the top bar.
void BaseUIAdapt::UITrans::ApplyVerticalAuto(SafeArea sa, int o, float top) {
    anMin.y = GetSafeEdge(sa, SafeArea::Bottom, o);
    anMax.y = 1.0f - GetSafeEdge(sa, SafeArea::Top, o);
    ofMin.y = 0.0f;
    ofMax.y = top;
}

// --- tweener --------------------------------------------------------------------------------

void BaseUIAdapt::AdaptTweener::SampleAll(float f) {
    for (auto& t : tweens)
        if (t) t->Sample(f);
}

bool BaseUIAdapt::AdaptTweener::Step(float dt) {
    time += dt;
    // The power 0.3 makes a fast start and a slow end: halfway through TIME the factor is already
    // about 0.81. The clamp makes the last factor exactly 1, which ends the animation on the
    // target even when a long frame overshoots.
    const float f = std::pow(std::clamp(time / TIME, 0.0f, 1.0f), 0.3f);
    SampleAll(f);
    if (f < 1.0f) return true;
    tweens = {};
    return false;
}

// Sampling at 1 before the slots are emptied leaves the panels on their targets rather than
// partway.
void BaseUIAdapt::AdaptTweener::Done() {
    time = TIME;
    SampleAll(1.0f);
    tweens = {};
}

// The shared pointer is taken by value, so the coroutine keeps the tweener alive by itself.
// Unscaled time keeps the animation moving at its own pace when game time is slowed or paused.
torvex::Routine BaseUIAdapt::RunTweener(std::shared_ptr<AdaptTweener> tweener) {
    while (tweener->Step(torvex::Time::unscaledDeltaTime())) co_yield nullptr;
}

// --- class state ----------------------------------------------------------------------------

void BaseUIAdapt::EnsureClassInit() {
    if (classInit) return;
    // Set before the work below, so a nested call returns at once and the resize handler is added
    // once.
    classInit = true;
    _BaseRatio = 16.0f / 9.0f;
    ScreenEvent::AddOnResize(&BaseUIAdapt::OnScreenResizeStatic);
    // The margins of the screen the class first meets; a screen that never changes size
    // would otherwise keep zero margins for good.
    OnScreenResizeStatic();
}

float BaseUIAdapt::BaseRatio() {
    EnsureClassInit();
    return _BaseRatio;
}

// The ratio is long side over short side, as in OnScreenResizeStatic. An equal value returns early
// and so causes no new layout.
void BaseUIAdapt::SetBaseRatio(float ratio) {
    EnsureClassInit();
    if (ratio == _BaseRatio) return;
    _BaseRatio = ratio;
    OnScreenResizeStatic();
}

void BaseUIAdapt::OnScreenResizeStatic() {
    const float w = static_cast<float>(torvex::Screen::width());
    const float h = static_cast<float>(torvex::Screen::height());
    // The longer side is divided by the shorter, so turning the device does not change the ratio.
    const float a = w < h ? h / w : w / h;
    // A squarer screen than the base gets margins on its long sides, a longer one on its short
    // ends. With base 16:9, a 4:3 screen gives x = (1 - 0.75) / 2 = 0.125, and a 2:1 screen gives
    // y = (1 - 0.889) / 2, about 0.056.
    if (a < _BaseRatio)
        _BaseEdge = {(1.0f - a / _BaseRatio) * 0.5f, 0.0f};
    else if (a > _BaseRatio)
        _BaseEdge = {0.0f, (1.0f - _BaseRatio / a) * 0.5f};
    else
        _BaseEdge = {0.0f, 0.0f};  // the base ratio itself needs no letterbox
    // A resize that comes with a rotation is left to the rotation handlers, which run after.
    if (torvex::Screen::orientation() == ScreenEvent::lastScreenOrientation()) _OnResize.Raise();
}

// The ScreenEvent handler is removed while classInit still tells that it was added; otherwise the
// next initialisation would add it a second time.
void BaseUIAdapt::ResetForTest() {
    if (classInit) ScreenEvent::RemoveOnResize(&BaseUIAdapt::OnScreenResizeStatic);
    classInit = false;
    _OnResize.Clear();
    _BaseEdge = {};
    _BaseRatio = 16.0f / 9.0f;
}

// Converts a screen edge into the device edge that lies there in orientation `o`, both as flag
// bits. For the screen's top (2) in orientation 3 it reads row 0, column 2, and returns the
// device's right edge (16). An unknown edge or orientation gives 0, which matches no flag.
int BaseUIAdapt::TransEdge(int s, int o) {
    static constexpr int kEdges[4] = {kTop, kBottom, kLeft, kRight};
    // Rows: screen edge top, bottom, left, right; columns: orientation 1..4.
    static constexpr int kMap[4][4] = {
        {kTop, kBottom, kRight, kLeft},
        {kBottom, kTop, kLeft, kRight},
        {kLeft, kRight, kTop, kBottom},
        {kRight, kLeft, kBottom, kTop},
    };
    if (o < 1 || o > 4) return 0;
    for (int i = 0; i < 4; ++i)
        if (kEdges[i] == s) return kMap[i][o - 1];
    return 0;
}

// Returns the margin, as a fraction of the screen, that a style with flags `cur` keeps at screen
// edge `s`. Safe-area and letterbox margins are both looked up by device edge, so the screen edge
// is translated first.
float BaseUIAdapt::GetSafeEdge(SafeArea cur, SafeArea s, int o) {
    if (cur == SafeArea::None) return 0.0f;
    const int t = TransEdge(static_cast<int>(s), o);
    const torvex::Vec4 safe = ScreenEvent::safeEdge();
    float margin = 0.0f, base = 0.0f;
    switch (t) {
        case kTop: margin = safe.w; base = _BaseEdge.y; break;
        case kBottom: margin = safe.y; base = _BaseEdge.y; break;
        case kLeft: margin = safe.x; base = _BaseEdge.x; break;
        case kRight: margin = safe.z; base = _BaseEdge.x; break;
        default: break;
    }
    // The flag is tested for the device edge, not the screen edge: a style with just Top gets no
    // margin at the screen's top in orientation 3, where the device's right edge lies.
    const bool has = Has(cur, t);
    if (!Has(cur, static_cast<int>(SafeArea::Constrained))) return has ? margin : 0.0f;
    // A constrained style keeps the letterbox margin even on edges it has no flag for. With base
    // 0.056 and a safe margin of 0.04, a flagged edge gets 0.056; without Constrained it would get
    // 0.04.
    return has ? std::max(base, margin) : base;
}

// --- instance -------------------------------------------------------------------------------

corelib::Delegate<void()> BaseUIAdapt::ResizeHandler() {
    return corelib::Delegate<void()>::Bind(this, static_cast<void (BaseUIAdapt::*)()>(&BaseUIAdapt::OnScreenResize));
}

// The cast picks the one-argument overload of OnScreenRotation.
corelib::Delegate<void(int)> BaseUIAdapt::RotationHandler() {
    return corelib::Delegate<void(int)>::Bind(this,
                                              static_cast<void (BaseUIAdapt::*)(int)>(&BaseUIAdapt::OnScreenRotation));
}

// The class is initialised first so that the margins exist before the layout at the end reads
// them. That layout also catches up with turns and resizes missed while the component was
// disabled.
void BaseUIAdapt::OnEnable() {
    EnsureClassInit();
    _OnResize.Add(ResizeHandler());
    ScreenEvent::AddOnRotation(RotationHandler());
    OnScreenRotation(ScreenEvent::lastScreenOrientation(), animateSmoothly);
}

// Stopping the tween puts the panels on their targets, so a component disabled in mid-animation
// does not leave them halfway.
void BaseUIAdapt::OnDisable() {
    _OnResize.Remove(ResizeHandler());
    ScreenEvent::RemoveOnRotation(RotationHandler());
    StopTween();
}

void BaseUIAdapt::OnScreenResize() { OnScreenRotation(torvex::Screen::orientation(), false); }

void BaseUIAdapt::OnScreenRotation(int o) { OnScreenRotation(o, animateSmoothly); }

// The tweener object is kept for the next animation; only its slots and the routine are dropped.
void BaseUIAdapt::StopTween() {
    if (!mTweener) return;
    mTweener->Done();
    StopRoutine(mRoutine);
    mRoutine = {};
}

// Positions outside 0 to 3 are ignored. A null tween empties its slot, which removes the target of
// an earlier animation.
void BaseUIAdapt::SetTween(int pos, std::shared_ptr<AdaptTween> tween) {
    if (pos < 0 || pos > 3) return;
    if (!mTweener) mTweener = std::make_shared<AdaptTweener>();
    mTweener->tweens[static_cast<size_t>(pos)] = std::move(tween);
}

void BaseUIAdapt::StartTween() {
    if (!mTweener) return;
    // One routine steps the tweener: a restart replaces the running one rather than doubling
    // its pace.
    if (mRoutine.IsRunning()) StopRoutine(mRoutine);
    // The tweener is reused, so its time may still stand at the end of the last run; without the
    // reset the first step would jump straight to the target.
    mTweener->time = 0.0f;
    mRoutine = StartRoutine(RunTweener(mTweener));
}

// Lays out all panels for orientation `o`. Offsets count from the anchors, so two panels meet by
// sharing an anchor and passing on an offset. Absent panels keep zero offsets, which lets later
// steps read them as bars of no height.
void BaseUIAdapt::OnScreenRotation(int o, bool anim) {
    // Orientation 5 leaves the present layout and a running animation untouched.
    if (o == 5) return;
    torvex::Transform* self = transform();
    auto panel = [&](const char* name) {
        torvex::Transform* child = self ? self->FindChild(name) : nullptr;
        return UITrans(child ? CheckTransform(child) : nullptr);
    };
    UITrans top = panel(PANEL_TOP), tab = panel(PANEL_TAB), show = panel(PANEL_SHOW), opt = panel(PANEL_OPT),
            root = panel(PANEL_ROOT);
    auto size = [&](const UITrans& ut) {
        torvex::Vec2 s{};
        CheckSize(ut.cmp, s.x, s.y);
        return s;
    };
    auto E = [&](const Style& st, SafeArea edge) { return GetSafeEdge(st.safeArea, edge, o); };
    const bool portrait = Portrait(o);

    if (top.cmp) {
        const Style& st = mTopStyle;
        // Both vertical anchors lie on the upper margin, so the bar's height comes from the
        // offsets and the bar hangs down from there.
        top.anMin.y = top.anMax.y = 1.0f - E(st, SafeArea::Top);
        top.ofMax.y = 0.0f;
        if (st.fit == Fit::Fixed) {
            const auto s = size(top);
            top.ApplyHorizontalFixed(s.x);
            top.ofMin.y = -s.y;
        } else {
            top.ofMin.y = portrait ? -st.portraitHeight : -st.landscapeHeight;
            top.ApplyHorizontalAuto(st.safeArea, o);
        }
    }
    // The lower edge of the top bar, measured from its anchor: a bar 100 high gives -100, and no
    // bar gives 0.
    const float T = top.ofMin.y;
    // Nothing has been written to a panel yet, so leaving here keeps the old layout whole.
    if (o < 1 || o > 4) return;

    if (root.cmp) {
        const Style& st = mRootStyle;
        // The two heights are the box's sides and change places with the orientation: with
        // portraitHeight 1280 and landscapeHeight 720 the box is 720 by 1280 in portrait and 1280
        // by 720 in landscape.
        const float bw = portrait ? st.landscapeHeight : st.portraitHeight;
        const float bh = portrait ? st.portraitHeight : st.landscapeHeight;
        root.anMin = root.anMax = {0.5f, 0.5f};
        root.ofMin = {-bw / 2.0f, -bh / 2.0f};
        root.ofMax = {bw / 2.0f, bh / 2.0f};
    }
    if (tab.cmp) {
        const Style& st = mTabStyle;
        // The tab bar stands on the lower margin and grows upwards, so its upper offset is its
        // height.
        tab.anMin.y = tab.anMax.y = E(st, SafeArea::Bottom);
        tab.ofMin.y = 0.0f;
        if (st.fit == Fit::Fixed) {
            const auto s = size(tab);
            tab.ApplyHorizontalFixed(s.x);
            tab.ofMax.y = s.y;
        } else {
            tab.ofMax.y = st.portraitHeight;
            tab.ApplyHorizontalAuto(st.safeArea, o);
        }
    }

    if (portrait) {
        if (show.cmp) {
            const Style& st = mShowStyle;
            // Takes the top bar's own anchor when there is one, because T is measured from it.
            show.anMax.y = top.cmp ? top.anMax.y : 1.0f - E(st, SafeArea::Top);
            show.ofMax.y = T;
            if (st.fit == Fit::Fixed) {
                const auto s = size(show);
                show.anMin.y = show.anMax.y;
                show.ofMin.y = show.ofMax.y - s.y;
                show.ApplyHorizontalFixed(s.x);
            } else if (st.fit == Fit::Unidirection) {
                show.anMin.y = show.anMax.y;
                show.ofMin.y = show.ofMax.y - st.portraitHeight;
                show.ApplyHorizontalAuto(st.safeArea, o);
            } else {
                // The lower offset stays open here: it depends on the options panel, which is
                // placed next, and is filled in after that.
                show.anMin.y = tab.cmp ? tab.anMin.y : E(st, SafeArea::Bottom);
                show.ApplyHorizontalAuto(st.safeArea, o);
            }
        }
        if (opt.cmp) {
            const Style& st = mOptStyle;
            opt.anMin.y = tab.cmp ? tab.anMin.y : E(st, SafeArea::Bottom);
            // The options panel stands on the upper edge of the tab bar.
            opt.ofMin.y = tab.ofMax.y;
            if (st.fit == Fit::Fixed) {
                const auto s = size(opt);
                opt.anMax.y = opt.anMin.y;
                opt.ofMax.y = opt.ofMin.y + s.y;
                opt.ApplyHorizontalFixed(s.x);
            } else if (st.fit == Fit::Unidirection || (show.cmp && mShowStyle.fit == Fit::Bidirection)) {
                // Two stretching panels would each wait for the other's edge, so in portrait the
                // content panel stretches and the options panel takes its style height.
                opt.anMax.y = opt.anMin.y;
                opt.ofMax.y = opt.ofMin.y + st.portraitHeight;
                opt.ApplyHorizontalAuto(st.safeArea, o);
            } else {
                opt.anMax.y = top.cmp ? top.anMax.y : 1.0f - E(st, SafeArea::Top);
                // The content panel does not stretch in this branch, so its lower edge is already
                // final and the options panel can grow up to it.
                opt.ofMax.y = show.cmp ? show.ofMin.y : T;
                opt.ApplyHorizontalAuto(st.safeArea, o);
            }
        }
        // Now the options panel's upper edge is known. With a tab bar of 100 and options of 200 it
        // lies at 300, and the content panel ends there.
        if (show.cmp && mShowStyle.fit == Fit::Bidirection) show.ofMin.y = opt.ofMax.y;
    } else {
        if (opt.cmp) {
            const Style& st = mOptStyle;
            // In landscape the options panel holds the right side and the content panel the left;
            // landscapeHeight then serves as a width.
            opt.anMax.x = 1.0f - E(st, SafeArea::Right);
            opt.ofMax.x = 0.0f;
            torvex::Vec2 s{};
            if (st.fit == Fit::Bidirection) {
                // The left offset waits for the content panel's right edge and is set after that
                // panel is placed.
                opt.anMin.x = tab.cmp ? tab.anMin.x : E(st, SafeArea::Left);
            } else if (st.fit == Fit::Unidirection) {
                opt.anMin.x = opt.anMax.x;
                opt.ofMin.x = -st.landscapeHeight;
            } else {
                // Kept outside this branch because the fixed height is needed again below.
                s = size(opt);
                opt.anMin.x = opt.anMax.x;
                opt.ofMin.x = -s.x;
            }
            opt.anMin.y = opt.anMax.y = tab.cmp ? tab.anMin.y : E(st, SafeArea::Bottom);
            opt.ofMin.y = tab.ofMax.y;
            opt.ofMax.y = opt.ofMin.y + (st.fit == Fit::Fixed ? s.y : st.portraitHeight);
        }
        if (show.cmp) {
            const Style& st = mShowStyle;
            show.anMin.x = tab.cmp ? tab.anMin.x : E(st, SafeArea::Left);
            show.ofMin.x = tab.ofMax.x;
            if (st.fit == Fit::Fixed) {
                const auto s = size(show);
                show.anMax.x = show.anMin.x;
                show.ofMax.x = show.ofMin.x + s.x;
                show.ApplyVerticalFixed(s.y, T);
            } else if (st.fit == Fit::Unidirection || (opt.cmp && mOptStyle.fit == Fit::Bidirection)) {
                // The reverse of portrait: when both panels stretch, the options panel gets the
                // free width and the content panel takes its style width.
                show.anMax.x = show.anMin.x;
                show.ofMax.x = show.ofMin.x + st.landscapeHeight;
                show.ApplyVerticalAuto(st.safeArea, o, T);
            } else {
                show.anMax.x = opt.cmp ? opt.anMax.x : 1.0f - E(st, SafeArea::Right);
                // The options panel does not stretch here, so its left edge is final.
                show.ofMax.x = opt.cmp ? opt.ofMin.x : 0.0f;
                show.ApplyVerticalAuto(st.safeArea, o, T);
            }
        }
        // With a content panel 400 wide that starts at offset 0, the options panel begins at 400.
        if (opt.cmp && mOptStyle.fit == Fit::Bidirection) opt.ofMin.x = show.ofMax.x;
    }

    if (anim && sceneObject() && sceneObject()->activeInHierarchy()) {
        // All four slots are replaced, so no tween of an earlier layout survives; an absent panel
        // puts null in its slot. Each new tween starts from where its panel stands now, even in
        // mid-animation.
        SetTween(0, ApplyTween(top));
        SetTween(1, ApplyTween(tab));
        SetTween(2, ApplyTween(show));
        SetTween(3, ApplyTween(opt));
        ApplyUITrans(root);  // the design box takes its place at once
        StartTween();
    } else {
        // A running animation would go on towards the layout it was started for.
        StopTween();
        // These writes must follow StopTween, whose last sample puts the panels on the old
        // targets.
        ApplyUITrans(top);
        ApplyUITrans(tab);
        ApplyUITrans(show);
        ApplyUITrans(opt);
        ApplyUITrans(root);
    }
}

// The pointer parameter is never read and just selects the overload. The local static makes the
// registration happen once, on first use.
const corelib::Type& StaticTypeOf(const BaseUIAdapt::Fit*) {
    static const corelib::Type& t = corelib::Type::Register<BaseUIAdapt::Fit>("BaseUIAdapt.Fit", "Vask")
                                        .EnumValue("Fixed", BaseUIAdapt::Fit::Fixed)
                                        .EnumValue("Unidirection", BaseUIAdapt::Fit::Unidirection)
                                        .EnumValue("Bidirection", BaseUIAdapt::Fit::Bidirection)
                                        .Done();
    return t;
}

// Flags: a template gives their sum as a number.
const corelib::Type& StaticTypeOf(const BaseUIAdapt::SafeArea*) {
    static const corelib::Type& t = corelib::Type::Register<BaseUIAdapt::SafeArea>("BaseUIAdapt.SafeArea", "Vask")
                                        .EnumValue("None", BaseUIAdapt::SafeArea::None)
                                        .EnumValue("Constrained", BaseUIAdapt::SafeArea::Constrained)
                                        .EnumValue("Top", BaseUIAdapt::SafeArea::Top)
                                        .EnumValue("Bottom", BaseUIAdapt::SafeArea::Bottom)
                                        .EnumValue("Left", BaseUIAdapt::SafeArea::Left)
                                        .EnumValue("Right", BaseUIAdapt::SafeArea::Right)
                                        .Done();
    return t;
}

const corelib::Type& StaticTypeOf(const BaseUIAdapt::Style*) {
    static const corelib::Type& t = corelib::Type::Register<BaseUIAdapt::Style>("BaseUIAdapt.Style", "Vask")
                                        .Field("fit", &BaseUIAdapt::Style::fit)
                                        .Field("safeArea", &BaseUIAdapt::Style::safeArea)
                                        .Field("portraitHeight", &BaseUIAdapt::Style::portraitHeight)
                                        .Field("landscapeHeight", &BaseUIAdapt::Style::landscapeHeight)
                                        .Done();
    return t;
}

// Registers the settings as fields; the tweener and its routine are run-time state and stay out.
const corelib::Type& BaseUIAdapt::StaticType() {
    static const corelib::Type& type = corelib::Type::Register<BaseUIAdapt>("BaseUIAdapt", "Vask")
                                           .Base<torvex::ScriptComponent>()
                                           .Field("mTopStyle", &BaseUIAdapt::mTopStyle)
                                           .Field("mTabStyle", &BaseUIAdapt::mTabStyle)
                                           .Field("mShowStyle", &BaseUIAdapt::mShowStyle)
                                           .Field("mOptStyle", &BaseUIAdapt::mOptStyle)
                                           .Field("mRootStyle", &BaseUIAdapt::mRootStyle)
                                           .Field("animateSmoothly", &BaseUIAdapt::animateSmoothly)
                                           .Done();
    return type;
}

// --- rect transforms ------------------------------------------------------------------------

namespace {
// Null and components that are not transforms come out of the dynamic_cast as null; the kind is
// then checked before the static_cast relies on it.
torvex::RectTransform* AsRect(torvex::Component* c) {
    auto* t = dynamic_cast<torvex::Transform*>(c);
    return t && t->IsRectTransform() ? static_cast<torvex::RectTransform*>(t) : nullptr;
}
torvex::Vec2 Lerp(torvex::Vec2 a, torvex::Vec2 b, float f) { return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f}; }
}  // namespace

// Records the rect's present layout as the starting point, so `rect` must not be null; ApplyTween
// checks that first.
UIAdapt::TweenRT::TweenRT(torvex::RectTransform* rect, const UITrans& target)
    : rt(rect), from{rect->anchorMin(), rect->anchorMax(), rect->offsetMin(), rect->offsetMax()}, ut(target) {}

void UIAdapt::TweenRT::Sample(float factor) {
    // The panel may be destroyed while the animation still runs.
    if (!torvex::Alive(rt)) return;
    const float f = std::clamp(factor, 0.0f, 1.0f);
    rt->SetAnchorMin(Lerp(from[0], ut.anMin, f));
    rt->SetAnchorMax(Lerp(from[1], ut.anMax, f));
    rt->SetOffsetMin(Lerp(from[2], ut.ofMin, f));
    rt->SetOffsetMax(Lerp(from[3], ut.ofMax, f));
}

// A child without a rect counts as absent, just like a missing one.
torvex::Component* UIAdapt::CheckTransform(torvex::Transform* t) {
    return t && t->IsRectTransform() ? t : nullptr;
}

// Fixed panels take their size from the live rect rather than from the style; without a rect it is
// zero.
void UIAdapt::CheckSize(torvex::Component* cmp, float& width, float& height) {
    const torvex::RectTransform* rt = AsRect(cmp);
    const torvex::Vec2 s = rt ? rt->sizeDelta() : torvex::Vec2{};
    width = s.x;
    height = s.y;
}

// Ignores a layout without a rect, so the caller can pass absent panels unchecked.
void UIAdapt::ApplyUITrans(const UITrans& ut) {
    torvex::RectTransform* rt = AsRect(ut.cmp);
    if (!rt) return;
    rt->SetAnchorMin(ut.anMin);
    rt->SetAnchorMax(ut.anMax);
    rt->SetOffsetMin(ut.ofMin);
    rt->SetOffsetMax(ut.ofMax);
}

// Returns null for an absent panel; the tweener skips empty slots.
std::shared_ptr<BaseUIAdapt::AdaptTween> UIAdapt::ApplyTween(const UITrans& ut) {
    torvex::RectTransform* rt = AsRect(ut.cmp);
    if (!rt) return nullptr;
    return std::make_shared<TweenRT>(rt, ut);
}

const corelib::Type& UIAdapt::StaticType() {
    static const corelib::Type& type =
        corelib::Type::Register<UIAdapt>("UIAdapt", "Vask").Base<BaseUIAdapt>().Done();
    return type;
}

}  // namespace vask
