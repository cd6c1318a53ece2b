// Angles that know their unit. Any engine operation that takes an angle takes an Angle,
// so callers pass a Degree or a Radian and the callee reads the unit it needs through the
// two virtual operations. Plain values; conversions use PI = 3.1415927 and 180.
#pragma once

#include "engine/foundation/math/Math.h"

namespace Talvek {

class Angle {
public:
    // The angle in radians.
    virtual float Radians() const = 0;
    // The angle in degrees.
    virtual float Degrees() const = 0;

protected:
    constexpr Angle() = default;
    constexpr Angle(const Angle&) = default;
    constexpr Angle& operator=(const Angle&) = default;
    ~Angle() = default;
};

class Radian;

class Degree final : public Angle {
public:
    constexpr Degree() = default;
    constexpr explicit Degree(float degrees) : value_(degrees) {}
    inline Degree(const Radian& radians);
    inline Degree& operator=(const Radian& radians);

    // value / 180 * PI, dividing first.
    float Radians() const override { return value_ / 180.0f * Math::PI; }
    float Degrees() const override { return value_; }

private:
    float value_ = 0.0f;
};

class Radian final : public Angle {
public:
    constexpr Radian() = default;
    constexpr explicit Radian(float radians) : value_(radians) {}
    Radian(const Degree& degrees) : value_(degrees.Radians()) {}
    Radian& operator=(const Degree& degrees) {
        value_ = degrees.Radians();
        return *this;
    }

    float Radians() const override { return value_; }
    // value / PI * 180, dividing first.
    float Degrees() const override { return value_ / Math::PI * 180.0f; }

private:
    float value_ = 0.0f;
};

inline Degree::Degree(const Radian& radians) : value_(radians.Degrees()) {}

inline Degree& Degree::operator=(const Radian& radians) {
    value_ = radians.Degrees();
    return *this;
}

}  // namespace Talvek
