// The demo level through the game with the lit camera's whole chain as the level ships it:
// "Lighting", "SSAO", "Fog", "MotionBlur", "Forward", "HDR". Every pass's output is finite,
// the camera's Fog component fogs the pit, the glowing beacon blooms into the floor round it,
// and the torch's flame still shows.
// The frames are saved as build/artifacts/PostPassFrame.png and PostPassSwampFrame.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "engine/graphics/device/RenderTarget.h"
#include "engine/graphics/render/Camera.h"
#include "engine/graphics/render/CameraSystem.h"
#include "engine/graphics/render/CompositorBase.h"
#include "engine/graphics/render/CompositorChain.h"
#include "engine/graphics/render/ModelSystem.h"
#include "game/presentation/HDR.h"
#include "game/presentation/LightManager.h"
#include "game/presentation/PointLightSystem.h"
#include "tests/game/presentation/LitLevelFixture.h"

namespace Quillmoor {
namespace {

using Talvek::Vector3;

class PostPassDemoLevelTest : public Test::LitLevelFixture {
protected:
    static constexpr const char* Passes[] = {"Lighting", "SSAO", "Fog", "MotionBlur", "Forward", "HDR"};
    // The levels' fog colour.
    static constexpr float FogColour[3] = {0.55f, 0.6f, 0.7f};

    // How far the pixels [first, last) of an RGBA image lie from the fog colour, summed.
    static double fromFog(const std::vector<float>& image, std::size_t first, std::size_t last) {
        double distance = 0;
        for (std::size_t p = first; p < last; ++p) {
            for (int c = 0; c < 3; ++c) {
                distance += std::fabs(image[p * 4 + c] - FogColour[c]);
            }
        }
        return distance;
    }

    // The main camera composites the game's whole chain, in its order.
    static void expectWholeChain() {
        Talvek::CompositorChain* chain = Talvek::CameraSystem::MainCamera().GraphicsCamera()->CompositorChain();
        ASSERT_NE(chain, nullptr);
        std::vector<const Talvek::CompositorBase*> shipped, expected;
        for (const Talvek::CompositorBase* pass : chain->Compositors()) {
            shipped.push_back(pass);
        }
        for (const char* name : Passes) {
            expected.push_back(chain->GetCompositor(name));
            ASSERT_NE(expected.back(), nullptr) << name;
        }
        EXPECT_EQ(shipped, expected) << "the chain's passes in that order";
    }
    // Every pass's output is finite.
    static void expectFiniteOutputs() {
        for (const char* pass : Passes) {
            const std::vector<float> values = output(pass);
            ASSERT_FALSE(values.empty()) << pass;
            EXPECT_TRUE(std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); })) << pass;
        }
    }
    // The red of the HDR pass's finest vertical blur where a screen spot falls in it (0 to 255).
    static int bloom(const Spot& at) {
        Talvek::CompositorChain* chain = Talvek::CameraSystem::MainCamera().GraphicsCamera()->CompositorChain();
        const auto* hdr = dynamic_cast<const HDR*>(chain->GetCompositor("HDR"));
        std::vector<uint8_t> pixels;
        if (hdr == nullptr || hdr->BlurLevel(0, 0) == nullptr ||
            !Talvek::Game::Instance().GraphicsSystem()->Device_()->ReadLevel(
                hdr->BlurLevel(0, 0)->ColorTexture_(), 0, pixels)) {
            return -1;
        }
        // The screen fills the square's width and the middle of its height (the copy's scale).
        const auto size = hdr->BlurLevel(0, 0)->Size();
        const int w = int(size.x), h = int(size.y);
        const float sy = float(HEIGHT) / float(WIDTH);
        const int x = std::clamp(at.x * w / WIDTH, 0, w - 1);
        const int y = std::clamp(int((0.5f + (float(at.y) / HEIGHT - 0.5f) * sy) * float(h)), 0, h - 1);
        return pixels.size() == std::size_t(w) * h * 4 ? pixels[(std::size_t(y) * w + x) * 4] : -1;
    }
};

TEST_F(PostPassDemoLevelTest, TheWholeChainIsFiniteFogsThePitBloomsTheBeaconAndShowsTheFlame) {
    wholeImageChain();
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    atSeam(handSteerPlayer);
    atSeam(overlookTheDemoRoom);
    pastTheOpeningFade();
    expectWholeChain();
    atSeam([] { Talvek::Game::Instance().TimeMultiplier(0.0f); });
    untilStill();
    ASSERT_NE(LightManager::Instance().Camera(), nullptr) << "the main camera is lit";
    Spot pit, beacon, far, flame;
    atSeam([&] {
        pit = project({12.0f, 0.02f, 3.6f});
        Talvek::TransformHandle placement = entity("PitBeacon").Get<Talvek::TransformHandle>();
        beacon = project(placement.WorldPosition());
        far = project({4.0f, 0, 3.0f});
        placement = entity("Flame").Get<Talvek::TransformHandle>();
        flame = project(placement.WorldPosition() + Vector3(0, 0.4f, 0));
    });
    frame();
    const std::vector<uint8_t> lit = savedFrame("PostPassFrame.png");
    ASSERT_FALSE(lit.empty());

    expectFiniteOutputs();
    // The fog pulls the pit towards its colour: its output lies nearer the fog than its input.
    {
        const std::vector<float> before = output("SSAO"), after = output("Fog");
        // Both screen-sized.
        ASSERT_EQ(before.size(), std::size_t(WIDTH) * HEIGHT * 4);
        ASSERT_EQ(after.size(), before.size());
        const std::size_t at = std::size_t(pit.y) * WIDTH + std::size_t(pit.x);
        EXPECT_LT(fromFog(after, at, at + 1), fromFog(before, at, at + 1) * 0.95) << "no fog over the pit";
    }
    // The torch's flame comes back through "Forward": orange pixels round it over the floor's
    // turf and the walls' grey stone (the tone mapping after it dims them).
    const std::vector<float> forward = output("Forward");
    ASSERT_EQ(forward.size(), std::size_t(WIDTH) * HEIGHT * 4);
    int warm = 0;
    for (int y = flame.y - 12; y <= flame.y + 12; ++y) {
        for (int x = flame.x - 12; x <= flame.x + 12; ++x) {
            if (x >= 0 && y >= 0 && x < WIDTH && y < HEIGHT) {
                const float* p = &forward[(std::size_t(y) * WIDTH + x) * 4];
                warm += p[0] > 0.5f && p[1] > 0.1f && p[1] < 0.8f * p[0] && p[2] < p[1] ? 1 : 0;
            }
        }
    }
    EXPECT_GE(warm, 2) << "no flame near " << flame.x << ", " << flame.y;

    // What the HDR pass blooms (its finest blur of the bright part, 128 x 128 over the
    // screen): light round the beacon, none over the far floor; gone with the beacon hidden
    // and its light out.
    const int glowAtBeacon = bloom(beacon), glowFar = bloom(far);
    EXPECT_GT(glowAtBeacon, glowFar + 8) << "no bloom round the beacon at " << beacon.x << ", " << beacon.y;
    atSeam([] {
        Talvek::ModelHandle model = entity("PitBeacon").Get<Talvek::ModelHandle>();
        model.Visible(0);
        PointLightHandle light = entity("PitBeaconLight").Get<PointLightHandle>();
        light.Enabled(false);
    });
    for (int i = 0; i < 3; ++i) {
        frame();
    }
    EXPECT_LT(bloom(beacon), glowAtBeacon - 4) << "the bloom stays without the beacon";
}

// The other levels' camera rig ships the same chain and fog: a swamp level's image comes out
// finite and its far floor fogged.
TEST_F(PostPassDemoLevelTest, TheRigLevelsFinishTheirImageThroughTheSameChain) {
    wholeImageChain();
    start("Data/Worlds/swamp-level-1_v03.wld.bin");
    ASSERT_NE(world(), nullptr);
    pastTheOpeningFade();
    expectWholeChain();
    atSeam([] { Talvek::Game::Instance().TimeMultiplier(0.0f); });
    frame();
    frame();
    ASSERT_FALSE(savedFrame("PostPassSwampFrame.png").empty());
    expectFiniteOutputs();
    // The fog pulls the image towards its colour: on the whole, its output lies nearer the fog.
    const std::vector<float> before = output("SSAO"), after = output("Fog");
    ASSERT_EQ(after.size(), before.size());
    EXPECT_LT(fromFog(after, 0, after.size() / 4), fromFog(before, 0, before.size() / 4) * 0.98)
        << "no fog over the swamp level";
}

}  // namespace
}  // namespace Quillmoor
