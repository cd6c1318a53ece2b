// The player's extras in the demo level through the game: standing at the fountain refills
// her health and mana.
#include <gtest/gtest.h>

#include <chrono>

#include "engine/world/TransformSystem.h"
#include "game/combat/CombatSystem.h"
#include "game/player/LaylaSystem.h"
#include "game/player/PlayerStates.h"
#include "tests/game/framework/LevelFixture.h"

namespace Quillmoor {
namespace {

using Talvek::Vector3;

class PlayerExtrasScenarioTest : public Test::LevelFixture {
protected:
    static LaylaHandle layla() {
        LaylaHandle handle;
        entity("Player").GetLayla(handle);
        return handle;
    }
};

TEST_F(PlayerExtrasScenarioTest, TheFountainRefillsHerHealthAndMana) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    focus();
    atSeam([] {
        Talvek::TransformHandle fountain;
        entity("Fountain").GetTransform(fountain);
        ASSERT_TRUE(fountain.Exists() && layla().Exists());
        PlayerStates::PlaceAt(layla().Record(), fountain.WorldPosition() + Vector3(0.5f, 0, 0));
        layla().Health(40.0f);
        layla().Mana(20.0f);
    });
    EXPECT_TRUE(frameUntil([] { return layla().Health() > 45.0f && layla().Mana() > 25.0f; }, std::chrono::seconds(8)))
        << "health and mana rise at the fountain";
    atSeam([] {
        EXPECT_GT(layla().Record().healthGlowTime, 0.0f);
        EXPECT_GT(layla().Record().manaGlowTime, 0.0f);
    });
}

}  // namespace
}  // namespace Quillmoor
