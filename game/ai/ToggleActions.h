// Behaviour-tree leaves that switch something of the owner and succeed at once, so they can
// stand anywhere in a sequence: the owner's model visibility ("A_ModelVisible"), one
// collision-layer bit of its kinematic body ("A_CollisionEnable"), the translation driver of
// the owner or of a named child ("A_EnableTranslationDriver"), one of a numbered set of
// sounds on its emitter ("A_PlaySound"), and "A_SetChildModelVisible", which looks a child
// up and leaves it as it is. Reached every frame, a node repeats its effect every frame.
// Update thread only, inside the behaviour-tree update.
#pragma once

#include <cstdint>
#include <string>

#include "game/ai/ActionNode.h"

namespace Quillmoor {

class ModelVisibleAction : public EntityActionNode<ModelVisibleAction> {
public:
    static constexpr int Id = 70;
    ModelVisibleAction() : EntityActionNode(Id) {}
    static void DeclareProperties();
    // Shows or hides the owner's model; 1, or 3 without a Model component.
    int Execute(float dt) override;

    bool visibility_ = false;
};

class SetChildModelVisible : public EntityActionNode<SetChildModelVisible> {
public:
    static constexpr int Id = 72;
    SetChildModelVisible() : EntityActionNode(Id) {}
    static void DeclareProperties();
    // Looks up the child at position "Child" (only below the child count) and changes
    // nothing: "Visibility" is kept with the node but not applied. Always 1.
    int Execute(float dt) override;

    bool visibility_ = true;
    uint8_t child_ = 0;
};

class CollisionEnableAction : public EntityActionNode<CollisionEnableAction> {
public:
    static constexpr int Id = 45;
    CollisionEnableAction() : EntityActionNode(Id) {}
    static void DeclareProperties();
    // The body flag of a "CollisionLayer": 0x40, 0x80, 0x100, 0x1 for 0 to 3, else 0.
    static unsigned FlagOf(unsigned layer);
    // Sets or clears that flag of the owner's body; 1 (also for a layer above 3), or 3
    // without a body.
    int Execute(float dt) override;

    unsigned collisionLayer_ = 0;
    bool enable_ = false;
};

class EnableTranslationDriverAction : public EntityActionNode<EnableTranslationDriverAction> {
public:
    static constexpr int Id = 42;
    EnableTranslationDriverAction() : EntityActionNode(Id) {}
    static void DeclareProperties();
    // Switches the target's driver and restarts it from where the target stands; 1, or 3
    // when the target has no TranslationDriver. The target is the first child named "Child"
    // (the owner when none is, or "Child" is empty), found again once it is no longer live.
    int Execute(float dt) override;

    bool enable_ = true;
    std::string child_;
    Talvek::EntityHandle target_;
};

class PlaySoundAction : public EntityActionNode<PlaySoundAction> {
public:
    static constexpr int Id = 49;
    PlaySoundAction() : EntityActionNode(Id) {}
    static void DeclareProperties();
    // The sound's name: "SoundName" and the number FromID + r (ToID - FromID), truncated.
    std::string SoundName(float r) const;
    // Plays (restarting) or stops the drawn sound on the owner's emitter; 1, also without one.
    int Execute(float dt) override;

    std::string soundName_;
    bool play_ = false;
    unsigned fromId_ = 0;
    unsigned toId_ = 0;
};

}  // namespace Quillmoor
