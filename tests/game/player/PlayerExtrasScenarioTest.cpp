// The player's extras in the demo level through the game: standing at the fountain refills
// her health and mana; an orb spawned beside her pops out, flies to her and gives her mana;
// her staff glows for a swing and returns to its idle glow.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "engine/world/ConceptModifier.h"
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

TEST_F(PlayerExtrasScenarioTest, AnOrbSpawnedBesideHerFliesToHerAndGivesItsMana) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    focus();
    float before = 0.0f;
    atSeam([&] {
        before = std::min(layla().Mana(), 50.0f);
        layla().Mana(before);
        Talvek::TransformHandle player;
        entity("Player").GetTransform(player);
        Talvek::ConceptData* orb = world()->CreateConceptInstance("Orb");
        ASSERT_NE(orb, nullptr);
        const Vector3 at = player.WorldPosition() + Vector3(3, 0, 0);
        Talvek::ConceptModifier(orb).SetAttribute(Talvek::ComponentTypeId::Transform, "Position", &at);
        world()->CreateEntity(orb, Talvek::EntityHandle::None);
    });
    EXPECT_TRUE(frameUntil([&] { return layla().Mana() >= before + 9.99f; }, std::chrono::seconds(8)))
        << "the orb reached her";
    EXPECT_TRUE(frameUntil([] { return !entity("Orb").Exists() || !world()->IsLive(entity("Orb").Handle()); },
                           std::chrono::seconds(8)))
        << "and went once its chime had lingered";
}

TEST_F(PlayerExtrasScenarioTest, HerStaffGlowsForASwingThenGoesBackToItsIdleGlow) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);
    atSeam([] {
        ASSERT_TRUE(layla().Record().staff.Exists()) << "the Player holds the LaylaStaff";
        EXPECT_EQ(layla().Record().staff.Glows().size(), 3u);
        layla().GlowStaff(2);
    });
    EXPECT_TRUE(frameUntil([] { return layla().Record().staff.Glows()[2].value > 0.99f; }, std::chrono::seconds(4)));
    EXPECT_TRUE(frameUntil([] { return layla().Record().staff.Glows()[0].value > 0.99f; }, std::chrono::seconds(10)))
        << "back to the idle glow once the three seconds have run out";
}

}  // namespace
}  // namespace Quillmoor
