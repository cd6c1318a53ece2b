// One entity's behaviour tree: the root node built from a YAML file and the entity that
// holds the tree. Made and loaded by the behaviour-tree system when the component is
// initialised, destroyed with it; it owns its root and, through it, every node.
// Loading uses the process-wide NodeNameMap and node factory, so trees load one at a time
// (from the world's component hooks); nothing is locked.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/world/EntityHandle.h"
#include "game/ai/BehaviorTreeNode.h"

namespace Talvek {
class FileObjectSubNode;
}

namespace Quillmoor {

// Node name to the node loaded last under it; filled while one tree loads, so that its
// references find their targets.
std::map<std::string, BehaviorTreeNode*>& NodeNameMap();

struct BehaviorTree {
    std::unique_ptr<BehaviorTreeNode> root;   // null until a file was loaded
    std::string name = "Behavior Tree";
    Talvek::EntityHandle owner;

    // Builds the nodes from the file's root object (replacing any earlier root): the root
    // of its "Type", the subtree under it, each reference's target, then PostLoad. False,
    // logged with the file's name, and no root when "Type" is missing or names no class.
    // A reference that could reach itself again is left without a target (and logged).
    [[nodiscard]] bool Load(const Talvek::FileObjectSubNode& file, const std::string& source = "");

    // One frame: the root reset, then run for dt seconds. The reset gives the whole tree's
    // result at the cost of what ran since the last one: the nodes that ran get status 0,
    // and the random composites draw again in the order a whole reset would draw them (so the
    // shared generator's sequence is unchanged). A whole reset is done the first time and
    // after any node's children changed. Without a root: nothing. Update thread only.
    void RunFrame(float dt);

    // The nodes run since the last reset (filled while this tree runs).
    std::vector<BehaviorTreeNode*> ran;

private:
    uint64_t shapeEpoch_ = 0;   // the node shape epoch when the tree last reset whole
    bool resetWhole_ = true;
};

}  // namespace Quillmoor
