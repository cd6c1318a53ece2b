// The particle check world (data/entities/Worlds/ParticleCheck.yml) drawn through the Game:
// the flame's billboards and the wisp's trails show where they project, nothing else does,
// and the frame is saved as build/artifacts/ParticlesFrame.png.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/foundation/math/Math.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "tests/engine/animation/ParticleGameFixture.h"
#include "tests/engine/graphics/device/ImageFiles.h"

namespace Talvek {
namespace {

using Test::DataDir;
using Test::EncodePng;
using Test::ParticleWorldState;

constexpr int W = Test::ParticleGameFixture::Width;
constexpr int H = Test::ParticleGameFixture::Height;

// Where a world point lands for the main camera (at z = -10, 45 degrees, 4:3).
void project(const Vector3& p, int& x, int& y) {
    const float ys = 1.0f / std::tan(Math::PI / 8);
    const float depth = p.z + 10;
    x = int((1 + ys / (float(W) / H) * p.x / depth) * 0.5f * W);
    y = int((1 - ys * p.y / depth) * 0.5f * H);
}

// The brightest pixel (sum of red, green and blue) in the box around a point, and its colour.
struct Brightest {
    int sum = 0;
    int r = 0, g = 0, b = 0;
};
Brightest brightest(const std::vector<uint8_t>& pixels, int cx, int cy, int halfWidth, int halfHeight) {
    Brightest best;
    for (int y = std::max(0, cy - halfHeight); y <= std::min(H - 1, cy + halfHeight); ++y) {
        for (int x = std::max(0, cx - halfWidth); x <= std::min(W - 1, cx + halfWidth); ++x) {
            const uint8_t* p = &pixels[(std::size_t(y) * W + x) * 4];
            if (p[0] + p[1] + p[2] > best.sum) {
                best = {p[0] + p[1] + p[2], p[0], p[1], p[2]};
            }
        }
    }
    return best;
}

class ParticleRenderDemoLevelTest : public Test::ParticleGameFixture {};

TEST_F(ParticleRenderDemoLevelTest, TheFlameAndTheWispTrailShowWhereTheyProject) {
    std::atomic<bool> warm{false};
    ParticleWorldState state("Data/Worlds/ParticleCheck.wld.bin", [&warm](World&, float elapsed) {
        if (elapsed > 1.5f) {
            warm = true;
        }
    });
    ASSERT_EQ(game_.Init(&state, nullptr), GameListener::None);
    RunUntil([&warm] { return warm.load(); });
    ASSERT_TRUE(state.Loaded());
    std::vector<uint8_t> pixels;
    GraphicsSystem* graphics = game_.GraphicsSystem();
    ASSERT_TRUE(graphics->Device_()->ReadLevel(graphics->BackBufferTarget_(), 0, pixels));
    game_.Shutdown();
    ASSERT_EQ(pixels.size(), std::size_t(W) * H * 4);

    const auto folder = std::filesystem::path(DataDir()).parent_path() / "artifacts";
    std::filesystem::create_directories(folder);
    const std::vector<uint8_t> png = EncodePng(W, H, 32, pixels);
    std::ofstream(folder / "ParticlesFrame.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));

    // The flame: orange to red above the torch (rising up to about 1.4 units).
    int x = 0, y = 0;
    project({-2, -0.5f + 0.5f, 0}, x, y);
    const Brightest flame = brightest(pixels, x, y, 12, 30);
    EXPECT_GT(flame.sum, 150) << "no flame near (" << x << ", " << y << ")";
    EXPECT_GT(flame.r, flame.b) << "the flame is warm";

    // The wisp: pale blue ribbons circling 0.6 units around the pedestal's axis.
    project({2, 0, 0}, x, y);
    const Brightest wisp = brightest(pixels, x, y, 22, 10);
    EXPECT_GT(wisp.sum, 150) << "no wisp near (" << x << ", " << y << ")";
    EXPECT_GT(wisp.b, wisp.r) << "the wisp is cold";

    // Far from both, the clear colour.
    EXPECT_EQ(brightest(pixels, 20, 20, 15, 15).sum, 0);
    EXPECT_EQ(brightest(pixels, W / 2, 20, 15, 15).sum, 0);
}

}  // namespace
}  // namespace Talvek
