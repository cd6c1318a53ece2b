// The moving thing of the physics world: a position, a velocity, the displacement planned
// for the current step, material coefficients, a flag word that decides what the body meets,
// and the bookkeeping of the bodies it touched. Colliders hang off a body and are placed by
// its position. Bodies in the world's lists belong to the physics world; the contact lists
// hold plain pointers and own nothing. Update thread only; nothing here locks.
#pragma once

#include <vector>

#include "engine/foundation/math/Vector3.h"
#include "engine/foundation/templates/DelegateEx.h"

namespace Quillmoor {

class PhysicsBody {
public:
    // The flag word's bits.
    enum Flag : unsigned {
        Enabled = 0x1,                    // takes part in the step, as mover and as obstacle
        MovingStaticBody = 0x2,           // dynamic even with mass 0; mass 1 against wall lines
        DisplacementSet = 0x4,            // the owner wrote this step's displacement
        DisplacementSetLastStep = 0x8,    // DisplacementSet as it was at the last integration
        CollisionLayerEnvironment = 0x10, // meets static spheres, wall planes and tile walls
        CollisionLayerEnemy = 0x20,       // two enemy spheres never meet each other
        CollisionLayer0 = 0x40,           // dynamic pairs meet when they share a bit from here up
        CollisionLayer1 = 0x80,
        CollisionLayer2 = 0x100,
        StaticDodgeable = 0x200,          // passes obstacles that carry it too
        Airborne = 0x400,                 // in the air: passes JumpDodgeable obstacles
        JumpDodgeable = 0x800,
        UnboundedPlanes = 0x1000,         // on a plane's body: no bounding-distance rejection
        FullHeightSync = 0x2000,          // read by the kinematic-body update only
    };

    // Called with the other body when it becomes a contact or stops being one; an empty
    // delegate in a list is skipped.
    using ContactDelegate = Talvek::DelegateEx<PhysicsBody*&, void>;

    // Position and previous position = position; zero velocity and displacement; room for
    // eight entries in each contact list.
    PhysicsBody(const Talvek::Vector3& position, float restitution, unsigned flags, float mass,
                float friction);
    virtual ~PhysicsBody() = default;
    PhysicsBody(const PhysicsBody&) = delete;
    PhysicsBody& operator=(const PhysicsBody&) = delete;

    // Places the body: previous position = position, then position = p.
    void MoveTo(const Talvek::Vector3& p);
    // Records other as hit this step, unless it is already recorded or already a contact.
    void AddTouched(PhysicsBody* other);
    // Records other as tested and missed this step, once.
    void AddNear(PhysicsBody* other);
    // Start-of-step bookkeeping: the touched bodies that are not contacts yet become
    // contacts (enter delegates), the near bodies that are contacts and were not touched
    // stop being contacts (exit delegates); then touched and near are emptied.
    void UpdateContacts();

    // Dynamic when the mass is not 0 or MovingStaticBody is set.
    bool IsDynamic() const { return mass_ != 0.0f || (flags_ & MovingStaticBody) != 0; }
    bool Has(unsigned flag) const { return (flags_ & flag) != 0; }

    Talvek::Vector3 position_;
    Talvek::Vector3 previousPosition_;
    Talvek::Vector3 velocity_;         // units per second
    Talvek::Vector3 displacement_;     // this step's movement
    float mass_;
    float friction_;
    float restitution_;
    unsigned flags_;
    std::vector<PhysicsBody*> contacts_;
    std::vector<PhysicsBody*> touched_;  // hit this step, not yet contacts
    std::vector<PhysicsBody*> near_;     // tested and missed this step
    std::vector<ContactDelegate> enterDelegates_;
    std::vector<ContactDelegate> exitDelegates_;
};

}  // namespace Quillmoor
