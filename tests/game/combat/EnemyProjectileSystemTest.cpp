#include "game/combat/EnemyProjectileSystem.h"

#include "tests/game/combat/CombatFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector3;

class EnemyProjectileSystemTest : public CombatFixture {};

// Carried by a parent at (5, 0, 5), the projectile stands at (6, 0, 5) in the world: the blast
// comes on the frame that spends the one-second fuse, there and not at its local (1, 0, 0).
TEST_F(EnemyProjectileSystemTest, BlastsPlayersAndNeutralsWhereItStandsAfterItsFuse) {
    auto player = combatant("Player", {6, 0, 5}, combat("PLAYER", 50.0f, 0.1f));
    auto neutral = combatant("Neutral", {6, 0, 5.5f}, combat("NEUTRAL", 50.0f, 0.1f));
    auto enemy = combatant("Enemy", {6, 0, 5}, combat("ENEMY", 50.0f, 0.1f));
    auto local = combatant("AtLocal", {1, 0, 0}, combat("PLAYER", 50.0f, 0.1f));
    auto carrier = make("Carrier", {transformAt({5, 0, 5})});
    auto projectile = make("Spit", {transformAt({1, 0, 0}), Record(EnemyProjectileSystem::Id)}, carrier.Handle());
    world_->Update(0.0f);   // world matrices under the parent

    for (int frame = 0; frame < 3; ++frame) {
        step(0.25f);
    }
    EXPECT_FLOAT_EQ(of(player).Health(), 50.0f);
    EXPECT_TRUE(world_->IsLive(projectile.Handle()));
    step(0.25f);
    EXPECT_FLOAT_EQ(of(player).Health(), 49.0f);
    EXPECT_FLOAT_EQ(of(neutral).Health(), 49.0f);
    EXPECT_FLOAT_EQ(of(enemy).Health(), 50.0f);
    EXPECT_FLOAT_EQ(of(local).Health(), 50.0f);
    EXPECT_FALSE(world_->IsLive(projectile.Handle()));
    EXPECT_TRUE(world_->IsLive(carrier.Handle()));
}

}  // namespace
}  // namespace Quillmoor::Testing
