// The engine's 4x4 transform: sixteen floats stored row by row (m[r][c] at 4r + c). Points
// and directions are column vectors multiplied on the right (p' = M * p), so the
// translation lies in column 3 and in A * B the matrix B acts first. Rotations turn a
// positive angle clockwise seen from the tip of the axis; projections are left-handed
// (view space looks along +z) with depth 0..1. A plain value; nothing guards singular
// matrices or zero-length axes.
#pragma once

#include "engine/foundation/math/Angle.h"
#include "engine/foundation/math/Vector2.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/foundation/math/Vector4.h"

namespace Talvek {

class Matrix {
public:
    // The identity.
    constexpr Matrix() : m_{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}} {}
    // Sixteen values row by row.
    constexpr Matrix(float m00, float m01, float m02, float m03,
                     float m10, float m11, float m12, float m13,
                     float m20, float m21, float m22, float m23,
                     float m30, float m31, float m32, float m33)
        : m_{{m00, m01, m02, m03}, {m10, m11, m12, m13},
             {m20, m21, m22, m23}, {m30, m31, m32, m33}} {}
    // Sixteen values row by row.
    explicit Matrix(const float* values) {
        for (int i = 0; i < 16; ++i) {
            m_[i / 4][i % 4] = values[i];
        }
    }
    explicit Matrix(const float (&values)[4][4]) : Matrix(&values[0][0]) {}

    // Row r, so that m[r][c] is an element; no bounds test. Row 0 starts all sixteen
    // values in order.
    float* operator[](int r) { return m_[r]; }
    const float* operator[](int r) const { return m_[r]; }

    // Builders. Angles are read in radians; c and s name their cosine and sine.
    static Matrix Translation(float x, float y, float z);
    static Matrix Translation(const Vector3& t) { return Translation(t.x, t.y, t.z); }
    static Matrix Translation(const Vector2& t) { return Translation(t.x, t.y, 0.0f); }
    static Matrix Scale(float x, float y, float z);
    static Matrix Scale(const Vector3& s) { return Scale(s.x, s.y, s.z); }
    static Matrix Scale(const Vector2& s) { return Scale(s.x, s.y, 1.0f); }
    // A turn in the x-y plane, counter-clockwise: (1, 0) becomes (0, 1) at 90 degrees.
    static Matrix Rotation2D(const Angle& angle);
    // A turn about an axis of any length (divided by its exact length first).
    static Matrix RotationAxisAngle(const Vector3& axis, const Angle& angle);
    // The rotation of a quaternion (not normalised first).
    static Matrix RotationQuaternion(const Vector4& q);
    // Rotation about Y times that about X times that about Z: on a point Z acts first.
    static Matrix RotationEuler(const Angle& x, const Angle& y, const Angle& z);
    static Matrix PerspectiveFOV(const Angle& fovY, float aspect, float near, float far);
    // An off-centre perspective: the view window of width x height at the near plane,
    // its centre shifted by the offsets.
    static Matrix PerspectiveAssymetric(float offsetX, float offsetY, float width, float height,
                                        float near, float far);
    static Matrix Ortho(float width, float height, float near, float far);
    // The view matrix of an eye looking at target: rows right, up, forward.
    static Matrix LookAt(const Vector3& eye, const Vector3& target, const Vector3& up);

    Matrix& operator*=(const Matrix& b);
    Matrix& operator+=(const Matrix& b);
    Matrix& operator-=(const Matrix& b);
    Matrix& operator*=(float s);

    // Point in space: rows 0..2 with w = 1 (translation added), no perspective division.
    Vector3& Transform(Vector3& p) const;
    // Point in the plane: the 2x2 block plus the x and y translation.
    Vector2& Transform(Vector2& p) const;
    // The full 4x4 product.
    Vector4& Transform(Vector4& v) const;
    // Direction: the upper 3x3 (or 2x2) block only.
    Vector3& TransformVector(Vector3& v) const;
    Vector2& TransformVector(Vector2& v) const;

    // Columns 3, 0, 1 and 2 (rows 0..2).
    Vector3 Position() const { return column_(3); }
    Vector3 Right() const { return column_(0); }
    Vector3 Up() const { return column_(1); }
    Vector3 Forward() const { return column_(2); }

    Matrix& Transpose();
    Matrix Transposed() const { return Matrix(*this).Transpose(); }
    // The determinant of the upper-left 3x3 block.
    float Determinant() const;
    // General 4x4 inverse (adjugate over determinant); a singular matrix gives non-finite
    // elements.
    Matrix& Inverse();
    Matrix Inversed() const { return Matrix(*this).Inverse(); }
    // Inverse of rotation times per-axis scale with a translation.
    Matrix& AffineInverse();
    Matrix AffineInversed() const { return Matrix(*this).AffineInverse(); }
    // Inverse of a rigid transform (rotation and translation only).
    Matrix& AffineOrthoInverse();
    Matrix AffineOrthoInversed() const { return Matrix(*this).AffineOrthoInverse(); }
    // Splits an affine matrix into translation, unit rotation quaternion and per-axis
    // scale, so that Translation(t) * RotationQuaternion(q) * Scale(s) rebuilds it. A
    // mirrored matrix gives all three scales negative.
    void Decompose(Vector3& translation, Vector4& rotation, Vector3& scale) const;

    static const Matrix Identity;
    static const Matrix Zero;

private:
    Vector3 column_(int c) const { return {m_[0][c], m_[1][c], m_[2][c]}; }
    // Transposes the upper-left size x size block in place.
    void transposeBlock_(int size);

    float m_[4][4];
};

inline Matrix operator*(const Matrix& a, const Matrix& b) {
    Matrix result;
    // Row r of the product is the mix of B's rows weighted by row r of A; written as whole
    // rows so the compiler keeps each in one vector register.
    for (int r = 0; r < 4; ++r) {
        const float* row = a[r];
        float* out = result[r];
        for (int c = 0; c < 4; ++c) {
            out[c] = row[0] * b[0][c] + row[1] * b[1][c] + row[2] * b[2][c] + row[3] * b[3][c];
        }
    }
    return result;
}

inline Matrix& Matrix::operator*=(const Matrix& b) { return *this = *this * b; }

inline Matrix& Matrix::operator+=(const Matrix& b) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            m_[r][c] += b.m_[r][c];
        }
    }
    return *this;
}

inline Matrix& Matrix::operator-=(const Matrix& b) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            m_[r][c] -= b.m_[r][c];
        }
    }
    return *this;
}

inline Matrix& Matrix::operator*=(float s) {
    for (auto& row : m_) {
        for (float& element : row) {
            element *= s;
        }
    }
    return *this;
}

inline Matrix operator+(Matrix a, const Matrix& b) { return a += b; }
inline Matrix operator-(Matrix a, const Matrix& b) { return a -= b; }
inline Matrix operator*(Matrix a, float s) { return a *= s; }
inline Matrix operator*(float s, Matrix a) { return a *= s; }

inline Vector4& Matrix::Transform(Vector4& v) const {
    const Vector4 p = v;
    v.x = m_[0][0] * p.x + m_[0][1] * p.y + m_[0][2] * p.z + m_[0][3] * p.w;
    v.y = m_[1][0] * p.x + m_[1][1] * p.y + m_[1][2] * p.z + m_[1][3] * p.w;
    v.z = m_[2][0] * p.x + m_[2][1] * p.y + m_[2][2] * p.z + m_[2][3] * p.w;
    v.w = m_[3][0] * p.x + m_[3][1] * p.y + m_[3][2] * p.z + m_[3][3] * p.w;
    return v;
}

inline Vector3& Matrix::Transform(Vector3& p) const {
    TransformVector(p);
    p.x += m_[0][3];
    p.y += m_[1][3];
    p.z += m_[2][3];
    return p;
}

inline Vector2& Matrix::Transform(Vector2& p) const {
    TransformVector(p);
    p.x += m_[0][3];
    p.y += m_[1][3];
    return p;
}

inline Vector3& Matrix::TransformVector(Vector3& v) const {
    const Vector3 d = v;
    v.x = m_[0][0] * d.x + m_[0][1] * d.y + m_[0][2] * d.z;
    v.y = m_[1][0] * d.x + m_[1][1] * d.y + m_[1][2] * d.z;
    v.z = m_[2][0] * d.x + m_[2][1] * d.y + m_[2][2] * d.z;
    return v;
}

inline Vector2& Matrix::TransformVector(Vector2& v) const {
    const Vector2 d = v;
    v.x = m_[0][0] * d.x + m_[0][1] * d.y;
    v.y = m_[1][0] * d.x + m_[1][1] * d.y;
    return v;
}

inline Vector4 operator*(const Matrix& m, Vector4 v) { return m.Transform(v); }
inline Vector3 operator*(const Matrix& m, Vector3 p) { return m.Transform(p); }
inline Vector2 operator*(const Matrix& m, Vector2 p) { return m.Transform(p); }

}  // namespace Talvek
