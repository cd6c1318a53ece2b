#include "engine/foundation/math/Matrix.h"

#include <cmath>

namespace Talvek {

const Matrix Matrix::Identity{};
const Matrix Matrix::Zero{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

namespace {

// Normalises only vectors that are not nearly zero, so a degenerate column stays as it is.
Vector3 normalizedIfLong(const Vector3& v) {
    const float lengthSquared = v.LengthSquared();
    if (lengthSquared > -Math::EPSILON && lengthSquared < Math::EPSILON) {
        return v;
    }
    return v.Normalized();
}

}  // namespace

Matrix Matrix::Translation(float x, float y, float z) {
    Matrix m;
    m.m_[0][3] = x;
    m.m_[1][3] = y;
    m.m_[2][3] = z;
    return m;
}

Matrix Matrix::Scale(float x, float y, float z) {
    Matrix m;
    m.m_[0][0] = x;
    m.m_[1][1] = y;
    m.m_[2][2] = z;
    return m;
}

Matrix Matrix::Rotation2D(const Angle& angle) {
    const float radians = angle.Radians();
    const float c = std::cos(radians), s = std::sin(radians);
    Matrix m;
    m.m_[0][0] = c;
    m.m_[0][1] = -s;
    m.m_[1][0] = s;
    m.m_[1][1] = c;
    return m;
}

Matrix Matrix::RotationAxisAngle(const Vector3& axis, const Angle& angle) {
    const Vector3 u = axis / axis.Length();
    const float radians = angle.Radians();
    const float c = std::cos(radians), s = std::sin(radians), t = 1.0f - c;
    const float x = u.x, y = u.y, z = u.z;
    // The transpose of the right-handed rotation: clockwise seen from the axis tip.
    return {x * x * t + c,     x * y * t + z * s, x * z * t - y * s, 0,
            x * y * t - z * s, y * y * t + c,     y * z * t + x * s, 0,
            x * z * t + y * s, y * z * t - x * s, z * z * t + c,     0,
            0,                 0,                 0,                 1};
}

Matrix Matrix::RotationQuaternion(const Vector4& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    return {1 - 2 * (y * y + z * z), 2 * (x * y + w * z),     2 * (x * z - w * y),     0,
            2 * (x * y - w * z),     1 - 2 * (x * x + z * z), 2 * (y * z + w * x),     0,
            2 * (x * z + w * y),     2 * (y * z - w * x),     1 - 2 * (x * x + y * y), 0,
            0,                       0,                       0,                       1};
}

Matrix Matrix::RotationEuler(const Angle& x, const Angle& y, const Angle& z) {
    return RotationAxisAngle(Vector3::UnitY, y) * RotationAxisAngle(Vector3::UnitX, x) *
           RotationAxisAngle(Vector3::UnitZ, z);
}

Matrix Matrix::PerspectiveFOV(const Angle& fovY, float aspect, float near, float far) {
    const float half = fovY.Radians() / 2.0f;
    const float ys = std::cos(half) / std::sin(half);
    const float depth = far / (far - near);
    return {ys / aspect, 0,  0,     0,
            0,           ys, 0,     0,
            0,           0,  depth, -near * depth,
            0,           0,  1,     0};
}

Matrix Matrix::PerspectiveAssymetric(float offsetX, float offsetY, float width, float height,
                                     float near, float far) {
    const float depth = far / (far - near);
    return {2 * near / width, 0,                 -2 * offsetX / width,  0,
            0,                2 * near / height, -2 * offsetY / height, 0,
            0,                0,                 depth,                 -near * depth,
            0,                0,                 1,                     0};
}

Matrix Matrix::Ortho(float width, float height, float near, float far) {
    return {2 / width, 0,          0,                0,
            0,         2 / height, 0,                0,
            0,         0,          1 / (far - near), near / (near - far),
            0,         0,          0,                1};
}

Matrix Matrix::LookAt(const Vector3& eye, const Vector3& target, const Vector3& up) {
    const Vector3 f = (target - eye).Normalized();
    const Vector3 r = up.Cross(f).Normalized();
    const Vector3 u = f.Cross(r).Normalized();
    return {r.x, r.y, r.z, -eye.Dot(r),
            u.x, u.y, u.z, -eye.Dot(u),
            f.x, f.y, f.z, -eye.Dot(f),
            0,   0,   0,   1};
}

void Matrix::transposeBlock_(int size) {
    for (int r = 0; r < size; ++r) {
        for (int c = r + 1; c < size; ++c) {
            const float upper = m_[r][c];
            m_[r][c] = m_[c][r];
            m_[c][r] = upper;
        }
    }
}

Matrix& Matrix::Transpose() {
    transposeBlock_(4);
    return *this;
}

float Matrix::Determinant() const {
    const auto& m = m_;
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

Matrix& Matrix::Inverse() {
    const auto& a = m_;
    // 2x2 sub-determinants of the top two rows (s) and of the bottom two rows (c).
    const float s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
    const float s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
    const float s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
    const float s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
    const float s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
    const float s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
    const float c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
    const float c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
    const float c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
    const float c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
    const float c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
    const float c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];

    const Matrix adjugate(
        a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3,
        -a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3,
        a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3,
        -a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3,
        -a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1,
        a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1,
        -a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1,
        a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1,
        a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0,
        -a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0,
        a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0,
        -a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0,
        -a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0,
        a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0,
        -a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0,
        a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0);
    // Expansion along row 0: row 0 of the matrix against column 0 of the adjugate.
    const float determinant = a[0][0] * adjugate[0][0] + a[0][1] * adjugate[1][0] +
                              a[0][2] * adjugate[2][0] + a[0][3] * adjugate[3][0];
    *this = adjugate * (1.0f / determinant);
    return *this;
}

Matrix& Matrix::AffineInverse() {
    const Vector3 t = Position();
    Matrix result;
    for (int j = 0; j < 3; ++j) {
        const Vector3 column = column_(j);
        const float length = column.Length();
        const float lengthSquared = length * length;
        for (int k = 0; k < 3; ++k) {
            result.m_[j][k] = column[k] / lengthSquared;
        }
        result.m_[j][3] = -t.Dot(column) / lengthSquared;
    }
    for (int c = 0; c < 4; ++c) {
        result.m_[3][c] = m_[3][c];
    }
    *this = result;
    return *this;
}

Matrix& Matrix::AffineOrthoInverse() {
    const Vector3 t = Position();
    transposeBlock_(3);
    for (int r = 0; r < 3; ++r) {
        m_[r][3] = -(m_[r][0] * t.x + m_[r][1] * t.y + m_[r][2] * t.z);
    }
    return *this;
}

void Matrix::Decompose(Vector3& translation, Vector4& rotation, Vector3& scale) const {
    translation = Position();

    const Vector3 c0 = column_(0), c1 = column_(1), c2 = column_(2);
    Vector3 u[3];
    u[0] = normalizedIfLong(c0);
    u[1] = normalizedIfLong(c1 - u[0] * u[0].Dot(c1));
    u[2] = normalizedIfLong(c2 - u[0] * u[0].Dot(c2) - u[1] * u[1].Dot(c2));
    // A mirrored basis: flip it whole, so the scales carry the mirror and R stays a rotation.
    if (u[0].Dot(u[1].Cross(u[2])) < 0.0f) {
        for (Vector3& axis : u) {
            axis = -axis;
        }
    }
    scale = Vector3(u[0].Dot(c0), u[1].Dot(c1), u[2].Dot(c2));

    // R[i][j] = component i of u[j].
    auto R = [&u](int i, int j) { return u[j][i]; };
    const float trace = R(0, 0) + R(1, 1) + R(2, 2);
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f);
        const float f = 0.5f / s;
        rotation = Vector4((R(1, 2) - R(2, 1)) * f, (R(2, 0) - R(0, 2)) * f,
                           (R(0, 1) - R(1, 0)) * f, s / 2.0f);
        return;
    }
    // Led by the largest diagonal element; this branch yields the negated quaternion,
    // which is the same rotation.
    int i = 0;
    if (R(1, 1) > R(0, 0)) {
        i = 1;
    }
    if (R(2, 2) > R(i, i)) {
        i = 2;
    }
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    const float s = std::sqrt(R(i, i) - R(j, j) - R(k, k) + 1.0f);
    const float f = 0.5f / s;
    rotation[i] = -s / 2.0f;
    rotation[j] = -(R(j, i) + R(i, j)) * f;
    rotation[k] = -(R(k, i) + R(i, k)) * f;
    rotation.w = (R(k, j) - R(j, k)) * f;
}

}  // namespace Talvek
