#include "game/combat/JavelinSystem.h"

#include "game/physics/HeightMapCollision.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/PhysicsBody.h"
#include "tests/game/combat/CombatFixture.h"

namespace Quillmoor::Testing {
namespace {

using Talvek::Vector3;

class JavelinSystemTest : public CombatFixture {
protected:
    static Record body() { return Record(KinematicBodySystem::Id).Set("CollisionLayer0", uint8_t{1}); }
    static Record sphere(float radius) { return Record(ComponentTypeId::ColliderSphere).Set("Radius", radius); }

    Talvek::EntityHandle bodied(const std::string& name, const Vector3& at, const std::string& side) {
        return combatant(name, at, combat(side, 50.0f, 0.5f), {body(), sphere(0.4f)});
    }
    Talvek::EntityHandle javelin(const Vector3& at, const Vector3& direction, float lifeTime = 5.0f) {
        return make("Javelin", {transformAt(at), body(), sphere(0.1f),
                                Record(JavelinSystem::Id)
                                    .Set("TargetDirection", direction)
                                    .Set("Speed", 10.0f)
                                    .Set("LifeTime", lifeTime)
                                    .Set("Damage", 3.0f)});
    }
    static PhysicsBody* bodyOf(const Talvek::EntityHandle& e) { return handleOf<KinematicBodyHandle>(e).Body(); }
    // The contact-enter handlers of the javelin's body, called as the physics step calls them.
    static void touch(const Talvek::EntityHandle& spear, PhysicsBody* other) {
        for (const PhysicsBody::ContactDelegate& enter : bodyOf(spear)->enterDelegates_) {
            enter(other);
        }
    }
};

TEST_F(JavelinSystemTest, FliesIntoThePlayerHitsOnceAndUnhooksItsHandler) {
    auto player = bodied("Player", {5, 0, 0}, "PLAYER");
    auto spear = javelin({0, 0, 0}, {2, 0, 0});
    EXPECT_VEC3(bodyOf(spear)->velocity_, Vector3(10, 0, 0));   // the direction normalised
    PhysicsBody* spearBody = bodyOf(spear);
    ASSERT_EQ(spearBody->enterDelegates_.size(), 1u);
    for (int frame = 0; frame < 60 && world_->IsLive(spear.Handle()); ++frame) {
        step(1.0f / 60.0f);
    }
    EXPECT_FALSE(world_->IsLive(spear.Handle()));
    EXPECT_FLOAT_EQ(of(player).Health(), 47.0f);
    // Its body goes only at the next flush, after one more step: nothing of the javelin's may
    // be called by then.
    EXPECT_TRUE(spearBody->enterDelegates_.empty());
    step(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(of(player).Health(), 47.0f);
}

TEST_F(JavelinSystemTest, OnlyTheTargetBodyHurtsAndAWallEndsItWithoutAHit) {
    auto player = bodied("Player", {0, 0, 0}, "PLAYER");
    auto enemy = bodied("Enemy", {0, 0, 0}, "ENEMY");

    auto passing = javelin({0, 0, 0}, {1, 0, 0});
    touch(passing, bodyOf(enemy));
    world_->ProcessQueues();
    EXPECT_TRUE(world_->IsLive(passing.Handle()));
    EXPECT_FLOAT_EQ(of(enemy).Health(), 50.0f);

    touch(passing, bodyOf(player));
    world_->ProcessQueues();
    EXPECT_FALSE(world_->IsLive(passing.Handle()));
    EXPECT_FLOAT_EQ(of(player).Health(), 47.0f);
    EXPECT_FLOAT_EQ(of(enemy).Health(), 50.0f);   // the disc is of the player's side only

    auto walled = javelin({0, 0, 0}, {1, 0, 0});
    touch(walled, HeightMapCollision::WallBody());
    world_->ProcessQueues();
    EXPECT_FALSE(world_->IsLive(walled.Handle()));
    EXPECT_FLOAT_EQ(of(player).Health(), 47.0f);
}

TEST_F(JavelinSystemTest, ALifetimeOfZeroSurvivesOneUpdateAndAZeroDirectionStaysPut) {
    auto spear = javelin({2, 0, 2}, {0, 0, 0}, 0.0f);
    EXPECT_VEC3(bodyOf(spear)->velocity_, Vector3(0, 0, 0));
    step(0.1f);
    EXPECT_TRUE(world_->IsLive(spear.Handle()));
    EXPECT_FLOAT_EQ(handleOf<JavelinHandle>(spear).LifeTime(), -0.1f);
    step(0.1f);
    EXPECT_FALSE(world_->IsLive(spear.Handle()));
}

}  // namespace
}  // namespace Quillmoor::Testing
