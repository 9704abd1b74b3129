#pragma once
// 3x3 float matrix used as a 2D affine transform of the column (x, y, 1). Elements are stored
// row after row (m00, m01, m02, m10, ...); numbered access uses index = row + 3 * column.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/math/Mat4.h"
#include "platform/engine/math/Rect.h"
#include "platform/engine/math/Vec.h"

namespace vask::util {

struct Matrix2D {
    using Vec2 = torvex::Vec2;
    using Vec3 = torvex::Vec3;
    using Rect = torvex::Rect;

    float m00 = 0.0f, m01 = 0.0f, m02 = 0.0f;
    float m10 = 0.0f, m11 = 0.0f, m12 = 0.0f;
    float m20 = 0.0f, m21 = 0.0f, m22 = 0.0f;

    constexpr Matrix2D() = default;
    // Rows and columns 0, 1 and 3 of a 4x4 matrix.
    explicit Matrix2D(const torvex::Mat4& m);
    static Matrix2D FromMatrix4x4(const torvex::Mat4& m) { return Matrix2D(m); }

    static constexpr Matrix2D zero() { return {}; }
    static Matrix2D identity();

    // Element by (row, column) or by index; outside the matrix throws
    // corelib::IndexOutOfRangeException("Invalid matrix index!").
    float operator()(int row, int column) const;
    float& operator()(int row, int column);
    float operator[](int index) const;
    float& operator[](int index);

    bool isIdentity() const;
    Matrix2D transpose() const;
    static Matrix2D Transpose(const Matrix2D& m) { return m.transpose(); }
    float determinant() const;
    static float Determinant(const Matrix2D& m) { return m.determinant(); }

    Vec3 GetRow(int i) const;
    Vec3 GetColumn(int i) const;
    void SetRow(int i, const Vec3& v);
    void SetColumn(int i, const Vec3& v);

    // Translation and scale.
    void SetTS(Vec2 p, Vec2 s) { SetTS(p.x, p.y, s.x, s.y); }
    void SetTS(float x, float y, float w, float h);
    // Translation and rotation by r degrees.
    void SetTR(Vec2 p, float r) { SetTR(p.x, p.y, r); }
    void SetTR(float x, float y, float r);
    // Translation, rotation by r degrees and scale.
    void SetTRS(Vec2 p, float r, Vec2 s) { SetTRS(p.x, p.y, s.x, s.y, r); }
    void SetTRS(float x, float y, float w, float h, float r);
    static Matrix2D TS(Vec2 p, Vec2 s);
    static Matrix2D TS(float x, float y, float w, float h);
    static Matrix2D TR(Vec2 p, float r);
    static Matrix2D TR(float x, float y, float r);
    static Matrix2D TRS(Vec2 p, float r, Vec2 s);
    static Matrix2D TRS(float x, float y, float w, float h, float r);
    static Matrix2D Scale(Vec2 v);
    static Matrix2D Ortho(float left, float right, float bottom, float top);
    static Matrix2D Perspective(float fov, float aspect);

    // The rotation terms C and S of r degrees, formed from the half angle in 32-bit floats.
    static void RotationTerms(float r, float& c, float& s);

    // Affine map of a point (row 2 ignored); the pointer forms write back in place.
    Vec2 MultiplyPoint2x3(float x, float y) const;
    Vec2 MultiplyPoint2x3(Vec2 v) const { return MultiplyPoint2x3(v.x, v.y); }
    void MultiplyPoint2x3(Vec2* v) const { *v = MultiplyPoint2x3(v->x, v->y); }
    // Projective map: the affine result divided by the weight of row 2, or the zero vector for
    // a weight of magnitude 1e-7 or less.
    Vec2 MultiplyPoint(float x, float y) const;
    Vec2 MultiplyPoint(Vec2 v) const { return MultiplyPoint(v.x, v.y); }
    // Linear part only.
    Vec2 MultiplyVector(Vec2 v) const { return {m00 * v.x + m01 * v.y, m10 * v.x + m11 * v.y}; }
    void MultiplyVector(Vec2* v) const { *v = MultiplyVector(*v); }
    // Position through MultiplyPoint2x3, size through MultiplyVector.
    Rect MultiplyRect(const Rect& r) const;
    void MultiplyRect(Rect* r) const { *r = MultiplyRect(*r); }

    bool Equals(const Matrix2D& o) const;
    std::int32_t GetHashCode() const;
    // The nine elements in row order, "F5" by default, tab between columns, line feed between rows.
    std::string ToString() const { return ToString("F5"); }
    std::string ToString(std::string_view format) const;
};

Matrix2D operator*(const Matrix2D& lhs, const Matrix2D& rhs);
torvex::Vec3 operator*(const Matrix2D& m, const torvex::Vec3& v);
// All nine elements equal (two NaN count as equal).
inline bool operator==(const Matrix2D& a, const Matrix2D& b) { return a.Equals(b); }
inline bool operator!=(const Matrix2D& a, const Matrix2D& b) { return !a.Equals(b); }

}  // namespace vask::util
