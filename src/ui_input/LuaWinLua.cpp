// The Lua class "LuaWin": the window's settings, drawing order, group alpha and animation
// adapter as variables.

#include <cmath>
#include <limits>

#include "lua_host/bindings/BindSupport.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/lua/Binder.h"
#include "platform/lua/Stack.h"
#include "platform/lua/ValueTypes.h"
#include "ui_input/LuaWin.h"

namespace vask {

namespace {

// Toward zero; out of range ends at the nearest bound, NaN at 0.
int32_t Truncate(double v) {
    // NaN compares false with both bounds, so without this exit it would pass the clamp and reach
    // the cast, which is undefined for it.
    if (std::isnan(v)) return 0;
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    // The clamp has to come before the cast, because converting a double outside the int32_t range
    // is undefined. 3000000000.0 ends at 2147483647, and -2.7 becomes -2.
    return static_cast<int32_t>(std::trunc(v < lo ? lo : (v > hi ? hi : v)));
}

// Reading this from Lua can change the object, since CheckCanvas turns override sorting on when it
// first takes the canvas.
torvex::Canvas* Panel(LuaWin& w) { return w.CheckCanvas(); }
AnimationAdapter* Anima(LuaWin& w) { return w.anima(); }
void SetAnima(LuaWin& w, AnimationAdapter* a) { w.mAnima = torvex::Ref<AnimationAdapter>(a); }
int32_t Depth(LuaWin& w) { return w.depth(); }
void WSetDepth(LuaWin& w, int32_t v) { w.SetDepth(v); }
float Alpha(LuaWin& w) { return w.alpha(); }
void WSetAlpha(LuaWin& w, float v) { w.SetAlpha(v); }
bool IsFloat(LuaWin& w) { return w.mIsFloat; }
// Goes through SetIsFloat rather than the field, because listening to the global press must start
// and stop together with the flag.
void WSetIsFloat(LuaWin& w, bool v) { w.SetIsFloat(v); }
double Mutex(LuaWin& w) { return w.mMutex; }
void SetMutex(LuaWin& w, double v) { w.mMutex = Truncate(v); }
double Sort(LuaWin& w) { return w.mSort; }
void SetSort(LuaWin& w, double v) { w.mSort = Truncate(v); }
int32_t Style(LuaWin& w) { return static_cast<int32_t>(w.mSizeStyle); }
void SetStyle(LuaWin& w, int32_t v) { w.mSizeStyle = static_cast<LuaWin::SizeStyle>(v); }
// The rectangle goes out as a copy, so a script that edits it must assign it back to "bounds" to
// change mRect.
torvex::Rect Bounds(LuaWin& w) { return w.mRect; }
void SetBounds(LuaWin& w, torvex::Rect r) { w.mRect = r; }

}  // namespace

void LuaWin::Register(luart::LuaState& state) {
    // Field entries reach the member directly. Var entries go through the functions above, where
    // access needs a conversion, a fallback or a side effect in the window.
    bind::BindClass<"LuaWin", LuaWin, LuaContainer>(state)
        .Raw("__eq", luart::ObjectEquals)
        .Raw("__tostring", luart::ObjectToString)
        .ReadOnly<"panel", &Panel>()
        .Var<"anima", &Anima, &SetAnima>()
        .Var<"depth", &Depth, &WSetDepth>()
        .Var<"alpha", &Alpha, &WSetAlpha>()
        .Field<"autoHide", &LuaWin::mAutoHide>()
        .Var<"isFloat", &IsFloat, &WSetIsFloat>()
        .Field<"floatLower", &LuaWin::mFloatLower>()
        .Field<"isFixed", &LuaWin::mIsFixed>()
        .Field<"isBackLayer", &LuaWin::mIsBackLayer>()
        .Field<"noCover", &LuaWin::mNoCover>()
        .Var<"mutex", &Mutex, &SetMutex>()
        .Var<"sort", &Sort, &SetSort>()
        .Field<"lifeTime", &LuaWin::mLifeTime>()
        .Var<"sizeStyle", &Style, &SetStyle>()
        .Var<"bounds", &Bounds, &SetBounds>()
        .End();
}

}  // namespace vask
