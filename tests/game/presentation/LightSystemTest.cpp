/*
 * Draws point, box, directional and projector lights onto a white floor seen from above and
 * compares single pixels with values worked out in the tests. A test makes its light entities,
 * draws a frame through the camera and its chain, and samples the output at a floor position.
 * Expected values go through Lit(), which adds the ambient term; the point, box and directional
 * lights contribute their colour squared, the projector its colour as it is. Lights add up and
 * stay until their entity is removed, so a test that needs one light at a time removes the last
 * one first.
 */
#include "game/presentation/PointLightSystem.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "game/presentation/BoxLightSystem.h"
#include "game/presentation/DirectionalLight.h"
#include "game/presentation/DirectionalLightSystem.h"
#include "game/presentation/PerspectiveProjectorSystem.h"
#include "game/presentation/PointLight.h"
#include "tests/game/presentation/LightingFixture.h"

namespace Quillmoor::Test {
namespace {

using Talvek::Color;
using Talvek::Vector3;

class LightSystemTest : public LightingFixture {
protected:
    void SetUp() override {
        LightingFixture::SetUp();
        makeCamera();
        makeFloor();
    }
    // The position is part of the record because a point light without a transform is not drawn.
    Talvek::EntityHandle makePoint(const Vector3& at, float radius, const Color& colour, bool enabled = true) {
        return Make("Point", {ComponentRecord(Talvek::TransformSystem::Id).Set("Position", at),
                              ComponentRecord(PointLightSystem::Id)
                                  .Set("Radius", radius)
                                  .Set("Color", colour)
                                  .Set("Enabled", enabled)});
    }
};

TEST_F(LightSystemTest, APointLightFallsOffWithTheSquareOfItsDistanceOverItsRadius) {
    const Color colour{0.9f, 0.6f, 0.3f, 1};
    // The light hangs d above the floor's centre; N . L is d over the distance.
    for (float d : {0.0f, 1.0f, 1.9f, 2.1f}) {
        auto light = makePoint({0, d, 0}, 2, colour);
        const Sample seen = At(DrawFrame(), {0, 0, 0});
        // Measured from the floor point at the pixel's centre, not from the origin asked for:
        // pixels are coarse enough for the difference to show.
        const Vector3 toLight = Vector3(0, d, 0) - seen.point;
        const float distance = std::sqrt(toLight.Dot(toLight));
        // Straight under a light at d = 1 with radius 2, f is (1 - 0.5)^2 * 1 = 0.25, so red is
        // 0.81 * 0.25 + 0.04 = 0.2425, or 62 in 8 bits. Past the radius, as at d = 2.1, f is 0.
        // The 1e-3 test avoids 0 / 0 when the light lies on the sampled point.
        const float f = distance < 2 ? (1 - distance / 2) * (1 - distance / 2) * (distance < 1e-3f ? 1 : d / distance) : 0;
        EXPECT_TRUE(Talvek::Test::Near(seen.pixel, Lit(0.81f * f, 0.36f * f, 0.09f * f))) << d;
        // Without this the next distance would be lit by both lights.
        Remove(light);
    }
}

TEST_F(LightSystemTest, DisabledAndLoadingLightsAddNothingAndStopNoOther) {
    // Two lights 2.5 apart, each of radius 1: each lights only the floor under it.
    makePoint({-1.25f, 0.5f, 0}, 1, {0, 0, 1, 1});
    // Nothing has finished loading: only the ambient shows.
    EXPECT_TRUE(Talvek::Test::Near(At(DrawFrame(false), {-1.25f, 0, 0}).pixel, Lit(0, 0, 0)));
    auto red = makePoint({1.25f, 0.5f, 0}, 1, {1, 0, 0, 1}, false);
    // Unlike the draw above, this one waits for the loads and publishes them, so the blue light
    // can show.
    Talvek::RenderTarget* output = DrawFrame();
    EXPECT_GT(At(output, {-1.25f, 0, 0}).pixel.b, 40) << "the blue one, loaded";
    EXPECT_TRUE(Talvek::Test::Near(At(output, {1.25f, 0, 0}).pixel, Lit(0, 0, 0))) << "the red one is off";
    // Switched on through the component, the red one shows from the next frame.
    PointLightHandle handle = red.Get<PointLightHandle>();
    handle.Enabled(true);
    output = DrawFrame();
    EXPECT_GT(At(output, {1.25f, 0, 0}).pixel.r, 40);
    EXPECT_GT(At(output, {-1.25f, 0, 0}).pixel.b, 40);
}

TEST_F(LightSystemTest, ABoxLightFillsItsBoxAndFadesInsideItsFaces) {
    // A 4 x 2 x 4 box around the floor's centre, fading over 0.2 of its width (0.8 units).
    Make("Box", {ComponentRecord(Talvek::TransformSystem::Id).Set("Scale", Vector3(4, 2, 4)),
                 ComponentRecord(BoxLightSystem::Id).Set("Color", Color(0.8f, 0.6f, 0.4f, 1)).Set("FadeDistance", 0.2f)});
    Talvek::RenderTarget* output = DrawFrame();
    // Inside, in the fading rim, outside: the fade is the distance inside the nearest face
    // (in the box's units) over the fade distance.
    for (float x : {0.0f, 1.8f, 2.5f}) {
        const Sample seen = At(output, {x, 0, 0});
        // The height is left out because the floor cuts the box through its middle, where the top
        // and bottom are never nearer than the sides. At x = 1.8, inside is 0.5 - 0.45 = 0.05 and
        // the fade 0.25; at 2.5 it is negative and clamps to 0.
        const float inside = 0.5f - std::max(std::fabs(seen.point.x / 4), std::fabs(seen.point.z / 4));
        const float fade = std::clamp(inside / 0.2f, 0.0f, 1.0f);
        EXPECT_TRUE(Talvek::Test::Near(seen.pixel, Lit(0.64f * fade, 0.36f * fade, 0.16f * fade))) << x;
    }
}

TEST_F(LightSystemTest, AProjectorLightsOnlyItsFrustumWithItsUnsquaredColour) {
    // From 5 above the floor looking down: 30 degrees high, 4/3 as wide, whatever the screen.
    Make("Projector", {ComponentRecord(Talvek::TransformSystem::Id)
                           .Set("Position", Vector3(0, 5, 0))
                           .Set("Rotation", Vector3(-90, 0, 0)),
                       ComponentRecord(PerspectiveProjectorSystem::Id)
                           .Set("Color", Color(0.5f, 0.25f, 1, 1))
                           .Set("TextureFile", Talvek::FixedString("Textures/White.dds"))});
    Talvek::RenderTarget* output = DrawFrame();
    // About 1.79 units: 5 * tan(15 degrees) = 1.34, times 4/3. The probes 0.3 to either side stay
    // clear of the edge despite the coarse pixels.
    const float halfWidth = 5 * std::tan(15 * 3.14159265f / 180) * 4 / 3;
    EXPECT_TRUE(Talvek::Test::Near(At(output, {0, 0, 0}).pixel, Lit(0.5f, 0.25f, 1)));
    EXPECT_TRUE(Talvek::Test::Near(At(output, {halfWidth - 0.3f, 0, 0}).pixel, Lit(0.5f, 0.25f, 1)));
    EXPECT_TRUE(Talvek::Test::Near(At(output, {halfWidth + 0.3f, 0, 0}).pixel, Lit(0, 0, 0)));
}

TEST_F(LightSystemTest, TheLastDirectionalLightFreesTheSharedQuadAndANewOneMakesItAgain) {
    auto first = Make("Sun", {ComponentRecord(DirectionalLightSystem::Id)});
    auto second = Make("Moon", {ComponentRecord(DirectionalLightSystem::Id)});
    EXPECT_EQ(DirectionalLight::QuadUsers(&graphics_), 2u);
    Remove(first);
    Remove(second);
    // The count has to reach 0 here, or the light made next would reuse the old quad and the test
    // would not cover making it again.
    EXPECT_EQ(DirectionalLight::QuadUsers(&graphics_), 0u);
    Make("Dawn", {ComponentRecord(DirectionalLightSystem::Id).Set("Color", Color(0.5f, 0.5f, 0.5f, 1))});
    Talvek::RenderTarget* output = DrawFrame();
    // 0.5 squared is 0.25. This light has no transform and is drawn all the same, unlike a point
    // light.
    EXPECT_TRUE(Talvek::Test::Near(At(output, {0, 0, 0}).pixel, Lit(0.25f, 0.25f, 0.25f)));
}

TEST_F(LightSystemTest, ALightWithoutTransformIsNotDrawnAndLightsLeaveTheListWithTheirEntities) {
    auto bare = Make("Bare", {ComponentRecord(PointLightSystem::Id).Set("Radius", 100.0f)});
    Talvek::RenderTarget* output = DrawFrame();
    EXPECT_TRUE(Talvek::Test::Near(At(output, {0, 0, 0}).pixel, Lit(0, 0, 0)));
    // The light is in the manager's list even though it is not drawn, so the lack of a transform
    // is dealt with after registration.
    EXPECT_EQ(LightManager::Instance().Lights().Size(), 1u);
    Remove(bare);
    // Remove() also processes the world's queues, so the list is already empty without another
    // frame.
    EXPECT_EQ(LightManager::Instance().Lights().Size(), 0u);
}

}  // namespace
}  // namespace Quillmoor::Test
