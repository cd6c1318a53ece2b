// The behaviour-tree action "A_Strafe": circles the owner round the player. The first run of
// an entry picks a goal on the circle through the owner about the player, 25 to 50 degrees to
// a random side, and the time the chord takes at "Speed"; consecutive runs steer to that goal
// until the time is spent. "StrafeMinRadius" and "StrafeMaxRadius" are kept with the node but
// change nothing. Update thread only, inside the behaviour-tree update.
#pragma once

#include <cstdint>

#include "engine/foundation/math/Vector3.h"
#include "game/ai/ActionNode.h"

namespace Quillmoor {

class StrafeAction : public EntityActionNode<StrafeAction> {
public:
    static constexpr int Id = 20;
    StrafeAction() : EntityActionNode(Id) {}

    static void DeclareProperties();
    // A run after a skipped tick picks the goal (2); consecutive runs steer toward it, 2 while
    // time is left, then 1. 3 without the owner's transform or steering.
    int Execute(float dt) override;
    // The goal of an owner at p strafing an arc of degrees (side +1 or -1) about the centre c.
    static Talvek::Vector3 ArcGoal(const Talvek::Vector3& p, const Talvek::Vector3& c, float degrees, float side);

    float minRadius_ = 1.0f;
    float maxRadius_ = 2.0f;
    float speed_ = 1.0f;

    Talvek::Vector3 goal_{0, 0, 0};
    float timeLeft_ = 0.0f;
    int32_t lastTick_ = -1;
};

}  // namespace Quillmoor
