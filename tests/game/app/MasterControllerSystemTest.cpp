// The developer controller in the demo level through the game, keys injected on the game's
// window: B with digits queues the controller's land spawns on the "LandSpawner", M with 0 to 4
// drives the "Jukebox" (its state read back).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/audio/JukeboxSystem.h"
#include "game/enemies/SpawnerSystem.h"
#include "game/app/MasterControllerSystem.h"
#include "tests/game/framework/LevelFixture.h"
#include "tests/game/physics/EntityFixture.h"

namespace Quillmoor {
namespace {

class MasterControllerSystemTest : public Test::LevelFixture {
protected:
    void SetUp() override {
        start(DEMO_LEVEL);
        ASSERT_NE(world(), nullptr);
        focus();
        frame();
    }

    // The keys go down together in one frame, then that frame and one more run.
    void press(std::vector<uint8_t> keys) {
        for (uint8_t k : keys) {
            key(k, true);
        }
        frame();
        frame();
    }
    void release(std::vector<uint8_t> keys) {
        for (uint8_t k : keys) {
            key(k, false);
        }
        frame();
    }

    // The concept names sent to the "LandSpawner" so far, read at a handshake: those still
    // queued on its points and those it has spawned (Beacons and Markers), sorted.
    std::vector<std::string> queued() {
        std::vector<std::string> names;
        atSeam([&] {
            SpawnerHandle spawner = entity("LandSpawner").Get<SpawnerHandle>();
            ASSERT_TRUE(spawner.Exists());
            for (unsigned p = 0; p < spawner.PointCount(); ++p) {
                names.insert(names.end(), spawner.Queue(p).begin(), spawner.Queue(p).end());
            }
            for (auto it = world()->GetEntityIterator(); it.Valid(); ++it) {
                const std::string name = (*it).Name();
                if (name == "Beacon" || name == "Marker") {
                    names.push_back(name);
                }
            }
        });
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(MasterControllerSystemTest, BHeldWithADigitQueuesThatEntryOnce) {
    press({'B'});
    press({'2'});
    EXPECT_EQ(queued(), std::vector<std::string>{"Beacon"});
    release({'2'});
    press({'3'});   // two entries: nothing answers to 3
    EXPECT_EQ(queued(), std::vector<std::string>{"Beacon"});
    release({'3'});
    press({'1', '2'});   // several entries in one frame
    EXPECT_EQ(queued(), (std::vector<std::string>{"Beacon", "Beacon", "Marker"}));
}

TEST_F(MasterControllerSystemTest, BAndADigitInOneFrameQueueNothing) {
    press({'B', '1'});
    EXPECT_TRUE(queued().empty());
}

TEST_F(MasterControllerSystemTest, MWithZeroAndTwoOnlyFadesOut) {
    press({'M'});
    press({'0', '2'});
    atSeam([] {
        Talvek::JukeboxHandle jukebox = entity("Jukebox").Get<Talvek::JukeboxHandle>();
        ASSERT_TRUE(jukebox.Exists());
        EXPECT_EQ(jukebox.RMode(), 3u);
        EXPECT_EQ(jukebox.Fading(), 1u);
        EXPECT_EQ(jukebox.CurrentTrackId(), 0u) << "track 1 was not played";
    });
    release({'0', '2'});
    press({'2'});
    atSeam([] {
        Talvek::JukeboxHandle jukebox = entity("Jukebox").Get<Talvek::JukeboxHandle>();
        EXPECT_EQ(jukebox.RMode(), 1u);
        EXPECT_EQ(jukebox.CurrentTrackId(), 1u);
    });
}

// A controller made after the level's jukebox entity went: its M shortcuts find nothing to
// drive and do nothing, while its B shortcuts still work.
TEST_F(MasterControllerSystemTest, WithoutAJukeboxTheMShortcutsDoNothing) {
    const Talvek::Test::ConceptBlock block = Testing::ConceptOf(
        "Controller", {Testing::Record(MasterControllerSystem::Id).SetStrings("LandSpawns", {"Marker"})});
    atSeam([] {
        Talvek::EntityHandle jukebox = entity("Jukebox");
        Talvek::EntityHandle levelController = entity("MasterController");
        world()->DestroyEntity(jukebox);
        world()->DestroyEntity(levelController);   // it would answer too
    });
    frame();
    atSeam([&] {
        Talvek::EntityHandle controller;
        world()->CreateEntityImmediate(controller, block.Root(), Talvek::EntityHandle::None);
        ASSERT_TRUE(controller.Exists());
    });
    press({'M'});
    press({'2'});
    release({'2', 'M'});
    press({'B'});
    press({'1'});
    EXPECT_EQ(queued(), std::vector<std::string>{"Marker"});
}

}  // namespace
}  // namespace Quillmoor
