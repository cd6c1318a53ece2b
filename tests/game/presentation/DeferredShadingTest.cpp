#include "game/presentation/DeferredShadingSystem.h"

#include <cmath>

#include <gtest/gtest.h>

#include "game/presentation/DirectionalLightSystem.h"
#include "game/presentation/LightManager.h"
#include "tests/game/presentation/LightingFixture.h"

namespace Quillmoor::Test {
namespace {

class DeferredShadingTest : public LightingFixture {
protected:
    Talvek::EntityHandle makeSun(const Talvek::Vector3& direction, const Talvek::Color& colour) {
        return Make("Sun", {ComponentRecord(DirectionalLightSystem::Id).Set("Direction", direction).Set("Color", colour)});
    }
};

TEST_F(DeferredShadingTest, TheLitCameraIsTheDeferredOneAndGoesWithItsComponent) {
    makeCamera(false);
    EXPECT_EQ(LightManager::Instance().Camera(), nullptr);
    auto lit = makeCamera(true);
    Talvek::Camera* camera = Talvek::CameraSystem::MainCamera().GraphicsCamera();
    EXPECT_EQ(LightManager::Instance().Camera(), camera);
    Remove(lit);
    EXPECT_EQ(LightManager::Instance().Camera(), nullptr);
}

TEST_F(DeferredShadingTest, AmbientAloneLightsTheFloorBySquaredAmbient) {
    makeCamera();
    makeFloor();
    Talvek::RenderTarget* output = DrawFrame();
    const int a = Byte(ambient_.r * ambient_.r);
    EXPECT_TRUE(Talvek::Test::Near(At(output, Width / 2, Height / 2), {a, a, a, 255}));
    // The G-buffer: the floor's normal points up, its depth is nearer than the clear value.
    Talvek::Camera* camera = Talvek::CameraSystem::MainCamera().GraphicsCamera();
    EXPECT_TRUE(Talvek::Test::Near(At(camera->RenderTarget(2, 0), Width / 2, Height / 2), {128, 255, 128, 255}));
}

TEST_F(DeferredShadingTest, ASunLightsTheFloorByTheCosineOfItsAngle) {
    makeCamera();
    makeFloor();
    const Talvek::Color colour{0.8f, 0.6f, 0.4f, 1};
    struct Case {
        float degrees;
    } cases[] = {{0}, {60}};
    for (const Case& c : cases) {
        const float radians = c.degrees * 3.14159265f / 180.0f;
        auto sun = makeSun({std::sin(radians), -std::cos(radians), 0}, colour);
        Talvek::RenderTarget* output = DrawFrame();
        const float cosine = std::cos(radians), ambient = ambient_.r * ambient_.r;
        const Talvek::Test::Rgba expected{Byte(colour.r * colour.r * cosine + ambient),
                                          Byte(colour.g * colour.g * cosine + ambient),
                                          Byte(colour.b * colour.b * cosine + ambient), 255};
        EXPECT_TRUE(Talvek::Test::Near(At(output, Width / 2, Height / 2), expected)) << c.degrees;
        Remove(sun);
    }
}

TEST_F(DeferredShadingTest, NothingIsDrawnWithoutALitCamera) {
    makeCamera(false);
    makeFloor();
    makeSun({0, -1, 0}, {1, 1, 1, 1});
    Talvek::RenderTarget* output = DrawFrame();
    EXPECT_TRUE(Talvek::Test::Near(At(output, Width / 2, Height / 2), {0, 0, 0, 255}));
}

}  // namespace
}  // namespace Quillmoor::Test
