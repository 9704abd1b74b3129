/*
 * Offers the easing curves in two ways: GetValue picks one by number at run time, and the inline
 * functions name one at compile time. Both hand their arguments to the tween library unchanged, so
 * the shape of a curve and the treatment of a value outside its usual range are decided there. The
 * functions are static and share no data, so they need no instance and no order of calls.
 */
#pragma once
// The system's easing facade over the tween library's curves: one number names one curve on both
// sides. Stateless; the type is also a script component without behaviour of its own.

#include "platform/engine/ScriptComponent.h"
#include "platform/tween/Ease.h"

namespace vask {

// A new curve needs a wrapper here to be called by name, and an entry in the library's EaseType
// and Curve to be reached through GetValue.
class EaseFunctions : public torvex::ScriptComponent {
public:
    using EaseType = tween::EaseType;

    // The registration names the type and its base but lists no fields, as the class has none of
    // its own.
    static const corelib::Type& StaticType();
    const corelib::Type* GetType() const noexcept override { return &StaticType(); }

    // Curve `easeType` for 0..31; 32 (punch) and every other number give 0.
    static float GetValue(EaseType easeType, float start, float end, float value);

    // In these wrappers `s`, `e` and `v` are the start, end and value of GetValue, in the same
    // order. All three are floats, so swapped arguments compile without complaint. The functions
    // from here to easeInOutElastic number thirty-two, as many as the curve numbers 0..31. A
    // curve's number comes from tween::EaseType, not from its place in this list, so reordering
    // the list changes no result.
    static float easeInQuad(float s, float e, float v) { return tween::ease::EaseInQuad(s, e, v); }
    static float easeOutQuad(float s, float e, float v) { return tween::ease::EaseOutQuad(s, e, v); }
    static float easeInOutQuad(float s, float e, float v) { return tween::ease::EaseInOutQuad(s, e, v); }
    static float easeInCubic(float s, float e, float v) { return tween::ease::EaseInCubic(s, e, v); }
    static float easeOutCubic(float s, float e, float v) { return tween::ease::EaseOutCubic(s, e, v); }
    static float easeInOutCubic(float s, float e, float v) { return tween::ease::EaseInOutCubic(s, e, v); }
    static float easeInQuart(float s, float e, float v) { return tween::ease::EaseInQuart(s, e, v); }
    static float easeOutQuart(float s, float e, float v) { return tween::ease::EaseOutQuart(s, e, v); }
    static float easeInOutQuart(float s, float e, float v) { return tween::ease::EaseInOutQuart(s, e, v); }
    static float easeInQuint(float s, float e, float v) { return tween::ease::EaseInQuint(s, e, v); }
    static float easeOutQuint(float s, float e, float v) { return tween::ease::EaseOutQuint(s, e, v); }
    static float easeInOutQuint(float s, float e, float v) { return tween::ease::EaseInOutQuint(s, e, v); }
    static float easeInSine(float s, float e, float v) { return tween::ease::EaseInSine(s, e, v); }
    static float easeOutSine(float s, float e, float v) { return tween::ease::EaseOutSine(s, e, v); }
    static float easeInOutSine(float s, float e, float v) { return tween::ease::EaseInOutSine(s, e, v); }
    static float easeInExpo(float s, float e, float v) { return tween::ease::EaseInExpo(s, e, v); }
    static float easeOutExpo(float s, float e, float v) { return tween::ease::EaseOutExpo(s, e, v); }
    static float easeInOutExpo(float s, float e, float v) { return tween::ease::EaseInOutExpo(s, e, v); }
    static float easeInCirc(float s, float e, float v) { return tween::ease::EaseInCirc(s, e, v); }
    static float easeOutCirc(float s, float e, float v) { return tween::ease::EaseOutCirc(s, e, v); }
    static float easeInOutCirc(float s, float e, float v) { return tween::ease::EaseInOutCirc(s, e, v); }
    // Linear and spring each have a single form, unlike the families with in, out and in-out
    // variants.
    static float linear(float s, float e, float v) { return tween::ease::Linear(s, e, v); }
    static float spring(float s, float e, float v) { return tween::ease::Spring(s, e, v); }
    static float easeInBounce(float s, float e, float v) { return tween::ease::EaseInBounce(s, e, v); }
    static float easeOutBounce(float s, float e, float v) { return tween::ease::EaseOutBounce(s, e, v); }
    static float easeInOutBounce(float s, float e, float v) { return tween::ease::EaseInOutBounce(s, e, v); }
    static float easeInBack(float s, float e, float v) { return tween::ease::EaseInBack(s, e, v); }
    static float easeOutBack(float s, float e, float v) { return tween::ease::EaseOutBack(s, e, v); }
    static float easeInOutBack(float s, float e, float v) { return tween::ease::EaseInOutBack(s, e, v); }
    static float easeInElastic(float s, float e, float v) { return tween::ease::EaseInElastic(s, e, v); }
    static float easeOutElastic(float s, float e, float v) { return tween::ease::EaseOutElastic(s, e, v); }
    static float easeInOutElastic(float s, float e, float v) { return tween::ease::EaseInOutElastic(s, e, v); }
    static float clerp(float s, float e, float v) { return tween::ease::Clerp(s, e, v); }
    // Takes an amplitude in place of a start and an end, so it does not fit the three-argument
    // call that GetValue makes. It has to be called by name; asking GetValue for number 32 gives
    // 0.
    static float punch(float amplitude, float v) { return tween::ease::Punch(amplitude, v); }
};

}  // namespace vask
