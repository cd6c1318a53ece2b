// Behaviour trees: loading a 60-node tree from its read document against reading the YAML
// itself, and resetting and running 500 trees of 40 nodes against a plain recursive walk over
// structs of the same shape with the same leaf results.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/data/DataFileIOYAML.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/data/FileSubNode.h"
#include "game/ai/BehaviorTree.h"
#include "game/ai/CompositeNode.h"

namespace {

using namespace Quillmoor;

// A 60-node tree: a selector over 2 sequences, each over 7 timed random selectors of 2
// leaves (one a reference to the guard), and the guard itself.
const std::string& sixtyNodeText() {
    static const std::string text = [] {
        std::string out = "Bench:\n  Type: Selector\n  Name: Root\n  Children:\n";
        int n = 0;
        for (int s = 0; s < 2; ++s) {
            out += "    - Type: Sequence\n      Name: Seq" + std::to_string(s) + "\n      Index: " + std::to_string(s) +
                   "\n      Children:\n";
            for (int d = 0; d < 7; ++d) {
                out += "        - Type: TimedDecorator\n          Name: Wait" + std::to_string(n++) +
                       "\n          Delay: 0.5\n          Children:\n";
                out += "            - Type: RandomSelector\n              Name: Pick" + std::to_string(n++) +
                       "\n              Probabilities:\n                - Index: 0\n                  Probability: 2\n"
                       "              Children:\n";
                out += "                - Type: SuccessDecorator\n                  Success: 0\n";
                out += "                - Type: Reference\n                  ReferenceName: Guard\n";
            }
        }
        out += "    - Type: SuccessDecorator\n      Name: Guard\n";
        return out;
    }();
    return text;
}

void TreeYamlRead(benchmark::State& state) {
    const std::string& text = sixtyNodeText();
    Talvek::DataLocation location(const_cast<char*>(text.data()), unsigned(text.size()), "bench.yml", false);
    for (auto _ : state) {
        Talvek::DataFileIOYAML yaml;
        benchmark::DoNotOptimize(yaml.Read(location));
    }
}
BENCHMARK(TreeYamlRead)->Unit(benchmark::kMicrosecond);

void TreeLoad(benchmark::State& state) {
    const std::string& text = sixtyNodeText();
    Talvek::DataLocation location(const_cast<char*>(text.data()), unsigned(text.size()), "bench.yml", false);
    Talvek::DataFileIOYAML yaml;
    if (!yaml.Read(location)) {
        state.SkipWithError("the bench tree does not read");
        return;
    }
    for (auto _ : state) {
        BehaviorTree tree;
        benchmark::DoNotOptimize(tree.Load(*yaml.Root(), "bench.yml"));
    }
}
BENCHMARK(TreeLoad)->Unit(benchmark::kMicrosecond);

// A leaf with a fixed result, as a condition that stores its status.
class FixedLeaf : public BehaviorTreeNode {
public:
    explicit FixedLeaf(int result) : BehaviorTreeNode(KindAction), result_(result) {}
    int Execute(float) override { return status_ = result_; }
    void Save(Talvek::FileObjectSubNode&) override {}
    void Load(const Talvek::FileObjectSubNode&) override {}

private:
    int result_;
};

// The plain twin: kind 0 selector, 2 sequence, 9 leaf.
struct PlainNode {
    explicit PlainNode(int k, int r = 1) : kind(k), result(r) {}
    int kind;
    int status = 0;
    int result;
    std::vector<PlainNode> children;
};

void plainReset(PlainNode& node) {
    node.status = 0;
    for (PlainNode& child : node.children) plainReset(child);
}

int plainRun(PlainNode& node) {
    if (node.kind == 9) return node.status = node.result;
    if (node.kind == 0) {
        int result = 1;
        for (PlainNode& child : node.children) {
            result = plainRun(child);
            if (result != 2 && result != 3) break;
        }
        return result;
    }
    node.status = 1;
    for (PlainNode& child : node.children) {
        node.status = plainRun(child);
        if (node.status != 1) break;
    }
    return node.status;
}

// 40 nodes: a selector over 3 sequences of 4 selectors over leaves (2, 1); each sequence's
// last selector fails (2, 2), so every node runs.
std::unique_ptr<BehaviorTreeNode> fortyNodeTree() {
    auto root = std::make_unique<SelectorNode>();
    for (int s = 0; s < 3; ++s) {
        auto* sequence = new SequenceNode;
        for (int c = 0; c < 4; ++c) {
            auto* selector = new SelectorNode;
            selector->AddChild(new FixedLeaf(2), -1);
            selector->AddChild(new FixedLeaf(c == 3 ? 2 : 1), -1);
            sequence->AddChild(selector, -1);
        }
        root->AddChild(sequence, -1);
    }
    return root;
}

PlainNode fortyNodePlain() {
    PlainNode root(0);
    for (int s = 0; s < 3; ++s) {
        PlainNode sequence(2);
        for (int c = 0; c < 4; ++c) {
            PlainNode selector(0);
            selector.children.push_back(PlainNode(9, 2));
            selector.children.push_back(PlainNode(9, c == 3 ? 2 : 1));
            sequence.children.push_back(selector);
        }
        root.children.push_back(sequence);
    }
    return root;
}

constexpr int TREES = 500;

void RunTrees(benchmark::State& state) {
    std::vector<std::unique_ptr<BehaviorTreeNode>> trees;
    for (int i = 0; i < TREES; ++i) trees.push_back(fortyNodeTree());
    for (auto _ : state) {
        for (auto& tree : trees) {
            tree->Reset();
            benchmark::DoNotOptimize(tree->Execute(0.016f));
        }
    }
}
BENCHMARK(RunTrees)->Unit(benchmark::kMicrosecond);

void RunPlainWalk(benchmark::State& state) {
    std::vector<PlainNode> trees(TREES, fortyNodePlain());
    for (auto _ : state) {
        for (PlainNode& tree : trees) {
            plainReset(tree);
            benchmark::DoNotOptimize(plainRun(tree));
        }
    }
}
BENCHMARK(RunPlainWalk)->Unit(benchmark::kMicrosecond);

}  // namespace
