// Shared pieces of the behaviour-tree tests: YAML text read into a data tree, a scripted
// leaf whose results a test lists, and a tree loaded from text.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/data/DataFileIOYAML.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/data/FileSubNode.h"
#include "game/ai/BehaviorTree.h"
#include "game/ai/BehaviorTreeNode.h"

namespace Quillmoor::Test {

// The document of a YAML text; null (after a failed assertion) when it does not parse.
inline std::unique_ptr<Talvek::DataFileIOYAML> readYaml(const std::string& text) {
    auto reader = std::make_unique<Talvek::DataFileIOYAML>();
    char* bytes = new char[text.size()];
    std::memcpy(bytes, text.data(), text.size());
    const bool read = reader->Read(Talvek::DataLocation(bytes, unsigned(text.size()), "test.yml", true));
    EXPECT_TRUE(read) << text;
    return read ? std::move(reader) : nullptr;
}

// A tree loaded from YAML text (its root null when the load failed).
inline std::unique_ptr<BehaviorTree> loadTree(const std::string& text, bool* loaded = nullptr) {
    auto tree = std::make_unique<BehaviorTree>();
    auto reader = readYaml(text);
    const bool ok = reader != nullptr && tree->Load(*reader->Root(), "test.yml");
    if (loaded != nullptr) {
        *loaded = ok;
    }
    return tree;
}

// The YAML text of a node's Save.
inline std::string savedText(BehaviorTreeNode& node, const std::string& rootName = "Tree") {
    Talvek::FileObjectSubNode saved;
    saved.Name(rootName);
    node.Save(saved);
    Talvek::DataFileIOYAML writer;
    writer.Root(&saved);
    return writer.AsString();
}

// A leaf that returns the listed results in turn (the last one again once they run out) and
// counts its runs and resets.
class ScriptedNode : public BehaviorTreeNode {
public:
    explicit ScriptedNode(std::vector<int> results, std::string name = "Scripted")
        : BehaviorTreeNode(KindAction), results_(std::move(results)) {
        name_ = std::move(name);
    }
    int Execute(float) override {
        const int result = results_.empty() ? StatusSuccess : results_[std::min(runs, results_.size() - 1)];
        ++runs;
        status_ = result;
        return result;
    }
    void Reset() override {
        BehaviorTreeNode::Reset();
        ++resets;
    }
    void Save(Talvek::FileObjectSubNode& node) override { SaveBase(node); }
    void Load(const Talvek::FileObjectSubNode& node) override { LoadBase(node); }

    std::size_t runs = 0;
    std::size_t resets = 0;

private:
    std::vector<int> results_;
};

// The names of a node's children in list order.
inline std::vector<std::string> childNames(const BehaviorTreeNode* node) {
    std::vector<std::string> names;
    if (node != nullptr && node->HasChildren()) {
        for (const BehaviorTreeNode* child : static_cast<const BehaviorTreeNodeWithChildren*>(node)->Children()) {
            names.push_back(child->Name());
        }
    }
    return names;
}

}  // namespace Quillmoor::Test
