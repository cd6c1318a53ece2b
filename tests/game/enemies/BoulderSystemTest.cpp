#include "game/enemies/BoulderSystem.h"

#include <cmath>

#include "engine/graphics/render/ModelSystem.h"
#include "tests/game/enemies/Boss1Fixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::EntityHandle;
using Talvek::Vector3;

// Frames of 1/8 s: exact in binary, so timers land on their marks.
constexpr float DT = 0.125f;

class BoulderSystemTest : public Boss1Fixture {
protected:
    // The guardian at (12, 0, 14), its hand 2.75 above the ground at (12, 2.75, 13).
    void stage(const Vector3& player, bool withPlayer = true) {
        arena(player, withPlayer);
        guardian();
        tick(DT);
    }
    EntityHandle boulder(Record record) {
        boulder_ = make("Boulder", {transformAt({0, 0, 0}), record, Record(Talvek::ComponentTypeId::Model)});
        return boulder_;
    }
    Record thrown(float throwTime = 0.5f) const {
        return Record(BoulderSystem::Id).Set("Parent ID", uint32_t(guardian_.Handle())).Set("Throw Time", throwTime);
    }
    BoulderSystem& system() const { return *static_cast<BoulderSystem*>(world_->SystemByType(BoulderSystem::Id)); }
    unsigned index() const { return *boulder_.ComponentHandle(BoulderSystem::Id); }
    Talvek::TransformHandle transform() const { return handleOf<Talvek::TransformHandle>(boulder_); }
    bool live() const { return world_->IsLive(boulder_.Handle()); }
    // Frames until the boulder lands (at most 40).
    int untilLanded() {
        int frames = 0;
        while (system().PhaseOf(index()) != BoulderSystem::Landed && frames < 40) {
            tick(DT);
            ++frames;
        }
        return frames;
    }

    EntityHandle boulder_;
};

TEST_F(BoulderSystemTest, AThrowFallsFromTheHandToTheGroundUnderTheTargetInItsFlightTime) {
    struct Case {
        Vector3 player;
        float speed;
        Vector3 lands;
    } cases[] = {
        {{12, 0, 9}, 4.0f, {12, 0, 9}},     // 4 away: 1.0 s at 4 units a second
        {{12, 0, 12}, 2.0f, {12, 0, 11}},   // 1 away: the minimum speed carries it 2 away
        {{12, 0, 13}, 0.0f, {12, 0, 13}},   // straight below: no speed across
    };
    for (const Case& c : cases) {
        resetWorld();
        stage(c.player);
        boulder(thrown());
        for (int n = 0; n < 4; ++n) {
            tick(DT);   // held: it rides the hand and does not spin
            EXPECT_VEC3(transform().Position(), Vector3(12, 2.75f, 13));
            EXPECT_NEAR(transform().Rotation().z, 0.0f, 1e-3f);
        }
        ASSERT_EQ(system().PhaseOf(index()), BoulderSystem::Flying);
        // The hand's height comes through its world matrix: within a few ulps of 2.75.
        EXPECT_NEAR(system().FlightTime(index()), 1.0f, 1e-4f);
        EXPECT_NEAR(system().Velocity(index()).Length(), c.speed, 1e-3f);
        const int frames = untilLanded();
        EXPECT_TRUE(frames == 8 || frames == 9) << frames;
        EXPECT_VEC3(transform().Position(), c.lands);
        // 360 degrees a second while it flies (the frame of landing included).
        EXPECT_NEAR(transform().Rotation().z, 45.0f * float(frames), 1e-2f);
    }
}

TEST_F(BoulderSystemTest, ALandingStrikesDropsItsOrbsHidesAndGoesAFlightTimeLater) {
    stage({12, 0, 9});
    const EntityHandle foe = make("Foe", {transformAt({12.5f, 0, 9}), combat("ENEMY", 50.0f, 0.3f)});
    boulder(thrown().Set("Attack Damage", 2.0f));
    untilLanded();
    tick(DT);   // the orbs are queued: they exist after the handshake
    EXPECT_FLOAT_EQ(handleOf<CombatHandle>(player_).Health(), 998.0f);
    EXPECT_FLOAT_EQ(handleOf<CombatHandle>(foe).Health(), 10.0f);
    EXPECT_EQ(named("HealthOrb").size(), 1u);
    EXPECT_EQ(named("ManaOrb").size(), 1u);
    EXPECT_EQ(handleOf<Talvek::ModelHandle>(boulder_).Visible(), 0u);
    // Hidden for as long as it flew (a flight time of 1 s: 8 frames, or 9 by a rounding).
    int frames = 1;
    while (live() && frames < 20) {
        tick(DT);
        ++frames;
    }
    EXPECT_TRUE(frames == 8 || frames == 9) << frames;
    EXPECT_EQ(named("HealthOrb").size(), 1u);
}

TEST_F(BoulderSystemTest, DropCountsAreTheBouldersOwn) {
    stage({12, 0, 9});
    boulder(thrown().Set("Health Drop", uint8_t(0)).Set("Mana Drop", uint8_t(2)));
    untilLanded();
    tick(DT);
    EXPECT_TRUE(named("HealthOrb").empty());
    EXPECT_EQ(named("ManaOrb").size(), 2u);
}

TEST_F(BoulderSystemTest, ABoulderThrownBeforeItsTargetTimeAimsAtTheOrigin) {
    stage({12, 0, 9});
    boulder(thrown(0.1f).Set("Target Time", 0.3f));
    tick(DT);
    ASSERT_EQ(system().PhaseOf(index()), BoulderSystem::Flying);
    EXPECT_VEC3(system().Target(index()), Vector3(0, 0, 0));
    const Vector3 v = system().Velocity(index());
    EXPECT_NEAR(v.x / v.z, 12.0f / 13.0f, 1e-4f);
    EXPECT_LT(v.x, 0.0f);
}

TEST_F(BoulderSystemTest, NoRealFallLandsItWhereItLeavesTheHand) {
    stage({12, 0, 9});
    boulder(thrown(0.0f).Set("Gravity", 5.5f));
    tick(DT);
    EXPECT_EQ(system().FlightTime(index()), 0.0f);
    EXPECT_EQ(untilLanded(), 1);
    EXPECT_VEC3(transform().Position(), Vector3(12, 2.75f, 13));
    tick(DT);
    EXPECT_FALSE(live());
}

TEST_F(BoulderSystemTest, ABoulderWithNothingToHoldOrAimAtIsRemoved) {
    struct Case {
        const char* name;
        bool player;
        bool bossGone;
        bool noBoss;
    } cases[] = {{"no player", false, false, false}, {"boss gone", true, true, false}, {"no boss", true, false, true}};
    for (const Case& c : cases) {
        resetWorld();
        stage({12, 0, 9}, c.player);
        Record record = thrown(2.0f);
        if (c.noBoss) {
            record.Set("Parent ID", uint32_t(player_.Handle()));
        }
        boulder(record);
        tick(DT);
        if (c.bossGone) {
            ASSERT_TRUE(live());
            world_->DestroyEntity(guardian_);
            tick(DT);   // the boss goes at the handshake
            tick(DT);
        }
        EXPECT_FALSE(live()) << c.name;
    }
}

TEST_F(BoulderSystemTest, TheBossGivesItsBoulderItsIdTimeAndDamage) {
    stage({12, 0, 9});
    boss().ThrowBoulder();
    tick(DT);
    const std::vector<EntityHandle> boulders = named("Boulder");
    ASSERT_EQ(boulders.size(), 1u);
    boulder_ = boulders[0];
    for (int n = 0; n < 7; ++n) {
        tick(DT);
    }
    EXPECT_EQ(system().PhaseOf(index()), BoulderSystem::Held);   // 0.875 s of the 1 s
    tick(DT);
    EXPECT_EQ(system().PhaseOf(index()), BoulderSystem::Flying);
    EXPECT_VEC3(system().Target(index()), Vector3(12, 0, 9));
}

}  // namespace
}  // namespace Quillmoor::Testing
