// The body of a kinematic-body component: a PhysicsBody that the physics world creates
// (PhysicsWorld::AddKinematicBody) and owns; it adds nothing but its own destructor.
// Update thread only.
#pragma once

#include "game/physics/PhysicsBody.h"

namespace Quillmoor {

class KinematicBody : public PhysicsBody {
public:
    using PhysicsBody::PhysicsBody;
    ~KinematicBody() override = default;
};

}  // namespace Quillmoor
