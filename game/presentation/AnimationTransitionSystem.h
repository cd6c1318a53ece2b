// The entity system of component type "AnimationTransition": names anim-tree transition nodes
// and the child each should head for at first. For each name the component registers a getter
// in its entity's anim tree; the tree's node of that name asks it every run which child to
// blend to. Scripts change the answer with "AnimationTransitionSetState". The contexts live in
// the component's cell, made once per init at their full count, so the getters' objects never
// move; deinit unbinds the getters that are still its own before dropping them. Update thread
// (and the hooks where the world runs them).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/animation/AnimTree.h"
#include "engine/world/EntitySystem.h"
#include "game/framework/GameComponentTypes.h"
#include "script/squirrel.h"

namespace Quillmoor {

class AnimationTransitionSystem;

// The object of one node's getter: the state it answers with.
struct TransitionContext {
    AnimationTransitionSystem* system = nullptr;
    unsigned* component = nullptr;
    uint32_t state = 0;
};

class AnimationTransitionSystem : public Talvek::EntitySystem {
public:
    static constexpr unsigned Id = ComponentTypeId::AnimationTransition;

    static EntitySystem* Create();

    unsigned SystemId() const override { return Id; }
    [[nodiscard]] bool Init() override;
    // One context and getter per node name (initial state from "Transitions_Initial", 0 where
    // it has no value); nothing bound when the entity has no anim tree.
    void InitComponent(unsigned* component) override;
    // Unbinds the getters the tree still has from this component, then drops the contexts.
    void DeinitComponent(unsigned* component) override;

    // "AnimationTransitionSetState"(entity id, transition index, state): sets the state of
    // that transition of a live entity; another argument count, entity or index does nothing.
    static SQInteger SetStateNative(HSQUIRRELVM vm);

private:
    friend class AnimationTransitionHandle;

    static void state_(void* context, unsigned* out);
    // The entity's tree, or null.
    Talvek::AnimTree* tree_(unsigned index) const;

    std::vector<std::vector<Talvek::FixedString>> nodes_;
    std::vector<std::vector<uint32_t>> initial_;
    Talvek::CellColumn<std::vector<TransitionContext>> contexts_;

    static const bool attributesRegistered_;
};

// An AnimationTransition component: the system and the component's stable index pointer.
class AnimationTransitionHandle {
public:
    using SystemType = AnimationTransitionSystem;

    AnimationTransitionHandle() = default;
    AnimationTransitionHandle(AnimationTransitionSystem* system, unsigned* component) : system_(system), component_(component) {}

    bool Exists() const { return system_ != nullptr && component_ != nullptr; }
    unsigned Count() const { return static_cast<unsigned>(system_->contexts_[*component_].size()); }
    // The state of a transition; 0 for an index past the last.
    uint32_t State(unsigned transition) const {
        return transition < Count() ? system_->contexts_[*component_][transition].state : 0;
    }
    // Sets the state a transition's node heads for; an index past the last does nothing.
    void State(unsigned transition, uint32_t state) {
        if (transition < Count()) {
            system_->contexts_[*component_][transition].state = state;
        }
    }

private:
    AnimationTransitionSystem* system_ = nullptr;
    unsigned* component_ = nullptr;
};

}  // namespace Quillmoor
