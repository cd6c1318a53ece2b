#include "game/combat/CombatSystem.h"

#include "game/combat/CombatEvent.h"
#include "game/physics/KinematicBodySystem.h"
#include "game/presentation/LuminanceControlSystem.h"
#include "tests/game/combat/CombatFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Color;
using Talvek::FixedString;
using Talvek::Vector3;

class CombatSystemTest : public CombatFixture {};

TEST_F(CombatSystemTest, StartingDerivesSideHealthAndVulnerability) {
    const std::pair<const char*, int32_t> letters[] = {{"V", 0}, {"invulnerable", 1}, {"E", 2}, {"", 0}, {"x", 0}};
    for (const auto& [text, code] : letters) {
        auto entity = combatant("C", {0, 0, 0},
                                Record(combat("ENEMY", 30.0f)).Set("Vulnerability", FixedString(text)).Set("Tolerance", 4.0f));
        const CombatHandle handle = of(entity);
        EXPECT_EQ(handle.VulnerabilityCode(), code) << '"' << text << '"';
        EXPECT_EQ(handle.Faction(), CombatFaction::ENEMY);
        EXPECT_FLOAT_EQ(handle.Health(), 30.0f);
        EXPECT_FLOAT_EQ(handle.ToleranceLeft(), 4.0f);
        EXPECT_EQ(handle.OwnEntity().Handle(), entity.Handle());
    }
    EXPECT_EQ(of(combatant("Unknown", {0, 0, 0}, combat("GOBLIN"))).Faction(), 0u);
}

TEST_F(CombatSystemTest, VulnerabilitySetters) {
    CombatHandle handle = of(combatant("C", {0, 0, 0}, combat("ENEMY")));
    handle.SetVulnerability(1);
    EXPECT_EQ(handle.Vulnerability(), "I");
    EXPECT_EQ(handle.VulnerabilityCode(), 1);
    handle.SetVulnerability(7);
    EXPECT_EQ(handle.Vulnerability(), "I");
    handle.SetVulnerabilityName(FixedString("excluded"));
    EXPECT_EQ(handle.VulnerabilityCode(), 2);
    EXPECT_EQ(handle.Vulnerability(), "excluded");
    handle.SetVulnerabilityName(FixedString("q"));
    EXPECT_EQ(handle.VulnerabilityCode(), 2);
}

TEST_F(CombatSystemTest, BlinkTogglesFourTimesAndEndsOnTheBase) {
    const Color base(0.2f, 0.2f, 0.2f, 1), red(1, 0, 0, 1);
    auto entity = combatant("C", {0, 0, 0}, combat("ENEMY"),
                            {Record(LuminanceControlSystem::Id).Set("Color", base)});
    CombatHandle handle = of(entity);
    handle.Flash().StartBlink(red, 1.0f, 0.25f);
    LuminanceControlHandle luminance = of<LuminanceControlHandle>(entity);
    int toggles = 0;
    bool sawFlash = false;
    bool on = handle.Flash().blinkOn;
    for (int n = 0; n < 10; ++n) {
        world_->Update(0.125f);
        toggles += handle.Flash().blinkOn != on ? 1 : 0;
        on = handle.Flash().blinkOn;
        sawFlash = sawFlash || luminance.Color().r == red.r;
    }
    EXPECT_EQ(handle.Flash().mode, HitFlash::Idle);
    EXPECT_EQ(toggles, 4);
    EXPECT_TRUE(sawFlash);
    EXPECT_FLOAT_EQ(luminance.Color().r, base.r);
}

TEST_F(CombatSystemTest, FadeRunsFromTheFlashBackToTheBase) {
    auto entity = combatant("C", {0, 0, 0}, combat("ENEMY"), {Record(LuminanceControlSystem::Id).Set("Color", Color(0, 0, 0, 1))});
    CombatHandle handle = of(entity);
    handle.Flash().StartFade(Color(1, 1, 1, 1), 1.0f);
    world_->Update(0.25f);
    EXPECT_NEAR(of<LuminanceControlHandle>(entity).Color().r, 0.75f, 1e-5f);
    world_->Update(1.0f);
    EXPECT_FLOAT_EQ(of<LuminanceControlHandle>(entity).Color().r, 0.0f);
    EXPECT_EQ(handle.Flash().mode, HitFlash::Idle);
}

TEST_F(CombatSystemTest, DeathWaitsForReactionKnockbackAndPull) {
    auto entity = combatant("C", {0, 0, 0}, combat("ENEMY"), {Record(StatusEffectSystem::Id)});
    CombatHandle handle = of(entity);
    handle.Health(0.0f);
    handle.ReactionCode(3);
    frame(1.0f);
    EXPECT_FLOAT_EQ(handle.DeathTimer(), 4.0f);
    handle.ReactionCode(0);
    handle.KnockbackTimeLeft(0.5f);
    frame(1.0f);
    EXPECT_FLOAT_EQ(handle.DeathTimer(), 4.0f);
    handle.KnockbackTimeLeft(0.0f);
    of<StatusEffectHandle>(entity).PullTimeLeft(1.0f);
    frame(1.0f);
    EXPECT_FLOAT_EQ(handle.DeathTimer(), 4.0f);
    of<StatusEffectHandle>(entity).PullTimeLeft(0.0f);
    frame(1.0f);
    EXPECT_FLOAT_EQ(handle.DeathTimer(), 3.0f);
}

TEST_F(CombatSystemTest, TheDeadLieSinkAndGoButPlayersStay) {
    auto enemy = combatant("Enemy", {0, 0, 0}, combat("ENEMY"), {Record(KinematicBodySystem::Id)});
    auto nobody = combatant("Nobody", {5, 0, 0}, combat("NONE"));
    auto player = combatant("Player", {9, 0, 0}, combat("PLAYER"));
    for (auto* e : {&enemy, &nobody, &player}) {
        of(*e).Health(0.0f);
    }
    const float dt = 0.1f;
    float lying = 0.0f;
    float lowest = 0.0f;
    for (int n = 0; n < 100 && world_->IsLive(enemy.Handle()); ++n) {
        const float y = of<Talvek::TransformHandle>(enemy).WorldPosition().y;
        step(dt);
        if (world_->IsLive(enemy.Handle()) && of<Talvek::TransformHandle>(enemy).WorldPosition().y == y) {
            lying += dt;
        }
        if (world_->IsLive(enemy.Handle())) {
            lowest = of<Talvek::TransformHandle>(enemy).WorldPosition().y;
        }
    }
    // Within a frame of 2.8 s lying and 0.24 sunk (the frames fall where float sums put them).
    EXPECT_NEAR(lying, 2.8f, dt * 1.01f);
    EXPECT_NEAR(lowest, -0.24f, 0.2f * dt * 1.01f);
    EXPECT_FALSE(world_->IsLive(enemy.Handle()));
    EXPECT_FALSE(world_->IsLive(nobody.Handle()));
    EXPECT_TRUE(world_->IsLive(player.Handle()));
}

TEST_F(CombatSystemTest, HitFlagsLastUntilPhaseThree) {
    auto entity = combatant("C", {2, 0, 0}, combat("ENEMY"));
    ConicAttackEvent cone;
    cone.factionMask = CombatFaction::ENEMY;
    cone.Fire(system());
    EXPECT_EQ(of(entity).HitThisFrame(), 1);
    world_->Update(0.0f);
    EXPECT_EQ(of(entity).HitThisFrame(), 0);
}

}  // namespace
}  // namespace Quillmoor::Testing
