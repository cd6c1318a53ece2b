#include "game/ai/ReferenceNode.h"

#include "engine/foundation/data/FileSubNode.h"

namespace Quillmoor {

int ReferenceNode::Execute(float dt) { return target_ != nullptr ? run_(target_, dt) : StatusError; }

void ReferenceNode::Save(Talvek::FileObjectSubNode& node) {
    node.AddData("Type", "Reference");
    node.AddData("ReferenceName", referenceName_);
    SaveBase(node);
}

void ReferenceNode::Load(const Talvek::FileObjectSubNode& node) {
    LoadBase(node);
    node.Data("ReferenceName", referenceName_, "");
}

}  // namespace Quillmoor
