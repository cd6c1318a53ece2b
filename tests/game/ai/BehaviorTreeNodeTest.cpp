// The child list of nodes with children: insertion by index, removal, detaching and moves,
// with each child's index member kept as its position; owners reach the whole subtree.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/ai/BehaviorTree.h"
#include "game/ai/CompositeNode.h"
#include "tests/game/ai/TreeFixture.h"

namespace Quillmoor {
namespace {

using Test::childNames;
using Test::ScriptedNode;

std::vector<int> indices(const BehaviorTreeNodeWithChildren& node) {
    std::vector<int> result;
    for (const BehaviorTreeNode* child : node.Children()) {
        result.push_back(child->Index());
    }
    return result;
}

TEST(BehaviorTreeNodeTest, AddChildInsertsAtItsIndexOrAppends) {
    struct Case {
        std::vector<std::pair<std::string, int>> adds;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {{{"A", -1}, {"B", -1}, {"C", -1}}, {"A", "B", "C"}},
        {{{"A", 0}, {"B", 1}, {"C", 0}}, {"C", "A", "B"}},
        {{{"A", 0}, {"B", 1}, {"C", 2}}, {"A", "B", "C"}},      // index equal to the count appends
        {{{"A", 7}, {"B", 1}}, {"A", "B"}},                     // past the count appends
        {{{"A", -1}, {"B", 0}, {"C", 1}}, {"B", "C", "A"}},     // file order 2, 0, 1
    };
    for (const Case& c : cases) {
        SequenceNode parent;
        for (const auto& [name, index] : c.adds) {
            parent.AddChild(new ScriptedNode({}, name), index);
        }
        EXPECT_EQ(childNames(&parent), c.order);
        std::vector<int> expected;
        for (std::size_t i = 0; i < c.order.size(); ++i) {
            expected.push_back(int(i));
            EXPECT_EQ(parent.Children()[i]->Parent(), &parent);
        }
        EXPECT_EQ(indices(parent), expected);
    }
}

TEST(BehaviorTreeNodeTest, RemoveDetachAndMovesRenumberAndRefusePositionsOutsideTheList) {
    SequenceNode parent;
    for (const char* name : {"A", "B", "C", "D"}) {
        parent.AddChild(new ScriptedNode({}, name), -1);
    }
    EXPECT_FALSE(parent.MoveChildDown(3));
    EXPECT_FALSE(parent.MoveChildUp(0));
    EXPECT_FALSE(parent.MoveChildDown(-1));
    EXPECT_EQ(parent.DetachChild(4), nullptr);
    parent.RemoveChild(4);
    parent.RemoveChild(-1);
    EXPECT_EQ(childNames(&parent), (std::vector<std::string>{"A", "B", "C", "D"}));

    EXPECT_TRUE(parent.MoveChildDown(0));   // B A C D
    EXPECT_TRUE(parent.MoveChildUp(3));     // B A D C
    EXPECT_EQ(childNames(&parent), (std::vector<std::string>{"B", "A", "D", "C"}));
    EXPECT_EQ(indices(parent), (std::vector<int>{0, 1, 2, 3}));

    parent.RemoveChild(1);                  // B D C
    std::unique_ptr<BehaviorTreeNode> detached(parent.DetachChild(1));
    ASSERT_NE(detached, nullptr);
    EXPECT_EQ(detached->Name(), "D");
    EXPECT_EQ(childNames(&parent), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(indices(parent), (std::vector<int>{0, 1}));

    parent.ClearChildren();
    EXPECT_EQ(parent.ChildCount(), 0u);
}

TEST(BehaviorTreeNodeTest, OwnerAndPostLoadReachTheWholeSubtree) {
    struct Probe : ScriptedNode {
        Probe() : ScriptedNode({}) {}
        void PostLoad() override { ++postLoads; }
        int postLoads = 0;
    };
    SelectorNode root;
    auto* inner = new SequenceNode;
    auto* leaf = new Probe;
    inner->AddChild(leaf, -1);
    root.AddChild(inner, -1);
    BehaviorTree tree;
    root.SetOwner(&tree);
    root.PostLoad();
    EXPECT_EQ(inner->Owner(), &tree);
    EXPECT_EQ(leaf->Owner(), &tree);
    EXPECT_EQ(leaf->postLoads, 1);
}

}  // namespace
}  // namespace Quillmoor
