#include "game/combat/ShieldSystem.h"

#include "engine/audio/SoundEmitterSystem.h"
#include "game/combat/CombatEvent.h"
#include "game/combat/CombatSystem.h"
#include "game/combat/EnemySystem.h"
#include "tests/game/level/LevelAudioFixture.h"

namespace Quillmoor {
namespace {

using Talvek::EntityHandle;

class ShieldSystemTest : public Testing::LevelAudioFixture {
protected:
    // A guarding enemy at the origin carrying a shield child with a "Break" sound.
    EntityHandle guard(float shieldHealth = 40.0f) {
        EntityHandle e = MakeTree(
            {"Guard",
             {placedAt({0, 0, 0}), ComponentRecord(CombatSystem::Id).Set("CombatType", Talvek::FixedString("ENEMY")),
              ComponentRecord(EnemySystem::Id)},
             {{"Shield",
               {placedAt({0, 0, 0}), ComponentRecord(ShieldSystem::Id).Set("Health", shieldHealth),
                emitter({"Break"}, {"Sounds/Short.wav"})},
               {}}}});
        EnemyHandle enemy = Get<EnemyHandle>(e);
        enemy.Guard(1);
        enemy.LastState(EnemyState::Guard);
        return e;
    }
    CombatSystem& combat() { return *static_cast<CombatSystem*>(world_->SystemByType(CombatSystem::Id)); }
    void hit(float damage, int32_t kind) {
        CircularAttackEvent disc;
        disc.factionMask = CombatFaction::ENEMY;
        disc.damage = damage;
        disc.attackKind = kind;
        disc.radius = 2.0f;
        disc.Fire(combat());
    }
};

TEST_F(ShieldSystemTest, AGuardedHitPassesItsShareToTheShield) {
    struct Case {
        float shieldHealth, damage;
        int32_t kind;
        float shieldAfter, guardAfter;
    };
    const Case cases[] = {
        {40.0f, 10.0f, AttackKind::Light, 38.0f, 48.0f},    // 10 / the shield's 5; the guard's own 5
        {40.0f, 10.0f, AttackKind::Heavy, 30.0f, 48.0f},    // heavy and flying reach it whole
        {40.0f, 10.0f, AttackKind::Flying, 30.0f, 48.0f},
        {20.0f, 5.0f, AttackKind::Heavy, 20.0f, 49.0f},     // 35 capped to "Health"
        {100.0f, 0.0f, AttackKind::Light, 40.0f, 50.0f},    // starts at 40 whatever "Health"
    };
    for (const Case& c : cases) {
        freshWorld();
        EntityHandle e = guard(c.shieldHealth);
        ASSERT_EQ(Get<CombatHandle>(e).ShieldEntity(), e.Child(0));
        hit(c.damage, c.kind);
        EXPECT_FLOAT_EQ(Get<ShieldHandle>(e.Child(0)).Health(), c.shieldAfter) << c.shieldHealth << " " << c.kind;
        EXPECT_FLOAT_EQ(Get<CombatHandle>(e).Health(), c.guardAfter);
    }

    // Not guarding: the shield is left alone.
    freshWorld();
    EntityHandle e = guard();
    Get<EnemyHandle>(e).Guard(0);
    hit(10.0f, AttackKind::Light);
    EXPECT_FLOAT_EQ(Get<ShieldHandle>(e.Child(0)).Health(), 40.0f);
}

TEST_F(ShieldSystemTest, ABrokenShieldSoundsGoesAndLeavesTheShieldBrokenReaction) {
    EntityHandle e = guard();
    ShieldHandle shield = Get<ShieldHandle>(e.Child(0));
    Talvek::SoundEmitterHandle sound = Get<Talvek::SoundEmitterHandle>(e.Child(0));
    shield.Damage(39.0f);
    EXPECT_FALSE(sound.IsPlaying("Break"));
    shield.Damage(5.0f);
    EXPECT_FLOAT_EQ(shield.Health(), -4.0f);
    EXPECT_TRUE(sound.IsPlaying("Break"));
    EXPECT_GT(Talvek::Test::ToneLevel(RenderFrame(), 440.0), 0.1f);   // heard on the device

    Get<CombatHandle>(e).ReactionCode(AttackKind::Light);
    Step();
    world_->ProcessQueues();
    EXPECT_EQ(Get<CombatHandle>(e).ReactionCode(), AttackKind::Heavy);
    EXPECT_FALSE(Get<CombatHandle>(e).ShieldEntity().Exists());
    EXPECT_EQ(e.ChildCount(), 0u);
    hit(10.0f, AttackKind::Light);   // no shield left to pass a share to
    EXPECT_FLOAT_EQ(Get<CombatHandle>(e).Health(), 48.0f);
}

}  // namespace
}  // namespace Quillmoor
