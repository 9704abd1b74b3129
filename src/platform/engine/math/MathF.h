#pragma once
// Scalar helpers of the engine's math: 32-bit float rules, rounding, interpolation and smoothing.
// Everything here is pure; the build keeps -ffp-contract=off so results do not depend on FMA.

#include <cmath>
#include <cstdint>
#include <limits>

namespace torvex::math {

inline constexpr float kPi = 3.14159274f;
inline constexpr float kDegToRad = kPi / 180.0f;  // 0.0174532924
inline constexpr float kRadToDeg = 180.0f / kPi;  // 57.2957802
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();
// The smallest positive (denormal) float, 1.4e-45.
inline constexpr float kSmallestFloat = std::numeric_limits<float>::denorm_min();
inline constexpr float kMaxFloat = std::numeric_limits<float>::max();

// Single-precision trigonometry and powers.
inline float Sin(float r) { return std::sin(r); }
inline float Cos(float r) { return std::cos(r); }
inline float Tan(float r) { return std::tan(r); }
inline float Asin(float x) { return std::asin(x); }
inline float Acos(float x) { return std::acos(x); }
inline float Atan(float x) { return std::atan(x); }
inline float Atan2(float y, float x) { return std::atan2(y, x); }
inline float Pow(float x, float p) { return std::pow(x, p); }
inline float Exp(float x) { return std::exp(x); }
inline float Log(float x) { return std::log(x); }
inline float Log10(float x) { return std::log10(x); }
// Square root taken in double precision, then rounded to float.
inline float Sqrt(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }
inline float Abs(float x) { return std::fabs(x); }
inline int Abs(int x) { return x < 0 ? static_cast<int>(0u - static_cast<unsigned>(x)) : x; }
inline float Min(float a, float b) { return a < b ? a : b; }
inline float Max(float a, float b) { return a > b ? a : b; }
inline int Min(int a, int b) { return a < b ? a : b; }
inline int Max(int a, int b) { return a > b ? a : b; }

// Float to 32-bit integer, truncating toward zero: NaN gives 0, values beyond the range saturate.
int TruncToInt(double x);
// The same into 64 bits.
std::int64_t TruncToInt64(double x);

// Nearest integer with halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
float RoundHalfEven(float x);
inline float Round(float x) { return RoundHalfEven(x); }
inline float Floor(float x) { return std::floor(x); }
inline float Ceil(float x) { return std::ceil(x); }
// The integer forms; the conversion saturates and maps NaN to 0 like TruncToInt.
inline int RoundToInt(float x) { return TruncToInt(RoundHalfEven(x)); }
inline int FloorToInt(float x) { return TruncToInt(std::floor(x)); }
inline int CeilToInt(float x) { return TruncToInt(std::ceil(x)); }

// 1 for zero and positive values, -1 for negative ones.
inline float Sign(float x) { return x >= 0.0f ? 1.0f : -1.0f; }

// |a - b| < max(1e-6 * max(|a|, |b|), 8 * kSmallestFloat).
bool Approximately(float a, float b);

inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// a + (b - a) * t with t clamped to 0..1.
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Where v lies between a and b, clamped to 0..1; 0 when a == b.
float InverseLerp(float a, float b, float v);
// Lerp over degrees along the shorter way round.
float LerpAngle(float a, float b, float t);
// Smooth Hermite step from `from` to `to` by t in 0..1.
float SmoothStep(float from, float to, float t);

// t wrapped into 0..length (t - floor(t / length) * length, clamped to 0..length).
float Repeat(float t, float length);
// t bouncing between 0 and length.
float PingPong(float t, float length);
// Shortest signed difference from `current` to `target` in degrees, in -180..180.
float DeltaAngle(float current, float target);
// Moves `current` toward `target` by at most maxDelta, never past it.
float MoveTowards(float current, float target, float maxDelta);
float MoveTowardsAngle(float current, float target, float maxDelta);

// Critically damped smoothing toward `target`. `velocity` carries the rate between calls. A
// non-positive or NaN deltaTime leaves current and velocity as they are; smoothTime is at
// least 0.0001.
float SmoothDamp(float current, float target, float& velocity, float smoothTime,
                 float maxSpeed, float deltaTime);
inline float SmoothDamp(float current, float target, float& velocity, float smoothTime,
                        float deltaTime) {
    return SmoothDamp(current, target, velocity, smoothTime, kInfinity, deltaTime);
}

// Powers of two over 32-bit values. Zero and negative values give 0 for NextPowerOfTwo and
// ClosestPowerOfTwo; NextPowerOfTwo above 2^30 has no 32-bit answer and throws
// corelib::ArgumentOutOfRangeException; ClosestPowerOfTwo above 2^30 gives 2^30.
bool IsPowerOfTwo(int value);
int NextPowerOfTwo(int value);
int ClosestPowerOfTwo(int value);

}  // namespace torvex::math
