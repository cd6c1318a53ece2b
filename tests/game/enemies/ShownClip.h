// What an enemy's figure shows, for the scenario tests that watch its clips: the clip its anim
// tree's root transition heads for. Read it at a handshake (the update thread's data).
#pragma once

#include <string>

#include "engine/animation/AnimTree.h"
#include "engine/animation/AnimTreeClipNode.h"
#include "engine/animation/AnimTreeSystem.h"
#include "engine/animation/AnimTreeTransitionNode.h"
#include "engine/animation/ClipInstance.h"
#include "engine/world/EntityHandle.h"

namespace Quillmoor::Test {

// The name of the clip the entity's anim tree heads for, when that clip is in the model and
// running; "" otherwise (no tree, a root that is no transition, a child that is no clip).
inline std::string ShownClip(const Talvek::EntityHandle& entity) {
    Talvek::AnimTreeHandle handle = entity.Get<Talvek::AnimTreeHandle>();
    const Talvek::AnimTree* tree = handle.Exists() ? handle.AnimationTree() : nullptr;
    const auto* state = tree != nullptr ? dynamic_cast<const Talvek::AnimTreeTransitionNode*>(tree->Root()) : nullptr;
    if (state == nullptr || state->WantedChild() >= state->ChildCount()) {
        return "";
    }
    const auto* clip = dynamic_cast<const Talvek::AnimTreeClipNode*>(state->Child(state->WantedChild()));
    return clip != nullptr && clip->Clip() != nullptr && clip->Clip()->Playing() ? clip->Name() : "";
}

}  // namespace Quillmoor::Test
