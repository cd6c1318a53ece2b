#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "game/ai/BehaviorTree.h"
#include "game/ai/BehaviorTreeSystem.h"
#include "game/ai/MovePathfindAction.h"
#include "game/ai/NodeFactory.h"
#include "game/movement/PathfindGrid.h"
#include "game/ai/StrafeAction.h"
#include "game/movement/SteeringSystem.h"
#include "game/combat/EnemySystem.h"
#include "game/physics/ColliderSphereSystem.h"
#include "game/physics/KinematicBody.h"
#include "tests/game/movement/WalledMap.h"
#include "tests/game/physics/EntityFixture.h"

namespace Quillmoor::Testing {
namespace {

class MovementActionTest : public EntityFixture {
protected:
    void TearDown() override {
        EntityFixture::TearDown();
        PathfindGrid::Instance().Build();
    }
    // A node of that type name owned by a tree of the entity.
    std::unique_ptr<BehaviorTreeNode> node(const std::string& type, const Talvek::EntityHandle& owner) {
        tree_.owner = owner;
        std::unique_ptr<BehaviorTreeNode> made(NodeFactory::Instance().CreateInstance(type));
        if (made) {
            made->SetOwner(&tree_);
        }
        return made;
    }
    // Sets the node's properties from name = text pairs.
    static void set(BehaviorTreeNode& node, const std::vector<std::pair<std::string, std::string>>& values) {
        auto& typed = static_cast<ActionNodeBase&>(node);
        for (const auto& [name, text] : values) {
            bool found = false;
            for (const Property& property : typed.Properties()) {
                if (property.name == name) {
                    property.setter(typed, text);
                    found = true;
                }
            }
            EXPECT_TRUE(found) << name;
        }
    }
    static Talvek::Vector3 velocity(const Talvek::EntityHandle& entity) {
        KinematicBodyHandle body = entity.Get<KinematicBodyHandle>();
        return body.Body()->velocity_;
    }
    static Talvek::Vector3 positionOf(const Talvek::EntityHandle& entity) {
        return handleOf<Talvek::TransformHandle>(entity).WorldPosition();
    }
    // A walker on the ground with a body, a small sphere, steering and an empty tree (its tick
    // advances every frame).
    Talvek::EntityHandle walker(const std::string& name, const Talvek::Vector3& at) {
        return make(name, {transformAt(at), Record(ComponentTypeId::KinematicBody),
                           Record(ColliderSphereSystem::Id).Set("Radius", 0.25f), Record(SteeringSystem::Id),
                           Record(BehaviorTreeSystem::Id), Record(EnemySystem::Id)});
    }
    BehaviorTree tree_;
};

TEST_F(MovementActionTest, ActionsDeclareTheirPropertiesInOrderWithTheirDefaults) {
    struct Case {
        const char* type;
        std::vector<std::pair<const char*, const char*>> properties;
    } cases[] = {
        {"A_MoveKinematic", {{"Entity", ""}, {"PosX", "0"}, {"PosY", "0"}, {"Speed", "2"}}},
        {"A_EngageTargetEnemy", {{"Target", "Player"}}},
        {"A_EvadeEnemy", {{"Target", "Player"}, {"Distance", "1"}, {"Time", "0.1"}}},
        {"A_ResetKinematicVelocity", {}},
        {"A_Strafe", {{"StrafeMinRadius", "1"}, {"StrafeMaxRadius", "2"}, {"Speed", "1"}}},
        {"A_TurnTo", {{"Target", "Player"}}},
        {"A_StopPathfind", {}},
        {"A_WanderPathfind", {{"Speed", "2"}, {"DistanceMin", "1"}, {"DistanceMax", "2"}}},
        {"A_RotateToTarget", {{"Target", "Player"}, {"Child", ""}}},
        {"A_FlockEnable", {{"Enable", "0"}, {"Child", ""}}},
        {"A_FlockSetSpeed", {{"Speed", "1"}, {"Child", ""}}},
        {"A_CheckFlockAtBase", {{"MinDist", "0.01"}, {"Child", ""}}},
        {"A_CheckSplineCounter", {{"Count", "0"}}},
        {"A_ExitSpline", {}},
        {"A_SplineToPlayer", {}},
        {"A_SplineChangeSpeed", {{"Speed", "1"}, {"Time", "0"}}},
        {"A_Spline", {{"IsPlayer", "0"}, {"Radius", "1"}, {"Height", "0.25"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::unique_ptr<BehaviorTreeNode> made(NodeFactory::Instance().CreateInstance(c.type));
        ASSERT_NE(made, nullptr);
        const auto& typed = static_cast<const ActionNodeBase&>(*made);
        EXPECT_EQ(typed.ActionId(), ActionTypeMap().at(c.type));
        ASSERT_EQ(typed.Properties().size(), c.properties.size());
        for (size_t i = 0; i < c.properties.size(); ++i) {
            EXPECT_EQ(typed.Properties()[i].name, c.properties[i].first);
            EXPECT_EQ(typed.Properties()[i].getter(typed), c.properties[i].second);
        }
    }
}

TEST_F(MovementActionTest, KinematicActionsSetTheBodyVelocityTowardTheGroundPoint) {
    auto owner = make("Mover", {transformAt({0, 3, 0}), Record(ComponentTypeId::KinematicBody)});
    make("Goal", {transformAt({0, 5, -4})});
    auto bare = make("Bare", {transformAt({0, 0, 0})});
    frame();
    struct Case {
        const char* entity;
        Talvek::Vector3 expected;
    } cases[] = {
        // Height 0 at the goal while the owner stands at 3: the velocity dips.
        {"Goal", Talvek::Vector3(0, -3, -4) / 5.0f * 2.0f},
        {"Nobody", Talvek::Vector3(4, -3, 0) / 5.0f * 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entity);
        auto action = node("A_MoveKinematic", owner);
        set(*action, {{"Entity", c.entity}, {"PosX", "4"}, {"PosY", "0"}});
        EXPECT_EQ(action->Execute(0.1f), StatusSuccess);
        EXPECT_VEC3(velocity(owner), c.expected);
    }
    EXPECT_EQ(node("A_ResetKinematicVelocity", owner)->Execute(0.1f), StatusSuccess);
    EXPECT_VEC3(velocity(owner), Talvek::Vector3(0, 0, 0));
    // Standing on the target point: no direction, no NaN.
    handleOf<Talvek::TransformHandle>(owner).Position(Talvek::Vector3(4, 0, 0));
    frame();
    auto onPoint = node("A_MoveKinematic", owner);
    set(*onPoint, {{"PosX", "4"}});
    EXPECT_EQ(onPoint->Execute(0.1f), StatusSuccess);
    EXPECT_VEC3(velocity(owner), Talvek::Vector3(0, 0, 0));
    EXPECT_EQ(node("A_MoveKinematic", bare)->Execute(0.1f), StatusError);
    EXPECT_EQ(node("A_ResetKinematicVelocity", bare)->Execute(0.1f), StatusError);
}

TEST_F(MovementActionTest, EngageStoresTheTargetAndAMissingTargetIsAnError) {
    auto owner = walker("Grunt", {1, 0, 1});
    auto player = make("Player", {transformAt({1, 0, 4})});
    frame();
    auto engage = node("A_EngageTargetEnemy", owner);
    EXPECT_EQ(engage->Execute(0.1f), StatusSuccess);
    EnemyHandle enemy = handleOf<EnemyHandle>(owner);
    EXPECT_EQ(unsigned(enemy.Target()), unsigned(player));
    EXPECT_VEC3(enemy.TargetDirection(), Talvek::Vector3(0, 0, 1));
    EXPECT_VEC3(enemy.TargetPosition(), Talvek::Vector3(1, 0, 4));
    // On the owner's own point the direction is kept.
    handleOf<Talvek::TransformHandle>(player).Position(Talvek::Vector3(1, 0, 1));
    frame();
    EXPECT_EQ(engage->Execute(0.1f), StatusSuccess);
    EXPECT_VEC3(enemy.TargetDirection(), Talvek::Vector3(0, 0, 1));
    set(*engage, {{"Target", "Nobody"}});
    EXPECT_EQ(engage->Execute(0.1f), StatusError);
}

TEST_F(MovementActionTest, EvadeMovesAwayOnConsecutiveTicksAndRestartsAfterAGap) {
    buildWalledMap(false);
    auto owner = walker("Grunt", {2.5f, 0, 4.5f});
    make("Player", {transformAt({1.5f, 0, 4.5f})});
    frame();
    auto evade = node("A_EvadeEnemy", owner);
    EXPECT_EQ(evade->Execute(1.0f / 60), StatusFailure);   // starts
    EXPECT_VEC3(velocity(owner), Talvek::Vector3(0, 0, 0));
    std::vector<int> statuses;
    for (int f = 0; f < 12; ++f) {
        frame();
        statuses.push_back(evade->Execute(1.0f / 60));
        if (statuses.back() == StatusFailure) {
            EXPECT_VEC3(velocity(owner), Talvek::Vector3(10, 0, 0));   // Distance ÷ Time
        }
    }
    // Moving until more than one unit from the start, then stopped and succeeding each run.
    ASSERT_EQ(statuses.front(), StatusFailure);
    EXPECT_EQ(statuses.back(), StatusSuccess);
    EXPECT_VEC3(velocity(owner), Talvek::Vector3(0, 0, 0));
    EXPECT_GT(positionOf(owner).x, 3.5f);
    const size_t firstSuccess = size_t(std::find(statuses.begin(), statuses.end(), StatusSuccess) - statuses.begin());
    for (size_t i = firstSuccess; i < statuses.size(); ++i) {
        EXPECT_EQ(statuses[i], StatusSuccess);
    }
    frame();
    frame();   // a skipped tick: a fresh evade
    EXPECT_EQ(evade->Execute(1.0f / 60), StatusFailure);
    EXPECT_VEC3(velocity(owner), Talvek::Vector3(0, 0, 0));
    // With no time to take it stops at once instead of moving at an infinite speed.
    set(*evade, {{"Time", "0"}});
    frame();
    EXPECT_EQ(evade->Execute(1.0f / 60), StatusSuccess);
    EXPECT_VEC3(velocity(owner), Talvek::Vector3(0, 0, 0));
}

TEST_F(MovementActionTest, StrafeWalksTheChordOfAnArcRoundThePlayer) {
    // Four units from the player at 30 degrees: the goal stays four away at the owner's height
    // and the chord is 2 × 4 × sin 15°.
    const Talvek::Vector3 p(4, 1, 0), c(0, 0, 0);
    for (float side : {1.0f, -1.0f}) {
        const Talvek::Vector3 g = StrafeAction::ArcGoal(p, c, 30.0f, side);
        EXPECT_NEAR(std::hypot(g.x, g.z), 4.0f, 1e-4f);
        EXPECT_FLOAT_EQ(g.y, 1.0f);
        EXPECT_NEAR((g - p).Length(), 2.0706f, 1e-3f);
    }
    EXPECT_NEAR(StrafeAction::ArcGoal(p, c, 30.0f, 1.0f).z, -StrafeAction::ArcGoal(p, c, 30.0f, -1.0f).z, 1e-4f);

    buildWalledMap(false);
    auto owner = walker("Grunt", {5.5f, 0, 3.5f});
    make("Player", {transformAt({3.5f, 0, 3.5f})});
    frame();
    auto strafe = node("A_Strafe", owner);
    set(*strafe, {{"Speed", "2"}});
    EXPECT_EQ(strafe->Execute(1.0f / 60), StatusFailure);
    const auto& typed = static_cast<const StrafeAction&>(*strafe);
    const Talvek::Vector3 goal = typed.goal_;
    EXPECT_NEAR(std::hypot(goal.x - 3.5f, goal.z - 3.5f), 2.0f, 1e-4f);
    const float chord = (goal - Talvek::Vector3(5.5f, 0, 3.5f)).Length();
    EXPECT_GE(chord, 2.0f * 2.0f * std::sin(12.5f * Talvek::Math::PI / 180.0f) - 1e-4f);
    EXPECT_LE(chord, 2.0f * 2.0f * std::sin(25.0f * Talvek::Math::PI / 180.0f) + 1e-4f);
    EXPECT_NEAR(typed.timeLeft_, chord / 2.0f, 1e-5f);
    int runs = 0;
    int status = StatusFailure;
    while (status == StatusFailure && runs < 600) {
        frame();
        status = strafe->Execute(1.0f / 60);
        ++runs;
        EXPECT_FLOAT_EQ(handleOf<SteeringHandle>(owner).Goal().x, goal.x);
    }
    EXPECT_EQ(status, StatusSuccess);
    EXPECT_NEAR(float(runs) / 60.0f, chord / 2.0f, 1.0f / 60.0f + 1e-4f);

    // Without a player it strafes about itself: no time, done on the next run.
    resetWorld();
    auto alone = walker("Alone", {5.5f, 0, 3.5f});
    auto lonely = node("A_Strafe", alone);
    frame();
    EXPECT_EQ(lonely->Execute(1.0f / 60), StatusFailure);
    frame();
    EXPECT_EQ(lonely->Execute(1.0f / 60), StatusSuccess);
}

TEST_F(MovementActionTest, WanderPicksAValidGoalAtTheChosenDistanceAndGivesUpWhenNoneIs) {
    buildWalledMap(false);
    auto owner = walker("Walker", {3.5f, 0, 3.5f});
    frame();
    auto wander = node("A_WanderPathfind", owner);
    set(*wander, {{"DistanceMin", "2"}, {"DistanceMax", "2"}, {"Speed", "3"}});
    const auto& typed = static_cast<const WanderPathfindAction&>(*wander);
    SteeringHandle steering = handleOf<SteeringHandle>(owner);
    EXPECT_EQ(wander->Execute(1.0f / 60), StatusFailure);
    EXPECT_FLOAT_EQ(typed.distance_, 2.0f);
    EXPECT_NEAR(std::hypot(typed.goal_.x - 3.5f, typed.goal_.y - 3.5f), 2.0f, 1e-2f);
    EXPECT_TRUE(SteeringSystem::IsValidDestination(steering, typed.goal_));
    int status = StatusFailure;
    int runs = 0;
    while (status == StatusFailure && runs < 600) {
        frame();
        status = wander->Execute(1.0f / 60);
        ++runs;
        const Talvek::Vector3 at = positionOf(owner);
        ASSERT_TRUE(at.x > 0 && at.x < 8 && at.z > 0 && at.z < 8);
    }
    EXPECT_EQ(status, StatusSuccess);
    EXPECT_LE(float(runs) / 60.0f, 2.0f / 3.0f + 2.0f / 60.0f);   // the time budget at most

    // Every cell reserved, so no goal is valid: a bounded number of draws, then 2 and a fresh
    // start on the next run, which finds a goal once cells are free again.
    std::vector<int8_t>& occupancy = PathfindGrid::Instance().occupancy_;
    const std::vector<int8_t> kept = occupancy;
    std::fill(occupancy.begin(), occupancy.end(), int8_t(1));
    frame();
    frame();   // a skipped tick: a new start
    EXPECT_EQ(wander->Execute(1.0f / 60), StatusFailure);
    EXPECT_EQ(typed.lastTick_, -1);
    occupancy = kept;
    frame();
    EXPECT_EQ(wander->Execute(1.0f / 60), StatusFailure);
    EXPECT_NE(typed.lastTick_, -1);
    EXPECT_TRUE(SteeringSystem::IsValidDestination(steering, typed.goal_));
}

TEST_F(MovementActionTest, RotateAndTurnFaceTheTarget) {
    auto owner = walker("Grunt", {0, 0, 0});
    auto target = make("Player", {transformAt({0, 0, -3})});
    make("Head", {transformAt({0, 1, 0})}, owner);
    make("Charm", {Record(EnemySystem::Id)}, owner);
    frame();
    struct Case {
        Talvek::Vector3 targetAt;
        const char* child;
        bool childTurns;
        float yaw;
    } cases[] = {
        {{0, 0, -3}, "", false, 0.0f},
        {{3, 0, 0}, "", false, 90.0f},
        {{3, 0, 0}, "Head", true, 90.0f},
        {{0, 0, 3}, "Charm", false, 180.0f},   // no transform on that child: the owner turns
        {{0, 0, 3}, "Nobody", false, 180.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.child);
        handleOf<Talvek::TransformHandle>(owner).Rotation(Talvek::Vector3(0, 45, 0));
        Talvek::TransformHandle head = handleOf<Talvek::TransformHandle>(owner.Child(0));
        head.Rotation(Talvek::Vector3(0, 45, 0));
        handleOf<Talvek::TransformHandle>(target).Position(c.targetAt);
        frame();
        auto rotate = node("A_RotateToTarget", owner);
        set(*rotate, {{"Child", c.child}});
        EXPECT_EQ(rotate->Execute(0.1f), StatusSuccess);
        const Talvek::TransformHandle turned = c.childTurns ? head : handleOf<Talvek::TransformHandle>(owner);
        EXPECT_NEAR(std::fabs(turned.Rotation().y), c.yaw, 1e-3f);
    }
    handleOf<Talvek::TransformHandle>(target).Position(Talvek::Vector3(3, 0, 0));
    auto turn = node("A_TurnTo", owner);
    EXPECT_EQ(turn->Execute(0.1f), StatusSuccess);
    EXPECT_NEAR(handleOf<SteeringHandle>(owner).TargetYaw(), Talvek::Math::PI / 2, 1e-4f);
    set(*turn, {{"Target", "Nobody"}});
    EXPECT_EQ(turn->Execute(0.1f), StatusError);

    SteeringHandle steering = handleOf<SteeringHandle>(owner);
    ASSERT_TRUE(SteeringSystem::MoveTo(Talvek::Vector2(2, 2), steering));
    EXPECT_EQ(node("A_StopPathfind", owner)->Execute(0.1f), StatusSuccess);
    EXPECT_FALSE(steering.Moving());
    EXPECT_LT(steering.Goal().x, 0.0f);
    auto bare = make("Bare", {transformAt({0, 0, 0})});
    EXPECT_EQ(node("A_StopPathfind", bare)->Execute(0.1f), StatusError);
    EXPECT_EQ(node("A_WanderPathfind", bare)->Execute(0.1f), StatusError);
}

TEST_F(MovementActionTest, PathfindActionsGiveSteeringTheNamedEntityOrThePoint) {
    auto owner = make("Walker", {transformAt({1, 0, 1}), Record(ComponentTypeId::KinematicBody),
                                 Record(SteeringSystem::Id)});
    make("Player", {transformAt({6, 2, 5})});
    auto bare = make("Bare", {transformAt({0, 0, 0})});
    frame();   // world matrices
    SteeringHandle steering = handleOf<SteeringHandle>(owner);
    struct Case {
        const char* type;
        const char* entity;
        float goalX, goalZ;
        bool flee;
    } cases[] = {
        {"A_MovePathfind", "Player", 6, 5, false},
        {"A_FleePathfind", "Player", 6, 5, true},
        {"A_MovePathfind", "", 3, 4, false},
        {"A_FleePathfind", "Nobody", 3, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + std::string(" ") + c.entity);
        auto action = node(c.type, owner);
        ASSERT_NE(action, nullptr);
        auto& typed = static_cast<ActionNodeBase&>(*action);
        const PropertyList& properties = typed.Properties();
        ASSERT_EQ(properties.size(), 4u);
        const char* texts[] = {c.entity, "3", "4", "5"};
        const char* names[] = {"Entity", "PosX", "PosY", "Speed"};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(properties[i].name, names[i]);
            properties[i].setter(typed, texts[i]);
        }
        SteeringSystem::Stop(steering);
        EXPECT_EQ(action->Execute(0.1f), StatusSuccess);
        EXPECT_FLOAT_EQ(steering.Goal().x, c.goalX);
        EXPECT_FLOAT_EQ(steering.Goal().y, c.goalZ);
        EXPECT_EQ(steering.Flee(), c.flee);
        EXPECT_FLOAT_EQ(steering.Speed(), 5.0f);
        EXPECT_TRUE(steering.Moving());
    }
    EXPECT_EQ(node("A_MovePathfind", bare)->Execute(0.1f), StatusError);
}

}  // namespace
}  // namespace Quillmoor::Testing
