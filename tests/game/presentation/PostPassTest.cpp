/*
 * Checks how the post passes behave when the camera lacks what they read: the frame comes out
 * black and the log names the lack once, not once a frame. Both tests capture stderr around two
 * drawn frames, so a message repeated in the second frame would be counted. One test leaves out
 * deferred shading for the whole chain, the other only the target group that "Forward" needs.
 */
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
        // Names that are not registered stay out of the chain. The log check below still expects a
        // line from four of them.
        if (Talvek::CompositorChain::CompositorTable().count(name) != 0) {
            passes.push_back(name);
        }
    }
    makeCamera(false, passes);
    makeFloor();
    // Capturing starts before the first draw, because the message may come only in that frame.
    testing::internal::CaptureStderr();
    Talvek::RenderTarget* output = DrawFrame();
    EXPECT_TRUE(Talvek::Test::Near(At(output, Width / 2, Height / 2), {0, 0, 0, 255}));
    output = DrawFrame();
    EXPECT_TRUE(Talvek::Test::Near(At(output, 3, 3), {0, 0, 0, 255}));
    const std::string log = testing::internal::GetCapturedStderr();
    // "HDR" runs in the chain too, but its log lines are not checked here.
    for (const char* name : {"SSAO", "Fog", "MotionBlur", "Forward"}) {
        // The quotes are part of the search, giving for example "Fog" lacks, so a name inside
        // other text does not count.
        const std::string line = std::string("\"") + name + "\" lacks";
        size_t lines = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
            ++lines;
        }
        EXPECT_EQ(lines, 1u) << name << "\n" << log;
    }
}

// A lit camera without the forward target (group 1): "Forward" draws black and says so once,
// naming what it lacks.
TEST_F(PostPassTest, ForwardWithoutItsTargetDrawsBlackAndSaysSoOnce) {
    makeFloor();
    // Built by hand instead of with makeCamera, to control the target list. The camera hangs 10
    // above the floor and looks straight down.
    Make("Camera", {ComponentRecord(Talvek::TransformSystem::Id)
                        .Set("Position", Talvek::Vector3(0, 10, 0))
                        .Set("Rotation", Talvek::Vector3(-90, 0, 0)),
                    std::move(ComponentRecord(Talvek::CameraSystem::Id)
                                  .Set("IsMainCamera", true)
                                  .Set("ClearColors", false)
                                  .Set("Far", 100.0f)
                                  .SetArray("Target_Name", texts({"albedo", "depth", "normal", "luminance"}))
                                  .SetArray("Target_Format", texts({"RGBA", "R32F", "RGBA", "RGBA"}))
                                  .SetArray("Compositor_Name", texts({"Lighting", "Forward"}))),
                    ComponentRecord(DeferredShadingSystem::Id).Set("AmbientColor", ambient_)});
    testing::internal::CaptureStderr();
    DrawFrame();
    Talvek::RenderTarget* output = DrawFrame();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Talvek::Test::Near(At(output, Width / 2, Height / 2), {0, 0, 0, 255}));
    const std::string line = "\"Forward\" lacks a target it reads";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    // First and last match at the same place mean exactly one line. With no match both are npos
    // and equal too, hence the check before.
    EXPECT_EQ(log.find(line), log.rfind(line)) << log;
}

}  // namespace
}  // namespace Quillmoor::Test
