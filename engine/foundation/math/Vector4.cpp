#include "engine/foundation/math/Vector4.h"

#include <ostream>

#include "engine/foundation/math/Angle.h"

namespace Talvek {

const Vector4 Vector4::Zero{0.0f, 0.0f, 0.0f, 0.0f};
const Vector4 Vector4::UnitX{1.0f, 0.0f, 0.0f, 0.0f};
const Vector4 Vector4::UnitY{0.0f, 1.0f, 0.0f, 0.0f};
const Vector4 Vector4::UnitZ{0.0f, 0.0f, 1.0f, 0.0f};
const Vector4 Vector4::UnitW{0.0f, 0.0f, 0.0f, 1.0f};

Vector4 Vector4::EulerToQuaternion(const Vector3& degrees) {
    const float hx = Degree(degrees.x / 2.0f).Radians();
    const float hy = Degree(degrees.y / 2.0f).Radians();
    const float hz = Degree(degrees.z / 2.0f).Radians();
    const float cx = std::cos(hx), sx = std::sin(hx);
    const float cy = std::cos(hy), sy = std::sin(hy);
    const float cz = std::cos(hz), sz = std::sin(hz);
    // The Hamilton product qZ * qX * qY written out.
    return {sx * cy * cz - cx * sy * sz,
            sx * cy * sz + cx * sy * cz,
            cx * cy * sz + sx * sy * cz,
            cx * cy * cz - sx * sy * sz};
}

Vector3 Vector4::QuaternionToEuler(const Vector4& q) {
    const float t = q.x * q.w + q.y * q.z;
    // At the poles the Y and Z turns act about one axis: all of it is reported as Y.
    if (t > 0.499f) {
        return {90.0f, Radian(2.0f * std::atan2(q.z, q.w)).Degrees(), 0.0f};
    }
    if (t < -0.499f) {
        return {-90.0f, Radian(-2.0f * std::atan2(q.z, q.w)).Degrees(), 0.0f};
    }
    const float x = std::asin(2.0f * t);
    const float y = std::atan2(2.0f * q.y * q.w - 2.0f * q.x * q.z,
                               1.0f - 2.0f * (q.x * q.x + q.y * q.y));
    const float z = std::atan2(2.0f * q.z * q.w - 2.0f * q.x * q.y,
                               1.0f - 2.0f * (q.x * q.x + q.z * q.z));
    return {Radian(x).Degrees(), Radian(y).Degrees(), Radian(z).Degrees()};
}

Vector4 Vector4::RotateQuaternion(const Vector3& axis, Vector4& out, float angle) {
    const float half = angle / 2.0f;
    out = Vector4(axis / axis.Length() * std::sin(half), std::cos(half));
    return out;
}

Vector4 Vector4::Slerp(const Vector4& a, const Vector4& b, float t) {
    Vector4 to = b;
    float d = a.Dot(b);
    if (d < 0.0f) {
        to = -to;
        d = -d;
    }
    if (std::fabs(d) < 0.999f) {
        const float theta = std::atan2(std::sqrt(1.0f - d * d), d);
        const float sinTheta = std::sin(theta);
        return a * (std::sin((1.0f - t) * theta) / sinTheta) + to * (std::sin(t * theta) / sinTheta);
    }
    // Nearly the same rotation: the arc is too short for the sine ratio to be stable.
    return (a * (1.0f - t) + to * t).Normalize();
}

std::ostream& operator<<(std::ostream& out, const Vector4& v) {
    return out << '(' << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ')';
}

}  // namespace Talvek
