#pragma once
// 4x4 float matrix acting on column vectors (M * v), stored column by column. Element (r, c) is
// row r, column c; the translation of an affine matrix is column 3.

#include <array>

#include "platform/engine/math/Quat.h"
#include "platform/engine/math/Vec.h"

namespace torvex {

struct Mat4 {
    // m[c * 4 + r] holds element (r, c).
    std::array<float, 16> m{};

    constexpr Mat4() = default;

    static constexpr Mat4 Zero() { return Mat4{}; }
    static Mat4 Identity();
    // Translation, then rotation, then scale applied to a point: T * R * S.
    static Mat4 TRS(const Vec3& t, const Quat& r, const Vec3& s);
    static Mat4 Translate(const Vec3& t);
    static Mat4 Rotate(const Quat& r);
    static Mat4 Scale(const Vec3& s);
    // Orthographic projection onto clip space -1..1 (z: near -> -1, far -> 1). Ortho(0, w, h, 0,
    // -1, 1) maps pixels with a top-left origin and y down.
    static Mat4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    // Perspective projection; fovDeg is the vertical field of view in degrees.
    static Mat4 Perspective(float fovDeg, float aspect, float zNear, float zFar);

    float& operator()(int row, int col) { return m[static_cast<std::size_t>(col * 4 + row)]; }
    float operator()(int row, int col) const { return m[static_cast<std::size_t>(col * 4 + row)]; }
    // Element by index = row + 4 * column; outside 0..15 throws corelib::IndexOutOfRangeException.
    float operator[](int index) const;
    float& operator[](int index);

    // Row or column i (0..3); outside throws corelib::IndexOutOfRangeException.
    Vec4 GetRow(int i) const;
    Vec4 GetColumn(int i) const;
    void SetRow(int i, const Vec4& v);
    void SetColumn(int i, const Vec4& v);
    // Column 3 as a point.
    Vec3 GetPosition() const { return {m[12], m[13], m[14]}; }

    Mat4 Transposed() const;
    // General inverse (computed in double); the zero matrix when singular.
    Mat4 Inverse() const;
    float Determinant() const;
    bool IsIdentity() const;

    // Full projective transform of a point: (M * (p, 1)).xyz / w.
    Vec3 MultiplyPoint(const Vec3& p) const;
    // Affine transform of a point (row 3 ignored).
    Vec3 MultiplyPoint3x4(const Vec3& p) const;
    // Direction: rotation and scale only, no translation.
    Vec3 MultiplyVector(const Vec3& v) const;

    // Exact element-wise comparison.
    bool Equals(const Mat4& o) const { return m == o.m; }
};

Mat4 operator*(const Mat4& a, const Mat4& b);
Vec4 operator*(const Mat4& a, const Vec4& v);
inline bool operator==(const Mat4& a, const Mat4& b) { return a.Equals(b); }
inline bool operator!=(const Mat4& a, const Mat4& b) { return !a.Equals(b); }

}  // namespace torvex
