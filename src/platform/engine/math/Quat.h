#pragma once
// Rotations as unit quaternions (x, y, z, w). Euler angles are in degrees and apply about z,
// then x, then y (q = Ry * Rx * Rz); the Euler getter is that decomposition's inverse with every
// angle in [0, 360).

#include "platform/engine/math/Vec.h"

namespace torvex {

struct Quat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quat Identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    // From Euler angles in degrees: about z first, then x, then y.
    static Quat Euler(float xDeg, float yDeg, float zDeg);
    static Quat Euler(const Vec3& deg) { return Euler(deg.x, deg.y, deg.z); }
    // The Euler angles in degrees, each in [0, 360).
    Vec3 EulerAngles() const;

    // Rotation of angleDeg degrees about axis (normalised here); identity for a zero axis.
    static Quat AngleAxis(float angleDeg, const Vec3& axis);
    // Angle in degrees and unit axis of this rotation; (0, (1, 0, 0)) for the identity.
    void ToAngleAxis(float& angleDeg, Vec3& axis) const;
    // Shortest rotation that turns `from` onto `to`; identity when either is zero. Opposite
    // directions turn 180 degrees about an axis perpendicular to `from` (the y axis for the
    // z axis).
    static Quat FromToRotation(const Vec3& from, const Vec3& to);
    // Rotation whose forward axis (+z) points along `forward` and whose up axis is as near `up`
    // as possible. A zero forward gives the identity; an up parallel to forward falls back to
    // the shortest rotation from +z onto forward.
    static Quat LookRotation(const Vec3& forward, const Vec3& up = Vec3::Up());

    static float Dot(const Quat& a, const Quat& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    // Angle in degrees between two rotations (0..180).
    static float Angle(const Quat& a, const Quat& b);
    // The inverse rotation (the conjugate divided by the squared norm).
    static Quat Inverse(const Quat& q);
    Quat Inverse() const { return Inverse(*this); }
    // Unit quaternion; identity when the norm is too small.
    static Quat Normalize(const Quat& q);
    Quat Normalized() const { return Normalize(*this); }
    // Spherical interpolation along the shorter arc, t clamped to 0..1.
    static Quat Slerp(const Quat& a, const Quat& b, float t);
    static Quat SlerpUnclamped(const Quat& a, const Quat& b, float t);
    // Normalised linear interpolation along the shorter arc, t clamped to 0..1.
    static Quat Lerp(const Quat& a, const Quat& b, float t);
    static Quat LerpUnclamped(const Quat& a, const Quat& b, float t);
    // Turns `from` toward `to` by at most maxDegrees.
    static Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);

    bool Equals(const Quat& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
};

// Composition: (a * b) rotates by b first, then by a.
inline Quat operator*(const Quat& a, const Quat& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
inline Quat& operator*=(Quat& a, const Quat& b) { return a = a * b; }
// Rotates a vector.
Vec3 operator*(const Quat& q, const Vec3& v);
// Same rotation: |dot| > 1 - 1e-6 (q and -q are the same rotation).
bool operator==(const Quat& a, const Quat& b);
inline bool operator!=(const Quat& a, const Quat& b) { return !(a == b); }

}  // namespace torvex
