// The demo level's particle effects drawn through the game: the flame's warm billboards and
// the wisp's pale blue trails show around where their entities project for the main camera,
// and the frame is saved as build/artifacts/ParticlesFrame.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/foundation/math/Random.h"
#include "engine/graphics/render/Camera.h"
#include "engine/graphics/render/CameraSystem.h"
#include "tests/game/framework/ParticleLevelFixture.h"
#include "tests/support/TestPaths.h"

namespace Quillmoor {
namespace {

using Talvek::CameraSystem;
using Talvek::Matrix;
using Talvek::Vector3;
using Talvek::Vector4;

struct Spot {
    int x = -1, y = -1;
};

// Counts the pixels in the box around a spot for which the test holds.
template <class Test>
int count(const std::vector<uint8_t>& pixels, int width, int height, const Spot& at, int half, Test test) {
    int found = 0;
    for (int y = std::max(0, at.y - half); y <= std::min(height - 1, at.y + half); ++y) {
        for (int x = std::max(0, at.x - half); x <= std::min(width - 1, at.x + half); ++x) {
            const uint8_t* p = &pixels[(std::size_t(y) * width + x) * 4];
            found += test(p[0], p[1], p[2]) ? 1 : 0;
        }
    }
    return found;
}

class ParticleRenderDemoLevelTest : public Test::ParticleLevelFixture {
protected:
    // Where a world point lands on the back buffer for the main camera.
    static Spot project(const Vector3& point) {
        const Talvek::Camera* camera = CameraSystem::MainCamera().GraphicsCamera();
        Vector4 clip(point.x, point.y, point.z, 1);
        (camera->Projection() * camera->View()).Transform(clip);
        return {int((clip.x / clip.w + 1) * 0.5f * WIDTH), int((1 - clip.y / clip.w) * 0.5f * HEIGHT)};
    }
};

TEST_F(ParticleRenderDemoLevelTest, TheFlameAndTheWispTrailShowWhereTheyProject) {
    // A seeded generator: the same particles every run.
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    // The player stays at her start, so the camera she would carry along holds its view, which
    // looks over the whole room.
    atSeam([] {
        Talvek::Random::Shared().Seed(5);
        handSteerPlayer();
        overlookTheDemoRoom();
    });
    runFor(1.5f);
    Spot flame, wisp;
    atSeam([&] {
        flame = project(see("Flame").origin + Vector3(0, 0.4f, 0));   // the middle of the rising flame
        wisp = project(see("Wisp").origin + Vector3(0, 0.1f, 0));
    });
    frame();
    const std::vector<uint8_t> pixels = savedFrame("ParticlesFrame.png");
    ASSERT_EQ(pixels.size(), std::size_t(WIDTH) * HEIGHT * 4);

    // Orange to red over the floor's turf and the walls' grey stone (whose light stones are
    // nearly as green as red); pale blue over the pedestal's pure blue.
    const auto warm = [](int r, int g, int b) { return r > 150 && g > 40 && g * 5 < r * 4 && b < g; };
    const auto pale = [](int r, int g, int b) { return b > 150 && g > 100 && r < b && r > 30; };
    EXPECT_GE(count(pixels, WIDTH, HEIGHT, flame, 12, warm), 4) << "no flame near " << flame.x << ", " << flame.y;
    EXPECT_GE(count(pixels, WIDTH, HEIGHT, wisp, 20, pale), 4) << "no wisp near " << wisp.x << ", " << wisp.y;
    // Neither shows far from its place.
    EXPECT_EQ(count(pixels, WIDTH, HEIGHT, {WIDTH / 2, HEIGHT - 30}, 20, warm), 0);
    EXPECT_EQ(count(pixels, WIDTH, HEIGHT, {WIDTH / 2, HEIGHT - 30}, 20, pale), 0);
}

}  // namespace
}  // namespace Quillmoor
