/*
 * Implements a 3x3 float matrix for 2D transforms that act on column vectors, with translation in
 * m02 and m12. Fields are stored row by row, while the single-number index runs down the columns;
 * Slot translates between the two, and both kinds of element access go through it. The Set methods
 * fill a matrix in place, and the static TS, TR and TRS wrap them to return a new one. Bad indices
 * raise an exception through BadIndex.
 */
#include "util/Matrix2D.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/corelib/Exceptions.h"
#include "platform/corelib/Format.h"

namespace vask::util {
namespace {

[[noreturn]] void BadIndex() { throw corelib::IndexOutOfRangeException("Invalid matrix index!"); }

// Index = row + 3 * column -> storage slot (row-major).
int Slot(int index) {
    if (index < 0 || index > 8) BadIndex();
    // Index 5 is row 2, column 1, so it gives slot 2 * 3 + 1 = 7, which is m21.
    return (index % 3) * 3 + index / 3;
}

// Storage order m00, m01, m02, m10, ...
constexpr float Matrix2D::*kElements[9] = {&Matrix2D::m00, &Matrix2D::m01, &Matrix2D::m02,
                                           &Matrix2D::m10, &Matrix2D::m11, &Matrix2D::m12,
                                           &Matrix2D::m20, &Matrix2D::m21, &Matrix2D::m22};

// Plain == fails for NaN against NaN, so that pair is accepted separately.
bool SameElement(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool Approximately(float a, float b) {
    // The tolerance scales with the larger operand: near 1 it is about 1e-6, but against 0 a value
    // of 1e-10 is allowed only 1e-16. Off-diagonal elements must therefore be practically zero for
    // isIdentity to hold.
    const float tolerance = std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)),
                                     std::numeric_limits<float>::min() * 8.0f);
    return std::fabs(b - a) < tolerance;
}

}  // namespace

// Drops row 2 and column 2 of the 4x4 matrix, so its x, y and fourth components become the three
// here.
Matrix2D::Matrix2D(const torvex::Mat4& m)
    : m00(m(0, 0)), m01(m(0, 1)), m02(m(0, 3)),
      m10(m(1, 0)), m11(m(1, 1)), m12(m(1, 3)),
      m20(m(3, 0)), m21(m(3, 1)), m22(m(3, 3)) {}

Matrix2D Matrix2D::identity() {
    Matrix2D r;
    r.m00 = r.m11 = r.m22 = 1.0f;
    return r;
}

float Matrix2D::operator[](int index) const { return this->*kElements[Slot(index)]; }
float& Matrix2D::operator[](int index) { return this->*kElements[Slot(index)]; }

float Matrix2D::operator()(int row, int column) const {
    // Row and column are checked separately because the combined index can hide an error: row 3,
    // column 0 would give 3, a valid index for row 0, column 1.
    if (row < 0 || row > 2 || column < 0 || column > 2) BadIndex();
    return (*this)[row + column * 3];
}

float& Matrix2D::operator()(int row, int column) {
    if (row < 0 || row > 2 || column < 0 || column > 2) BadIndex();
    return (*this)[row + column * 3];
}

bool Matrix2D::isIdentity() const {
    const Matrix2D id = identity();
    for (int i = 0; i < 9; ++i) {
        if (!Approximately((*this)[i], id[i])) return false;
    }
    return true;
}

Matrix2D Matrix2D::transpose() const {
    Matrix2D t;
    t.m00 = m00; t.m01 = m10; t.m02 = m20;
    t.m10 = m01; t.m11 = m11; t.m12 = m21;
    t.m20 = m02; t.m21 = m12; t.m22 = m22;
    return t;
}

float Matrix2D::determinant() const {
    return m00 * (m11 * m22 - m12 * m21) - m01 * (m10 * m22 - m12 * m20) + m02 * (m10 * m21 - m11 * m20);
}

Matrix2D::Vec3 Matrix2D::GetRow(int i) const {
    if (i < 0 || i > 2) BadIndex();
    return {(*this)(i, 0), (*this)(i, 1), (*this)(i, 2)};
}

Matrix2D::Vec3 Matrix2D::GetColumn(int i) const {
    if (i < 0 || i > 2) BadIndex();
    return {(*this)(0, i), (*this)(1, i), (*this)(2, i)};
}

void Matrix2D::SetRow(int i, const Vec3& v) {
    if (i < 0 || i > 2) BadIndex();
    (*this)(i, 0) = v.x;
    (*this)(i, 1) = v.y;
    (*this)(i, 2) = v.z;
}

void Matrix2D::SetColumn(int i, const Vec3& v) {
    if (i < 0 || i > 2) BadIndex();
    (*this)(0, i) = v.x;
    (*this)(1, i) = v.y;
    (*this)(2, i) = v.z;
}

// Takes degrees and works from the half angle h: cos r = 1 - 2 sin² h and sin r = 2 sin h cos h.
// For r = 90, h is about 0.7854, giving c near 0 and s near 1.
void Matrix2D::RotationTerms(float r, float& c, float& s) {
    const float h = r * 0.008726646f;
    const float sh = std::sin(h);
    const float ch = std::cos(h);
    c = 1.0f - (sh * sh + sh * sh);
    s = sh * ch + sh * ch;
}

void Matrix2D::SetTS(float x, float y, float w, float h) {
    m00 = w; m01 = 0.0f; m02 = x;
    m10 = 0.0f; m11 = h; m12 = y;
    m20 = 0.0f; m21 = 0.0f; m22 = 1.0f;
}

void Matrix2D::SetTR(float x, float y, float r) {
    float c, s;
    RotationTerms(r, c, s);
    m00 = c; m01 = -s; m02 = x;
    m10 = s; m11 = c; m12 = y;
    m20 = 0.0f; m21 = 0.0f; m22 = 1.0f;
}

// Scales first, then rotates, then translates. With w = 2, h = 3 and r = 90 the first column is
// about (0, 2), so the point (1, 0) lands at (x, y + 2).
void Matrix2D::SetTRS(float x, float y, float w, float h, float r) {
    float c, s;
    RotationTerms(r, c, s);
    m00 = w * c; m01 = -h * s; m02 = x;
    m10 = w * s; m11 = h * c; m12 = y;
    m20 = 0.0f; m21 = 0.0f; m22 = 1.0f;
}

Matrix2D Matrix2D::TS(Vec2 p, Vec2 s) { return TS(p.x, p.y, s.x, s.y); }
Matrix2D Matrix2D::TS(float x, float y, float w, float h) {
    Matrix2D m;
    m.SetTS(x, y, w, h);
    return m;
}
Matrix2D Matrix2D::TR(Vec2 p, float r) { return TR(p.x, p.y, r); }
Matrix2D Matrix2D::TR(float x, float y, float r) {
    Matrix2D m;
    m.SetTR(x, y, r);
    return m;
}
// The argument order differs between the overloads: rotation comes before scale here, but last in
// the float version.
Matrix2D Matrix2D::TRS(Vec2 p, float r, Vec2 s) { return TRS(p.x, p.y, s.x, s.y, r); }
Matrix2D Matrix2D::TRS(float x, float y, float w, float h, float r) {
    Matrix2D m;
    m.SetTRS(x, y, w, h, r);
    return m;
}

Matrix2D Matrix2D::Scale(Vec2 v) {
    Matrix2D m;
    m.m00 = v.x;
    m.m11 = v.y;
    m.m22 = 1.0f;
    return m;
}

// Maps left and right to -1 and 1, and bottom and top likewise. For 0 to 800, m00 is 0.0025 and
// m02 is -1, so x = 800 gives 1. Opposite edges must differ, or the divisions are by zero.
Matrix2D Matrix2D::Ortho(float left, float right, float bottom, float top) {
    Matrix2D m;
    m.m00 = 2.0f / (right - left);
    m.m02 = -(left + right) / (right - left);
    m.m11 = 2.0f / (top - bottom);
    m.m12 = -(bottom + top) / (top - bottom);
    m.m22 = 1.0f;
    return m;
}

Matrix2D Matrix2D::Perspective(float fov, float aspect) {
    // Halves the angle and converts degrees to radians in one factor. A fov of 90 gives k = 1, and
    // an aspect of 2 then makes m00 0.5.
    const float a = fov * static_cast<float>(std::numbers::pi / 360.0);
    const float k = std::cos(a) / std::sin(a);
    Matrix2D m;
    m.m00 = k / aspect;
    m.m11 = k;
    return m;
}

// Ignores the bottom row, so it matches MultiplyPoint only when that row is 0, 0, 1, as the Set
// methods leave it.
Matrix2D::Vec2 Matrix2D::MultiplyPoint2x3(float x, float y) const {
    return {m02 + (m00 * x + m01 * y), m12 + (m10 * x + m11 * y)};
}

Matrix2D::Vec2 Matrix2D::MultiplyPoint(float x, float y) const {
    const float w = m22 + (m20 * x + m21 * y);
    // The negated test catches NaN as well as a w near zero; both return the zero vector instead
    // of dividing.
    if (!(std::fabs(w) > 1e-7f)) return Vec2::Zero();
    const float inv = 1.0f / w;
    const Vec2 p = MultiplyPoint2x3(x, y);
    return {p.x * inv, p.y * inv};
}

// Maps the corner as a point and the size as a vector. No bounding box of the four transformed
// corners is computed.
Matrix2D::Rect Matrix2D::MultiplyRect(const Rect& r) const {
    const Vec2 p = MultiplyPoint2x3(r.x, r.y);
    const Vec2 s = MultiplyVector(Vec2(r.width, r.height));
    return {p.x, p.y, s.x, s.y};
}

// Compares exactly, without the tolerance isIdentity uses, and counts NaN as equal to NaN.
bool Matrix2D::Equals(const Matrix2D& o) const {
    for (auto e : kElements) {
        if (!SameElement(this->*e, o.*e)) return false;
    }
    return true;
}

std::int32_t Matrix2D::GetHashCode() const {
    const std::int32_t h0 = GetColumn(0).Hash();
    const std::int32_t h1 = GetColumn(1).Hash();
    const std::int32_t h2 = GetColumn(2).Hash();
    // Shifted as unsigned so that high bits drop off without signed overflow; h2 below keeps its
    // sign when shifted right.
    const auto shl = static_cast<std::int32_t>(static_cast<std::uint32_t>(h1) << 2);
    return h0 ^ shl ^ (h2 >> 2);
}

std::string Matrix2D::ToString(std::string_view format) const {
    std::string out;
    for (int i = 0; i < 9; ++i) {
        out += corelib::FormatNumber(corelib::FormatArg(this->*kElements[i]), format);
        // Tabs within a row, a newline after slots 2 and 5, and nothing after the last element.
        out += (i % 3 == 2) ? (i == 8 ? "" : "\n") : "\t";
    }
    return out;
}

// The product applies rhs first: (lhs * rhs) * v equals lhs * (rhs * v), apart from rounding.
Matrix2D operator*(const Matrix2D& lhs, const Matrix2D& rhs) {
    Matrix2D r;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            r(row, col) = lhs(row, 0) * rhs(0, col) + lhs(row, 1) * rhs(1, col) + lhs(row, 2) * rhs(2, col);
        }
    }
    return r;
}

torvex::Vec3 operator*(const Matrix2D& m, const torvex::Vec3& v) {
    return {m.m00 * v.x + m.m01 * v.y + m.m02 * v.z, m.m10 * v.x + m.m11 * v.y + m.m12 * v.z,
            m.m20 * v.x + m.m21 * v.y + m.m22 * v.z};
}

}  // namespace vask::util
