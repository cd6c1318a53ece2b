#include "engine/animation/AnimTreeNode.h"

#include <cstring>

#include "engine/animation/AnimTreeData.h"

namespace Talvek {

// The loader checked that the name ends in a zero inside its field.
std::string AnimTreeNode::Name() const { return std::string(data_->name); }

bool AnimTreeNode::NameIs(const std::string& name) const {
    return std::strlen(data_->name) == name.size() && std::memcmp(data_->name, name.data(), name.size()) == 0;
}

}  // namespace Talvek
