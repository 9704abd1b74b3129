/*
 * Builds affine and projection matrices and does the algebra on them. Elements are reached mostly
 * through the unchecked (row, col) operator, so the methods that take an index from the caller
 * check it first. A default Mat4 is all zeros, and the builders set just the elements that differ
 * from that. Determinant and Inverse share one cofactor routine that works in double. The
 * transform methods treat vectors as columns, so in a product the right-hand matrix acts first.
 */
#include "platform/engine/math/Mat4.h"

#include "platform/corelib/Exceptions.h"

namespace torvex {

namespace {

void CheckIndex(int i, int count) {
    if (i < 0 || i >= count) throw corelib::IndexOutOfRangeException();
}

}  // namespace

Mat4 Mat4::Identity() {
    Mat4 r;
    r(0, 0) = r(1, 1) = r(2, 2) = r(3, 3) = 1.0f;
    return r;
}

// Expects a unit quaternion, since nothing here normalizes it. A quarter turn about z has z = w =
// sqrt(0.5), so zz and wz are both 1 and the x axis, column 0, becomes (0, 1, 0). An all-zero
// quaternion yields the identity.
Mat4 Mat4::Rotate(const Quat& q) {
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    Mat4 r;
    r(0, 0) = 1.0f - (yy + zz);
    r(1, 0) = xy + wz;
    r(2, 0) = xz - wy;
    r(0, 1) = xy - wz;
    r(1, 1) = 1.0f - (xx + zz);
    r(2, 1) = yz + wx;
    r(0, 2) = xz + wy;
    r(1, 2) = yz - wx;
    r(2, 2) = 1.0f - (xx + yy);
    r(3, 3) = 1.0f;
    return r;
}

Mat4 Mat4::TRS(const Vec3& t, const Quat& q, const Vec3& s) {
    Mat4 r = Rotate(q);
    // Scaling the columns of the rotation equals R * S without a full matrix product. Scaling the
    // rows instead would apply the scale after the rotation.
    for (int row = 0; row < 3; ++row) {
        r(row, 0) *= s.x;
        r(row, 1) *= s.y;
        r(row, 2) *= s.z;
    }
    r(0, 3) = t.x;
    r(1, 3) = t.y;
    r(2, 3) = t.z;
    return r;
}

Mat4 Mat4::Translate(const Vec3& t) {
    Mat4 r = Identity();
    r(0, 3) = t.x;
    r(1, 3) = t.y;
    r(2, 3) = t.z;
    return r;
}

Mat4 Mat4::Scale(const Vec3& s) {
    Mat4 r;
    r(0, 0) = s.x;
    r(1, 1) = s.y;
    r(2, 2) = s.z;
    r(3, 3) = 1.0f;
    return r;
}

// Opposite planes must differ, or the divisions have a zero denominator. Passing bottom = h and
// top = 0 gives a y scale of -2 / h and an offset of 1, so y = 0 lands on 1 and y = h on -1. The
// negative z scale means the view looks down -z.
Mat4 Mat4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
    Mat4 r;
    r(0, 0) = 2.0f / (right - left);
    r(1, 1) = 2.0f / (top - bottom);
    r(2, 2) = -2.0f / (zFar - zNear);
    r(0, 3) = -(right + left) / (right - left);
    r(1, 3) = -(top + bottom) / (top - bottom);
    r(2, 3) = -(zFar + zNear) / (zFar - zNear);
    r(3, 3) = 1.0f;
    return r;
}

Mat4 Mat4::Perspective(float fovDeg, float aspect, float zNear, float zFar) {
    // This is the cotangent of half the vertical angle: a 90 degree field gives about 1, so a
    // point as high as it is deep lands on the edge.
    const float k = 1.0f / math::Tan(fovDeg * math::kDegToRad * 0.5f);
    Mat4 r;
    r(0, 0) = k / aspect;
    r(1, 1) = k;
    // With zNear = 1 and zFar = 3 the two z terms are -2 and -3. A point at z = -1 gives -1 / 1 =
    // -1, and one at z = -3 gives 3 / 3 = 1.
    r(2, 2) = (zFar + zNear) / (zNear - zFar);
    r(2, 3) = 2.0f * zFar * zNear / (zNear - zFar);
    // Puts -z into w, so the later divide by w shrinks distant points. Element (3, 3) must stay 0
    // for this.
    r(3, 2) = -1.0f;
    return r;
}

float Mat4::operator[](int index) const {
    CheckIndex(index, 16);
    return m[static_cast<std::size_t>(index)];
}

float& Mat4::operator[](int index) {
    CheckIndex(index, 16);
    return m[static_cast<std::size_t>(index)];
}

Vec4 Mat4::GetRow(int i) const {
    // The (row, col) operator does not check its arguments: row 4 would read the tops of the
    // following columns and finally index 16, past the array.
    CheckIndex(i, 4);
    return {(*this)(i, 0), (*this)(i, 1), (*this)(i, 2), (*this)(i, 3)};
}

Vec4 Mat4::GetColumn(int i) const {
    CheckIndex(i, 4);
    return {(*this)(0, i), (*this)(1, i), (*this)(2, i), (*this)(3, i)};
}

void Mat4::SetRow(int i, const Vec4& v) {
    // Checked before the first write, so a bad index leaves the matrix unchanged.
    CheckIndex(i, 4);
    (*this)(i, 0) = v.x;
    (*this)(i, 1) = v.y;
    (*this)(i, 2) = v.z;
    (*this)(i, 3) = v.w;
}

void Mat4::SetColumn(int i, const Vec4& v) {
    CheckIndex(i, 4);
    (*this)(0, i) = v.x;
    (*this)(1, i) = v.y;
    (*this)(2, i) = v.z;
    (*this)(3, i) = v.w;
}

Mat4 Mat4::Transposed() const {
    Mat4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) r(row, col) = (*this)(col, row);
    return r;
}

namespace {

// Cofactor expansion in double; returns the determinant and fills the adjugate (column-major).
double Adjugate(const std::array<float, 16>& f, double inv[16]) {
    double a[16];
    // Widening first keeps the triple products and their cancelling sums in double; in float,
    // nearly equal terms would lose far more digits.
    for (int i = 0; i < 16; ++i) a[i] = f[static_cast<std::size_t>(i)];
    // Each entry is a signed 3x3 minor, already placed in its transposed position, so dividing by
    // the determinant is all that remains to get the inverse.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] +
             a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
             a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] +
             a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
              a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
             a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] +
             a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] -
             a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] +
              a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] +
             a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] -
             a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] +
              a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] -
              a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] -
             a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] +
             a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] -
              a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] +
              a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Row 0 of the adjugate times column 0 of the matrix gives the determinant, which reuses four
    // entries already computed.
    return a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
}

}  // namespace

float Mat4::Determinant() const {
    double inv[16];
    return static_cast<float>(Adjugate(m, inv));
}

Mat4 Mat4::Inverse() const {
    double inv[16];
    const double det = Adjugate(m, inv);
    Mat4 r;
    // Here r is still all zeros. The test against zero is exact, so a nearly singular matrix is
    // still inverted and can give very large elements. The second test catches infinite and NaN
    // determinants.
    if (det == 0.0 || !std::isfinite(det)) return r;
    const double k = 1.0 / det;
    for (int i = 0; i < 16; ++i) r.m[static_cast<std::size_t>(i)] = static_cast<float>(inv[i] * k);
    return r;
}

// Compares exactly, so a product that is the identity except for rounding fails, as does a matrix
// holding NaN.
bool Mat4::IsIdentity() const {
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            if ((*this)(row, col) != (row == col ? 1.0f : 0.0f)) return false;
    return true;
}

Vec3 Mat4::MultiplyPoint(const Vec3& p) const {
    const Mat4& a = *this;
    Vec3 r(a(0, 0) * p.x + a(0, 1) * p.y + a(0, 2) * p.z + a(0, 3),
           a(1, 0) * p.x + a(1, 1) * p.y + a(1, 2) * p.z + a(1, 3),
           a(2, 0) * p.x + a(2, 1) * p.y + a(2, 2) * p.z + a(2, 3));
    // For an affine matrix row 3 is (0, 0, 0, 1), so w is 1 and MultiplyPoint3x4 gives the same
    // result without the divide.
    const float w = a(3, 0) * p.x + a(3, 1) * p.y + a(3, 2) * p.z + a(3, 3);
    return r / w;
}

Vec3 Mat4::MultiplyPoint3x4(const Vec3& p) const {
    const Mat4& a = *this;
    return {a(0, 0) * p.x + a(0, 1) * p.y + a(0, 2) * p.z + a(0, 3),
            a(1, 0) * p.x + a(1, 1) * p.y + a(1, 2) * p.z + a(1, 3),
            a(2, 0) * p.x + a(2, 1) * p.y + a(2, 2) * p.z + a(2, 3)};
}

// Equivalent to using w = 0, which drops column 3. The length is not restored, so a scaled matrix
// changes it.
Vec3 Mat4::MultiplyVector(const Vec3& v) const {
    const Mat4& a = *this;
    return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z,
            a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z,
            a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z};
}

// The product applies b first: (a * b) * v equals a * (b * v). Results go into a separate matrix,
// so assigning back to an operand, as in a = a * b, works.
Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            r(row, col) = a(row, 0) * b(0, col) + a(row, 1) * b(1, col) + a(row, 2) * b(2, col) +
                          a(row, 3) * b(3, col);
    return r;
}

// Leaves w undivided, unlike MultiplyPoint, so the caller gets the homogeneous result.
Vec4 operator*(const Mat4& a, const Vec4& v) {
    return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z + a(0, 3) * v.w,
            a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z + a(1, 3) * v.w,
            a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z + a(2, 3) * v.w,
            a(3, 0) * v.x + a(3, 1) * v.y + a(3, 2) * v.z + a(3, 3) * v.w};
}

}  // namespace torvex
