// Behaviour-tree leaves that change how the owner looks: "A_SetGlow" starts a fade from a
// colour back to normal and "A_SetShock" a blinking between a colour and normal, both carried
// out by the combat system on the owner's hit flash; "A_SetRotation" sets the owner's local
// rotation at once. Each succeeds (3 without the Combat or Transform it writes).
// Update thread only, inside the behaviour-tree update.
#pragma once

#include "game/ai/ActionNode.h"

namespace Quillmoor {

// The colour and duration properties of the glow and the shock.
template <class X>
class GlowActionBase : public EntityActionNode<X> {
public:
    using EntityActionNode<X>::EntityActionNode;
    static void DeclareGlow() {
        X::template AddProperty<&X::red_>("GlowRed");
        X::template AddProperty<&X::green_>("GlowGreen");
        X::template AddProperty<&X::blue_>("GlowBlue");
        X::template AddProperty<&X::alpha_>("GlowAlpha");
        X::template AddProperty<&X::duration_>("Duration");
    }

    float red_ = 0.0f;
    float green_ = 0.0f;
    float blue_ = 0.0f;
    float alpha_ = 0.0f;
    float duration_ = 0.0f;
};

class SetGlowAction : public GlowActionBase<SetGlowAction> {
public:
    static constexpr int Id = 40;
    SetGlowAction() : GlowActionBase(Id) {}
    static void DeclareProperties() { DeclareGlow(); }
    // Starts the fade, unless a shock is blinking.
    int Execute(float dt) override;
};

class SetShockAction : public GlowActionBase<SetShockAction> {
public:
    static constexpr int Id = 41;
    SetShockAction() : GlowActionBase(Id) {}
    static void DeclareProperties();
    // Starts the blinking, replacing any glow or shock.
    int Execute(float dt) override;

    float interval_ = 0.0f;
};

class SetRotationAction : public EntityActionNode<SetRotationAction> {
public:
    static constexpr int Id = 44;
    SetRotationAction() : EntityActionNode(Id) {}
    static void DeclareProperties();
    int Execute(float dt) override;

    float pitch_ = 0.0f;
    float yaw_ = 0.0f;
    float roll_ = 0.0f;
};

}  // namespace Quillmoor
