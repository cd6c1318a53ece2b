// The demo level end to end through StateGame: it loads with its entities, its camera shows the
// turf of its floor and its stone walls, it steps frame after frame, and it reloads; seen over
// the whole room, none of its showpieces is a box of one flat primary colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/app/Game.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/render/ModelSystem.h"
#include "engine/graphics/render/RenderQueue.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"
#include "game/app/StateGame.h"
#include "game/framework/TileMap.h"
#include "game/physics/PhysicsWorld.h"
#include "tests/game/presentation/LitLevelFixture.h"

namespace Quillmoor {
namespace {

// How many pixels of the back buffer show turf (green well above red and blue) and stone (a
// grey of any lightness above the darkest).
struct Coverage {
    unsigned stone = 0;
    unsigned turf = 0;
};

Coverage coverage() {
    std::vector<uint8_t> pixels;
    Talvek::GraphicsSystem* graphics = Talvek::Game::Instance().GraphicsSystem();
    EXPECT_TRUE(graphics->Device_()->ReadLevel(graphics->BackBufferTarget_(), 0, pixels));
    Coverage seen;
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        const int r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
        seen.stone += (std::max({r, g, b}) - std::min({r, g, b}) < 24 && r > 40) ? 1 : 0;
        seen.turf += (g > 60 && g > r + 24 && g > b + 24) ? 1 : 0;
    }
    return seen;
}

class FrameworkDemoLevelTest : public Test::LitLevelFixture {
protected:
    // The turf of the floor and the grounds fills much of the view and the stone walls frame the
    // room. The level is lit: shadows, the water in the pit and the figures standing on the
    // floor leave a fifth of the screen at least in the turf's green.
    static void expectTheLevelInView() {
        const unsigned screen = WIDTH * HEIGHT;
        const Coverage seen = coverage();
        EXPECT_GT(seen.turf, screen / 5) << "the floor";
        EXPECT_GT(seen.stone, screen / 50) << "the walls";
    }

    // True when every pixel of the 3 x 3 patch round the spot of a pass's float output shows
    // one primary colour: one channel lit, the other two all but dark beside it (as a plain red,
    // green or blue box shows, whatever its light). Surfaces drawn from the bakers' patterns mix
    // their channels (turf, stone, wood, crystal), so none of their pixels passes.
    static bool flatPrimary(const std::vector<float>& pixels, const Spot& at) {
        for (int y = at.y - 1; y <= at.y + 1; ++y) {
            for (int x = at.x - 1; x <= at.x + 1; ++x) {
                const float* p = &pixels[(std::size_t(y) * WIDTH + x) * 4];
                const float high = std::max({p[0], p[1], p[2]});
                const float others = p[0] + p[1] + p[2] - high;
                if (high < 0.2f || others > 0.25f * high) {
                    return false;
                }
            }
        }
        return true;
    }
};

TEST_F(FrameworkDemoLevelTest, TheLevelLoadsShowsItsFloorWallsAndMarkerStepsAndReloads) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    for (const char* name : {"Camera", "Floor", "WallSouth", "WallNorth", "WallWest", "WallEast", "Centre"}) {
        Talvek::EntityHandle entity;
        world()->EntityByName(entity, name);
        EXPECT_TRUE(entity.Exists()) << name;
    }
    // Once the level has a tile map, the physics world takes its size.
    if (Talvek::DataLocation::Exists(StateGame::TileMapPath(DEMO_LEVEL))) {
        ASSERT_TRUE(TileMap::Instance().Loaded());
        EXPECT_EQ(PhysicsWorld::Instance().Width(), TileMap::Instance().Width());
        EXPECT_EQ(PhysicsWorld::Instance().Depth(), TileMap::Instance().Depth());
    }
    for (int i = 0; i < 10; ++i) {
        frame();
    }
    EXPECT_GE(Talvek::Game::Instance().RenderQueue()->ObjectsDrawn(), 6u) << "floor, four walls, marker";
    pastTheOpeningFade();
    expectTheLevelInView();

    // A reload (the same path again) unloads and loads it at the next handshake.
    Talvek::EntityHandle floor;
    world()->EntityByName(floor, "Floor");
    Talvek::TransformHandle moved = floor.Get<Talvek::TransformHandle>();
    ASSERT_TRUE(moved.Exists());
    moved.Position(Talvek::Vector3(1000, 0, 0));
    changeLevel(DEMO_LEVEL);
    settle();
    ASSERT_NE(world(), nullptr);
    pastTheOpeningFade();
    expectTheLevelInView();
}

// Over the whole room, with game time stopped, the middle of every model standing in the view
// (in the lit image, before the screens are drawn over it) shows its surface's pattern: no
// crate, switch, lantern, wisp, deck or marker is a plain primary-coloured box.
TEST_F(FrameworkDemoLevelTest, NoShowpieceIsAFlatPrimaryColour) {
    startOverTheStillDemoRoom();
    ASSERT_NE(world(), nullptr);
    ASSERT_FALSE(savedFrame("ShowpiecesFrame.png").empty());
    atSeam([] {
        const std::vector<float> lit = output("Forward");
        ASSERT_EQ(lit.size(), std::size_t(WIDTH) * HEIGHT * 4);
        unsigned inView = 0;
        for (const Talvek::EntitySystem* system : world()->Systems()) {
            const auto* models = dynamic_cast<const Talvek::ModelSystem*>(system);
            if (models == nullptr) {
                continue;
            }
            for (auto it = models->ActiveComponentIterator(); it.Valid(); ++it) {
                const Talvek::EntityHandle owner = models->ComponentEntity(*it);
                const Talvek::ModelHandle model = owner.Get<Talvek::ModelHandle>();
                const Talvek::TransformHandle placement = owner.Get<Talvek::TransformHandle>();
                if (!model.Exists() || !placement.Exists() || model.Visible() == 0) {
                    continue;
                }
                const Spot at = project(placement.WorldPosition());
                if (at.x < 1 || at.y < 1 || at.x >= WIDTH - 1 || at.y >= HEIGHT - 1) {
                    continue;
                }
                ++inView;
                EXPECT_FALSE(flatPrimary(lit, at)) << owner.Name() << " (" << model.ModelPath().View()
                                                   << ") is a flat primary colour at " << at.x << ", " << at.y;
            }
        }
        EXPECT_GT(inView, 30u) << "the room's showpieces stand in the view";
    });
}

}  // namespace
}  // namespace Quillmoor
