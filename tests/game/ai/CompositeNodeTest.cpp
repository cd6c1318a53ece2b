// Selectors and sequences over scripted children, and the weighted reorders of the random
// composites under a seeded shared generator: picks, permutations, weights kept beside their
// children, and draws that always end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

#include "engine/foundation/math/Random.h"
#include "game/ai/CompositeNode.h"
#include "tests/game/ai/TreeFixture.h"

namespace Quillmoor {
namespace {

using Test::childNames;
using Test::ScriptedNode;

// Adds one scripted child per result, named "0", "1", ...; returns them.
std::vector<ScriptedNode*> addScripted(BehaviorTreeNodeWithChildren& parent, const std::vector<int>& results) {
    std::vector<ScriptedNode*> children;
    for (std::size_t i = 0; i < results.size(); ++i) {
        children.push_back(new ScriptedNode({results[i]}, std::to_string(i)));
        parent.AddChild(children.back(), -1);
    }
    return children;
}

std::vector<std::size_t> runs(const std::vector<ScriptedNode*>& children) {
    std::vector<std::size_t> counts;
    for (const ScriptedNode* child : children) {
        counts.push_back(child->runs);
    }
    return counts;
}

struct RunCase {
    std::vector<int> results;
    int returned;
    std::vector<std::size_t> runs;
};

TEST(CompositeNodeTest, ASelectorRunsChildrenWhileTheyFailOrErr) {
    const RunCase cases[] = {
        {{2, 3, 1, 2}, 1, {1, 1, 1, 0}},
        {{2, 0}, 0, {1, 1}},
        {{2, 3}, 3, {1, 1}},
        {{}, 1, {}},
    };
    for (const RunCase& c : cases) {
        SelectorNode selector;
        const auto children = addScripted(selector, c.results);
        selector.Reset();
        EXPECT_EQ(selector.Execute(0.1f), c.returned);
        EXPECT_EQ(runs(children), c.runs);
        EXPECT_EQ(selector.Status(), StatusNone) << "the selector stores no status";
    }
}

TEST(CompositeNodeTest, ASequenceRunsChildrenWhileTheySucceedAndStoresTheResult) {
    const RunCase cases[] = {
        {{1, 2, 1}, 2, {1, 1, 0}},
        {{1, 1}, 1, {1, 1}},
        {{3, 1}, 3, {1, 0}},
        {{}, 1, {}},
    };
    for (const RunCase& c : cases) {
        SequenceNode sequence;
        const auto children = addScripted(sequence, c.results);
        sequence.Reset();
        EXPECT_EQ(sequence.Execute(0.1f), c.returned);
        EXPECT_EQ(sequence.Status(), c.returned);
        EXPECT_EQ(runs(children), c.runs);
    }
}

TEST(CompositeNodeTest, ResetReachesEveryChildOfEveryComposite) {
    SelectorNode selector;
    RandomSequenceNode random;
    const auto a = addScripted(selector, {1, 1});
    const auto b = addScripted(random, {1, 1, 1});
    selector.Reset();
    random.Reset();
    for (const ScriptedNode* child : a) EXPECT_EQ(child->resets, 1u);
    for (const ScriptedNode* child : b) EXPECT_EQ(child->resets, 1u);
}

// The weight beside each child, by child name.
std::vector<std::pair<std::string, float>> pairs(const RandomSelectorNode& node) {
    std::vector<std::pair<std::string, float>> result;
    for (std::size_t i = 0; i < node.ChildCount(); ++i) {
        result.emplace_back(node.Children()[i]->Name(), node.Weights()[i]);
    }
    return result;
}

TEST(CompositeNodeTest, ARandomSelectorSwapsItsWeightedPickToTheFront) {
    Talvek::Random::Shared().Seed(5);
    RandomSelectorNode node;
    addScripted(node, {2, 2, 1});
    node.Weight(0, 0);
    node.Weight(1, 0);
    node.Weight(2, 5);
    for (int frame = 0; frame < 20; ++frame) {
        node.Reset();
        EXPECT_EQ(node.Children()[0]->Name(), "2");
        EXPECT_EQ(node.Weights()[0], 5.0f);
        EXPECT_EQ(node.Execute(0.1f), 1) << "the pick runs first";
    }
    EXPECT_EQ(childNames(&node), (std::vector<std::string>{"2", "1", "0"}));

    RandomSelectorNode zeros;
    addScripted(zeros, {1, 1, 1});
    for (unsigned i = 0; i < 3; ++i) zeros.Weight(i, 0);
    for (int frame = 0; frame < 20; ++frame) {
        zeros.Reset();
    }
    EXPECT_EQ(childNames(&zeros), (std::vector<std::string>{"0", "1", "2"}));
}

TEST(CompositeNodeTest, ARandomSequenceDrawsAPermutationWithEachWeightBesideItsChild) {
    Talvek::Random::Shared().Seed(11);
    RandomSequenceNode node;
    addScripted(node, {1, 1, 1, 1});
    const float weights[] = {1, 2, 3, 4};
    for (unsigned i = 0; i < 4; ++i) node.Weight(i, weights[i]);
    std::vector<std::string> firsts;
    for (int frame = 0; frame < 40; ++frame) {
        node.Reset();
        std::vector<std::string> names = childNames(&node);
        firsts.push_back(names[0]);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(node.Weights()[i], weights[std::stoi(names[i])]);
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"0", "1", "2", "3"}));
    }
    EXPECT_GT(std::count(firsts.begin(), firsts.end(), "3"), std::count(firsts.begin(), firsts.end(), "0"));

    // Weights whose sum overflows never let a draw pick: each pass gives up and takes the last.
    Talvek::Random::Shared().Seed(3);
    RandomSequenceNode huge;
    addScripted(huge, {1, 1, 1});
    for (unsigned i = 0; i < 3; ++i) huge.Weight(i, FLT_MAX);
    huge.Reset();
    EXPECT_EQ(childNames(&huge), (std::vector<std::string>{"2", "1", "0"}));
}

TEST(CompositeNodeTest, WeightsLoadOnePerChildAndFollowEveryChangeOfTheList) {
    auto tree = Quillmoor::Test::loadTree(R"(T:
  Type: RandomSelector
  Probabilities:
    - Index: 1
      Probability: 3.0
    - Index: 7
      Probability: 9
    - Index: 2
      Probability: -2
    - Index: 2
      Probability: 1e39
  Children:
    - Type: Sequence
      Name: A
    - Type: Sequence
      Name: B
    - Type: Sequence
      Name: C
)");
    auto* node = static_cast<RandomSelectorNode*>(tree->root.get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Weights(), (std::vector<float>{1.0f, 3.0f, FLT_MAX}));
    node->Weight(2, -2);
    EXPECT_EQ(node->Weights()[2], 0.0f);

    node->AddChild(new ScriptedNode({}, "D"), 0);
    EXPECT_EQ(pairs(*node), (std::vector<std::pair<std::string, float>>{{"D", 1}, {"A", 1}, {"B", 3}, {"C", 0}}));
    node->MoveChildDown(1);
    node->MoveWeightedChildUp(3);
    EXPECT_EQ(pairs(*node), (std::vector<std::pair<std::string, float>>{{"D", 1}, {"B", 3}, {"C", 0}, {"A", 1}}));
    node->RemoveChild(1);
    delete node->DetachChild(2);
    EXPECT_EQ(pairs(*node), (std::vector<std::pair<std::string, float>>{{"D", 1}, {"C", 0}}));
    node->ClearChildren();
    EXPECT_TRUE(node->Weights().empty());
    node->Reset();   // nothing to draw from
}

}  // namespace
}  // namespace Quillmoor
