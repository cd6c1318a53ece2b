// Orbs beside the player in a world built in code, on 1/60 s frames: the pop-out and the
// homing at their drawn speeds, what a collection gives (each part up to its maximum), an orb
// already on the player, the linger before removal, a collection range of 0, and worlds whose
// "Player" is missing or holds neither player nor combat component.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/graphics/render/ModelSystem.h"
#include "game/player/OrbSystem.h"
#include "tests/game/player/LaylaFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector3;

class OrbSystemTest : public LaylaFixture {
protected:
    void SetUp() override {
        LaylaFixture::SetUp();
        makePlayer(at_);
        frames(1);   // the player's first update enters her machine
    }
    Talvek::EntityHandle orb(const Vector3& offset, float range, float popOut, const Vector3& direction = {},
                             float health = 0, float mana = 0) {
        return make("Orb", {transformAt(at_ + offset), Record(Talvek::ComponentTypeId::Model), Record(OrbSystem::Id)
                                                           .Set("CollectRange", range)
                                                           .Set("Speed", 100.0f)
                                                           .Set("Health", health)
                                                           .Set("Mana", mana)
                                                           .Set("PopOutDirection", direction)
                                                           .Set("PopOutDuration", popOut)});
    }
    OrbSystem& orbs() const { return *static_cast<OrbSystem*>(world_->SystemByType(OrbSystem::Id)); }
    static unsigned index(const Talvek::EntityHandle& orb) { return *orb.ComponentHandle(OrbSystem::Id); }
    static Vector3 where(const Talvek::EntityHandle& orb) {
        return handleOf<Talvek::TransformHandle>(orb).WorldPosition();
    }

    const Vector3 at_{5, 0, 5};
};

TEST_F(OrbSystemTest, AnOrbPopsOutAlongItsDirectionThenHomesAtTwiceItsDrawnSpeed) {
    // Pop-outs of length 1 and 2 for just under 0.5 s.
    const Talvek::EntityHandle slow = orb({20, 0, 0}, 0.1f, 0.5f - 1e-4f, {0, 0, 1});
    const Talvek::EntityHandle fast = orb({-20, 0, 0}, 0.1f, 0.5f - 1e-4f, {0, 0, 2});
    const float slowSpeed = orbs().Speed(index(slow)), fastSpeed = orbs().Speed(index(fast));
    for (float speed : {slowSpeed, fastSpeed}) {
        EXPECT_GE(speed, 1.0f);
        EXPECT_LE(speed, 3.0f);   // the concept's 100 is not used
    }
    EXPECT_NE(slowSpeed, fastSpeed) << "each orb draws its own speed";
    frames(31);
    // The time each spent popping out, from how far it went at its speed: the same half second
    // (to a frame), so the direction of length 2 went twice as fast.
    const float slowTime = (where(slow).z - at_.z) / slowSpeed, fastTime = (where(fast).z - at_.z) / (2.0f * fastSpeed);
    EXPECT_NEAR(slowTime, fastTime, 2e-3f);
    EXPECT_NEAR(slowTime, 0.5f, DT + 1e-3f);
    EXPECT_NEAR(orbs().Velocity(index(slow)).Length(), 2.0f * slowSpeed, 1e-3f);
    const Vector3 toPlayer = (at_ - where(slow)).Normalized();
    EXPECT_GT(orbs().Velocity(index(slow)).Normalized().Dot(toPlayer), 0.99f) << "homing on her";
}

TEST_F(OrbSystemTest, ACollectionGivesHealthAndManaEachUpToItsMaximum) {
    struct Case {
        float orbHealth, orbMana, health, mana, wantHealth, wantMana;
    };
    const Case cases[] = {
        {10, 15, 50, 50, 60, 65},
        {30, 30, 90, 95, 100, 100},   // both capped, separately
        {0, 20, 100, 70, 100, 90},
    };
    for (const Case& c : cases) {
        combat().Health(c.health);
        layla().Mana(c.mana);
        const Talvek::EntityHandle o = orb({0.2f, 0, 0}, 0.5f, -1.0f, {}, c.orbHealth, c.orbMana);
        frames(1);
        EXPECT_EQ(orbs().State(index(o)), OrbSystem::Collected);
        EXPECT_FLOAT_EQ(combat().Health(), c.wantHealth);
        EXPECT_FLOAT_EQ(layla().Mana(), c.wantMana);
        frames(2);
        EXPECT_FLOAT_EQ(layla().Mana(), c.wantMana) << "an orb gives once";
    }
}

TEST_F(OrbSystemTest, AnOrbOnThePlayerIsTakenWithoutANaNAndGoesAfterItsLinger) {
    layla().Mana(10.0f);
    const Talvek::EntityHandle o = orb({0, 0, 0}, 0.0f, -1.0f, {}, 0, 5);
    frames(1);
    const unsigned i = index(o);
    EXPECT_EQ(orbs().State(i), OrbSystem::Collected);
    EXPECT_FLOAT_EQ(layla().Mana(), 15.0f);
    EXPECT_FALSE(std::isnan(where(o).x));
    EXPECT_FLOAT_EQ((where(o) - at_).LengthSquared(), 0.0f);
    EXPECT_EQ(handleOf<Talvek::ModelHandle>(o).Visible(), 0u) << "hidden once taken";
    frames(89);   // 1.5 s of linger less one frame
    EXPECT_EQ(orbs().State(i), OrbSystem::Collected);
    frames(2);
    EXPECT_NE(orbs().State(i), OrbSystem::Collected) << "removed once the linger has run out";
}

TEST_F(OrbSystemTest, ACollectRangeOfZeroTakesAnOrbOnlyRightOnThePlayer) {
    const Talvek::EntityHandle o = orb({0.01f, 0, 0}, 0.0f, -1.0f, {}, 0, 5);
    frames(20);
    EXPECT_EQ(orbs().State(index(o)), OrbSystem::Flying) << "it overshoots her, frame after frame";
    EXPECT_LT((where(o) - at_).Length(), 0.2f);
}

TEST_F(OrbSystemTest, WithoutAPlayerThatHoldsBothComponentsAnOrbGivesNothing) {
    for (bool bare : {false, true}) {
        SCOPED_TRACE(bare ? "a bare Player" : "no Player");
        resetWorld();
        if (bare) {
            make("Player", {transformAt(at_)});
        }
        const Vector3 start = at_ + Vector3(0.2f, 0, 0);
        const Talvek::EntityHandle o = orb({0.2f, 0, 0}, 0.5f, -1.0f, {}, 10, 10);
        frames(10);
        if (bare) {
            EXPECT_EQ(orbs().State(index(o)), OrbSystem::Collected) << "taken, with nobody to give to";
        } else {
            EXPECT_EQ(orbs().State(index(o)), OrbSystem::Flying);
            EXPECT_VEC3(where(o), start);   // nothing to home on
        }
    }
}

}  // namespace
}  // namespace Quillmoor::Testing
