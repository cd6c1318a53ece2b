#include "game/physics/PhysicsWorld.h"

#include <algorithm>
#include <cstdlib>

#include "game/framework/TileMap.h"
#include "game/physics/Collider.h"
#include "game/physics/HeightMapCollision.h"
#include "game/physics/KinematicBody.h"
#include "game/physics/Physics.h"
#include "game/physics/PhysicsBody.h"

using Talvek::Matrix;
using Talvek::Vector3;

namespace Quillmoor {

namespace {

constexpr std::size_t ActiveReserve = 256;
constexpr float FloorNormalY = 0.5f;   // planes whose world normal Y is above it are floors
// Dynamic pairs meet only when their flag words share a bit from CollisionLayer0 up.
constexpr unsigned PairLayerMask = ~0x3Fu;

PhysicsWorld* instance = nullptr;

// Takes the first occurrence of item out of list, keeping the order of the others.
template <class T>
bool takeOut(std::vector<T*>& list, const T* item) {
    const auto found = std::find(list.begin(), list.end(), item);
    if (found == list.end()) {
        return false;
    }
    list.erase(found);
    return true;
}

template <class T>
void deleteAll(std::vector<T*>& list) {
    for (T* item : list) {
        delete item;
    }
    list.clear();
}

template <class T>
void appendAll(std::vector<T*>& to, std::vector<T*>& from) {
    to.insert(to.end(), from.begin(), from.end());
    from.clear();
}

// The obstacle filters of the static-sphere and plane phases.
bool meetsObstacle(const PhysicsBody& mover, const PhysicsBody& obstacle) {
    if (!obstacle.Has(PhysicsBody::Enabled) || !mover.Has(PhysicsBody::CollisionLayerEnvironment)) {
        return false;
    }
    if (mover.Has(PhysicsBody::StaticDodgeable) && obstacle.Has(PhysicsBody::StaticDodgeable)) {
        return false;
    }
    return !(mover.Has(PhysicsBody::Airborne) && obstacle.Has(PhysicsBody::JumpDodgeable));
}

// Runs one phase: a second iteration only when the first one hit.
template <class Phase>
void runPhase(Phase&& phase) {
    if (phase()) {
        phase();
    }
}

}  // namespace

PhysicsWorld& PhysicsWorld::Instance() {
    if (instance == nullptr) {
        instance = new PhysicsWorld();
        std::atexit(&PhysicsWorld::destroyInstance_);
    }
    return *instance;
}

void PhysicsWorld::destroyInstance_() {
    PhysicsWorld* world = instance;
    instance = nullptr;
    delete world;
}

PhysicsWorld::PhysicsWorld() {
    bodies_.reserve(ActiveReserve);
    dynamicSpheres_.reserve(ActiveReserve);
    staticSpheres_.reserve(ActiveReserve);
    planes_.reserve(ActiveReserve);
}

PhysicsWorld::~PhysicsWorld() {
    // Whatever a caller left behind goes with the world at exit, so nothing is reported lost.
    Clear();
}

void PhysicsWorld::Build() {
    const TileMapView* map = TileMap::Instance().View();
    if (map == nullptr) {
        return;
    }
    width_ = map->width;
    depth_ = map->depth;
    HeightMapCollision::SetMap(width_, depth_, map->cellFlags);
    std::vector<Collider*> spheres;
    spheres.reserve(dynamicSpheres_.size() + staticSpheres_.size());
    spheres.insert(spheres.end(), dynamicSpheres_.begin(), dynamicSpheres_.end());
    spheres.insert(spheres.end(), staticSpheres_.begin(), staticSpheres_.end());
    grid_.Build(spheres, static_cast<int>(width_), static_cast<int>(depth_));
    commitPending_();
}

void PhysicsWorld::Clear() {
    flushRemovals_();
    deleteAll(bodies_);
    deleteAll(dynamicSpheres_);
    deleteAll(staticSpheres_);
    deleteAll(planes_);
    // Additions that never became active are deleted too: nothing refers to them afterwards.
    deleteAll(pendingBodies_);
    deleteAll(pendingDynamicSpheres_);
    deleteAll(pendingStaticSpheres_);
    deleteAll(pendingPlanes_);
    width_ = 0;
    depth_ = 0;
    HeightMapCollision::SetMap(0, 0, nullptr);
    grid_.Clear();
}

void PhysicsWorld::commitPending_() {
    appendAll(bodies_, pendingBodies_);
    appendAll(dynamicSpheres_, pendingDynamicSpheres_);
    for (ColliderSphere* sphere : pendingStaticSpheres_) {
        // Refused without effect while there are no cells or the body has become dynamic;
        // the sphere stays in the static list either way.
        (void)grid_.InsertStatic(sphere);
        staticSpheres_.push_back(sphere);
    }
    pendingStaticSpheres_.clear();
    appendAll(planes_, pendingPlanes_);
}

void PhysicsWorld::flushRemovals_() {
    for (ColliderSphere* sphere : removedDynamicSpheres_) {
        if (takeOut(dynamicSpheres_, sphere)) {
            delete sphere;
        }
    }
    for (ColliderSphere* sphere : removedStaticSpheres_) {
        // Only an active sphere is taken out of the grid: a pointer queued twice is gone
        // after its first turn and must not be read again.
        if (takeOut(staticSpheres_, sphere)) {
            grid_.Remove(sphere);
            delete sphere;
        }
    }
    for (ColliderPlane* plane : removedPlanes_) {
        if (takeOut(planes_, plane)) {
            delete plane;
        }
    }
    // Bodies last, so that colliders queued in the same frame are gone first.
    for (PhysicsBody* body : removedBodies_) {
        if (takeOut(bodies_, body)) {
            delete body;
        }
    }
    removedDynamicSpheres_.clear();
    removedStaticSpheres_.clear();
    removedPlanes_.clear();
    removedBodies_.clear();
}

KinematicBody* PhysicsWorld::AddKinematicBody(const Vector3& position, float restitution, float mass,
                                              float friction) {
    auto* body = new KinematicBody(position, restitution, PhysicsBody::Enabled, mass, friction);
    pendingBodies_.push_back(body);
    return body;
}

ColliderSphere* PhysicsWorld::AddSphere(PhysicsBody* body, const Matrix& local, float radius) {
    if (body == nullptr) {
        return nullptr;
    }
    auto* sphere = new ColliderSphere(body, local, radius);
    sphere->filedStatic_ = !body->IsDynamic();
    (sphere->filedStatic_ ? pendingStaticSpheres_ : pendingDynamicSpheres_).push_back(sphere);
    return sphere;
}

ColliderPlane* PhysicsWorld::AddPlane(PhysicsBody* body, const Vector3& p0, const Vector3& p1,
                                      const Vector3& p2, const Matrix& local) {
    if (body == nullptr) {
        return nullptr;
    }
    auto* plane = new ColliderPlane(body, p0, p1, p2, local);
    pendingPlanes_.push_back(plane);
    return plane;
}

void PhysicsWorld::RemoveBody(PhysicsBody* body) { removedBodies_.push_back(body); }

void PhysicsWorld::RemoveSphere(ColliderSphere* sphere) {
    // By the kind the sphere was added as: its body's flags may have changed since.
    (sphere->filedStatic_ ? removedStaticSpheres_ : removedDynamicSpheres_).push_back(sphere);
}

void PhysicsWorld::RemovePlane(ColliderPlane* plane) { removedPlanes_.push_back(plane); }

bool PhysicsWorld::SphereOverlapsStatic(const ColliderSphere& probe) {
    grid_.Query(probe, candidates_);
    for (Collider* candidate : candidates_) {
        const auto* sphere = dynamic_cast<const ColliderSphere*>(candidate);
        if (sphere != nullptr && sphere->body_->Has(PhysicsBody::Enabled) &&
            Physics::TestSpherePair(probe, *sphere, false)) {
            return true;
        }
    }
    return false;
}

void PhysicsWorld::Step(float dt) {
    for (PhysicsBody* body : bodies_) {
        body->UpdateContacts();
    }
    for (PhysicsBody* body : bodies_) {
        if (body->Has(PhysicsBody::Enabled) && !body->Has(PhysicsBody::DisplacementSet)) {
            body->displacement_ = body->velocity_ * dt;
        }
    }
    resolveCollisions_();
    integrate_();
}

void PhysicsWorld::resolveCollisions_() {
    runPhase([this] { return dynamicPairs_(); });
    runPhase([this] { return dynamicAgainstStatic_(); });
    runPhase([this] { return dynamicAgainstPlanes_(); });
    runPhase([this] { return HeightMapCollision::Resolve(dynamicSpheres_, true); });
}

bool PhysicsWorld::dynamicPairs_() {
    bool any = false;
    const std::size_t count = dynamicSpheres_.size();
    for (std::size_t i = 0; i < count; ++i) {
        const ColliderSphere& a = *dynamicSpheres_[i];
        PhysicsBody& bodyA = *a.body_;
        if (!bodyA.Has(PhysicsBody::Enabled) || !bodyA.IsDynamic()) {
            continue;
        }
        for (std::size_t j = i + 1; j < count; ++j) {
            const ColliderSphere& b = *dynamicSpheres_[j];
            PhysicsBody& bodyB = *b.body_;
            if (!bodyB.Has(PhysicsBody::Enabled) || (bodyA.flags_ & bodyB.flags_ & PairLayerMask) == 0 ||
                (bodyA.Has(PhysicsBody::CollisionLayerEnemy) && bodyB.Has(PhysicsBody::CollisionLayerEnemy))) {
                continue;
            }
            if (Physics::TestSpherePair(a, b, true)) {
                any = true;
                if (bodyA.Has(PhysicsBody::DisplacementSet) || bodyB.Has(PhysicsBody::DisplacementSet)) {
                    bodyA.flags_ |= PhysicsBody::DisplacementSet;
                    bodyB.flags_ |= PhysicsBody::DisplacementSet;
                }
            }
        }
    }
    return any;
}

bool PhysicsWorld::dynamicAgainstStatic_() {
    bool any = false;
    for (const ColliderSphere* a : dynamicSpheres_) {
        const PhysicsBody& mover = *a->body_;
        if (!mover.Has(PhysicsBody::Enabled) || !mover.Has(PhysicsBody::CollisionLayerEnvironment)) {
            continue;
        }
        grid_.Query(*a, candidates_);
        for (const Collider* candidate : candidates_) {
            const auto* sphere = dynamic_cast<const ColliderSphere*>(candidate);
            if (sphere != nullptr && meetsObstacle(mover, *sphere->body_)) {
                any |= Physics::TestSpherePair(*a, *sphere, false);
            }
        }
    }
    return any;
}

bool PhysicsWorld::dynamicAgainstPlanes_() {
    bool any = false;
    for (const ColliderSphere* a : dynamicSpheres_) {
        PhysicsBody& mover = *a->body_;
        if (!mover.Has(PhysicsBody::Enabled)) {
            continue;
        }
        for (const ColliderPlane* plane : planes_) {
            PhysicsBody& obstacle = *plane->body_;
            if (!meetsObstacle(mover, obstacle)) {
                continue;
            }
            if (plane->WorldNormal().Normalized().y > FloorNormalY) {
                continue;   // floors are the ground probes' business
            }
            if (Physics::TestSpherePlane(*a, *plane)) {
                any = true;
                mover.AddTouched(&obstacle);
                obstacle.AddTouched(&mover);
            } else {
                mover.AddNear(&obstacle);
                obstacle.AddNear(&mover);
            }
        }
    }
    return any;
}

void PhysicsWorld::integrate_() {
    for (PhysicsBody* body : bodies_) {
        if (!body->Has(PhysicsBody::Enabled) || !body->IsDynamic()) {
            continue;
        }
        body->previousPosition_ = body->position_;
        body->position_ += body->displacement_;
        if (body->Has(PhysicsBody::DisplacementSet)) {
            body->flags_ |= PhysicsBody::DisplacementSetLastStep;
        } else {
            body->flags_ &= ~PhysicsBody::DisplacementSetLastStep;
        }
        body->flags_ &= ~PhysicsBody::DisplacementSet;
    }
}

}  // namespace Quillmoor
