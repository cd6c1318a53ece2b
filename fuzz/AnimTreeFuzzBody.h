// What the anim-tree fuzz target does with one input: the checked fix-up of a baked tree,
// then a walk over every record a tree builds from, reading each name, kind record and child
// table, so a target the fix-up let through outside the image shows as a sanitizer report and
// a broken promise of the checks (a kind, an initial child, the depth) as an abort.
// Shared by the libFuzzer target and the test that replays the kept inputs.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/animation/AnimTreeData.h"
#include "fuzz/ResourceFuzzBodies.h"

namespace Talvek::Fuzz {

inline uint32_t walkAnimTreeNode(const AnimTreeNodeData& node, uint32_t depth) {
    if (depth > AnimTreeNodeData::MaxDepth || node.kind > AnimTreeNodeData::Blend) {
        std::abort();
    }
    uint32_t sum = static_cast<uint32_t>(std::strlen(node.name));
    switch (node.kind) {
        case AnimTreeNodeData::Clip: sum += touch(node.clip.Get(), sizeof(AnimTreeClipData)); break;
        case AnimTreeNodeData::Transition:
            if (node.transition->initialChild >= node.childCount) {
                std::abort();
            }
            sum += touch(node.transition.Get(), sizeof(AnimTreeTransitionData) + 4 * node.transition->fixupCount);
            break;
        default: sum += touch(node.blend.Get(), sizeof(AnimTreeBlendData) + 4 * node.blend->fixupCount); break;
    }
    if (node.fixupCount >= 2) {
        for (uint32_t i = 0; i < node.childCount; ++i) {
            sum += walkAnimTreeNode(node.children.Get()[i], depth + 1);
        }
    }
    return sum;
}

inline void FuzzAnimTree(const uint8_t* data, size_t size) {
    BakedImage image;
    if (!fixedImage<AnimTreeHeaderData>(data, size, image)) {
        return;
    }
    const auto* header = reinterpret_cast<const AnimTreeHeaderData*>(image.Data());
    (void)walkAnimTreeNode(*header->root, 0);
}

}  // namespace Talvek::Fuzz
