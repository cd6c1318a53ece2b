// Binding and unbinding a game component's getter in an entity's anim tree by name: the
// table entry and every node of that name take it. A component unbinds only what is still its
// own (a later binding of the name by someone else stays). Update thread, or the hooks.
#pragma once

#include <string>

#include "engine/animation/AnimTree.h"

namespace Quillmoor {

class AnimTreeGetters {
public:
    // Stores {object, function} under the name and hands it to the tree's nodes of that name.
    static void Bind(Talvek::AnimTree& tree, const std::string& name, void* object, Talvek::AnimTree::Getter::Function function);
    // When the name's getter still has this object, empties it in the table and the nodes.
    static void Unbind(Talvek::AnimTree& tree, const std::string& name, const void* object);
};

}  // namespace Quillmoor
