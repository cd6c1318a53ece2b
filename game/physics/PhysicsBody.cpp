#include "game/physics/PhysicsBody.h"

#include <algorithm>

using Talvek::Vector3;

namespace Quillmoor {

namespace {

bool contains(const std::vector<PhysicsBody*>& list, const PhysicsBody* body) {
    return std::find(list.begin(), list.end(), body) != list.end();
}

void notify(const std::vector<PhysicsBody::ContactDelegate>& delegates, PhysicsBody* other) {
    for (const auto& delegate : delegates) {
        if (!delegate.Empty()) {
            PhysicsBody* argument = other;
            delegate(argument);
        }
    }
}

}  // namespace

PhysicsBody::PhysicsBody(const Vector3& position, float restitution, unsigned flags, float mass,
                         float friction)
    : position_(position),
      previousPosition_(position),
      mass_(mass),
      friction_(friction),
      restitution_(restitution),
      flags_(flags) {
    contacts_.reserve(8);
    touched_.reserve(8);
    near_.reserve(8);
}

void PhysicsBody::MoveTo(const Vector3& p) {
    previousPosition_ = position_;
    position_ = p;
}

void PhysicsBody::AddTouched(PhysicsBody* other) {
    if (!contains(touched_, other) && !contains(contacts_, other)) {
        touched_.push_back(other);
    }
}

void PhysicsBody::AddNear(PhysicsBody* other) {
    if (!contains(near_, other)) {
        near_.push_back(other);
    }
}

void PhysicsBody::UpdateContacts() {
    for (PhysicsBody* touched : touched_) {
        if (!contains(contacts_, touched)) {
            contacts_.push_back(touched);
            notify(enterDelegates_, touched);
        }
    }
    for (PhysicsBody* missed : near_) {
        const auto contact = std::find(contacts_.begin(), contacts_.end(), missed);
        if (contact != contacts_.end() && !contains(touched_, missed)) {
            contacts_.erase(contact);
            notify(exitDelegates_, missed);
        }
    }
    touched_.clear();
    near_.clear();
}

}  // namespace Quillmoor
