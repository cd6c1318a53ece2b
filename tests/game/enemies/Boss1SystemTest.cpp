/*
 * Tests what the boss does outside its single state functions: starting up, timing its states,
 * reacting to hits, dying, summoning, running the spike wave, latching an entanglement and
 * switching hints. Most tests build the arena first and the guardian second, because the boss
 * looks up the player, its spawn points and its hints when it starts. They then change a component
 * directly and let a tick or a frame respond. Created and destroyed entities may take effect only
 * after a further update, which decides the number of ticks in several tests.
 */
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/foundation/math/Random.h"
#include "engine/graphics/render/ModelSystem.h"
#include "game/combat/CombatEvent.h"
#include "game/enemies/Boss1System.h"
#include "game/physics/GroundProbe.h"
#include "game/physics/KinematicBody.h"
#include "game/ui/UIOverlayInteractIconSystem.h"
#include "tests/game/enemies/Boss1Fixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::EntityHandle;
using Talvek::Vector3;

class Boss1SystemTest : public Boss1Fixture {
protected:
    // The live entities of a name, by id.
    std::set<unsigned> idsOf(const std::string& name) {
        // Handles are collected in a set so that entities present at one moment can be told apart
        // from those that appear later.
        std::set<unsigned> ids;
        for (const EntityHandle& e : named(name)) {
            ids.insert(e.Handle());
        }
        return ids;
    }
    bool live(const EntityHandle& e) const { return world_->IsLive(e.Handle()); }
};

TEST_F(Boss1SystemTest, AFreshBossSleepsAndIsHeldStill) {
    arena();
    guardian();
    KinematicBodyHandle body = handleOf<KinematicBodyHandle>(guardian_);
    ASSERT_TRUE(body.Exists());
    ASSERT_TRUE(boss().Started());
    for (int n = 0; n < 30; ++n) {
        // The push is repeated before each update, so the test fails if the boss stops its body
        // only once at the start.
        body.Velocity(Vector3(3, 0, 3));
        tick();
        EXPECT_TRUE(body.Body()->velocity_.IsZero());
    }
    EXPECT_EQ(boss().State(), Boss1State::Dormant);
    EXPECT_EQ(boss().AnimState(), 18);
    EXPECT_VEC3(handleOf<Talvek::TransformHandle>(guardian_).Position(), Vector3(12, 0, 14));
    // The four roots stand hidden; the spawn points are found in order.
    for (const EntityHandle& roots : {boss().ArmRootsA(), boss().ArmRootsB(), boss().LegRootsA(), boss().LegRootsB()}) {
        ASSERT_TRUE(live(roots));
        EXPECT_EQ(handleOf<Talvek::ModelHandle>(roots).Visible(), 0u);
    }
    // The second pair of arm roots is mirrored by a negative x scale.
    EXPECT_FLOAT_EQ(handleOf<Talvek::TransformHandle>(boss().ArmRootsB()).Scale().x, -1.0f);
    ASSERT_EQ(boss().SpawnPoints().size(), 8u);
    // Index 2 belongs to the third point, so the list follows the numbers in the names and not the
    // order of creation.
    EXPECT_FLOAT_EQ(boss().SpawnPoints()[2].Position().x, 6.0f);
    EXPECT_EQ(boss().Head(), child(2));
}

TEST_F(Boss1SystemTest, AChangedStateRestartsItsTimeAtTheNextUpdate) {
    arena();
    guardian();
    boss().State(Boss1State::Awaken);
    std::vector<float> times;
    std::vector<int32_t> states;
    for (int n = 0; n < 6; ++n) {
        // Quarter seconds are exact in binary, so the sums below carry no rounding error.
        tick(0.25f);
        times.push_back(boss().StateTime());
        states.push_back(boss().State());
    }
    // Awake for more than 1 s on the fifth update; the time grows in that update still.
    EXPECT_EQ(states, (std::vector<int32_t>{24, 24, 24, 24, 24, 0}));
    EXPECT_FLOAT_EQ(times[4], 1.25f);
    EXPECT_FLOAT_EQ(times[5], 1.5f);
    tick(0.25f);
    // The sixth update left state 0 with the old time of 1.5. Only the seventh notices the change,
    // starts again from 0 and adds its own 0.25.
    EXPECT_FLOAT_EQ(boss().StateTime(), 0.25f);
}

TEST_F(Boss1SystemTest, DeathComesOnceAndStrikesDownTheSummons) {
    arena();
    guardian();
    boss().SummonSapling(0);
    boss().SummonSapling(1);
    ASSERT_EQ(boss().Summons().size(), 2u);
    const EntityHandle weak = boss().Summons()[0];
    const EntityHandle strong = boss().Summons()[1];
    CombatHandle strongCombat = handleOf<CombatHandle>(strong);
    // This sapling has enough health to outlive the blow at the boss's death, which makes the size
    // of that blow measurable.
    strongCombat.MaxHealth(3000.0f);
    strongCombat.Health(2500.0f);
    boss().State(Boss1State::Awaken);
    CombatHandle combat = boss().Combat();
    combat.Health(-1.0f);
    frame();
    EXPECT_EQ(boss().State(), Boss1State::Dead);
    EXPECT_EQ(boss().AnimState(), 3);
    EXPECT_TRUE(boss().Summons().empty());
    EXPECT_LE(handleOf<CombatHandle>(weak).Health(), 0.0f);
    // The blow is worth 1000: 2500 - 1000 = 1500, while the ordinary sapling falls to zero or
    // below.
    EXPECT_FLOAT_EQ(strongCombat.Health(), 1500.0f);
    // A second fatal blow changes nothing more.
    boss().AnimState(5);
    frame();
    EXPECT_EQ(boss().State(), Boss1State::Dead);
    EXPECT_EQ(boss().AnimState(), 5);
    EXPECT_FLOAT_EQ(strongCombat.Health(), 1500.0f);
}

TEST_F(Boss1SystemTest, HitsOfOneFrameFlashOnceAndGroanOnce) {
    arena();
    guardian();
    tick();
    CombatHandle combat = boss().Combat();
    // Two hits of one frame leave one reaction code; one "Hurt" is drawn for it.
    combat.ReactionCode(1);
    // The second code replaces the first instead of joining a queue, so one reaction is left to
    // handle.
    combat.ReactionCode(2);
    Talvek::Random::Shared().Seed(7);
    // Two generators with the same seed give the same sequence. If the frame draws exactly once,
    // the shared one continues with the reference's second number; no draw or two draws would give
    // another.
    Talvek::Random reference(7);
    reference.Next();
    const int afterOneDraw = reference.Next();
    frame();
    EXPECT_EQ(combat.ReactionCode(), 0);
    EXPECT_EQ(combat.Flash().mode, HitFlash::Fade);
    EXPECT_FLOAT_EQ(combat.Flash().flashColor.r, 0.5f);
    EXPECT_FLOAT_EQ(combat.Flash().duration, 0.1f);
    EXPECT_EQ(Talvek::Random::Shared().Next(), afterOneDraw);
    // A blink under way is kept.
    combat.Flash().StartBlink(Talvek::Color(1, 0, 0, 1), 2.0f, 0.1f);
    combat.ReactionCode(1);
    frame();
    EXPECT_EQ(combat.Flash().mode, HitFlash::Blink);
    // The code is consumed even though the running blink keeps its place over the new flash.
    EXPECT_EQ(combat.ReactionCode(), 0);
}

TEST_F(Boss1SystemTest, AStompWaveRaisesSixSunkenSpikesAlongTheFacing) {
    arena();
    guardian();   // faces -z
    tick();
    const Vector3 origin(12, 0, 10);
    boss().StartWave(origin);
    boss().StartWave(Vector3(1, 0, 1));   // ignored: a wave is running
    // Spikes that already exist are left out of the count, so only those raised by the wave are
    // measured.
    const std::set<unsigned> before = idsOf("Spike");
    std::vector<std::pair<float, Vector3>> raised;
    std::vector<float> scales;
    float t = 0.0f;
    // 120 updates are 2 s, enough for six spikes at intervals of 0.2 s, about 1.2 s, with time
    // left for a wrong seventh to show.
    for (int n = 0; n < 120; ++n) {
        tick();
        t += 1.0f / 60.0f;
        for (const EntityHandle& spike : named("Spike")) {
            // A spike is seen again on many updates, so it is recorded only at its first sight.
            // Its x and z identify it; the height is left out of the comparison.
            if (before.count(spike.Handle()) == 0 && std::none_of(raised.begin(), raised.end(), [&](const auto& r) {
                    return r.second.x == handleOf<Talvek::TransformHandle>(spike).Position().x &&
                           r.second.z == handleOf<Talvek::TransformHandle>(spike).Position().z;
                })) {
                const Talvek::TransformHandle transform = handleOf<Talvek::TransformHandle>(spike);
                raised.emplace_back(t, transform.Position());
                const Vector3 s = transform.Scale();
                EXPECT_EQ(s.x, s.y);
                EXPECT_EQ(s.y, s.z);
                scales.push_back(s.x);
            }
        }
    }
    ASSERT_EQ(raised.size(), 6u);
    for (std::size_t k = 0; k < raised.size(); ++k) {
        const Vector3 p = raised[k].second;
        EXPECT_NEAR(p.x, 12.0f, 1e-4f);
        // Each spike stands 0.5 further along -z: the first at 10.0, the sixth at 10.0 - 0.5 * 5 =
        // 7.5. The second StartWave would have put them elsewhere.
        EXPECT_NEAR(p.z, 10.0f - 0.5f * float(k), 1e-4f);
        // Spikes appear 1 unit below the ground at their own spot, so the height must be sampled
        // for each and not taken from the origin.
        EXPECT_NEAR(p.y, GroundProbe::HeightAt(p.x, p.z, -65536.0f) - 1.0f, 1e-4f);
        EXPECT_GE(scales[k], 0.05f);
        EXPECT_LE(scales[k], 0.07f);
        if (k > 0) {
            // The small allowance covers rounding in the summed time.
            EXPECT_GE(raised[k].first - raised[k - 1].first, 0.2f - 1e-4f);
        }
    }
    EXPECT_GE(raised[0].first, 0.2f);
    // The first spike also waits for the interval; two updates of slack cover the frame that
    // passes the mark and the delay before the new entity is seen.
    EXPECT_LT(raised[0].first, 0.2f + 2.0f / 60.0f);
}

TEST_F(Boss1SystemTest, ALongerWaveDoesNotStartWhenTheBossAppears) {
    arena();
    guardian({12, 0, 14}, Record(Boss1System::Id).Set("Boss Wave Count", uint8_t(9)));
    for (int n = 0; n < 60; ++n) {
        tick();
    }
    EXPECT_TRUE(named("Spike").empty());
    // An unchanged count shows that a configured wave length alone uses up no spikes; the wave has
    // to be started.
    EXPECT_EQ(boss().WaveCount(), 9);
}

TEST_F(Boss1SystemTest, AnEntangleIsDroppedOnTheGroundAndLatchesTheLegsElsewhere) {
    struct Case {
        int32_t state;
        bool latches;
    } cases[] = {{Boss1State::Smash, false},       {Boss1State::ArmEntangled, false}, {Boss1State::Fall, false},
                 {Boss1State::Recover, false},     {Boss1State::PickUp, true},        {Boss1State::Roar, true},
                 {Boss1State::HeavyBlow, true}};
    for (const Case& c : cases) {
        resetWorld();
        arena();
        guardian();
        tick();
        boss().State(c.state);
        // The state is entered by an update before the flag is set, so the entanglement meets a
        // boss already in that state.
        tick();
        StatusEffectHandle arm = boss().ArmStatus();
        arm.Set(StatusEffectFlags::Entangle);
        frame();
        EXPECT_EQ(boss().LegsLatched() != 0, c.latches) << c.state;
        // A dropped entanglement loses its flag as well, so it cannot latch the legs later when
        // the boss has left the state.
        EXPECT_EQ(arm.Has(StatusEffectFlags::Entangle), c.latches) << c.state;
        EXPECT_EQ(handleOf<Talvek::ModelHandle>(boss().LegRootsA()).Visible(), c.latches ? 1u : 0u) << c.state;
    }
}

TEST_F(Boss1SystemTest, EveryAttackStrikesThePlayerAndTwentyfoldTheEnemies) {
    arena({12, 0, 12});
    guardian();
    const EntityHandle sapling = make("Foe", {transformAt({12.5f, 0, 12}), combat("ENEMY", 50.0f, 0.3f)});
    tick();
    CircularAttackEvent attack;
    attack.factionMask = CombatFaction::PLAYER;
    attack.damage = 1.0f;
    attack.attackKind = AttackKind::Flying;
    attack.source = guardian_;
    attack.radius = 1.0f;
    // The centre holds x and z, so the foe at (12.5, 0, 12) is 0.5 away and within the radius.
    attack.centre = Talvek::Vector2(12, 12);
    boss().FireAtPlayerAndEnemies(attack);
    EXPECT_FLOAT_EQ(handleOf<CombatHandle>(player_).Health(), 999.0f);
    // The mask names only the player, yet the foe is struck too, with twenty times the damage: 50
    // - 1 * 20 = 30.
    EXPECT_FLOAT_EQ(handleOf<CombatHandle>(sapling).Health(), 30.0f);
    EXPECT_FLOAT_EQ(boss().Combat().Health(), 100.0f);   // never its own source
}

TEST_F(Boss1SystemTest, SummonsAppearAtTheirPointsBornAndArePrunedWhenGone) {
    arena();
    EntityHandle third;
    world_->EntityByName(third, "Spawner3");
    world_->DestroyEntity(third);
    // Destruction is deferred, so the point has to be really gone before the boss is made and
    // looks for it.
    seam();
    guardian();
    // The missing point keeps its empty place in the list; closing the gap would shift the later
    // indices to other points.
    EXPECT_FALSE(boss().SpawnPoints()[2].Exists());
    boss().SummonSapling(2);   // no point there: nothing
    boss().SummonSapling(4);
    boss().SummonSapling(5);
    ASSERT_EQ(boss().Summons().size(), 2u);
    const EntityHandle first = boss().Summons()[0];
    // Indices count from 0, so summon 4 appears at the fifth point and takes its position and yaw.
    EXPECT_VEC3(handleOf<Talvek::TransformHandle>(first).Position(), Vector3(10, 0, 20));
    EXPECT_FLOAT_EQ(handleOf<Talvek::TransformHandle>(first).Rotation().y, 50.0f);
    const EnemyHandle enemy = handleOf<EnemyHandle>(first);
    EXPECT_EQ(enemy.State(), EnemyState::Birth);
    EXPECT_EQ(enemy.Aggressive(), 1);
    // Each live summon adds 5 here: two give 10, and 5 is left once one has been pruned.
    EXPECT_EQ(boss().SummonHeat(), 10);
    EntityHandle gone = first;
    world_->DestroyEntity(gone);
    tick();   // removed at the handshake, pruned by the next update
    tick();
    EXPECT_EQ(boss().Summons().size(), 1u);
    EXPECT_EQ(boss().SummonHeat(), 5);
}

TEST_F(Boss1SystemTest, ABossWithoutItsPartsIsRefusedAndNeverMoves) {
    struct Case {
        bool player;
        const char* arm;
    } cases[] = {{true, "Arm"}, {false, "ArmEntangle"}};
    // The first case names the arm differently, so the boss cannot find it; the second has the arm
    // but no player. Either lack is enough to keep the boss from starting.
    for (const Case& c : cases) {
        resetWorld();
        arena({12, 0, 6}, c.player);
        guardian({12, 0, 14}, Record(Boss1System::Id), 100.0f, c.arm);
        EXPECT_FALSE(boss().Started());
        boss().State(Boss1State::Awaken);
        // 90 updates are 1.5 s. A started boss leaves Awaken after little more than 1 s, so a
        // state that stays put shows that the updates are refused.
        for (int n = 0; n < 90; ++n) {
            tick();
        }
        EXPECT_EQ(boss().State(), Boss1State::Awaken);
        EXPECT_TRUE(named("EntanglingRootsBoss").empty());
    }
}

TEST_F(Boss1SystemTest, HintsStartOffAndFollowTheBoss) {
    arena();
    const EntityHandle slash = make("SlashHint", {transformAt({0, 0, 0}), Record(UIOverlayInteractIconSystem::Id)});
    const EntityHandle entangle = make("EntangleHint", {transformAt({0, 0, 0}), Record(UIOverlayInteractIconSystem::Id)});
    UIOverlayInteractIconHandle slashIcon = handleOf<UIOverlayInteractIconHandle>(slash);
    UIOverlayInteractIconHandle entangleIcon = handleOf<UIOverlayInteractIconHandle>(entangle);
    // Both icons are switched on before the guardian exists, so finding them off afterwards shows
    // that the boss found them by name and turned them off.
    slashIcon.Enabled(true);
    entangleIcon.Enabled(true);
    guardian({12, 0, 14}, Record(Boss1System::Id)
                              .Set("SlashHintName", Talvek::FixedString("SlashHint"))
                              .Set("EntangleHintName", Talvek::FixedString("EntangleHint")));
    EXPECT_FALSE(slashIcon.Enabled());
    EXPECT_FALSE(entangleIcon.Enabled());
    // The first argument belongs to the entangle hint and the second to the slash hint.
    boss().SetHints(true, false);
    EXPECT_TRUE(entangleIcon.Enabled());
    EXPECT_FALSE(slashIcon.Enabled());
    CombatHandle combat = boss().Combat();
    // A health of exactly 0 already counts as death, and dying takes away the hint that was
    // showing.
    combat.Health(0.0f);
    frame();
    EXPECT_FALSE(entangleIcon.Enabled());
}

}  // namespace
}  // namespace Quillmoor::Testing
