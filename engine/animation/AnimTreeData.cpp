#include "engine/animation/AnimTreeData.h"

#include "engine/foundation/core/Log.h"
#include "engine/foundation/data/BakedWalk.h"

namespace Talvek {

namespace {

// The run of offsets behind transition or blend data: a count read at countAt, the offsets
// right after it. Their targets are never read, so only the offsets are checked.
bool walkOffsetRun(const BakedWalk& walk, const void* record, size_t recordSize, uint32_t count, const char* what) {
    BakedImage& image = walk.Image();
    const auto at = static_cast<uint32_t>(static_cast<const char*>(record) - image.Data() + recordSize);
    const uint32_t room = at <= image.Size() ? (image.Size() - at) / 4 : 0;
    if (!walk.Run(count, 0, room, what)) {
        return false;
    }
    auto* offsets = image.Record<BakedPtr<char>>(at, count, what);
    if (offsets == nullptr) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (!walk.Skip(offsets[i], what)) {
            return false;
        }
    }
    return true;
}

bool walkNode(const BakedWalk& walk, AnimTreeNodeData& node, uint32_t depth) {
    const char* file = walk.Image().Name().c_str();
    if (!walk.Text(node.name, sizeof(node.name), "a node name")) {
        return false;
    }
    if (depth > AnimTreeNodeData::MaxDepth) {
        Log::Error("%s: node \"%s\" lies deeper than %u levels", file, node.name, AnimTreeNodeData::MaxDepth);
        return false;
    }
    if (node.kind > AnimTreeNodeData::Blend) {
        Log::Error("%s: node \"%s\" has kind %u, not 0 (clip), 1 (transition) or 2 (blend)", file, node.name,
                   node.kind);
        return false;
    }
    if (!walk.Count(node.childCount, AnimTreeNodeData::MaxChildren, "the child count of a node") ||
        !walk.Run(node.fixupCount, node.childCount > 0 ? 2 : 1, 2, "a node record")) {
        return false;
    }
    switch (node.kind) {
        case AnimTreeNodeData::Clip: {
            AnimTreeClipData* clip = walk.Link(node.clip, 1, "a clip record");
            if (clip == nullptr || !walk.Text(clip->animation, sizeof(clip->animation), "a clip's animation name")) {
                return false;
            }
            break;
        }
        case AnimTreeNodeData::Transition: {
            AnimTreeTransitionData* transition = walk.Link(node.transition, 1, "a transition record");
            if (transition == nullptr ||
                !walkOffsetRun(walk, transition, sizeof(*transition), transition->fixupCount, "a transition record")) {
                return false;
            }
            // The node's weights have one entry per child, and the initial child starts at 1.
            if (transition->initialChild >= node.childCount) {
                Log::Error("%s: transition \"%s\" starts on child %u of %u", file, node.name,
                           transition->initialChild, node.childCount);
                return false;
            }
            break;
        }
        default: {
            AnimTreeBlendData* blend = walk.Link(node.blend, 1, "a blend record");
            if (blend == nullptr || !walkOffsetRun(walk, blend, sizeof(*blend), blend->fixupCount, "a blend record")) {
                return false;
            }
            break;
        }
    }
    if (node.fixupCount < 2) {
        return true;
    }
    // The count is read once: a damaged child table may overlap this node, and fixing a child's
    // pointers would then rewrite the count the table was checked against.
    const uint32_t childCount = node.childCount;
    AnimTreeNodeData* children = walk.Link(node.children, childCount, "a child table");
    if (children == nullptr) {
        return false;
    }
    for (uint32_t i = 0; i < childCount; ++i) {
        if (!walkNode(walk, children[i], depth + 1)) {
            return false;
        }
    }
    return true;
}

bool walkTree(const BakedWalk& walk) {
    auto* header = walk.Image().Record<AnimTreeHeaderData>(0, 1, "the anim-tree header");
    if (header == nullptr || !walk.Run(header->fixupCount, 1, 1, "the header")) {
        return false;
    }
    AnimTreeNodeData* root = walk.Link(header->root, 1, "the root node");
    return root != nullptr && walkNode(walk, *root, 0);
}

}  // namespace

bool AnimTreeHeaderData::Fixup(BakedImage& image) { return BakedWalk::FixAndCheck(image, walkTree); }

}  // namespace Talvek
