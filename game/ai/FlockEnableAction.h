// Behaviour-tree actions on a boid: the owner, or its first child named "Child".
// "A_FlockEnable" switches its flocking on or off (off sends it home), "A_FlockSetSpeed"
// sets its cruising speed, both succeeding whether or not the boid exists;
// "A_CheckFlockAtBase" tests whether it is back within "MinDist" of its base (3 when there is
// no such boid). Update thread only, inside the behaviour-tree update.
#pragma once

#include <string>

#include "game/ai/ActionNode.h"
#include "game/movement/FlockingSystem.h"

namespace Quillmoor {

// The boid lookup the three share.
template <class X>
class FlockActionNode : public EntityActionNode<X> {
public:
    using EntityActionNode<X>::EntityActionNode;

    std::string child_;

protected:
    // The Flocking component of the owner ("Child" empty) or of its named child; empty when
    // there is none.
    FlockingHandle Boid() const;
};

class FlockEnableAction : public FlockActionNode<FlockEnableAction> {
public:
    static constexpr int Id = 46;
    FlockEnableAction() : FlockActionNode(Id) {}

    static void DeclareProperties();
    // FlockingHandle::Enable(Enable) on the boid when there is one; 1.
    int Execute(float dt) override;

    bool enable_ = false;
};

class FlockSetSpeedAction : public FlockActionNode<FlockSetSpeedAction> {
public:
    static constexpr int Id = 47;
    FlockSetSpeedAction() : FlockActionNode(Id) {}

    static void DeclareProperties();
    // The boid's Speed when there is one; 1.
    int Execute(float dt) override;

    float speed_ = 1.0f;
};

class CheckFlockAtBaseAction : public FlockActionNode<CheckFlockAtBaseAction> {
public:
    static constexpr int Id = 60;
    CheckFlockAtBaseAction() : FlockActionNode(Id) {}

    static void DeclareProperties();
    // 1 when the boid's world position is within MinDist of its goal point, else 2; 3 without
    // the boid.
    int Execute(float dt) override;

    float minDist_ = 0.01f;
};

}  // namespace Quillmoor
