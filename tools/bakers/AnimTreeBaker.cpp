#include "tools/bakers/AnimTreeBaker.h"

#include <string>
#include <vector>

#include "engine/animation/AnimTreeData.h"
#include "tools/bakers/BakeSource.h"

namespace Talvek::Bake {

namespace {

const EnumNames kindNames = {{"Clip", AnimTreeNodeData::Clip},
                             {"Transition", AnimTreeNodeData::Transition},
                             {"Blend", AnimTreeNodeData::Blend}};

bool bakeClip(const BakeSource& source, const FileObjectSubNode& node, const std::string& at, ImageWriter& image,
              uint32_t& data) {
    std::string animation;
    bool play = false, loop = false, stop = false;
    float fps = -1.0f;
    if (!source.Text(node, at, "Animation", animation) || !source.Flag(node, at, "Play", play) ||
        !source.Flag(node, at, "Loop", loop) || !source.Flag(node, at, "StopAtZero", stop) ||
        !source.Number(node, at, "FPS", fps)) {
        return false;
    }
    if (animation.size() >= sizeof(AnimTreeClipData::animation)) {
        return source.Fail(BakeSource::Key(at, "Animation"), "is longer than 127 characters");
    }
    const bool hasFps = node["FPS"] != nullptr;
    if (hasFps && !(fps > 0.0f)) {
        return source.Fail(BakeSource::Key(at, "FPS"), "must be above 0");
    }
    data = image.Add<AnimTreeClipData>();
    auto* clip = image.At<AnimTreeClipData>(data);
    CopyText(clip->animation, sizeof(clip->animation), animation);
    clip->flags = static_cast<uint8_t>((play ? AnimTreeClipData::PlayWhenEntered : 0) |
                                       (loop ? AnimTreeClipData::Loop : 0) |
                                       (stop ? AnimTreeClipData::StopAtZeroWeight : 0) |
                                       (hasFps ? AnimTreeClipData::UseFPS : 0));
    clip->fps = hasFps ? fps : 0.0f;
    return true;
}

bool bakeTransition(const BakeSource& source, const FileObjectSubNode& node, const std::string& at,
                    size_t children, ImageWriter& image, uint32_t& data) {
    float duration = 0.0f;
    uint32_t initial = 0;
    if (!source.Number(node, at, "Duration", duration, true) || !source.Unsigned(node, at, "InitialChild", initial)) {
        return false;
    }
    if (children == 0) {
        return source.Fail(BakeSource::Key(at, "Children"), "a transition needs one child at least");
    }
    if (initial >= children) {
        return source.Fail(BakeSource::Key(at, "InitialChild"),
                           "names child " + std::to_string(initial) + " of " + std::to_string(children));
    }
    data = image.Add<AnimTreeTransitionData>();
    auto* transition = image.At<AnimTreeTransitionData>(data);
    transition->duration = duration;
    transition->initialChild = initial;
    return true;
}

// Fills the record at offset (already in the image) and appends its kind data and children.
bool bakeNode(const BakeSource& source, const FileObjectSubNode& node, const std::string& at, ImageWriter& image,
              uint32_t record, uint32_t depth) {
    std::string name;
    uint32_t kind = 0;
    std::vector<const FileObjectSubNode*> children;
    if (!source.Text(node, at, "Name", name)) {
        return false;
    }
    if (node["Kind"] == nullptr) {
        return source.Fail(BakeSource::Key(at, "Kind"), "is missing");
    }
    if (!source.Enum(node, at, "Kind", kindNames, kind) || !source.Objects(node, at, "Children", children)) {
        return false;
    }
    if (name.size() >= sizeof(AnimTreeNodeData::name)) {
        return source.Fail(BakeSource::Key(at, "Name"), "is longer than 63 characters");
    }
    if (kind > AnimTreeNodeData::Blend) {
        return source.Fail(BakeSource::Key(at, "Kind"), "must be Clip, Transition or Blend");
    }
    if (kind == AnimTreeNodeData::Clip && !children.empty()) {
        return source.Fail(BakeSource::Key(at, "Children"), "a clip has no children");
    }
    if (children.size() > AnimTreeNodeData::MaxChildren || depth >= AnimTreeNodeData::MaxDepth) {
        return source.Fail(BakeSource::Key(at, "Children"), "too many children or levels");
    }
    uint32_t data = 0;
    const bool baked = kind == AnimTreeNodeData::Clip ? bakeClip(source, node, at, image, data)
                       : kind == AnimTreeNodeData::Transition
                           ? bakeTransition(source, node, at, children.size(), image, data)
                           : (data = image.Add<AnimTreeBlendData>(), true);
    if (!baked) {
        return false;
    }
    const auto count = static_cast<uint32_t>(children.size());
    const uint32_t first = count > 0 ? image.Add<AnimTreeNodeData>(count) : 0;
    auto* out = image.At<AnimTreeNodeData>(record);
    CopyText(out->name, sizeof(out->name), name);
    out->kind = kind;
    out->childCount = count;
    out->fixupCount = count > 0 ? 2 : 1;
    image.Point(record + static_cast<uint32_t>(offsetof(AnimTreeNodeData, clip)), data);
    image.Point(record + static_cast<uint32_t>(offsetof(AnimTreeNodeData, children)), first);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t child = first + i * static_cast<uint32_t>(sizeof(AnimTreeNodeData));
        if (!bakeNode(source, *children[i], BakeSource::Item(at, "Children", i), image, child, depth + 1)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool BakeAnimTree(const BakeSource& source, ImageWriter& image) {
    const FileObjectSubNode& root = source.Root();
    const uint32_t header = image.Add<AnimTreeHeaderData>();
    const uint32_t rootRecord = image.Add<AnimTreeNodeData>();
    image.At<AnimTreeHeaderData>(header)->fixupCount = 1;
    image.Point(header, &AnimTreeHeaderData::root, rootRecord);
    return bakeNode(source, root, "", image, rootRecord, 0);
}

}  // namespace Talvek::Bake
