// The demo level end to end through StateGame: it loads with its entities, its camera shows the
// turf of its floor, its stone walls and the centre marker, it steps frame after frame, and it reloads.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/app/Game.h"
#include "engine/graphics/device/GraphicsSystem.h"
#include "engine/graphics/render/RenderQueue.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"
#include "game/app/StateGame.h"
#include "game/framework/TileMap.h"
#include "game/physics/PhysicsWorld.h"
#include "tests/game/framework/LevelFixture.h"

namespace Quillmoor {
namespace {

// How many pixels of the back buffer show turf (green well above red and blue), stone (a grey
// of any lightness above the darkest) and the marker's blue.
struct Coverage {
    unsigned stone = 0;
    unsigned turf = 0;
    unsigned blue = 0;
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
        seen.blue += (b > 128 && r < 64 && g < 64) ? 1 : 0;
    }
    return seen;
}

class FrameworkDemoLevelTest : public Test::LevelFixture {
protected:
    // The turf of the floor and the grounds fills much of the view, the stone walls frame the
    // room, and the marker stands in it. The level is lit: shadows, the water in the pit and the
    // figures standing on the floor leave a fifth of the screen at least in the turf's green.
    static void expectTheLevelInView() {
        const unsigned screen = WIDTH * HEIGHT;
        const Coverage seen = coverage();
        EXPECT_GT(seen.turf, screen / 5) << "the floor";
        EXPECT_GT(seen.stone, screen / 50) << "the walls";
        EXPECT_GT(seen.blue, 0u) << "the centre marker";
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

}  // namespace
}  // namespace Quillmoor
