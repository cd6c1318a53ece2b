// A lightning strike drawn through the game in the demo level: in the first frames of a
// "Lightning" entity its white bolt shows where it projects for the main camera and not
// beside it; the frame is saved as build/artifacts/LightningFrame.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/foundation/math/Vector4.h"
#include "engine/graphics/render/Camera.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/world/ConceptModifier.h"
#include "tests/game/framework/ParticleLevelFixture.h"

namespace Quillmoor {
namespace {

using Talvek::Vector3;

class LightningRenderDemoLevelTest : public Test::ParticleLevelFixture {
protected:
    struct Spot {
        int x = -1, y = -1;
    };
    static Spot project(const Vector3& point) {
        const Talvek::Camera* camera = Talvek::CameraSystem::MainCamera().GraphicsCamera();
        Talvek::Vector4 clip(point.x, point.y, point.z, 1);
        (camera->Projection() * camera->View()).Transform(clip);
        return {int((clip.x / clip.w + 1) * 0.5f * WIDTH), int((1 - clip.y / clip.w) * 0.5f * HEIGHT)};
    }
    // White-hot pixels in the box of that half size around the spot.
    static int bright(const std::vector<uint8_t>& pixels, const Spot& at, int half) {
        int found = 0;
        for (int y = std::max(0, at.y - half); y <= std::min(HEIGHT - 1, at.y + half); ++y) {
            for (int x = std::max(0, at.x - half); x <= std::min(WIDTH - 1, at.x + half); ++x) {
                const uint8_t* p = &pixels[(std::size_t(y) * WIDTH + x) * 4];
                found += p[0] > 200 && p[1] > 200 && p[2] > 200 ? 1 : 0;
            }
        }
        return found;
    }
};

TEST_F(LightningRenderDemoLevelTest, TheBoltShowsWhereItStrikes) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    atSeam(handSteerPlayer);   // the camera she would carry holds its view
    atSeam(overlookTheDemoRoom);
    const Vector3 at(6.0f, 0.0f, 11.0f);
    const auto strikeAt = [&](const Vector3& point) {
        Talvek::ConceptData* strike = world()->CreateConceptInstance("Lightning");
        ASSERT_NE(strike, nullptr);
        Talvek::ConceptModifier(strike).SetAttribute(Talvek::ComponentTypeId::Transform, "Position", &point);
        world()->CreateEntity(strike, Talvek::EntityHandle::None);
    };
    // A first strike far off loads the bolt's material, which arrives in the background.
    atSeam([&] { strikeAt(Vector3(14, 0, 14)); });
    runFor(1.5f);
    Spot bolt, beside;
    atSeam([&] {
        strikeAt(at);
        bolt = project(at + Vector3(0, 2, 0));
        beside = project(at + Vector3(-5, 0, -4));
    });
    frame();
    frame();
    const std::vector<uint8_t> pixels = savedFrame("LightningFrame.png");
    ASSERT_EQ(pixels.size(), std::size_t(WIDTH) * HEIGHT * 4);
    EXPECT_GE(bright(pixels, bolt, 6), 4) << "no bolt near " << bolt.x << ", " << bolt.y;
    EXPECT_EQ(bright(pixels, beside, 6), 0) << "a bolt near " << beside.x << ", " << beside.y;
}

}  // namespace
}  // namespace Quillmoor
