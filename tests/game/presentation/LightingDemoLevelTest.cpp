// The demo level lit through the game: the main camera is the lit one, the Keeper's torch
// lights the floor around it and the pillar's shadow falls where the sun's direction puts
// it. The frame is saved as build/artifacts/LitLevelFrame.png.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/render/Camera.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/graphics/render/ModelSystem.h"
#include "game/presentation/LightManager.h"
#include "game/presentation/PointLightSystem.h"
#include "tests/engine/graphics/device/ImageFiles.h"
#include "tests/game/framework/LevelFixture.h"
#include "tests/support/TestPaths.h"

namespace Quillmoor {
namespace {

using Talvek::Vector3;

class LightingDemoLevelTest : public Test::LevelFixture {
protected:
    struct Spot {
        int x = -1, y = -1;
    };
    // Where a world point lands on the back buffer for the main camera.
    static Spot project(const Vector3& point) {
        const Talvek::Camera* camera = Talvek::CameraSystem::MainCamera().GraphicsCamera();
        Talvek::Vector4 clip(point.x, point.y, point.z, 1);
        (camera->Projection() * camera->View()).Transform(clip);
        return {int((clip.x / clip.w + 1) * 0.5f * WIDTH), int((1 - clip.y / clip.w) * 0.5f * HEIGHT)};
    }
    // The back buffer of the frame just drawn.
    static std::vector<uint8_t> readBack() {
        std::vector<uint8_t> pixels;
        Talvek::GraphicsSystem* graphics = Talvek::Game::Instance().GraphicsSystem();
        EXPECT_TRUE(graphics->Device_()->ReadLevel(graphics->BackBufferTarget_(), 0, pixels));
        return pixels;
    }
    // The summed channels of the pixels within half of the spot.
    static int brightness(const std::vector<uint8_t>& pixels, const Spot& at, int half = 2) {
        int sum = 0;
        for (int y = at.y - half; y <= at.y + half; ++y) {
            for (int x = at.x - half; x <= at.x + half; ++x) {
                if (x >= 0 && y >= 0 && x < WIDTH && y < HEIGHT) {
                    const uint8_t* p = &pixels[(std::size_t(y) * WIDTH + x) * 4];
                    sum += p[0] + p[1] + p[2];
                }
            }
        }
        return sum;
    }
};

TEST_F(LightingDemoLevelTest, TheTorchLightsTheFloorAroundItAndThePillarCastsTheSunsShadow) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    atSeam(handSteerPlayer);
    // The screen's opening fade and the first loads take their time in real seconds.
    const auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < settled) {
        frame();
    }
    // Game time stands still from here: the walkers and the Keeper hold their places while the
    // frames compare light against light.
    atSeam([] { Talvek::Game::Instance().TimeMultiplier(0.0f); });
    frame();
    // The screens' fades run in real time, one frame step at a time: wait until frames stop
    // changing (a loaded machine draws few frames a second).
    std::vector<uint8_t> previous = readBack();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int still = 0; still < 5 && std::chrono::steady_clock::now() < giveUp;) {
        frame();
        std::vector<uint8_t> next = readBack();
        still = next == previous ? still + 1 : 0;
        previous = std::move(next);
    }
    ASSERT_NE(LightManager::Instance().Camera(), nullptr) << "the main camera is lit";
    EXPECT_EQ(LightManager::Instance().Camera(), Talvek::CameraSystem::MainCamera().GraphicsCamera());

    Spot nearTorch, shadow, sunlit;
    PointLightHandle torch;
    atSeam([&] {
        entity("Torch").Get(torch);
        Talvek::TransformHandle placement;
        entity("Torch").GetTransform(placement);
        const Vector3 at = placement.WorldPosition();
        // The floor south of the training dummies, 2.5 from the torch.
        nearTorch = project({at.x - 0.6f, 0, at.z - 1.7f});
        // The sun comes down along (0.6, -1, -0.5): the top half of the pillar (x 11 to 12,
        // z 8 to 9, 2 high) shades the floor around (12.4, 7.75); the same floor 2 further
        // east is in the sun.
        shadow = project({12.4f, 0, 7.75f});
        sunlit = project({14.4f, 0, 7.75f});
    });
    ASSERT_TRUE(torch.Exists());
    frame();
    const std::vector<uint8_t> lit = readBack();
    const auto folder = std::filesystem::path(Talvek::Test::DataDir()).parent_path() / "artifacts";
    std::filesystem::create_directories(folder);
    const std::vector<uint8_t> png = Talvek::Test::EncodePng(WIDTH, HEIGHT, 32, lit);
    std::ofstream(folder / "LitLevelFrame.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));

    EXPECT_LT(brightness(lit, shadow) * 2, brightness(lit, sunlit)) << "no shadow beside the pillar";

    // The torch switched off: the floor near it darkens; far from it nothing changes.
    atSeam([&] { torch.Enabled(false); });
    frame();
    frame();
    const std::vector<uint8_t> dark = readBack();
    EXPECT_GT(brightness(lit, nearTorch), brightness(dark, nearTorch) + 25 * 8) << "the torch lights nothing";
    EXPECT_NEAR(brightness(lit, sunlit), brightness(dark, sunlit), 25 * 4);
}

}  // namespace
}  // namespace Quillmoor
