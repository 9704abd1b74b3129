#pragma once
// The ease curves of the tween library, in single precision. A curve maps progress `value`
// (normally 0..1) to a value between `start` and `end`; the numbers 0..32 name them, in the
// order of EaseType. 32 (punch) takes other arguments and has no entry in Curve.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tween {

enum class EaseType : int32_t {
    easeInQuad = 0,
    easeOutQuad,
    easeInOutQuad,
    easeInCubic,
    easeOutCubic,
    easeInOutCubic,
    easeInQuart,
    easeOutQuart,
    easeInOutQuart,
    easeInQuint,
    easeOutQuint,
    easeInOutQuint,
    easeInSine,
    easeOutSine,
    easeInOutSine,
    easeInExpo,
    easeOutExpo,
    easeInOutExpo,
    easeInCirc,
    easeOutCirc,
    easeInOutCirc,
    linear,
    spring,
    easeInBounce,
    easeOutBounce,
    easeInOutBounce,
    easeInBack,
    easeOutBack,
    easeInOutBack,
    easeInElastic,
    easeOutElastic,
    easeInOutElastic,
    punch,
};

inline constexpr int kEaseTypeCount = 33;
// The last number with an entry in Curve.
inline constexpr int kLastCurve = 31;

// "easeInQuad" ... "punch"; "" outside 0..32.
std::string_view EaseTypeName(int type) noexcept;
// The number of a name (exact spelling); none for an unknown name.
std::optional<int> EaseTypeFromName(std::string_view name) noexcept;

namespace ease {

float EaseInQuad(float start, float end, float value);
float EaseOutQuad(float start, float end, float value);
float EaseInOutQuad(float start, float end, float value);
float EaseInCubic(float start, float end, float value);
float EaseOutCubic(float start, float end, float value);
float EaseInOutCubic(float start, float end, float value);
float EaseInQuart(float start, float end, float value);
float EaseOutQuart(float start, float end, float value);
float EaseInOutQuart(float start, float end, float value);
float EaseInQuint(float start, float end, float value);
float EaseOutQuint(float start, float end, float value);
float EaseInOutQuint(float start, float end, float value);
float EaseInSine(float start, float end, float value);
float EaseOutSine(float start, float end, float value);
float EaseInOutSine(float start, float end, float value);
float EaseInExpo(float start, float end, float value);
float EaseOutExpo(float start, float end, float value);
float EaseInOutExpo(float start, float end, float value);
float EaseInCirc(float start, float end, float value);
float EaseOutCirc(float start, float end, float value);
float EaseInOutCirc(float start, float end, float value);
// Clamps the progress to 0..1.
float Linear(float start, float end, float value);
// Clamps the progress to 0..1.
float Spring(float start, float end, float value);
float EaseInBounce(float start, float end, float value);
float EaseOutBounce(float start, float end, float value);
float EaseInOutBounce(float start, float end, float value);
float EaseInBack(float start, float end, float value);
float EaseOutBack(float start, float end, float value);
float EaseInOutBack(float start, float end, float value);
float EaseInElastic(float start, float end, float value);
float EaseOutElastic(float start, float end, float value);
float EaseInOutElastic(float start, float end, float value);

// Angles in degrees, the shorter way round the circle; `value` is not clamped.
float Clerp(float start, float end, float value);
// A decaying oscillation of `amplitude`; 0 at exactly 0 and 1.
float Punch(float amplitude, float value);

}  // namespace ease

using CurveFn = float (*)(float start, float end, float value);
// The curve of 0..31; nullptr for any other number (32 included).
CurveFn Curve(int type) noexcept;

// What a tween samples: curve `type` for 0..31, and for 32 start + Punch(end - start, value)
// (the value leaves start and comes back to it). Any other number samples linear.
float Sample(int type, float start, float end, float value);

}  // namespace tween
