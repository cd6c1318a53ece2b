/*
 * Gives each named transition node its own small context holding a state, and answers the tree's
 * getter calls from it. InitComponent pairs the names in nodes_ with the start values in initial_
 * and binds one context per name; from then on the context alone decides the answer.
 * SetStateNative goes through AnimationTransitionHandle to overwrite that state, which the next
 * getter call returns. DeinitComponent relies on names and contexts still having matching
 * positions.
 */
#include "game/presentation/AnimationTransitionSystem.h"

#include <string>

#include "engine/animation/AnimTreeSystem.h"
#include "game/framework/ScriptNativeRegistry.h"
#include "game/framework/ScriptArgs.h"
#include "game/presentation/AnimTreeGetters.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar transitionRegistrar(AnimationTransitionSystem::Id, &AnimationTransitionSystem::Create);
const bool setStateRegistered =
    ScriptNativeRegistry::Register("AnimationTransitionSetState", &AnimationTransitionSystem::SetStateNative);
}  // namespace

const bool AnimationTransitionSystem::attributesRegistered_ = [] {
    using S = AnimationTransitionSystem;
    RegisterAttribute<S, std::vector<Talvek::FixedString>, &S::nodes_>("Transitions_Node");
    RegisterAttribute<S, std::vector<uint32_t>, &S::initial_>("Transitions_Initial");
    return true;
}();

Talvek::EntitySystem* AnimationTransitionSystem::Create() { return new AnimationTransitionSystem; }

bool AnimationTransitionSystem::Init() {
    RegisterColumn<nullptr>(nodes_);
    RegisterColumn<nullptr>(initial_);
    RegisterColumn(contexts_);
    return PostInit();
}

void AnimationTransitionSystem::state_(void* context, unsigned* out) {
    *out = static_cast<const TransitionContext*>(context)->state;
}

Talvek::AnimTree* AnimationTransitionSystem::tree_(unsigned index) const {
    Talvek::AnimTreeHandle tree = ComponentEntity(index).Get<Talvek::AnimTreeHandle>();
    return tree.Exists() ? tree.AnimationTree() : nullptr;
}

void AnimationTransitionSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    std::vector<TransitionContext>& contexts = contexts_[i];
    // Cleared before the tree check, so a component without a tree has a count of 0 and its handle
    // ignores every index.
    contexts.clear();
    Talvek::AnimTree* tree = tree_(i);
    if (tree == nullptr) {
        return;
    }
    // Room for all first: a getter holds its context's address from the moment it is bound.
    contexts.reserve(nodes_[i].size());
    for (size_t k = 0; k < nodes_[i].size(); ++k) {
        // The start values may be fewer than the names: three nodes with the single value 2 start
        // at 2, 0 and 0.
        contexts.push_back(TransitionContext{this, component, k < initial_[i].size() ? initial_[i][k] : 0u});
        AnimTreeGetters::Bind(*tree, nodes_[i][k].Str(), &contexts.back(), &state_);
    }
}

void AnimationTransitionSystem::DeinitComponent(unsigned* component) {
    const unsigned i = *component;
    if (Talvek::AnimTree* tree = tree_(i)) {
        // Context k was bound under name k, so the names must not be reordered between init and
        // deinit. If nothing was bound, contexts_ is empty and the loop does not run.
        for (size_t k = 0; k < contexts_[i].size() && k < nodes_[i].size(); ++k) {
            AnimTreeGetters::Unbind(*tree, nodes_[i][k].Str(), &contexts_[i][k]);
        }
    }
    contexts_[i].clear();
}

SQInteger AnimationTransitionSystem::SetStateNative(HSQUIRRELVM vm) {
    Talvek::EntityHandle entity;
    SQInteger values[2] = {0, 0};
    if (!ScriptArgs(vm).ReadEntityNumbers(3, entity, values)) {
        return 0;
    }
    AnimationTransitionHandle transitions = entity.Get<AnimationTransitionHandle>();
    // A negative index is refused before the cast, which would turn -1 into a huge unsigned
    // number. An index past the end is dropped by the handle's setter.
    if (transitions.Exists() && values[0] >= 0) {
        transitions.State(static_cast<unsigned>(values[0]), static_cast<uint32_t>(values[1]));
    }
    return 0;
}

}  // namespace Quillmoor
