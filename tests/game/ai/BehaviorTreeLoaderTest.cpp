// Trees from YAML files: the order children take from their "Index", children of unknown
// type dropped with their subtrees, references to the node loaded last under a name, roots
// that build nothing, references that would run themselves again, and what every class
// writes back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ai/BehaviorTree.h"
#include "game/ai/CompositeNode.h"
#include "game/ai/DecoratorNode.h"
#include "game/ai/ReferenceNode.h"
#include "tests/game/ai/TreeFixture.h"

namespace Quillmoor {
namespace {

using Test::childNames;
using Test::loadTree;

const BehaviorTreeNodeWithChildren* withChildren(const BehaviorTreeNode* node) {
    return node != nullptr && node->HasChildren() ? static_cast<const BehaviorTreeNodeWithChildren*>(node) : nullptr;
}

TEST(BehaviorTreeLoaderTest, ARootWithOnlyATypeIsAOneNodeTreeNamedAfterItsDocument) {
    bool loaded = false;
    auto tree = loadTree("Guard:\n  Type: Sequence\n", &loaded);
    EXPECT_TRUE(loaded);
    ASSERT_NE(tree->root, nullptr);
    EXPECT_EQ(tree->name, "Guard");
    EXPECT_EQ(tree->root->Name(), "Unnamed");
    EXPECT_EQ(tree->root->Owner(), tree.get());
    EXPECT_EQ(withChildren(tree->root.get())->ChildCount(), 0u);
}

TEST(BehaviorTreeLoaderTest, ChildrenTakeTheirPlaceFromTheirIndexAmongThoseLoadedBefore) {
    struct Case {
        const char* indices[3];   // null: no "Index" key
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {{"0", "1", "2"}, {"A", "B", "C"}},
        {{"2", "0", "1"}, {"B", "C", "A"}},
        {{"0", "0", "1.9"}, {"B", "C", "A"}},   // 1.9 counts as 1
        {{nullptr, nullptr, "0"}, {"C", "A", "B"}},
        {{"-3", "nan", "1e30"}, {"B", "A", "C"}},   // text that is no number reads as 0
    };
    for (const Case& c : cases) {
        std::string text = "T:\n  Type: Selector\n  Children:\n";
        const char* names[] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i) {
            text += std::string("    - Type: Sequence\n      Name: ") + names[i] + "\n";
            if (c.indices[i] != nullptr) {
                text += std::string("      Index: ") + c.indices[i] + "\n";
            }
        }
        auto tree = loadTree(text);
        EXPECT_EQ(childNames(tree->root.get()), c.order) << text;
    }
}

TEST(BehaviorTreeLoaderTest, AChildOfUnknownTypeIsDroppedWithItsSubtree) {
    auto tree = loadTree(R"(T:
  Type: Sequence
  Children:
    - Type: Sequence
      Name: Kept
    - Type: UnknownType
      Name: Lost
      Children:
        - Type: Sequence
          Name: LostChild
    - Name: NoType
    - Type: A_CheckEvade
    - Type: A_CheckDistanse
    - Just text
    - Type: Selector
      Name: AlsoKept
      Children:
        - Type: Reference
          ReferenceName: LostChild
)");
    ASSERT_NE(tree->root, nullptr);
    EXPECT_EQ(childNames(tree->root.get()), (std::vector<std::string>{"Kept", "AlsoKept"}));
    const auto* alsoKept = withChildren(withChildren(tree->root.get())->Children()[1]);
    const auto* reference = static_cast<const ReferenceNode*>(alsoKept->Children()[0]);
    EXPECT_EQ(reference->Target(), nullptr);
}

TEST(BehaviorTreeLoaderTest, ReferencesReachTheNodeLoadedLastUnderTheirName) {
    auto tree = loadTree(R"(T:
  Type: Selector
  Name: Attack
  Children:
    - Type: Sequence
      Name: Attack
      Children:
        - Type: SuccessDecorator
          Success: 0
    - Type: Reference
      Name: ToAttack
      ReferenceName: Attack
    - Type: RunOnceDecorator
    - Type: Reference
      ReferenceName: Unnamed
)");
    const auto* root = withChildren(tree->root.get());
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->ChildCount(), 4u);
    const auto* toAttack = static_cast<const ReferenceNode*>(root->Children()[1]);
    EXPECT_EQ(toAttack->Target(), root->Children()[0]) << "the child named Attack came after its parent";
    // The reference itself is the last node without a name.
    const auto* toUnnamed = static_cast<const ReferenceNode*>(root->Children()[3]);
    EXPECT_EQ(toUnnamed->Target(), nullptr) << "a reference to itself would recurse";
    // Attack fails through its decorator, directly and through the reference; the run-once
    // decorator then succeeds.
    EXPECT_EQ(tree->root->Execute(0), StatusSuccess);
    EXPECT_EQ(root->Children()[0]->Status(), StatusFailure);
}

TEST(BehaviorTreeLoaderTest, ARootWithoutAKnownTypeBuildsNothing) {
    const char* texts[] = {
        "T:\n  Name: NoType\n",
        "T:\n  Type: Nonsense\n",
        "T:\n  Type: A_CheckEvade\n",
        "T:\n  Type:\n    Nested: 1\n",
    };
    for (const char* text : texts) {
        bool loaded = true;
        auto tree = loadTree(text, &loaded);
        EXPECT_FALSE(loaded) << text;
        EXPECT_EQ(tree->root, nullptr) << text;
    }
    EXPECT_TRUE(NodeNameMap().empty());
}

TEST(BehaviorTreeLoaderTest, AReferenceThatCouldRunItselfAgainGetsNoTargetAndRunsNothing) {
    auto tree = loadTree(R"(T:
  Type: Selector
  Name: Top
  Children:
    - Type: Sequence
      Name: Loop
      Children:
        - Type: Reference
          Name: Back
          ReferenceName: Top
    - Type: Sequence
      Name: Ping
      Children:
        - Type: Reference
          Name: ToPong
          ReferenceName: Pong
    - Type: Sequence
      Name: Pong
      Children:
        - Type: Reference
          Name: ToPing
          ReferenceName: Ping
    - Type: Reference
      Name: Fine
      ReferenceName: Leaf
    - Type: SuccessDecorator
      Name: Leaf
      Success: 0
)");
    const auto* root = withChildren(tree->root.get());
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->ChildCount(), 5u);
    auto refOf = [&](int child) {
        return static_cast<const ReferenceNode*>(withChildren(root->Children()[child])->Children()[0]);
    };
    EXPECT_EQ(refOf(0)->Target(), nullptr);
    EXPECT_EQ(refOf(1)->Target(), nullptr);
    EXPECT_EQ(refOf(2)->Target(), nullptr);
    const auto* fine = static_cast<const ReferenceNode*>(root->Children()[3]);
    EXPECT_EQ(fine->Target(), root->Children()[4]);
    // Every looping branch errs (3) at once, so the selector goes on to the fine reference.
    tree->root->Reset();
    EXPECT_EQ(tree->root->Execute(0), StatusFailure);
}

TEST(BehaviorTreeLoaderTest, EveryClassWritesItsKeysAndSaveLoadSaveIsStable) {
    const std::string text = R"(T:
  Type: RandomSequence
  Name: Root
  TreeFile: Shared.yml
  Probabilities:
    - Index: 1
      Probability: 3
  Children:
    - Type: TimedDecorator
      Name: Wait
      Delay: 0.5
      Children:
        - Type: InitDecorator
          Name: Start
    - Type: SuccessDecorator
      Name: Pass
      Success: -1.5
      Children:
        - Type: RunOnceDecorator
          Name: Once
    - Type: RandomSelector
      Name: Pick
      Children:
        - Type: Reference
          Name: Again
          ReferenceName: Wait
)";
    auto tree = loadTree(text);
    ASSERT_NE(tree->root, nullptr);
    const std::string saved = Quillmoor::Test::savedText(*tree->root, "T");
    for (const char* fragment : {"Type: RandomSequence", "TreeFile: Shared.yml", "Delay: 0.5", "Success: -1",
                                 "Type: InitDecorator", "Type: RunOnceDecorator", "ReferenceName: Wait",
                                 "Probability: 3", "Type: Reference"}) {
        EXPECT_NE(saved.find(fragment), std::string::npos) << fragment << " in\n" << saved;
    }
    auto reloaded = loadTree(saved);
    ASSERT_NE(reloaded->root, nullptr);
    EXPECT_EQ(Quillmoor::Test::savedText(*reloaded->root, "T"), saved);

    // The element names of the weights, and the keys of a child object in the data tree.
    Talvek::FileObjectSubNode object;
    tree->root->Save(object);
    const Talvek::FileArraySubNode* weights = object.Array("Probabilities");
    ASSERT_NE(weights, nullptr);
    ASSERT_EQ(weights->Size(), 3u);
    EXPECT_EQ((*weights)[0]->Name(), "lol");
    const Talvek::FileArraySubNode* children = object.Array("Children");
    ASSERT_NE(children, nullptr);
    const Talvek::FileObjectSubNode* pick = children->Object(2);
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->Name(), "Child");
    EXPECT_EQ(pick->Data("Index")->AsString(), "2");
    EXPECT_EQ(pick->Array("Probabilities")->Object(0)->Name(), "WakeUpPimbly");
}

}  // namespace
}  // namespace Quillmoor
