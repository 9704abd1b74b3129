/*
 * Holds the vector operations that need thresholds, error handling or shared rules. Templates in
 * the unnamed namespace give the vector sizes the same normalising and moving behaviour, and both
 * Angle methods go through AngleFromDot. Clamped interpolation limits t before the blend.
 */
#include "platform/engine/math/Vec.h"

#include <bit>

#include "platform/corelib/Exceptions.h"

namespace torvex {

namespace {

// Being noreturn, this lets the index operators end without a return value after the last check.
[[noreturn]] void ThrowBadIndex() { throw corelib::IndexOutOfRangeException(); }

std::int32_t FloatHash(float f) {
    if (f == 0.0f) f = 0.0f;  // -0 hashes like 0
    return std::bit_cast<std::int32_t>(f);
}

// Shared rule: scale toward target by at most maxDistance.
template <class V>
V MoveTowardsImpl(const V& current, const V& target, float maxDistance) {
    const V d = target - current;
    const float sqr = d.SqrMagnitude();
    // Comparing squares avoids a root on arrival, and the zero test prevents a division by zero
    // below. A negative maxDistance skips the arrival test and moves away from the target.
    if (sqr == 0.0f || (maxDistance >= 0.0f && sqr <= maxDistance * maxDistance)) return target;
    return current + d / math::Sqrt(sqr) * maxDistance;
}

template <class V>
V NormalizedImpl(const V& v) {
    const float mag = v.Magnitude();
    // Short vectors become zero rather than having their rounding noise blown up to unit length.
    if (mag > Vec2::kNormalizeEpsilon) return v / mag;
    return V{};
}

float AngleFromDot(float dot, float sqrA, float sqrB) {
    // The product is formed in double because two large or tiny squared lengths could overflow or
    // vanish in float.
    const float denom = static_cast<float>(std::sqrt(static_cast<double>(sqrA) * sqrB));
    if (denom < 1e-15f) return 0.0f;
    // Rounding can take the cosine of parallel vectors slightly past 1, so it is clamped before
    // the arc cosine.
    return math::Acos(math::Clamp(dot / denom, -1.0f, 1.0f)) * math::kRadToDeg;
}

}  // namespace

// Reuses the bounds checks of the non-const overload; the cast does no harm because the element is
// only read.
float Vec2::operator[](int i) const { return const_cast<Vec2&>(*this)[i]; }
float& Vec2::operator[](int i) {
    if (i == 0) return x;
    if (i == 1) return y;
    ThrowBadIndex();
}
Vec2 Vec2::Normalized() const { return NormalizedImpl(*this); }
float Vec2::Distance(Vec2 a, Vec2 b) { return (a - b).Magnitude(); }
Vec2 Vec2::Lerp(Vec2 a, Vec2 b, float t) { return LerpUnclamped(a, b, math::Clamp01(t)); }
Vec2 Vec2::LerpUnclamped(Vec2 a, Vec2 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}
float Vec2::Angle(Vec2 from, Vec2 to) {
    return AngleFromDot(Dot(from, to), from.SqrMagnitude(), to.SqrMagnitude());
}
float Vec2::SignedAngle(Vec2 from, Vec2 to) {
    const float a = Angle(from, to);
    // The 2D cross product gives the turning direction. It is 0 for opposite vectors, so those
    // report +180 rather than -180.
    return (from.x * to.y - from.y * to.x) < 0.0f ? -a : a;
}
Vec2 Vec2::MoveTowards(Vec2 current, Vec2 target, float maxDistance) {
    return MoveTowardsImpl(current, target, maxDistance);
}
Vec2 Vec2::SmoothDamp(Vec2 current, Vec2 target, Vec2& velocity, float smoothTime,
                      float maxSpeed, float deltaTime) {
    // Per axis, which keeps the dt = 0 guard and the no-overshoot rule of the scalar form.
    return {math::SmoothDamp(current.x, target.x, velocity.x, smoothTime, maxSpeed, deltaTime),
            math::SmoothDamp(current.y, target.y, velocity.y, smoothTime, maxSpeed, deltaTime)};
}

float Vec3::operator[](int i) const { return const_cast<Vec3&>(*this)[i]; }
float& Vec3::operator[](int i) {
    if (i == 0) return x;
    if (i == 1) return y;
    if (i == 2) return z;
    ThrowBadIndex();
}
Vec3 Vec3::Normalized() const { return NormalizedImpl(*this); }
std::int32_t Vec3::Hash() const {
    // Shifting as unsigned discards the high bits without signed overflow. Vectors that are equal
    // only under the approximate == can still hash differently, so hashed lookup should pair this
    // with Equals.
    const auto hy = static_cast<std::int32_t>(static_cast<std::uint32_t>(FloatHash(y)) << 2);
    return FloatHash(x) ^ hy ^ (FloatHash(z) >> 2);
}
float Vec3::Distance(const Vec3& a, const Vec3& b) { return (a - b).Magnitude(); }
Vec3 Vec3::Lerp(const Vec3& a, const Vec3& b, float t) {
    return LerpUnclamped(a, b, math::Clamp01(t));
}
Vec3 Vec3::LerpUnclamped(const Vec3& a, const Vec3& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
float Vec3::Angle(const Vec3& from, const Vec3& to) {
    return AngleFromDot(Dot(from, to), from.SqrMagnitude(), to.SqrMagnitude());
}
Vec3 Vec3::MoveTowards(const Vec3& current, const Vec3& target, float maxDistance) {
    return MoveTowardsImpl(current, target, maxDistance);
}
Vec3 Vec3::Project(const Vec3& v, const Vec3& onNormal) {
    const float sqr = onNormal.SqrMagnitude();
    // A zero or nearly zero normal has no direction, and ProjectOnPlane then returns v unchanged.
    if (sqr < math::kSmallestFloat * 8.0f) return Zero();
    // Dividing by the squared length means the normal need not be a unit vector: (3, 4, 0) onto
    // (2, 0, 0) scales it by 6 / 4 and gives (3, 0, 0).
    return onNormal * (Dot(v, onNormal) / sqr);
}
Vec3 Vec3::ProjectOnPlane(const Vec3& v, const Vec3& planeNormal) {
    return v - Project(v, planeNormal);
}
Vec3 Vec3::SmoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime,
                      float maxSpeed, float deltaTime) {
    // Each axis is damped separately with its own velocity component, and maxSpeed is handed to
    // each axis rather than to the combined length.
    return {math::SmoothDamp(current.x, target.x, velocity.x, smoothTime, maxSpeed, deltaTime),
            math::SmoothDamp(current.y, target.y, velocity.y, smoothTime, maxSpeed, deltaTime),
            math::SmoothDamp(current.z, target.z, velocity.z, smoothTime, maxSpeed, deltaTime)};
}

float Vec4::operator[](int i) const { return const_cast<Vec4&>(*this)[i]; }
float& Vec4::operator[](int i) {
    if (i == 0) return x;
    if (i == 1) return y;
    if (i == 2) return z;
    if (i == 3) return w;
    ThrowBadIndex();
}
Vec4 Vec4::Normalized() const { return NormalizedImpl(*this); }
Vec4 Vec4::Lerp(const Vec4& a, const Vec4& b, float t) {
    t = math::Clamp01(t);
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
            a.w + (b.w - a.w) * t};
}

}  // namespace torvex
