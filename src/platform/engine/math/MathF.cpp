/*
 * Implements the larger scalar helpers: saturating conversions, rounding, wrapping, stepping,
 * smoothing and powers of two. Repeat is the base of the periodic ones: PingPong and DeltaAngle
 * fold through it, and the angle helpers build on DeltaAngle. No state is kept here; SmoothDamp
 * hands its velocity back through the caller's reference.
 */
#include "platform/engine/math/MathF.h"

#include "platform/corelib/Exceptions.h"

namespace torvex::math {

int TruncToInt(double x) {
    // Converting NaN or an out-of-range double to an integer is undefined in C++, so those cases
    // are settled before the cast. NaN needs its own test because it fails both comparisons.
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return std::numeric_limits<int>::max();
    if (x <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(x);
}

std::int64_t TruncToInt64(double x) {
    if (std::isnan(x)) return 0;
    // 2^63 is exact in double; anything at or above it saturates.
    if (x >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (x <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(x);
}

float RoundHalfEven(float x) {
    // Independent of the floating-point rounding mode. x - floor(x) is exact for floats; at
    // 2^23 and above every float is an integer and the fraction is 0.
    const float f = std::floor(x);
    const float frac = x - f;
    if (frac > 0.5f) return f + 1.0f;
    if (frac < 0.5f) return f;
    // On a tie the even neighbour wins: -2.5 has floor -3, which is odd, so the result is -2.
    // Infinity also gets here, with a NaN fraction, and comes back as infinity.
    return std::fmod(f, 2.0f) == 0.0f ? f : f + 1.0f;
}

bool Approximately(float a, float b) {
    // The absolute floor lets two zeros pass the strict comparison below. Two equal infinities
    // still fail, because their difference is NaN.
    const float limit = Max(1e-6f * Max(Abs(a), Abs(b)), kSmallestFloat * 8.0f);
    return Abs(b - a) < limit;
}

float InverseLerp(float a, float b, float v) {
    if (a == b) return 0.0f;
    return Clamp01((v - a) / (b - a));
}

float Repeat(float t, float length) {
    // Using floor makes negative input wrap upward: Repeat(-1, 4) is 3. The clamp absorbs rounding
    // at the ends. length must be positive.
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float PingPong(float t, float length) {
    // One full bounce lasts two lengths: PingPong(5, 3) gives 3 - |5 - 3| = 1.
    t = Repeat(t, length * 2.0f);
    return length - Abs(t - length);
}

float DeltaAngle(float current, float target) {
    // From 350 to 10 the wrapped difference is 20; from 10 to 350 it is 340, which becomes -20.
    // Exactly 180 stays positive.
    float d = Repeat(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float LerpAngle(float a, float b, float t) {
    // The result is not wrapped: halfway from 350 to 10 is 360.
    return a + DeltaAngle(a, b) * Clamp01(t);
}

float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

float MoveTowards(float current, float target, float maxDelta) {
    // Returning the target itself avoids rounding residue. A negative maxDelta skips this and
    // moves away from the target.
    if (Abs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
    const float d = DeltaAngle(current, target);
    if (-maxDelta < d && d < maxDelta) return target;
    // Heads for the unwrapped equivalent of the target, so 350 toward 10 by 5 gives 355.
    return MoveTowards(current, current + d, maxDelta);
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime) {
    // No time passed: nothing moves (the overshoot guard below would divide by it).
    if (!(deltaTime > 0.0f)) return current;
    smoothTime = Max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // A rational approximation of exp(-x) that stays bounded for large time steps.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    const float originalTarget = target;
    const float maxChange = maxSpeed * smoothTime;
    change = Clamp(change, -maxChange, maxChange);
    // The target moves with the clamped change, so a distant one cannot push the speed past
    // maxSpeed.
    target = current - change;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // Never overshoot the target.
    if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
        output = originalTarget;
        velocity = (output - originalTarget) / deltaTime;
    }
    return output;
}

bool IsPowerOfTwo(int value) {
    return value > 0 && (static_cast<unsigned>(value) & (static_cast<unsigned>(value) - 1u)) == 0;
}

int NextPowerOfTwo(int value) {
    if (value <= 0) return 0;
    if (value > (1 << 30)) throw corelib::ArgumentOutOfRangeException("value");
    // Subtracting one first lets exact powers map to themselves. For 5, 4 (100b) is smeared to 7
    // (111b), and adding one gives 8.
    unsigned v = static_cast<unsigned>(value) - 1u;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return static_cast<int>(v + 1u);
}

int ClosestPowerOfTwo(int value) {
    if (value <= 0) return 0;
    // Returning early here also keeps NextPowerOfTwo below from throwing.
    if (value >= (1 << 30)) return 1 << 30;
    const int next = NextPowerOfTwo(value);
    const int prev = next >> 1;
    if (next == value) return value;
    // Ties go to the larger power.
    return (next - value) <= (value - prev) ? next : prev;
}

}  // namespace torvex::math
