/*
 * Defines small value types for positions, directions and four-component data, with their
 * arithmetic inline so that it can be used in constant expressions. Operations that need clamping,
 * thresholds or index checks are only declared here. A Vec2 widens to Vec3 implicitly, while
 * dropping a component or going from Vec3 to Vec4 without giving w must be written out. The
 * tolerance constants live in Vec2 and the larger types refer to them, so one change affects them
 * all.
 */
#pragma once
// 2D, 3D and 4D vectors of 32-bit floats. `==` is the engine's approximate rule: the squared
// distance is below 9.99999944e-11; Equals() compares exactly.

#include <cstddef>
#include <cstdint>

#include "platform/engine/math/MathF.h"

namespace torvex {

// Needed because Vec2 has a constructor taking a Vec3, which is defined further down.
struct Vec3;

// Plain value with no invariant on its components; small enough that the functions here take it by
// copy.
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    // Squared distance below which two vectors count as equal.
    static constexpr float kEqualSqr = 9.99999944e-11f;
    // Magnitude at or below which normalising gives the zero vector.
    static constexpr float kNormalizeEpsilon = 1e-5f;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    // Drops z.
    constexpr explicit Vec2(const Vec3& v);

    static constexpr Vec2 Zero() { return {0.0f, 0.0f}; }
    static constexpr Vec2 One() { return {1.0f, 1.0f}; }
    static constexpr Vec2 Up() { return {0.0f, 1.0f}; }
    static constexpr Vec2 Down() { return {0.0f, -1.0f}; }
    static constexpr Vec2 Left() { return {-1.0f, 0.0f}; }
    static constexpr Vec2 Right() { return {1.0f, 0.0f}; }

    // Component by index 0..1; anything else throws corelib::IndexOutOfRangeException.
    float operator[](int i) const;
    // Returns a reference into the vector, so writing through it changes the component and it must
    // not outlive the vector.
    float& operator[](int i);

    // Cheaper than Magnitude because it takes no root; enough for comparing lengths when the limit
    // is squared too.
    float SqrMagnitude() const { return x * x + y * y; }
    float Magnitude() const { return math::Sqrt(SqrMagnitude()); }
    // Unit vector, or the zero vector when the magnitude is at most 1e-5.
    Vec2 Normalized() const;
    // Overwrites the vector in place, so a vector too short to normalise loses its value and
    // becomes zero.
    void Normalize() { *this = Normalized(); }
    // Exact comparison, so unlike == it is transitive; a NaN component makes a vector unequal to
    // itself.
    bool Equals(const Vec2& o) const { return x == o.x && y == o.y; }

    static float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vec2 a, Vec2 b);
    // Clamps t to 0..1, whereas LerpUnclamped extrapolates beyond the two ends.
    static Vec2 Lerp(Vec2 a, Vec2 b, float t);
    static Vec2 LerpUnclamped(Vec2 a, Vec2 b, float t);
    // Works on each component separately, so the result may be neither input: (1, 5) and (3, 2)
    // give (1, 2).
    static Vec2 Min(Vec2 a, Vec2 b) { return {math::Min(a.x, b.x), math::Min(a.y, b.y)}; }
    static Vec2 Max(Vec2 a, Vec2 b) { return {math::Max(a.x, b.x), math::Max(a.y, b.y)}; }
    static Vec2 Scale(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
    // Unsigned angle in degrees (0..180); 0 when either vector is too short to measure.
    static float Angle(Vec2 from, Vec2 to);
    // Angle from `from` to `to`, positive counter-clockwise.
    static float SignedAngle(Vec2 from, Vec2 to);
    // Moves toward target by at most maxDistance, never past it.
    static Vec2 MoveTowards(Vec2 current, Vec2 target, float maxDistance);
    // The velocity is passed by reference as state between steps; the caller keeps one per damped
    // value and hands the same one back at the next step.
    static Vec2 SmoothDamp(Vec2 current, Vec2 target, Vec2& velocity, float smoothTime,
                           float maxSpeed, float deltaTime);
};

// The axis constants below take +x as right, +y as up and +z as forward, the convention that
// Quat::LookRotation builds on.
struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    // Shared with Vec2, so equality and normalising use the same tolerances in two and three
    // dimensions.
    static constexpr float kEqualSqr = Vec2::kEqualSqr;
    static constexpr float kNormalizeEpsilon = Vec2::kNormalizeEpsilon;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vec3(float x_, float y_) : x(x_), y(y_), z(0.0f) {}
    // z = 0.
    constexpr Vec3(Vec2 v) : x(v.x), y(v.y), z(0.0f) {}  // NOLINT: implicit like the engine's

    static constexpr Vec3 Zero() { return {0.0f, 0.0f, 0.0f}; }
    static constexpr Vec3 One() { return {1.0f, 1.0f, 1.0f}; }
    static constexpr Vec3 Up() { return {0.0f, 1.0f, 0.0f}; }
    static constexpr Vec3 Down() { return {0.0f, -1.0f, 0.0f}; }
    static constexpr Vec3 Left() { return {-1.0f, 0.0f, 0.0f}; }
    static constexpr Vec3 Right() { return {1.0f, 0.0f, 0.0f}; }
    static constexpr Vec3 Forward() { return {0.0f, 0.0f, 1.0f}; }
    static constexpr Vec3 Back() { return {0.0f, 0.0f, -1.0f}; }

    // Accepts 0..2 and throws the same exception as Vec2 for other indices.
    float operator[](int i) const;
    float& operator[](int i);

    float SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return math::Sqrt(SqrMagnitude()); }
    // Follows the Vec2 rule, giving zero instead of a unit vector for lengths up to the epsilon;
    // callers that need a direction must check for that.
    Vec3 Normalized() const;
    void Normalize() { *this = Normalized(); }
    bool Equals(const Vec3& o) const { return x == o.x && y == o.y && z == o.z; }
    // h(x) ^ h(y) << 2 ^ h(z) >> 2 (arithmetic shift), h the bit pattern of the float with
    // -0 folded onto 0.
    std::int32_t Hash() const;

    static float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Perpendicular to both inputs, with length |a||b|sin(angle), so parallel or zero inputs give
    // zero. Swapping the operands flips the sign: Right cross Up is Forward, Up cross Right is
    // Back.
    static Vec3 Cross(const Vec3& a, const Vec3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(const Vec3& a, const Vec3& b);
    // Clamps t to 0..1 and then uses the unclamped form.
    static Vec3 Lerp(const Vec3& a, const Vec3& b, float t);
    static Vec3 LerpUnclamped(const Vec3& a, const Vec3& b, float t);
    static Vec3 Min(const Vec3& a, const Vec3& b) {
        return {math::Min(a.x, b.x), math::Min(a.y, b.y), math::Min(a.z, b.z)};
    }
    static Vec3 Max(const Vec3& a, const Vec3& b) {
        return {math::Max(a.x, b.x), math::Max(a.y, b.y), math::Max(a.z, b.z)};
    }
    // Component-wise product, given a name because Vec3 has no operator* for two vectors.
    static Vec3 Scale(const Vec3& a, const Vec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    // Unsigned angle in degrees (0..180); 0 when either vector is too short to measure.
    static float Angle(const Vec3& from, const Vec3& to);
    // Returns the target itself once it is within reach, so repeated steps end exactly on it.
    static Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDistance);
    // The part of v that lies along onNormal, which may have any length; zero when onNormal is too
    // short.
    static Vec3 Project(const Vec3& v, const Vec3& onNormal);
    // What remains of v after removing its part along the normal, so the two projections add up to
    // v.
    static Vec3 ProjectOnPlane(const Vec3& v, const Vec3& planeNormal);
    // Needs a velocity kept by the caller between steps, as in the Vec2 form.
    static Vec3 SmoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity,
                           float smoothTime, float maxSpeed, float deltaTime);
};

// Four independent components; w gets no special treatment in lengths, dot products or
// comparisons.
struct Vec4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    static constexpr float kEqualSqr = Vec2::kEqualSqr;

    constexpr Vec4() = default;
    constexpr Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr Vec4(const Vec3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
    // Sets w to 0 and is explicit, so that a caller cannot lose track of w through a silent
    // conversion.
    constexpr explicit Vec4(const Vec3& v) : x(v.x), y(v.y), z(v.z), w(0.0f) {}

    static constexpr Vec4 Zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    static constexpr Vec4 One() { return {1.0f, 1.0f, 1.0f, 1.0f}; }

    float operator[](int i) const;
    float& operator[](int i);

    // Drops w without dividing by it, so (2, 4, 6, 2) gives (2, 4, 6).
    constexpr Vec3 Xyz() const { return {x, y, z}; }
    float SqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    float Magnitude() const { return math::Sqrt(SqrMagnitude()); }
    // Uses the same length threshold as Vec2 and includes w in the length.
    Vec4 Normalized() const;
    bool Equals(const Vec4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }

    static float Dot(const Vec4& a, const Vec4& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    // Clamps t to 0..1; this type has no unclamped form.
    static Vec4 Lerp(const Vec4& a, const Vec4& b, float t);
    static Vec4 Scale(const Vec4& a, const Vec4& b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
    }
};

// Defined here rather than in the class because reading v.x and v.y needs the complete Vec3.
constexpr Vec2::Vec2(const Vec3& v) : x(v.x), y(v.y) {}

// Arithmetic.
constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
constexpr Vec2 operator-(Vec2 a) { return {-a.x, -a.y}; }
constexpr Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
constexpr Vec2 operator*(float s, Vec2 a) { return {a.x * s, a.y * s}; }
// Component-wise product.
constexpr Vec2 operator*(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
// There is no check for zero: dividing by 0 follows float rules and gives infinities or NaN.
constexpr Vec2 operator/(Vec2 a, float s) { return {a.x / s, a.y / s}; }
// Component-wise, so a zero in either part of b affects only that component.
constexpr Vec2 operator/(Vec2 a, Vec2 b) { return {a.x / b.x, a.y / b.y}; }
inline Vec2& operator+=(Vec2& a, Vec2 b) { return a = a + b; }
inline Vec2& operator-=(Vec2& a, Vec2 b) { return a = a - b; }
inline Vec2& operator*=(Vec2& a, float s) { return a = a * s; }
inline Vec2& operator/=(Vec2& a, float s) { return a = a / s; }
// The limit corresponds to a distance of about 1e-5: a gap of 5e-6 on one axis squares to 2.5e-11
// and is equal, while 2e-5 squares to 4e-10 and is not. As a tolerance it is not transitive.
inline bool operator==(Vec2 a, Vec2 b) { return (a - b).SqrMagnitude() < Vec2::kEqualSqr; }
// Defined as the negation of ==, so vectors holding a NaN always count as different.
inline bool operator!=(Vec2 a, Vec2 b) { return !(a == b); }

constexpr Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vec3 operator-(const Vec3& a) { return {-a.x, -a.y, -a.z}; }
constexpr Vec3 operator*(const Vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
constexpr Vec3 operator*(float s, const Vec3& a) { return {a.x * s, a.y * s, a.z * s}; }
constexpr Vec3 operator/(const Vec3& a, float s) { return {a.x / s, a.y / s, a.z / s}; }
// Computes the whole sum before assigning, so adding a vector to itself works.
inline Vec3& operator+=(Vec3& a, const Vec3& b) { return a = a + b; }
inline Vec3& operator-=(Vec3& a, const Vec3& b) { return a = a - b; }
inline Vec3& operator*=(Vec3& a, float s) { return a = a * s; }
inline Vec3& operator/=(Vec3& a, float s) { return a = a / s; }
// Measures the combined distance rather than each axis alone, so small gaps on several axes add
// up.
inline bool operator==(const Vec3& a, const Vec3& b) {
    return (a - b).SqrMagnitude() < Vec3::kEqualSqr;
}
inline bool operator!=(const Vec3& a, const Vec3& b) { return !(a == b); }

constexpr Vec4 operator+(const Vec4& a, const Vec4& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
constexpr Vec4 operator-(const Vec4& a, const Vec4& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
constexpr Vec4 operator-(const Vec4& a) { return {-a.x, -a.y, -a.z, -a.w}; }
constexpr Vec4 operator*(const Vec4& a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
constexpr Vec4 operator*(float s, const Vec4& a) { return a * s; }
constexpr Vec4 operator/(const Vec4& a, float s) { return {a.x / s, a.y / s, a.z / s, a.w / s}; }
// A difference in w counts as much as one in x, y or z.
inline bool operator==(const Vec4& a, const Vec4& b) {
    return (a - b).SqrMagnitude() < Vec4::kEqualSqr;
}
inline bool operator!=(const Vec4& a, const Vec4& b) { return !(a == b); }

}  // namespace torvex
