// Bonus crystals beside the player in a world built in code, on 1/60 s frames: what the hits
// grant by mask (none for the first, the minimum and maximum, several hits of a frame as one,
// the mana ratio), the shatter once the clock runs out, the parent's removal 3 s later, and a
// world without a player.
#include <gtest/gtest.h>

#include <vector>

#include "engine/graphics/render/ModelSystem.h"
#include "game/physics/KinematicBody.h"
#include "game/player/BonusStatsSystem.h"
#include "tests/game/player/LaylaFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector3;

class BonusStatsSystemTest : public LaylaFixture {
protected:
    // The stand (a body) and the crystal on it, a combatant whose health is its gauge.
    void crystal(unsigned mask = BonusStatsSystem::RaiseHealth) {
        hint_ = make("CrystalHint", {transformAt({}), Record(UIOverlayInteractIconSystem::Id)});
        stand_ = make("Stand", {transformAt({3, 0, 3}), Record(KinematicBodySystem::Id).Set("Mass", 0.0f)});
        crystal_ = make("Crystal",
                        {transformAt({0, 0.5f, 0}), Record(Talvek::ComponentTypeId::Model),
                         Record(CombatSystem::Id).Set("CombatType", Talvek::FixedString("NEUTRAL")).Set("Health", 1000.0f),
                         Record(BonusStatsSystem::Id).Set("BonusMask", mask).Set("HintName", Talvek::FixedString("CrystalHint"))},
                        stand_.Handle());
    }
    BonusStatsSystem& crystals() const {
        return *static_cast<BonusStatsSystem*>(world_->SystemByType(BonusStatsSystem::Id));
    }
    unsigned index() const { return *crystal_.ComponentHandle(BonusStatsSystem::Id); }
    CombatHandle gauge() const { return handleOf<CombatHandle>(crystal_); }
    // Hits of one frame, as combat events leave them: the gauge lowered by each.
    void hits(const std::vector<float>& damages) {
        CombatHandle c = gauge();
        for (float d : damages) {
            c.Health(c.Health() - d);
        }
        frames(1);
    }

    Talvek::EntityHandle hint_, stand_, crystal_;
};

TEST_F(BonusStatsSystemTest, LaterHitsRaiseTheMaximaByTheDamageOverTheDivisorWithinItsBounds) {
    struct Case {
        const char* what;
        unsigned mask;
        std::vector<std::vector<float>> frames;   // the hits of each frame
        float wantHealth, wantMana;               // gains of the maxima (base 100 health, 150 mana)
    };
    const Case cases[] = {
        {"the first hit grants nothing", 1, {{110}}, 0, 0},
        {"220 damage in all grants exactly 20", 1, {{110}, {110}}, 20, 0},
        {"a small second hit still grants the minimum", 1, {{10}, {10}}, 5, 0},
        {"never more than the maximum in all", 1, {{110}, {110}, {200}}, 20, 0},
        {"several hits in a frame count as one", 1, {{50, 60}, {60, 50}}, 20, 0},
        {"mana by the ratio of the base maxima", 2, {{110}, {110}}, 0, 30},
        {"both at half the amount each", 3, {{55}, {55}}, 5, 7.5f},
        {"another mask grants nothing", 4, {{110}, {110}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetWorld();
        makePlayer({5, 0, 5});
        crystal(c.mask);
        frames(1);
        const float health = layla().MaxHealth(), mana = layla().MaxMana();
        layla().Mana(10.0f);
        for (const std::vector<float>& hitsOfFrame : c.frames) {
            hits(hitsOfFrame);
            EXPECT_FLOAT_EQ(gauge().Health(), gauge().MaxHealth()) << "the gauge is refilled";
        }
        EXPECT_FLOAT_EQ(layla().MaxHealth() - health, c.wantHealth);
        EXPECT_FLOAT_EQ(layla().MaxMana() - mana, c.wantMana);
        if (c.wantHealth > 0) {
            EXPECT_FLOAT_EQ(layla().Health(), layla().MaxHealth()) << "health filled to the new maximum";
        }
        EXPECT_FLOAT_EQ(layla().Mana(), c.wantMana > 0 ? layla().MaxMana() : 10.0f);
        EXPECT_TRUE(crystals().Hit(index()));
    }
}

TEST_F(BonusStatsSystemTest, SevenSecondsAfterTheFirstHitItShattersAndThreeLaterItsStandGoes) {
    makePlayer({5, 0, 5});
    crystal();
    frames(1);
    EXPECT_TRUE(handleOf<UIOverlayInteractIconHandle>(hint_).Enabled());
    const float health = layla().MaxHealth();
    hits({30});
    frames(7 * 60 - 2);
    EXPECT_FALSE(crystals().Broken(index()));
    frames(1);
    ASSERT_TRUE(crystals().Broken(index()));
    EXPECT_FLOAT_EQ(layla().MaxHealth(), health) << "a crystal hit once grants nothing";
    EXPECT_EQ(handleOf<Talvek::ModelHandle>(crystal_).Visible(), 0u) << "the model goes at once";
    EXPECT_EQ(gauge().Hittable(), 0) << "no attack hits it any more";
    EXPECT_FALSE(handleOf<KinematicBodyHandle>(stand_).Body()->Has(PhysicsBody::Enabled));
    EXPECT_FALSE(handleOf<UIOverlayInteractIconHandle>(hint_).Enabled()) << "its hint icon goes away";

    hits({50});   // a blow on the shattered crystal counts for nothing
    EXPECT_FLOAT_EQ(layla().MaxHealth(), health);
    frames(3 * 60 - 3);
    world_->ProcessQueues();   // the handshake's work
    EXPECT_TRUE(world_->IsLive(stand_.Handle()));
    frames(4);
    world_->ProcessQueues();
    EXPECT_FALSE(world_->IsLive(stand_.Handle())) << "the stand is destroyed";
    EXPECT_FALSE(world_->IsLive(crystal_.Handle())) << "and the crystal with it";
}

TEST_F(BonusStatsSystemTest, WithoutAPlayerHitsGrantNothingAndNothingBreaks) {
    crystal();
    make("Player", {transformAt({5, 0, 5})});   // a "Player" without player or combat components
    frames(1);
    hits({110});
    hits({110});
    EXPECT_FLOAT_EQ(crystals().Granted(index()), 20.0f) << "the crystal counts its bonus";
    EXPECT_FLOAT_EQ(gauge().Health(), gauge().MaxHealth());
}

}  // namespace
}  // namespace Quillmoor::Testing
