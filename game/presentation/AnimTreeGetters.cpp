/*
 * Keeps a tree's table of named getters and the nodes below its root in step: each change to an
 * entry is also resolved through the tree.
 */
#include "game/presentation/AnimTreeGetters.h"

namespace Quillmoor {

void AnimTreeGetters::Bind(Talvek::AnimTree& tree, const std::string& name, void* object,
                           Talvek::AnimTree::Getter::Function function) {
    const Talvek::AnimTree::Getter getter{object, function};
    auto* entry = tree.Getters().Find(name);
    if (entry == nullptr) {
        entry = tree.Getters().Insert(name, getter);
    }
    entry->value = getter;
    tree.resolveGetter_(tree.Root(), name, getter);
}

void AnimTreeGetters::Unbind(Talvek::AnimTree& tree, const std::string& name, const void* object) {
    auto* entry = tree.Getters().Find(name);
    // An entry that another object has since bound under this name is left alone.
    if (entry == nullptr || entry->value.object != object) {
        return;
    }
    entry->value = Talvek::AnimTree::Getter{};
    tree.resolveGetter_(tree.Root(), name, entry->value);
}

}  // namespace Quillmoor
