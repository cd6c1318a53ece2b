#include "game/combat/ReflectorSystem.h"

#include "game/combat/CombatEvent.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/PhysicsBody.h"
#include "tests/game/combat/CombatFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector3;

class ReflectorSystemTest : public CombatFixture {
protected:
    ReflectorSystem& reflectors() { return *static_cast<ReflectorSystem*>(world_->SystemByType(ReflectorSystem::Id)); }

    Talvek::EntityHandle thrower(const Vector3& at, bool withBody = true) {
        std::vector<Record> extras;
        if (withBody) {
            extras.push_back(Record(KinematicBodySystem::Id));
        }
        return combatant("Thrower", at, combat("ENEMY"), extras);
    }
    // A javelin at (0, 0, 2) flying at the player's side: damage 10, speed 20, 1.2 s left.
    Talvek::EntityHandle javelin(const Talvek::EntityHandle& from, bool withJavelin = true) {
        std::vector<Record> records{transformAt({0, 0, 2}),
                                    Record(KinematicBodySystem::Id).Set("CollisionLayerEnemy", uint8_t{1})};
        if (withJavelin) {
            records.push_back(Record(JavelinSystem::Id)
                                  .Set("TargetDirection", Vector3(0, 0, -1))
                                  .Set("Speed", 20.0f)
                                  .Set("LifeTime", 1.2f)
                                  .Set("Damage", 10.0f)
                                  .Set("SourceHandle", from.Handle()));
        }
        records.push_back(Record(ReflectorSystem::Id).Set("Radius", 0.2f));
        auto e = make("Javelin", records);
        world_->Update(0.0f);
        return e;
    }
    // A staff swing from the origin along +z, reaching the javelin.
    static ConicAttackEvent swing(const Vector3& direction = {0, 0, 1}) {
        ConicAttackEvent cone;
        cone.apex = Talvek::Vector2(0, 0);
        cone.direction = direction;
        cone.range = 3.0f;
        cone.angle = 90.0f;
        return cone;
    }
};

TEST_F(ReflectorSystemTest, ASwingSendsTheJavelinBackAtItsThrowerOnce) {
    auto from = thrower({0, 0, 10});
    auto spear = javelin(from);
    JavelinHandle j = handleOf<JavelinHandle>(spear);

    ConicAttackEvent miss = swing({0, 0, -1});
    CircularAttackEvent disc;
    disc.radius = 5.0f;
    reflectors().ReflectProjectiles(miss);
    reflectors().ReflectProjectiles(disc);   // only cones reach reflectors
    EXPECT_FLOAT_EQ(j.Damage(), 10.0f);
    EXPECT_EQ(j.TargetMask(), CombatFaction::PLAYER);

    ConicAttackEvent hit = swing();
    reflectors().ReflectProjectiles(hit);
    EXPECT_FLOAT_EQ(j.Damage(), 20.0f);
    EXPECT_FLOAT_EQ(j.Speed(), 30.0f);
    EXPECT_FLOAT_EQ(j.LifeTime(), 5.0f);
    EXPECT_EQ(j.TargetMask(), CombatFaction::ENEMY);
    EXPECT_VEC3(j.TargetDirection(), Vector3(0, 0, 1));
    PhysicsBody* body = handleOf<KinematicBodyHandle>(spear).Body();
    EXPECT_VEC3(body->velocity_, Vector3(0, 0, 30));
    EXPECT_FALSE(body->Has(PhysicsBody::CollisionLayerEnemy));
    EXPECT_EQ(j.TargetBody().Body(), handleOf<KinematicBodyHandle>(from).Body());

    reflectors().ReflectProjectiles(hit);   // used: a second swing changes nothing
    EXPECT_FLOAT_EQ(j.Damage(), 20.0f);
    EXPECT_FLOAT_EQ(j.Speed(), 30.0f);
    world_->ProcessQueues();
    EXPECT_TRUE(world_->IsLive(spear.Handle()));
}

// Nothing to turn: no javelin, a thrower that is gone by the swing, or one without a body.
TEST_F(ReflectorSystemTest, AReflectorWithNothingToTurnGoesWhenSwungAt) {
    const auto reflectAt = [&](const Talvek::EntityHandle& spear) {
        ConicAttackEvent hit = swing();
        reflectors().ReflectProjectiles(hit);
        world_->ProcessQueues();
        return world_->IsLive(spear.Handle());
    };
    auto bare = javelin(thrower({0, 0, 10}), false);
    EXPECT_FALSE(reflectAt(bare));

    auto gone = thrower({0, 0, 10});
    auto orphan = javelin(gone);
    world_->DestroyEntity(gone);
    world_->ProcessQueues();
    EXPECT_FALSE(reflectAt(orphan));

    auto bodiless = javelin(thrower({0, 0, 10}, false));
    EXPECT_FALSE(reflectAt(bodiless));
}

}  // namespace
}  // namespace Quillmoor::Testing
