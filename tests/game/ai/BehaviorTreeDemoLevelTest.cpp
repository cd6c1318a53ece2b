// The demo level through StateGame: the Sentinel's behaviour tree is loaded whole from
// BehaviorTrees/Sentinel.yml and ticks with the game, waking once and then looking around or
// resting each time its wait is over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ai/BehaviorTreeSystem.h"
#include "game/ai/CompositeNode.h"
#include "game/ai/DecoratorNode.h"
#include "game/ai/ReferenceNode.h"
#include "tests/game/ai/TreeFixture.h"
#include "tests/game/framework/LevelFixture.h"

namespace Quillmoor {
namespace {

class BehaviorTreeDemoLevelTest : public Test::LevelFixture {};

const BehaviorTreeNodeWithChildren* parentOf(const BehaviorTreeNode* node) {
    return static_cast<const BehaviorTreeNodeWithChildren*>(node);
}

TEST_F(BehaviorTreeDemoLevelTest, TheSentinelsTreeLoadsWholeAndTicks) {
    start(DEMO_LEVEL);
    ASSERT_NE(world(), nullptr);

    const BehaviorTree* tree = nullptr;
    int32_t firstTick = 0;
    atSeam([&] {
        const Talvek::EntityHandle sentinel = entity("Sentinel");
        ASSERT_TRUE(sentinel.Exists());
        auto* system = static_cast<BehaviorTreeSystem*>(world()->SystemByType(BehaviorTreeSystem::Id));
        ASSERT_NE(system, nullptr);
        unsigned* component = sentinel.ComponentHandle(BehaviorTreeSystem::Id);
        ASSERT_NE(component, nullptr);
        EXPECT_EQ(system->Path(component).Str(), "BehaviorTrees/Sentinel.yml");
        tree = system->Tree(component);
        firstTick = BehaviorTreeSystem::Tick(sentinel);
    });
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->root, nullptr);
    EXPECT_EQ(tree->name, "Sentinel");

    // Watch: [OnWake: [FirstLook: [LookAround]], Wait: [LookOrRest: [LookAgain -> LookAround, Rest]]]
    const auto* watch = parentOf(tree->root.get());
    EXPECT_EQ(watch->Kind(), KindSequence);
    EXPECT_EQ(Quillmoor::Test::childNames(watch), (std::vector<std::string>{"OnWake", "Wait"}));
    const auto* onWake = parentOf(watch->Children()[0]);
    const auto* firstLook = static_cast<const RunOnceDecorator*>(onWake->Children()[0]);
    const BehaviorTreeNode* lookAround = firstLook->Children()[0];
    const auto* wait = static_cast<const TimedDecorator*>(watch->Children()[1]);
    EXPECT_FLOAT_EQ(wait->Delay(), 0.02f);
    const auto* lookOrRest = static_cast<const RandomSelectorNode*>(wait->Children()[0]);
    // Each reset may swap the drawn child to the front, weight and all: weights go by child.
    const ReferenceNode* lookAgain = nullptr;
    ASSERT_EQ(lookOrRest->Weights().size(), lookOrRest->Children().size());
    for (size_t i = 0; i < lookOrRest->Children().size(); ++i) {
        const BehaviorTreeNode* child = lookOrRest->Children()[i];
        const bool isReference = child->Kind() == KindReference;
        EXPECT_FLOAT_EQ(lookOrRest->Weights()[i], isReference ? 2.0f : 1.0f) << child->Name();
        if (isReference) {
            lookAgain = static_cast<const ReferenceNode*>(child);
        }
    }
    ASSERT_NE(lookAgain, nullptr);
    EXPECT_EQ(lookAgain->Target(), lookAround);

    // The watch waits (2) on most frames and goes round (1) whenever the wait is over.
    bool waited = false;
    bool wentRound = false;
    int32_t tick = firstTick;
    EXPECT_TRUE(frameUntil([&] {
        tick = BehaviorTreeSystem::Tick(entity("Sentinel"));
        waited = waited || watch->Status() == StatusFailure;
        wentRound = wentRound || watch->Status() == StatusSuccess;
        return waited && wentRound && tick > firstTick + 3;
    })) << "waited " << waited << ", went round " << wentRound << ", tick " << tick;
    EXPECT_TRUE(firstLook->Done());
}

}  // namespace
}  // namespace Quillmoor
