/*
 * Builds, converts, blends and applies rotations held as quaternions. Matrix conversion, Euler
 * extraction and the spherical weights are computed in double and cut to float at the end, because
 * they are sensitive near singular angles. Blends and basis conversion finish in Normalize, which
 * turns a degenerate result into the identity instead of dividing by zero. Angle and operator==
 * share one threshold, and RotateTowards relies on Angle returning an exact 0 below it.
 */
#include "platform/engine/math/Quat.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace torvex {

namespace {

// The dot product of two unit quaternions is the cosine of half the angle between them, so this
// limit treats rotations less than about 0.16 degrees apart as the same.
constexpr float kSameRotationDot = 1.0f - 1e-6f;

// Angle in degrees wrapped into [0, 360).
float Wrap360(double deg) {
    // fmod keeps the sign of its input, so -90 stays -90 here and the next line lifts it to 270,
    // while 450 becomes 90.
    double r = std::fmod(deg, 360.0);
    if (r < 0.0) r += 360.0;
    auto f = static_cast<float>(r);
    if (f >= 360.0f) f = 0.0f;  // a tiny negative angle rounds up to 360 in float
    return f;
}

// Unit quaternion of an orthonormal basis given by its columns (right, up, forward).
Quat FromBasis(const Vec3& r, const Vec3& u, const Vec3& f) {
    // Matrix elements m(row, col): column 0 = r, column 1 = u, column 2 = f.
    const double m00 = r.x, m10 = r.y, m20 = r.z;
    const double m01 = u.x, m11 = u.y, m21 = u.z;
    const double m02 = f.x, m12 = f.y, m22 = f.z;
    // For a rotation matrix the trace equals 4w² - 1. Each branch below takes a root for one
    // component that is at least 1/2 in size and divides by four times it, so no divisor comes
    // near zero.
    const double trace = m00 + m11 + m22;
    double qx, qy, qz, qw;
    if (trace > 0.0) {
        const double s = std::sqrt(trace + 1.0) * 2.0;
        qw = 0.25 * s;
        qx = (m21 - m12) / s;
        qy = (m02 - m20) / s;
        qz = (m10 - m01) / s;
    } else if (m00 > m11 && m00 > m22) {
        // The trace test failed, so w may be near 0 and the largest diagonal element picks the
        // component to divide by. A half turn about x has diagonal (1, -1, -1), giving s = 4, qx =
        // 1 and qw = 0.
        const double s = std::sqrt(1.0 + m00 - m11 - m22) * 2.0;
        qw = (m21 - m12) / s;
        qx = 0.25 * s;
        qy = (m01 + m10) / s;
        qz = (m02 + m20) / s;
    } else if (m11 > m22) {
        const double s = std::sqrt(1.0 + m11 - m00 - m22) * 2.0;
        qw = (m02 - m20) / s;
        qx = (m01 + m10) / s;
        qy = 0.25 * s;
        qz = (m12 + m21) / s;
    } else {
        const double s = std::sqrt(1.0 + m22 - m00 - m11) * 2.0;
        qw = (m10 - m01) / s;
        qx = (m02 + m20) / s;
        qy = (m12 + m21) / s;
        qz = 0.25 * s;
    }
    // Removes the small length error left by a basis that was computed in float.
    return Quat::Normalize(Quat(static_cast<float>(qx), static_cast<float>(qy),
                                static_cast<float>(qz), static_cast<float>(qw)));
}

}  // namespace

Quat Quat::Euler(float xDeg, float yDeg, float zDeg) {
    // Quaternions store the sine and cosine of half the angle. Euler(0, 90, 0) gives (0, 0.7071,
    // 0, 0.7071), which turns +z onto +x.
    const float hx = xDeg * math::kDegToRad * 0.5f;
    const float hy = yDeg * math::kDegToRad * 0.5f;
    const float hz = zDeg * math::kDegToRad * 0.5f;
    const Quat qx(math::Sin(hx), 0.0f, 0.0f, math::Cos(hx));
    const Quat qy(0.0f, math::Sin(hy), 0.0f, math::Cos(hy));
    const Quat qz(0.0f, 0.0f, math::Sin(hz), math::Cos(hz));
    // The rightmost factor acts first, so changing this order breaks the round trip through
    // EulerAngles.
    return qy * qx * qz;
}

Vec3 Quat::EulerAngles() const {
    // With R = Ry * Rx * Rz: m12 = -sin x, m02 / m22 = tan y, m10 / m11 = tan z.
    const double qx = x, qy = y, qz = z, qw = w;
    const double n = qx * qx + qy * qy + qz * qz + qw * qw;
    // Scaling by 2 / n makes the matrix elements correct for a quaternion of another length. A
    // zero quaternion gets s = 0, which yields the identity matrix and zero angles.
    const double s = n > 0.0 ? 2.0 / n : 0.0;
    const double m12 = s * (qy * qz - qw * qx);
    const double m10 = s * (qx * qy + qw * qz);
    const double m11 = 1.0 - s * (qx * qx + qz * qz);
    // |cos x|, taken from the z column pair so it stays exact near +-90 degrees.
    const double cosX = std::hypot(m10, m11);
    // cosX is never negative, so x lands in -90..90 before wrapping. A larger pitch comes back as
    // an equivalent triple: (100, 0, 0) reads as (80, 180, 180).
    const double ex = std::atan2(-m12, cosX);
    double ey, ez;
    if (cosX > 1e-6) {
        const double m02 = s * (qx * qz + qw * qy);
        const double m22 = 1.0 - s * (qx * qx + qy * qy);
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    } else {
        // Looking straight up or down (within float noise): y and z turn about the same axis;
        // put it all in y.
        const double m00 = 1.0 - s * (qy * qy + qz * qz);
        const double m20 = s * (qx * qz - qw * qy);
        // At x = 90 the matrix depends only on y - z, so (90, 30, 10) reads back as (90, 20, 0).
        // At x = -90 it depends on y + z.
        ey = std::atan2(-m20, m00);
        ez = 0.0;
    }
    constexpr double kToDeg = 180.0 / std::numbers::pi;
    return {Wrap360(ex * kToDeg), Wrap360(ey * kToDeg), Wrap360(ez * kToDeg)};
}

Quat Quat::AngleAxis(float angleDeg, const Vec3& axis) {
    const float mag = axis.Magnitude();
    // Written as a negated comparison so that a NaN length also takes the identity path.
    if (!(mag > 1e-9f)) return Identity();
    const float h = angleDeg * math::kDegToRad * 0.5f;
    // Dividing the sine by the length normalises the axis in the same step.
    const float s = math::Sin(h) / mag;
    return {axis.x * s, axis.y * s, axis.z * s, math::Cos(h)};
}

void Quat::ToAngleAxis(float& angleDeg, Vec3& axis) const {
    const Quat q = Normalize(*this);
    // Rounding can push w slightly past 1, outside the domain of the arc cosine.
    const float cw = math::Clamp(q.w, -1.0f, 1.0f);
    angleDeg = 2.0f * math::Acos(cw) * math::kRadToDeg;
    const float s = math::Sqrt(1.0f - cw * cw);
    // The sine of the half angle vanishes at 0 and also at 360 degrees, where the axis is
    // undefined. The quaternion (0, 0, 0, -1) therefore reports 360 about +x, since w is not
    // flipped to a positive sign first.
    if (s < 1e-6f) {
        axis = Vec3::Right();
        if (angleDeg < 1e-3f) angleDeg = 0.0f;
        return;
    }
    axis = Vec3(q.x / s, q.y / s, q.z / s);
}

Quat Quat::FromToRotation(const Vec3& from, const Vec3& to) {
    const float lf = from.Magnitude();
    const float lt = to.Magnitude();
    if (!(lf > 1e-9f) || !(lt > 1e-9f)) return Identity();
    const Vec3 a = from / lf;
    const Vec3 b = to / lt;
    const float d = Vec3::Dot(a, b);
    if (d >= 1.0f - 1e-6f) return Identity();
    // Near opposite directions both the cross product and 1 + d shrink to zero, so the general
    // formula at the end would have no usable axis.
    if (d <= -1.0f + 1e-6f) {
        // Half turn about any axis perpendicular to `from`.
        Vec3 axis = Vec3::Cross(a, Vec3::Right());
        // The first cross product vanishes when `from` lies along x; the y axis is then certain to
        // be far from parallel.
        if (axis.SqrMagnitude() < 1e-6f) axis = Vec3::Cross(a, Vec3::Up());
        axis = axis.Normalized();
        return {axis.x, axis.y, axis.z, 0.0f};
    }
    const Vec3 c = Vec3::Cross(a, b);
    // The cross product is the axis times sin(angle) and 1 + d is 1 + cos(angle); normalising
    // turns these into the half-angle sine and cosine without trigonometry. From +x to +y gives
    // (0, 0, 1, 1), then (0, 0, 0.7071, 0.7071).
    return Normalize(Quat(c.x, c.y, c.z, 1.0f + d));
}

Quat Quat::LookRotation(const Vec3& forward, const Vec3& up) {
    const float lf = forward.Magnitude();
    if (!(lf > 1e-9f)) return Identity();
    const Vec3 f = forward / lf;
    // The operand order fixes the handedness: up +y crossed with forward +z gives right +x.
    Vec3 r = Vec3::Cross(up, f);
    const float lr = r.Magnitude();
    // The length also falls to zero for a zero `up`, which takes the same fallback.
    if (!(lr > 1e-6f)) return FromToRotation(Vec3::Forward(), f);
    r = r / lr;
    // f and r are perpendicular unit vectors, so u already has unit length.
    const Vec3 u = Vec3::Cross(f, r);
    return FromBasis(r, u, f);
}

float Quat::Angle(const Quat& a, const Quat& b) {
    // The absolute value folds q and -q together, which limits the result to 180 degrees. A dot of
    // 0.7071 means a half angle of 45 and a result of 90.
    const float d = math::Min(math::Abs(Dot(a, b)), 1.0f);
    if (d > kSameRotationDot) return 0.0f;
    return math::Acos(d) * 2.0f * math::kRadToDeg;
}

Quat Quat::Inverse(const Quat& q) {
    const float n = Dot(q, q);
    if (!(n > 0.0f)) return Identity();
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

Quat Quat::Normalize(const Quat& q) {
    const float mag = math::Sqrt(Dot(q, q));
    if (!(mag > 1e-9f)) return Identity();
    return {q.x / mag, q.y / mag, q.z / mag, q.w / mag};
}

Quat Quat::Slerp(const Quat& a, const Quat& b, float t) {
    return SlerpUnclamped(a, b, math::Clamp01(t));
}

Quat Quat::SlerpUnclamped(const Quat& a, const Quat& b0, float t) {
    Quat b = b0;
    double cosT = static_cast<double>(Dot(a, b));
    if (cosT < 0.0) {  // the shorter arc
        b = {-b.x, -b.y, -b.z, -b.w};
        cosT = -cosT;
    }
    double wa, wb;
    // Below roughly 3.6 degrees of rotation sinT becomes too small to divide by, so linear weights
    // are used; the final Normalize corrects the length.
    if (cosT > 0.9995) {
        wa = 1.0 - t;
        wb = t;
    } else {
        const double theta = std::acos(std::min(cosT, 1.0));
        const double sinT = std::sin(theta);
        // Halfway between rotations 90 degrees apart, theta is 45 degrees and both weights are
        // sin(22.5) / sin(45) = 0.5412. A t outside 0..1 continues along the same arc.
        wa = std::sin((1.0 - t) * theta) / sinT;
        wb = std::sin(t * theta) / sinT;
    }
    const auto fa = static_cast<float>(wa);
    const auto fb = static_cast<float>(wb);
    return Normalize(Quat(a.x * fa + b.x * fb, a.y * fa + b.y * fb, a.z * fa + b.z * fb,
                          a.w * fa + b.w * fb));
}

Quat Quat::Lerp(const Quat& a, const Quat& b, float t) {
    return LerpUnclamped(a, b, math::Clamp01(t));
}

Quat Quat::LerpUnclamped(const Quat& a, const Quat& b, float t) {
    // Negating b's weight has the effect of the negated copy in SlerpUnclamped. The path is the
    // same arc, but the turning speed varies along it.
    const float sign = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
    const float ta = 1.0f - t;
    const float tb = t * sign;
    return Normalize(
        Quat(a.x * ta + b.x * tb, a.y * ta + b.y * tb, a.z * ta + b.z * tb, a.w * ta + b.w * tb));
}

Quat Quat::RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    const float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    // With 90 degrees to go and a limit of 30, t is 1/3. A negative limit gives a negative t and
    // turns away from `to`.
    return SlerpUnclamped(from, to, math::Min(1.0f, maxDegrees / angle));
}

Vec3 operator*(const Quat& q, const Vec3& v) {
    // Expands q * v * inverse(q) into a rotation matrix. There is no division by the norm, so q
    // must have unit length or the vector is distorted.
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    return {(1.0f - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
            (xy + wz) * v.x + (1.0f - (xx + zz)) * v.y + (yz - wx) * v.z,
            (xz - wy) * v.x + (yz + wx) * v.y + (1.0f - (xx + yy)) * v.z};
}

bool operator==(const Quat& a, const Quat& b) {
    // Meaningful for unit quaternions only, and not transitive because it is a tolerance. Equals
    // compares the components exactly and tells q from -q.
    return math::Abs(Quat::Dot(a, b)) > kSameRotationDot;
}

}  // namespace torvex
