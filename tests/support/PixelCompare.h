// Pixel comparison for read-back tests: software rendering may differ by one step now and
// then, so channels match within a tolerance (2 unless told).
#pragma once

#include <cstdlib>

#include <gtest/gtest.h>

namespace Talvek::Test {

struct Rgba {
    int r, g, b, a;
};

inline ::testing::AssertionResult Near(const Rgba& actual, const Rgba& expected, int tolerance = 2) {
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance && std::abs(actual.a - expected.a) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "pixel (" << actual.r << ", " << actual.g << ", " << actual.b
                                         << ", " << actual.a << ") expected (" << expected.r << ", "
                                         << expected.g << ", " << expected.b << ", " << expected.a << ")";
}

}  // namespace Talvek::Test
