/*
 * Checks the motion blur pass at three levels: the scale it derives from the frame time, the
 * constant block it writes for its shader, and the image it draws. The pass remembers the view
 * projection of the last frame drawn and sends it beside the current inverse, so the tests depend
 * on how many frames were drawn before each check. The image test compares the pass's output with
 * its own input in the same frame, which leaves only the smear as a difference.
 */
#include "game/presentation/MotionBlur.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/Game.h"
#include "engine/graphics/render/ComponentLookup.h"
#include "game/presentation/LightManager.h"
#include "tests/game/presentation/LightingFixture.h"

namespace Quillmoor::Test {
namespace {

class MotionBlurTest : public LightingFixture {
protected:
    void SetUp() override {
        LightingFixture::SetUp();
        ambient_ = Talvek::Color(0.8f, 0.8f, 0.8f, 1);   // a bright box on the black of nothing
        // The frame time belongs to the global Game instance, so TearDown sets it to 0 again for
        // the tests that follow. At 1/60 the blur scale is 1.
        Talvek::Game::Instance().FrameTime(1.0f / 60);
    }
    void TearDown() override {
        Talvek::Game::Instance().FrameTime(0);
        LightingFixture::TearDown();
    }
    MotionBlur* pass() const {
        Talvek::Camera* camera = Talvek::CameraSystem::MainCamera().GraphicsCamera();
        return dynamic_cast<MotionBlur*>(camera->CompositorChain()->GetCompositor(MotionBlur::Name));
    }
    // The image the pass read (the "Lighting" output).
    Talvek::RenderTarget* lit() const {
        return Talvek::CameraSystem::MainCamera().GraphicsCamera()->CompositorChain()->Compositors()[0]->Output();
    }
    // Pixels of the middle row where the output differs from the pass's input by more than 8.
    int changed(Talvek::RenderTarget* output) {
        int count = 0;
        for (unsigned x = 0; x < Width; ++x) {
            // Red alone is enough, since the grey box and the black background differ equally in
            // every channel.
            count += std::abs(At(output, x, Height / 2).r - At(lit(), x, Height / 2).r) > 8 ? 1 : 0;
        }
        return count;
    }
};

TEST(MotionBlurScaleTest, TheScaleIsASixtiethOfASecondOverTheFrameTimeAndOneWithoutATime) {
    // The scale is (1/60) / frameTime, so 1/30 gives 0.5. Zero and negative times fall back to 1
    // instead of dividing.
    const std::pair<float, float> cases[] = {{1.0f / 60, 1.0f}, {1.0f / 30, 0.5f}, {0.0f, 1.0f}, {-0.1f, 1.0f}};
    for (const auto& [frameTime, scale] : cases) {
        EXPECT_NEAR(MotionBlur::FrameScale(frameTime), scale, 1e-5f) << frameTime;
    }
}

TEST_F(MotionBlurTest, TheFirstFrameSendsTheIdentityThenThePreviousViewProjection) {
    makeCamera(true, {"Lighting", "MotionBlur"});
    makeBox({0, 0, 0}, {3, 1, 3});
    // Two 64-byte matrices, then 16 bytes that begin with the scale at offset 128.
    std::vector<unsigned char> bytes(144, 0);
    // Must come before the first DrawFrame, while the pass has no earlier view projection to send.
    pass()->WriteConstants(bytes.data(), 1.0f / 30);
    EXPECT_EQ(std::memcmp(bytes.data() + 64, &Talvek::Matrix::Identity, 64), 0);
    float scale = 0;
    std::memcpy(&scale, bytes.data() + 128, 4);
    EXPECT_FLOAT_EQ(scale, 0.5f);
    (void)DrawFrame();
    const Talvek::Matrix& drawn = LightManager::Instance().ViewProjection();
    EXPECT_EQ(std::memcmp(&pass()->PreviousViewProjection(), &drawn, 64), 0);
    pass()->WriteConstants(bytes.data(), 1.0f / 60);
    EXPECT_EQ(std::memcmp(bytes.data() + 64, &drawn, 64), 0);
    EXPECT_EQ(std::memcmp(bytes.data(), &LightManager::Instance().InverseViewProjection(), 64), 0);
}

TEST_F(MotionBlurTest, AStillCameraLeavesTheImageAndATurnedOneSmearsAnEdge) {
    auto camera = makeCamera(true, {"Lighting", "MotionBlur"});
    makeBox({0, 0, 0}, {3, 1, 3});
    (void)DrawFrame();
    // The first frame only stores the camera's view projection. In this one previous and current
    // agree, so nothing moves.
    Talvek::RenderTarget* output = DrawFrame();
    EXPECT_EQ(changed(output), 0);
    // The pass still holds the view from before the turn, so only the next frame sees the 20
    // degrees as motion.
    camera.Get<Talvek::TransformHandle>().Rotation({-90, 20, 0});
    output = DrawFrame();
    EXPECT_GT(changed(output), 2);
}

}  // namespace
}  // namespace Quillmoor::Test
