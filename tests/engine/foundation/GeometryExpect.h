// Tolerant comparisons of the geometry value types for the foundation tests.
#pragma once

#include <gtest/gtest.h>

#include "engine/foundation/Matrix.h"
#include "engine/foundation/Vector2.h"
#include "engine/foundation/Vector3.h"
#include "engine/foundation/Vector4.h"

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

}  // namespace Talvek::Testing
