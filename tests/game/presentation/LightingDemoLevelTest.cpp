// The demo level lit through the game: the main camera is the lit one, the Keeper's torch
// lights the floor around it, the pillar's shadow falls where the sun's direction puts it and
// the pit's water lies over the floor. The light is read from the "Lighting" pass's output
// (the passes after it fog, blur and re-expose it), the water from "Forward"'s; the frame
// is saved as build/artifacts/LitLevelFrame.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/graphics/device/RenderTarget.h"
#include "engine/graphics/render/Camera.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/graphics/render/CompositorBase.h"
#include "engine/graphics/render/CompositorChain.h"
#include "game/presentation/LightManager.h"
#include "game/presentation/PointLightSystem.h"
#include "tests/game/presentation/LitLevelFixture.h"

namespace Quillmoor {
namespace {

using Talvek::Vector3;

class LightingDemoLevelTest : public Test::LitLevelFixture {
protected:
    // A pass's output, screen-sized, as 8-bit RGBA (clamped); empty when it cannot be read.
    static std::vector<uint8_t> passOutput(const char* pass) {
        const std::vector<float> values = output(pass);
        if (values.size() != std::size_t(WIDTH) * HEIGHT * 4) {
            return {};
        }
        std::vector<uint8_t> bytes(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            bytes[i] = uint8_t(std::clamp(values[i], 0.0f, 1.0f) * 255.0f + 0.5f);
        }
        return bytes;
    }
    // The summed channels (one channel with a channel index) of the pixels within half of
    // the spot.
    static int brightness(const std::vector<uint8_t>& pixels, const Spot& at, int half = 2, int channel = -1) {
        int sum = 0;
        for (int y = at.y - half; y <= at.y + half; ++y) {
            for (int x = at.x - half; x <= at.x + half; ++x) {
                if (x >= 0 && y >= 0 && x < WIDTH && y < HEIGHT) {
                    const uint8_t* p = &pixels[(std::size_t(y) * WIDTH + x) * 4];
                    sum += channel < 0 ? p[0] + p[1] + p[2] : p[channel];
                }
            }
        }
        return sum;
    }
};

TEST_F(LightingDemoLevelTest, TheTorchLightsTheFloorThePillarCastsTheSunsShadowAndThePitHoldsWater) {
    // Game time stands still: the walkers and the Keeper hold their places while the frames
    // compare light against light, and the water's ripples stop.
    startOverTheStillDemoRoom();
    ASSERT_NE(world(), nullptr);
    ASSERT_NE(LightManager::Instance().Camera(), nullptr) << "the main camera is lit";
    EXPECT_EQ(LightManager::Instance().Camera(), Talvek::CameraSystem::MainCamera().GraphicsCamera());

    Spot nearTorch, shadow, sunlit, water, besideWater;
    PointLightHandle torch;
    atSeam([&] {
        torch = entity("Torch").Get<PointLightHandle>();
        Talvek::TransformHandle placement = entity("Torch").Get<Talvek::TransformHandle>();
        const Vector3 at = placement.WorldPosition();
        // The floor south of the training dummies, 2.5 from the torch.
        nearTorch = project({at.x - 0.6f, 0, at.z - 1.7f});
        // The sun comes down along (0.6, -1, -0.5): the top half of the pillar (x 11 to 12,
        // z 8 to 9, 2 high) shades the floor around (12.4, 7.75); the same floor 2 further
        // east is in the sun.
        shadow = project({12.4f, 0, 7.75f});
        sunlit = project({14.4f, 0, 7.75f});
        // The middle of the pit's water, and the open floor a little west of the pit.
        water = project({12.0f, 0.02f, 3.6f});
        besideWater = project({8.8f, 0, 3.6f});
    });
    ASSERT_TRUE(torch.Exists());
    frame();
    ASSERT_FALSE(savedFrame("LitLevelFrame.png").empty());
    const std::vector<uint8_t> lit = passOutput("Lighting"), forward = passOutput("Forward");
    ASSERT_FALSE(lit.empty());
    ASSERT_FALSE(forward.empty());

    EXPECT_LT(brightness(lit, shadow) * 2, brightness(lit, sunlit)) << "no shadow beside the pillar";
    // The water's blue over the turf: bluer than the open floor beside it.
    EXPECT_GT(brightness(forward, water, 2, 2) - brightness(forward, water, 2, 1),
              brightness(forward, besideWater, 2, 2) - brightness(forward, besideWater, 2, 1) + 25 * 10)
        << "no water in the pit";

    // The torch switched off: the floor near it darkens; far from it nothing changes.
    atSeam([&] { torch.Enabled(false); });
    frame();
    frame();
    const std::vector<uint8_t> dark = passOutput("Lighting");
    EXPECT_GT(brightness(lit, nearTorch), brightness(dark, nearTorch) + 25 * 8) << "the torch lights nothing";
    EXPECT_NEAR(brightness(lit, sunlit), brightness(dark, sunlit), 25 * 4);
}

}  // namespace
}  // namespace Quillmoor
