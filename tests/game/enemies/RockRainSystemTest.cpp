/*
 * Drops rocks onto a small tile map and checks how long they fall, whom they hurt, how they shake
 * the camera and which orbs they leave. The fixture sets up what an impact touches: the ground
 * heights, an orb concept, the player and a main camera with a shake component. Fall times are
 * counted in frames of 1/60 s, so a change of speed or ground height shows up as a different
 * count.
 */
#include "game/enemies/RockRainSystem.h"

#include <map>
#include <utility>

#include "engine/graphics/render/CameraSystem.h"
#include "game/framework/TileMap.h"
#include "game/player/OrbSystem.h"
#include "tests/game/enemies/SwampFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector3;

class RockRainSystemTest : public SwampFixture {
protected:
    void SetUp() override {
        SwampFixture::SetUp();
        shelve({{"ManaOrb", {transformAt({0, 0, 0}), Record(OrbSystem::Id)}}});
        // A 20 x 20 map at height 0 (code 128), cell (5, 5) at code 130.
        ASSERT_TRUE(TileMap::Instance().Create(20, 20, 1));
        const TileMapView* view = TileMap::Instance().View();
        // A cell has two entries, the second being its height code. Two code steps make one unit:
        // 130 gives (130 - 128) / 2 = 1.
        for (uint32_t cell = 0; cell < 400; ++cell) {
            view->cellGround[2 * cell + 1] = 128;
        }
        view->cellGround[2 * (5 * 20 + 5) + 1] = 130;
        makePlayer({15, 0, 15});
        makeTree({"CameraPivot",
                  {transformAt({0, 10, 0})},
                  {Tree{"Camera",
                        {transformAt({0, 0, 0}), Record(Talvek::CameraSystem::Id).Set("IsMainCamera", uint32_t(1)),
                         Record(CameraShakeSystem::Id)},
                        {}}}});
    }
    Talvek::EntityHandle rock(const Vector3& at) {
        return makeTree({"RockRain", {transformAt(at), Record(RockRainSystem::Id).Set("Position", at)}, {Tree{"RockSound", {transformAt({0, 0, 0})}, {}}}});
    }
    // Frames until the rock is gone (at most limit); -1 when it stays.
    int framesUntilGone(int limit) {
        for (int n = 1; n <= limit; ++n) {
            frames(1);
            // Looks for rocks by name, so the count is right for a single rock only if earlier
            // ones are gone; with several it ends at the last.
            if (named("RockRain").empty()) {
                return n;
            }
        }
        return -1;
    }
};

TEST_F(RockRainSystemTest, ARockLandsOnItsCellsHeightOrOneOutsideTheMap) {
    // Six units at 7.5 per second take 0.8 s, or 48 frames; down to height 1 it is five units and
    // 40 frames. Rounding -0.5 or -0.2 toward zero would pick cell 0 at height 0 and give 48, so
    // these cases guard the test for negative positions.
    struct Case {
        const char* what;
        Vector3 at;
        int frames;   // 60 per second at 7.5 units per second
    } cases[] = {{"height 0 from 6", {3.5f, 6, 3.5f}, 48},
                 {"code 130 is height 1", {5.5f, 6, 5.5f}, 40},
                 {"negative x is outside", {-0.5f, 6, 3.5f}, 40},
                 {"negative z is outside", {3.5f, 6, -0.2f}, 40},
                 {"beyond the far edge", {25.0f, 6, 3.5f}, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rock(c.at);
        EXPECT_EQ(framesUntilGone(100), c.frames);
    }
    // Both coordinates fall in cell 5, near opposite edges, and the full height still applies: it
    // is not blended with the neighbours at 0.
    EXPECT_FLOAT_EQ(RockRainSystem::GroundHeight({5.9f, 0, 5.1f}), 1.0f);
}

TEST_F(RockRainSystemTest, TheImpactHurtsThePlayerWithinHalfAUnitAndShakesTheCamera) {
    // The rocks come down 0.3 and 2 units from the player, so one is inside the half unit and one
    // outside. Both fall three units in 24 frames.
    rock({15.3f, 3, 15});
    rock({13.0f, 3, 15});
    framesUntilGone(60);
    EXPECT_FLOAT_EQ(of(player_).Health(), 90.0f);
    Talvek::EntityHandle camera;
    world_->EntityByName(camera, "Camera");
    EXPECT_FLOAT_EQ(handleOf<CameraShakeHandle>(camera).Magnitude(), 0.05f);
}

TEST_F(RockRainSystemTest, WithoutAMapRocksHang) {
    // The map is a shared instance; SetUp creates it again for the next test.
    TileMap::Instance().Unload();
    const Talvek::EntityHandle r = rock({3, 6, 3});
    frames(120);
    EXPECT_VEC3(handleOf<Talvek::TransformHandle>(r).Position(), Vector3(3, 6, 3));
}

TEST_F(RockRainSystemTest, OrbRingsHaveTwoToNineOrbsFannedEvenly) {
    for (int k = 0; k < 60; ++k) {
        // Gives every rock a cell of its own in three rows of 20, all at height 0, so that one
        // unit of fall takes 8 frames for all of them.
        rock({static_cast<float>(k % 20) + 0.5f, 1, static_cast<float>(k / 20) + 0.5f});
    }
    frames(8);   // all land together; the orbs exist from this handshake, not yet moved
    ASSERT_TRUE(named("RockRain").empty());
    std::map<std::pair<float, float>, std::vector<Vector3>> rings;
    for (const auto& orb : named("ManaOrb")) {
        const Vector3 at = handleOf<Talvek::TransformHandle>(orb).Position();
        Vector3 direction;
        unsigned* component = orb.ComponentHandle(OrbSystem::Id);
        // The getter writes through an untyped pointer, so the target must have the attribute's
        // own type, here a Vector3.
        Talvek::EntitySystem::GetAttributeTable(OrbSystem::Id)
            .Find("PopOutDirection")
            ->get(Talvek::AttributeParam{world_->SystemByType(OrbSystem::Id), component, reinterpret_cast<char*>(&direction)});
        // Exact floats work as a key because the orbs of one rock still share its impact point;
        // once they moved, the rings would fall apart.
        rings[{at.x, at.z}].push_back(direction);
    }
    ASSERT_FALSE(rings.empty());   // one in ten of 60 rocks, seeded
    for (const auto& [at, directions] : rings) {
        EXPECT_GE(directions.size(), 2u);
        EXPECT_LE(directions.size(), 9u);
        Vector3 sum;
        for (const Vector3& d : directions) {
            EXPECT_NEAR(d.Length(), 1.0f, 1e-4f);
            sum = sum + d;
        }
        // Two or more unit vectors at equal angles cancel out, such as two opposite ones or three
        // at 120 degrees; a gap or a doubled direction leaves a remainder.
        EXPECT_NEAR(sum.Length(), 0.0f, 1e-4f);   // evenly round the impact
    }
}

}  // namespace
}  // namespace Quillmoor::Testing
