// The save game and the spawn shortcut in the demo level through the game, with the per-user
// folder in a temporary $HOME: the gate's script saves the level once the gate opens, and B
// then 2 queues a "Beacon" on the "LandSpawner".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game/combat/CombatSystem.h"
#include "game/enemies/SpawnerSystem.h"
#include "game/app/GameDataSystem.h"
#include "game/framework/SaveRecord.h"
#include "game/framework/TileMap.h"
#include "game/triggers/TriggerListSystem.h"
#include "game/player/LaylaSystem.h"
#include "tests/game/framework/LevelFixture.h"
#include "tests/game/framework/TemporaryHome.h"

namespace Quillmoor {
namespace {

class SaveDemoLevelTest : public Test::LevelFixture {
protected:
    std::filesystem::path saveFile() const { return home_.UserFolder() / "GameData.bin"; }
    std::string saved() const {
        std::ifstream in(saveFile(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    Quillmoor::Test::TemporaryHome home_;
};

TEST_F(SaveDemoLevelTest, TheOpenedGateSavesTheLevel) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(saveFile()));
    // As the Player walking into the gate's box does.
    atSeam([] {
        TriggerListHandle gate = entity("GateTrigger").Get<TriggerListHandle>();
        ASSERT_TRUE(gate.Exists());
        gate.Trigger();
    });
    ASSERT_TRUE(frameUntil([this] {
        return (TileMap::Instance().CellFlags(7, 5) & TileFlag::WallEast) == 0 && std::filesystem::exists(saveFile());
    }));
    const std::string bytes = saved();
    ASSERT_EQ(bytes.size(), SaveRecord::SIZE);
    const SaveRecord record = SaveRecord::Read(bytes.data(), bytes.size());
    EXPECT_EQ(record.maxHealth, 150.0f);
    EXPECT_EQ(record.maxMana, 120.0f);
    EXPECT_EQ(record.name, DEMO_LEVEL);
    EXPECT_EQ(GameDataSystem::SavedName(), DEMO_LEVEL);
}

TEST_F(SaveDemoLevelTest, ASavedGameGivesThePlayerItsMaximumsAtLoad) {
    SaveRecord record;
    record.maxHealth = 200.0f;
    record.maxMana = 180.0f;
    record.name = DEMO_LEVEL;
    const SaveRecord::Bytes bytes = record.Write();
    std::filesystem::create_directories(home_.UserFolder());
    std::ofstream(saveFile(), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    atSeam([] {
        CombatHandle combat;
        LaylaHandle layla;
        combat = entity("Player").Get<CombatHandle>();
        layla = entity("Player").Get<LaylaHandle>();
        ASSERT_TRUE(combat.Exists());
        ASSERT_TRUE(layla.Exists());
        EXPECT_EQ(combat.MaxHealth(), 200.0f);
        EXPECT_EQ(combat.Health(), 200.0f);
        EXPECT_EQ(layla.Mana(), 180.0f);
    });
}

TEST_F(SaveDemoLevelTest, BThenTwoQueuesABeaconOnTheLandSpawner) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    focus();
    key('B', true);
    frame();
    frame();
    key('2', true);
    frame();
    ASSERT_TRUE(frameUntil([] {
        SpawnerHandle spawner = entity("LandSpawner").Get<SpawnerHandle>();
        if (!spawner.Exists()) {
            return false;
        }
        for (unsigned p = 0; p < spawner.PointCount(); ++p) {
            if (!spawner.Queue(p).empty() && spawner.Queue(p).front() == "Beacon") {
                return true;
            }
        }
        return entity("Beacon").Exists();
    }));
}

}  // namespace
}  // namespace Quillmoor
