// Tolerant comparisons of the geometry value types for the foundation tests.
#pragma once

#include <gtest/gtest.h>

#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Ray.h"
#include "engine/foundation/math/Vector2.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/foundation/math/Vector4.h"

namespace Talvek::Testing {

template <class V, int N>
::testing::AssertionResult componentsNear(const V& actual, const V& expected, float tolerance) {
    for (int i = 0; i < N; ++i) {
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance)) {
            return ::testing::AssertionFailure()
                   << actual << " differs from " << expected << " in component " << i;
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult near(const Vector2& a, const Vector2& e, float tol = 1e-5f) {
    return componentsNear<Vector2, 2>(a, e, tol);
}
inline ::testing::AssertionResult near(const Vector3& a, const Vector3& e, float tol = 1e-5f) {
    return componentsNear<Vector3, 3>(a, e, tol);
}
inline ::testing::AssertionResult near(const Vector4& a, const Vector4& e, float tol = 1e-5f) {
    return componentsNear<Vector4, 4>(a, e, tol);
}

inline ::testing::AssertionResult near(const Matrix& a, const Matrix& e, float tol = 1e-5f) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (!(std::fabs(a[r][c] - e[r][c]) <= tol)) {
                return ::testing::AssertionFailure()
                       << "element [" << r << "][" << c << "] is " << a[r][c] << ", expected "
                       << e[r][c];
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// A quaternion and its negation are the same rotation.
inline ::testing::AssertionResult sameRotation(const Vector4& a, const Vector4& e,
                                               float tol = 1e-5f) {
    if (near(a, e, tol) || near(a, -e, tol)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << a << " is neither " << e << " nor its negation";
}

// Intersects a shape with a ray and checks the answer and the hit point; a miss must leave
// the hit point untouched.
template <class Shape>
::testing::AssertionResult rayHit(const Shape& shape, const Ray& ray, bool hits,
                                  const Vector3& expected) {
    const Vector3 untouched(42, 42, 42);
    Vector3 hit = untouched;
    if (shape.Intersect(ray, hit) != hits) {
        return ::testing::AssertionFailure() << (hits ? "missed" : "unexpected hit");
    }
    return near(hit, hits ? expected : untouched);
}

}  // namespace Talvek::Testing
