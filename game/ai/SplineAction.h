// Behaviour-tree actions that drive the owner's RandomSpline flight: "A_Spline" starts it
// round the owner's point or the player, "A_SplineChangeSpeed" blends its speed,
// "A_SplineToPlayer" asks for a swoop through the player, "A_CheckSplineCounter" tests the
// swoop's progress and "A_ExitSpline" stops the flight where it is. An owner without a
// RandomSpline component is an error (3). Update thread only, inside the tree update.
#pragma once

#include "game/ai/ActionNode.h"
#include "game/movement/RandomSplineSystem.h"

namespace Quillmoor {

// The owner's RandomSpline lookup the five share.
template <class X>
class RandomSplineActionNode : public EntityActionNode<X> {
public:
    using EntityActionNode<X>::EntityActionNode;

protected:
    RandomSplineHandle Spline() const {
        RandomSplineHandle spline = this->OwnerEntity().template Get<RandomSplineHandle>();
        return spline;
    }
};

class SplineAction : public RandomSplineActionNode<SplineAction> {
public:
    static constexpr int Id = 29;
    SplineAction() : RandomSplineActionNode(Id) {}

    static void DeclareProperties();
    // An inactive flight starts: counter 0, the band and radius set, round the player or
    // round the owner's present point. An active one is left as it is. 1.
    int Execute(float dt) override;

    bool isPlayer_ = false;
    float radius_ = 1.0f;
    float height_ = 0.25f;
};

class SplineChangeSpeedAction : public RandomSplineActionNode<SplineChangeSpeedAction> {
public:
    static constexpr int Id = 28;
    SplineChangeSpeedAction() : RandomSplineActionNode(Id) {}

    static void DeclareProperties();
    // RandomSplineHandle::ChangeSpeed(Speed, Time); 1.
    int Execute(float dt) override;

    float speed_ = 1.0f;
    float time_ = 0.0f;
};

class SplineToPlayerAction : public RandomSplineActionNode<SplineToPlayerAction> {
public:
    static constexpr int Id = 27;
    SplineToPlayerAction() : RandomSplineActionNode(Id) {}

    static void DeclareProperties() {}
    // Counter 0 becomes 1 (a swoop under way is left alone); 1.
    int Execute(float dt) override;
};

class CheckSplineCounterAction : public RandomSplineActionNode<CheckSplineCounterAction> {
public:
    static constexpr int Id = 26;
    CheckSplineCounterAction() : RandomSplineActionNode(Id) {}

    static void DeclareProperties();
    // 1 when the counter equals Count, else 2.
    int Execute(float dt) override;

    unsigned count_ = 0;
};

class ExitSplineAction : public RandomSplineActionNode<ExitSplineAction> {
public:
    static constexpr int Id = 30;
    ExitSplineAction() : RandomSplineActionNode(Id) {}

    static void DeclareProperties() {}
    // Clears the active flag (points and parameter kept, so a restart continues); 1.
    int Execute(float dt) override;
};

}  // namespace Quillmoor
