#include <gtest/gtest.h>

#include "engine/foundation/math/Color.h"

namespace Talvek {
namespace {

TEST(ColorTest, DefaultIsOpaqueWhite) {
    const Color c;
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 1.0f);
    EXPECT_EQ(c.b, 1.0f);
    EXPECT_EQ(c.a, 1.0f);
}

TEST(ColorTest, PackedColourIsPremultipliedTruncatedAndWraps) {
    struct Case {
        Color color;
        uint32_t packed;
    };
    const Case cases[] = {
        {{1, 0.5f, 0, 0.5f}, 0x7F003F7Fu},  // green 0.25 * 255 = 63.75 truncates to 63
        {{1, 1, 1, 1}, 0xFFFFFFFFu},
        {{0, 0, 0, 0}, 0x00000000u},
        {{2, 0, 0, 1}, 0xFF0000FEu},         // 510 wraps within its byte
        {{-0.5f, 0, 0, 1}, 0xFF000081u},     // -127 wraps to 0x81
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.color.ColorU32(), c.packed) << std::hex << c.packed;
    }
}

TEST(ColorTest, ArithmeticCoversAlphaAndSrgbSquares) {
    const Color sum = Color(0.25f, 0.5f, 0.75f, 1) + Color(0.25f, 0.25f, 0.25f, 0.5f);
    EXPECT_EQ(sum.a, 1.5f);
    const Color scaled = 2.0f * Color(0.25f, 0.5f, 0.75f, 0.5f);
    EXPECT_EQ(scaled.b, 1.5f);
    EXPECT_EQ(scaled.a, 1.0f);

    const Color srgb = Color(0.5f, 0.5f, 0.5f, 0.5f).ColorSRGB();
    const float(&channels)[4] = srgb.ColorF32Array();
    for (float channel : channels) {
        EXPECT_EQ(channel, 0.25f);
    }
}

}  // namespace
}  // namespace Talvek
