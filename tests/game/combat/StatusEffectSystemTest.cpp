#include "game/combat/StatusEffectSystem.h"

#include "game/physics/KinematicBody.h"
#include "game/physics/KinematicBodySystem.h"
#include "tests/game/combat/CombatFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector3;

class StatusEffectSystemTest : public CombatFixture {
protected:
    Talvek::EntityHandle pullable(const Vector3& at, float mass = 3.0f) {
        return combatant("Pulled", at, combat("ENEMY"),
                         {Record(KinematicBodySystem::Id).Set("Mass", mass), Record(StatusEffectSystem::Id)});
    }
};

TEST_F(StatusEffectSystemTest, PullFliesAnArcAndLands) {
    auto entity = pullable({0, 0, 0});
    StatusEffectHandle status = of<StatusEffectHandle>(entity);
    EXPECT_FLOAT_EQ(status.StoredMass(), 3.0f);
    status.RequestPull(Vector3(10, 0, 0));
    EXPECT_TRUE(status.Has(StatusEffectFlags::Pull));
    status.StartPull(5.0f);
    EXPECT_FLOAT_EQ(status.PullTime(), 2.0f);
    EXPECT_FLOAT_EQ(status.PullPeakHeight(), 2.7f);
    EXPECT_FLOAT_EQ(status.TurnTime(), 0.2f);
    EXPECT_FALSE(status.Has(StatusEffectFlags::Pull));
    EXPECT_TRUE(status.Has(StatusEffectFlags::InPull));

    const float dt = 0.05f;
    float peak = 0.0f, peakTime = 0.0f, t = 0.0f;
    for (int n = 0; n < 60 && status.Has(StatusEffectFlags::InPull); ++n) {
        step(dt);
        t += dt;
        const float y = of<Talvek::TransformHandle>(entity).WorldPosition().y;
        if (y > peak) {
            peak = y;
            peakTime = t;
        }
        if (std::fabs(t - 0.2f) < 1e-4f) {
            EXPECT_NEAR(of<Talvek::TransformHandle>(entity).Rotation().y, -90.0f, 1e-3f) << "turned by 0.2 s";
        }
    }
    EXPECT_NEAR(peak, 2.7f, 1e-3f);
    EXPECT_NEAR(peakTime, 1.0f, dt * 1.01f);   // the frame either side of the top
    EXPECT_NEAR(t, 2.0f, dt * 1.01f);
    EXPECT_FALSE(status.Has(StatusEffectFlags::InPull));
    EXPECT_EQ(of<KinematicBodyHandle>(entity).UseHeightMap(), 1);
    EXPECT_FLOAT_EQ(of<KinematicBodyHandle>(entity).Body()->mass_, 3.0f);
}

TEST_F(StatusEffectSystemTest, PullWithoutFlightLandsAtOnceAndWithoutBodyWaits) {
    auto entity = pullable({4, 0, 4});
    StatusEffectHandle status = of<StatusEffectHandle>(entity);
    status.RequestPull(Vector3(4, 0, 4));
    status.StartPull(5.0f);
    EXPECT_EQ(status.Flags(), StatusEffectFlags::None);

    auto bodiless = combatant("Bodiless", {0, 0, 0}, combat("ENEMY"), {Record(StatusEffectSystem::Id)});
    StatusEffectHandle waiting = of<StatusEffectHandle>(bodiless);
    waiting.RequestPull(Vector3(5, 0, 0));
    waiting.StartPull(5.0f);
    EXPECT_EQ(waiting.Flags(), StatusEffectFlags::Pull);
}

TEST_F(StatusEffectSystemTest, TimersEndTheirEffectsButAZeroTimeNeverEnds) {
    auto entity = pullable({0, 0, 0});
    StatusEffectHandle status = of<StatusEffectHandle>(entity);
    status.Set(StatusEffectFlags::InLightning | StatusEffectFlags::InEntangle);
    status.ShockTime(0.5f);
    status.EntangleTime(0.0f);
    PhysicsBody* body = of<KinematicBodyHandle>(entity).Body();
    for (int n = 0; n < 10; ++n) {
        step(0.1f);
    }
    EXPECT_FALSE(status.Has(StatusEffectFlags::InLightning));
    EXPECT_TRUE(status.Has(StatusEffectFlags::InEntangle));

    // The hold's end gives the body back its mass and clears its static flag.
    body->mass_ = 0.0f;
    body->flags_ |= PhysicsBody::MovingStaticBody;
    status.EntangleTime(0.1f);
    step(0.2f);
    EXPECT_FALSE(status.Has(StatusEffectFlags::InEntangle));
    EXPECT_FLOAT_EQ(body->mass_, 3.0f);
    EXPECT_FALSE(body->Has(PhysicsBody::MovingStaticBody));
}

TEST_F(StatusEffectSystemTest, AnUnansweredPullLeavesNoMasslessBody) {
    auto entity = pullable({0, 0, 0});
    StatusEffectHandle status = of<StatusEffectHandle>(entity);
    PhysicsBody* body = of<KinematicBodyHandle>(entity).Body();
    status.Set(StatusEffectFlags::InEntangle);
    body->mass_ = 0.0f;
    body->flags_ |= PhysicsBody::MovingStaticBody;
    status.RequestPull(Vector3(3, 0, 0));
    EXPECT_EQ(status.Flags(), StatusEffectFlags::Pull);
    EXPECT_VEC3(status.PullTarget(), Vector3(3, 0, 0));
    EXPECT_FLOAT_EQ(body->mass_, 3.0f);
    EXPECT_FALSE(body->Has(PhysicsBody::MovingStaticBody));
}

}  // namespace
}  // namespace Quillmoor::Testing
