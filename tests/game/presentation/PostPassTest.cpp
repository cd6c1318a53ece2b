#include "game/presentation/PostPass.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/game/presentation/LightingFixture.h"

namespace Quillmoor::Test {
namespace {

class PostPassTest : public LightingFixture {};

// Each pass that reads the lit camera says once that it lacks it; the frame is black.
TEST_F(PostPassTest, WithoutDeferredShadingEveryPassDrawsBlackAndSaysSoOnce) {
    std::vector<std::string> passes;
    for (const char* name : {"SSAO", "Fog", "MotionBlur", "Forward", "HDR"}) {
        if (Talvek::CompositorChain::CompositorTable().count(name) != 0) {
            passes.push_back(name);
        }
    }
    makeCamera(false, passes);
    makeFloor();
    testing::internal::CaptureStderr();
    Talvek::RenderTarget* output = DrawFrame();
    EXPECT_TRUE(Talvek::Test::Near(At(output, Width / 2, Height / 2), {0, 0, 0, 255}));
    output = DrawFrame();
    EXPECT_TRUE(Talvek::Test::Near(At(output, 3, 3), {0, 0, 0, 255}));
    const std::string log = testing::internal::GetCapturedStderr();
    for (const char* name : {"SSAO", "Fog", "MotionBlur"}) {
        const std::string line = std::string("\"") + name + "\" lacks";
        size_t lines = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
            ++lines;
        }
        EXPECT_EQ(lines, 1u) << name << "\n" << log;
    }
}

}  // namespace
}  // namespace Quillmoor::Test
