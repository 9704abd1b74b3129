/*
 * Computes the ease curves and maps their numbers to names and functions. Most curves turn `end`
 * into the distance from `start`, shape the progress into a factor, then scale and shift it back.
 * Sample is the entry that accepts any number: it handles punch itself, looks up the others
 * through Curve and falls back to Linear. The name and curve tables both rely on the order of
 * EaseType. Nothing here keeps state between calls, and Clerp stands apart from the numbering.
 */
#include "platform/tween/Ease.h"

#include <array>
#include <cmath>

namespace tween {

namespace {

constexpr float kPi = 3.14159274f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kHalfPi = kPi / 2.0f;
constexpr float kBack = 1.70158f;
// The in-out curve halves each part, so it needs a larger factor to keep an overshoot of about a
// tenth of the distance.
constexpr float kBackInOut = kBack * 1.525f;
constexpr float kElasticPeriod = 0.3f;
// A quarter period puts the sine at -1 when its argument is 0, which is where the elastic curves
// must be a full distance away from their target.
constexpr float kElasticPhase = kElasticPeriod / 4.0f;

float Pow2(float x) { return std::pow(2.0f, x); }
// A NaN fails both comparisons and comes back unchanged.
float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The position of a name is its number, so the order must follow EaseType.
constexpr std::array<std::string_view, kEaseTypeCount> kNames = {
    "easeInQuad",    "easeOutQuad",    "easeInOutQuad",    "easeInCubic",     "easeOutCubic",
    "easeInOutCubic", "easeInQuart",   "easeOutQuart",     "easeInOutQuart",  "easeInQuint",
    "easeOutQuint",  "easeInOutQuint", "easeInSine",       "easeOutSine",     "easeInOutSine",
    "easeInExpo",    "easeOutExpo",    "easeInOutExpo",    "easeInCirc",      "easeOutCirc",
    "easeInOutCirc", "linear",         "spring",           "easeInBounce",    "easeOutBounce",
    "easeInOutBounce", "easeInBack",   "easeOutBack",      "easeInOutBack",   "easeInElastic",
    "easeOutElastic", "easeInOutElastic", "punch",
};

}  // namespace

std::string_view EaseTypeName(int type) noexcept {
    // Checked before the cast, which would turn a negative number into a huge index.
    if (type < 0 || type >= kEaseTypeCount) return {};
    return kNames[static_cast<size_t>(type)];
}

// Searches the table from the front; "linear" gives 21, and "Linear" gives nullopt.
std::optional<int> EaseTypeFromName(std::string_view name) noexcept {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<int>(i);
    return std::nullopt;
}

namespace ease {

float EaseInQuad(float start, float end, float value) {
    // From here `end` holds the distance, as in most curves below. From 10 to 20 at 0.5 the result
    // is 10 * 0.25 + 10 = 12.5.
    end -= start;
    return end * value * value + start;
}
float EaseOutQuad(float start, float end, float value) {
    end -= start;
    // The in-curve turned around: from 10 to 20 at 0.5 it gives 17.5.
    return -end * value * (value - 2.0f) + start;
}
float EaseInOutQuad(float start, float end, float value) {
    // Doubles the progress, so that below 1 is the first half and above it the second. The halves
    // meet at the midpoint of the distance.
    value /= 0.5f;
    end -= start;
    if (value < 1.0f) return end * 0.5f * value * value + start;
    value -= 1.0f;
    return -end * 0.5f * (value * (value - 2.0f) - 1.0f) + start;
}
float EaseInCubic(float start, float end, float value) {
    end -= start;
    return end * value * value * value + start;
}
float EaseOutCubic(float start, float end, float value) {
    // Shifts the progress to -1..0, where the cube runs from -1 to 0 and adding 1 gives the factor
    // 0..1.
    value -= 1.0f;
    end -= start;
    return end * (value * value * value + 1.0f) + start;
}
float EaseInOutCubic(float start, float end, float value) {
    value /= 0.5f;
    end -= start;
    if (value < 1.0f) return end * 0.5f * value * value * value + start;
    // Takes off 2, not 1, so the second half runs from -1 to 0; the factor then goes from 0.5 to
    // 1.
    value -= 2.0f;
    return end * 0.5f * (value * value * value + 2.0f) + start;
}
float EaseInQuart(float start, float end, float value) {
    end -= start;
    return end * value * value * value * value + start;
}
float EaseOutQuart(float start, float end, float value) {
    value -= 1.0f;
    end -= start;
    // An even power is positive on -1..0, so the sign is flipped here, unlike in the cubic: at 0.5
    // the factor is 1 - 0.0625 = 0.9375.
    return -end * (value * value * value * value - 1.0f) + start;
}
float EaseInOutQuart(float start, float end, float value) {
    value /= 0.5f;
    end -= start;
    if (value < 1.0f) return end * 0.5f * value * value * value * value + start;
    value -= 2.0f;
    // Also negated for the even power: at the midpoint the bracket is 1 - 2 = -1, which gives half
    // the distance.
    return -end * 0.5f * (value * value * value * value - 2.0f) + start;
}
float EaseInQuint(float start, float end, float value) {
    end -= start;
    return end * value * value * value * value * value + start;
}
float EaseOutQuint(float start, float end, float value) {
    value -= 1.0f;
    end -= start;
    // An odd power keeps its sign, so no flip is needed; at 0.5 the factor is 1 - 1/32.
    return end * (value * value * value * value * value + 1.0f) + start;
}
float EaseInOutQuint(float start, float end, float value) {
    value /= 0.5f;
    end -= start;
    if (value < 1.0f) return end * 0.5f * value * value * value * value * value + start;
    value -= 2.0f;
    return end * 0.5f * (value * value * value * value * value + 2.0f) + start;
}
float EaseInSine(float start, float end, float value) {
    end -= start;
    // At progress 0 the cosine is 1 and the two distance terms cancel, which leaves `start`.
    return -end * std::cos(value * kHalfPi) + end + start;
}
float EaseOutSine(float start, float end, float value) {
    end -= start;
    return end * std::sin(value * kHalfPi) + start;
}
float EaseInOutSine(float start, float end, float value) {
    end -= start;
    // The cosine falls from 1 to -1, so the factor rises from 0 to 1 with flat ends.
    return -end * 0.5f * (std::cos(kPi * value) - 1.0f) + start;
}
float EaseInExpo(float start, float end, float value) {
    end -= start;
    // At progress 0 the power is 1/1024, not 0: a curve from 0 to 1024 begins at 1 and ends at
    // exactly 1024.
    return end * Pow2(10.0f * (value - 1.0f)) + start;
}
float EaseOutExpo(float start, float end, float value) {
    end -= start;
    // Here the far end is inexact: from 0 to 1024 the result at progress 1 is 1023.
    return end * (-Pow2(-10.0f * value) + 1.0f) + start;
}
float EaseInOutExpo(float start, float end, float value) {
    value /= 0.5f;
    end -= start;
    if (value < 1.0f) return end * 0.5f * Pow2(10.0f * (value - 1.0f)) + start;
    value -= 1.0f;
    // Both halves give a factor of 0.5 at the join; the remainder at either end is 1/2048 of the
    // distance.
    return end * 0.5f * (-Pow2(-10.0f * value) + 2.0f) + start;
}
float EaseInCirc(float start, float end, float value) {
    end -= start;
    // The root is real only for progress within -1..1; beyond that the result is NaN.
    return -end * (std::sqrt(1.0f - value * value) - 1.0f) + start;
}
float EaseOutCirc(float start, float end, float value) {
    value -= 1.0f;
    end -= start;
    // The shift by 1 moves the range with a real root to 0..2.
    return end * std::sqrt(1.0f - value * value) + start;
}
float EaseInOutCirc(float start, float end, float value) {
    value /= 0.5f;
    end -= start;
    if (value < 1.0f) return -end * 0.5f * (std::sqrt(1.0f - value * value) - 1.0f) + start;
    value -= 2.0f;
    return end * 0.5f * (std::sqrt(1.0f - value * value) + 1.0f) + start;
}
float Linear(float start, float end, float value) { return start + (end - start) * Clamp01(value); }
float Spring(float start, float end, float value) {
    const float v = Clamp01(value);
    // A sine wobble that fades as v nears 1 is added to plain progress, so the value can pass
    // `end` before it settles there. The clamp matters: a negative base with the power 2.2 would
    // give NaN.
    const float s = (std::sin(v * kPi * (0.2f + 2.5f * v * v * v)) * std::pow(1.0f - v, 2.2f) + v) *
                    (1.0f + 1.2f * (1.0f - v));
    return start + (end - start) * s;
}
// Four parabolas in a row, each reaching factor 1 at its joints. The first hits it at 1/2.75, as
// 7.5625 is 2.75 squared; the later ones dip to 0.75, 0.9375 and 0.984375.
float EaseOutBounce(float start, float end, float value) {
    end -= start;
    if (value < 1.0f / 2.75f) return end * (7.5625f * value * value) + start;
    if (value < 2.0f / 2.75f) {
        value -= 1.5f / 2.75f;
        return end * (7.5625f * value * value + 0.75f) + start;
    }
    // Compared in double, so this joint isn't rounded to float as the two above are.
    if (static_cast<double>(value) < 2.5 / 2.75) {
        value -= 2.25f / 2.75f;
        return end * (7.5625f * value * value + 0.9375f) + start;
    }
    value -= 2.625f / 2.75f;
    return end * (7.5625f * value * value + 0.984375f) + start;
}
float EaseInBounce(float start, float end, float value) {
    end -= start;
    // Runs the out-bounce backwards from 0, so the call returns a bare offset to take from the
    // distance.
    return end - EaseOutBounce(0.0f, end, 1.0f - value) + start;
}
float EaseInOutBounce(float start, float end, float value) {
    end -= start;
    // Each half runs a full bounce over the whole distance and scales it by 0.5; the second adds
    // the other half of the distance.
    if (value < 0.5f) return EaseInBounce(0.0f, end, value * 2.0f) * 0.5f + start;
    return EaseOutBounce(0.0f, end, value * 2.0f - 1.0f) * 0.5f + end * 0.5f + start;
}
float EaseInBack(float start, float end, float value) {
    end -= start;
    // The bracket is negative for small progress, so the value first moves away from `end`, by
    // about a tenth of the distance near 0.42.
    return end * value * value * ((kBack + 1.0f) * value - kBack) + start;
}
float EaseOutBack(float start, float end, float value) {
    end -= start;
    value -= 1.0f;
    // The mirror image: it passes `end` by about a tenth of the distance near 0.58, then returns.
    return end * (value * value * ((kBack + 1.0f) * value + kBack) + 1.0f) + start;
}
float EaseInOutBack(float start, float end, float value) {
    end -= start;
    value /= 0.5f;
    if (value < 1.0f) return end * 0.5f * (value * value * ((kBackInOut + 1.0f) * value - kBackInOut)) + start;
    value -= 2.0f;
    return end * 0.5f * (value * value * ((kBackInOut + 1.0f) * value + kBackInOut) + 2.0f) + start;
}
float EaseInElastic(float start, float end, float value) {
    // Without this test the formula would leave about 1/2048 of the distance at progress 0.
    if (value == 0.0f) return start;
    if (value == 1.0f) return end;
    const float c = end - start;
    const float u = value - 1.0f;
    return start - c * Pow2(10.0f * u) * std::sin((u - kElasticPhase) * kTwoPi / kElasticPeriod);
}
float EaseOutElastic(float start, float end, float value) {
    if (value == 0.0f) return start;
    // At progress 1 the decayed wave is still about 1/2048 of the distance, so the exact end is
    // returned directly.
    if (value == 1.0f) return end;
    const float c = end - start;
    return c * Pow2(-10.0f * value) * std::sin((value - kElasticPhase) * kTwoPi / kElasticPeriod) + c + start;
}
float EaseInOutElastic(float start, float end, float value) {
    const float twice = value * 2.0f;
    if (value == 0.0f) return start;
    if (twice == 2.0f) return end;
    const float c = end - start;
    // Zero at the midpoint, where the wave is -1 and both branches give the middle of the
    // distance.
    const float u = twice - 1.0f;
    const float wave = std::sin((u - kElasticPhase) * kTwoPi / kElasticPeriod);
    if (twice < 1.0f) return start - 0.5f * c * Pow2(10.0f * u) * wave;
    return 0.5f * c * Pow2(-10.0f * u) * wave + c + start;
}

float Clerp(float start, float end, float value) {
    const float d = end - start;
    // From 350 to 10 the difference is -340, so the path becomes +20 and the midpoint is 360; the
    // result isn't wrapped back into 0..360. A difference of exactly 180 either way keeps its
    // direction.
    if (d < -180.0f) return start + (d + 360.0f) * value;
    if (d > 180.0f) return start + (d - 360.0f) * value;
    return start + d * value;
}

float Punch(float amplitude, float value) {
    // The sine isn't at a zero when progress is 1, so the return to rest is made exact here.
    if (value == 0.0f || value == 1.0f) return 0.0f;
    return amplitude * Pow2(-10.0f * value) * std::sin(value * kTwoPi / kElasticPeriod);
}

}  // namespace ease

CurveFn Curve(int type) noexcept {
    // Indexed by EaseType, so the order must match the enum; punch is left out because its
    // function takes two arguments.
    static constexpr std::array<CurveFn, kLastCurve + 1> kCurves = {
        ease::EaseInQuad,     ease::EaseOutQuad,     ease::EaseInOutQuad,    ease::EaseInCubic,
        ease::EaseOutCubic,   ease::EaseInOutCubic,  ease::EaseInQuart,      ease::EaseOutQuart,
        ease::EaseInOutQuart, ease::EaseInQuint,     ease::EaseOutQuint,     ease::EaseInOutQuint,
        ease::EaseInSine,     ease::EaseOutSine,     ease::EaseInOutSine,    ease::EaseInExpo,
        ease::EaseOutExpo,    ease::EaseInOutExpo,   ease::EaseInCirc,       ease::EaseOutCirc,
        ease::EaseInOutCirc,  ease::Linear,          ease::Spring,           ease::EaseInBounce,
        ease::EaseOutBounce,  ease::EaseInOutBounce, ease::EaseInBack,       ease::EaseOutBack,
        ease::EaseInOutBack,  ease::EaseInElastic,   ease::EaseOutElastic,   ease::EaseInOutElastic,
    };
    if (type < 0 || type > kLastCurve) return nullptr;
    return kCurves[static_cast<size_t>(type)];
}

float Sample(int type, float start, float end, float value) {
    // Tested first, because Curve returns nullptr for punch and the fallback would sample it as
    // linear.
    if (type == static_cast<int>(EaseType::punch)) return start + ease::Punch(end - start, value);
    CurveFn f = Curve(type);
    // The fallback clamps the progress, so an unknown number never leaves the range between
    // `start` and `end`.
    return f ? f(start, end, value) : ease::Linear(start, end, value);
}

}  // namespace tween
