#include <gtest/gtest.h>

#include <memory>

#include "game/ai/BehaviorTree.h"
#include "game/ai/MovePathfindAction.h"
#include "game/ai/NodeFactory.h"
#include "game/ai/PathfindGrid.h"
#include "game/ai/SteeringSystem.h"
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
    BehaviorTree tree_;
};

TEST_F(MovementActionTest, PathfindActionsGiveSteeringTheNamedEntityOrThePoint) {
    auto owner = make("Walker", {transformAt({1, 0, 1}), Record(Talvek::ComponentTypeId::KinematicBody),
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
