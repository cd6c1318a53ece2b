// The one simulation scene of the game: owns every physics body and collider of the loaded
// level, moves the bodies once per frame and keeps them out of each other, out of the static
// spheres, off the wall planes and inside the tile walls. The game state builds it after a
// world has loaded, steps it every frame (then commits the additions and flushes the
// removals) and clears it when the world unloads. Entity systems add objects and queue their
// removal; both wait on pending lists until the commit or flush at the end of the frame, so
// no pass ever sees its list change. The world deletes what it owns at the flush and at
// Clear; callers keep plain pointers and drop them once the removal is flushed.
// One thread at a time: the load and unload at the frame handshake on the main thread, the
// step and the entity hooks on the update thread. Nothing here locks.
#pragma once

#include <vector>

#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Vector3.h"
#include "game/physics/PhysicsGrid.h"

namespace Quillmoor {

class Collider;
class ColliderPlane;
class ColliderSphere;
class KinematicBody;
class PhysicsBody;

class PhysicsWorld {
public:
    // The world, created on first use and freed by an exit hook.
    static PhysicsWorld& Instance();

    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Takes the loaded tile map's size and cell flags (also for the tile walls), files the
    // static spheres in a fresh grid and commits the pending additions. Does nothing while
    // no tile map is loaded.
    void Build();
    // Flushes the removals, deletes every object (the pending additions too) and empties the
    // lists, the tile-wall state and the grid.
    void Clear();
    // One step of dt seconds: contact bookkeeping, displacements from velocities, the four
    // collision phases, integration.
    void Step(float dt);
    // Moves the pending additions into the active lists (static spheres into the grid too).
    void commitPending_();
    // Takes the queued objects out of the active lists and deletes them, colliders before
    // bodies; one that is not active (or queued twice) is left alone.
    void flushRemovals_();

    // A pending kinematic body at position, flags Enabled only.
    KinematicBody* AddKinematicBody(const Talvek::Vector3& position, float restitution, float mass,
                                    float friction);
    // A pending sphere on body, dynamic or static by the body as it is now; null for a null body.
    ColliderSphere* AddSphere(PhysicsBody* body, const Talvek::Matrix& local, float radius);
    // A pending plane through three corners; null for a null body.
    ColliderPlane* AddPlane(PhysicsBody* body, const Talvek::Vector3& p0, const Talvek::Vector3& p1,
                            const Talvek::Vector3& p2, const Talvek::Matrix& local);
    // Queue an object for deletion at the next flush. A sphere goes by the kind it was added as.
    void RemoveBody(PhysicsBody* body);
    void RemoveSphere(ColliderSphere* sphere);
    void RemovePlane(ColliderPlane* plane);

    // True when probe, placed by its body and swept by the body's displacement, touches an
    // enabled static sphere of the grid. The pair test responds on the probe's body and
    // records touched or near: use a probe body of your own.
    bool SphereOverlapsStatic(const ColliderSphere& probe);

    const std::vector<ColliderPlane*>& Planes() const { return planes_; }
    const std::vector<PhysicsBody*>& Bodies() const { return bodies_; }
    const std::vector<ColliderSphere*>& DynamicSpheres() const { return dynamicSpheres_; }
    const std::vector<ColliderSphere*>& StaticSpheres() const { return staticSpheres_; }
    const PhysicsGrid& Grid() const { return grid_; }
    unsigned Width() const { return width_; }
    unsigned Depth() const { return depth_; }

private:
    PhysicsWorld();
    ~PhysicsWorld();
    static void destroyInstance_();

    void resolveCollisions_();
    void integrate_();
    // One iteration of each collision phase; true when any pair hit.
    bool dynamicPairs_();
    bool dynamicAgainstStatic_();
    bool dynamicAgainstPlanes_();

    unsigned width_ = 0;
    unsigned depth_ = 0;
    std::vector<PhysicsBody*> bodies_;
    std::vector<PhysicsBody*> pendingBodies_;
    std::vector<PhysicsBody*> removedBodies_;
    std::vector<ColliderSphere*> dynamicSpheres_;
    std::vector<ColliderSphere*> pendingDynamicSpheres_;
    std::vector<ColliderSphere*> removedDynamicSpheres_;
    std::vector<ColliderSphere*> staticSpheres_;
    std::vector<ColliderSphere*> pendingStaticSpheres_;
    std::vector<ColliderSphere*> removedStaticSpheres_;
    std::vector<ColliderPlane*> planes_;
    std::vector<ColliderPlane*> pendingPlanes_;
    std::vector<ColliderPlane*> removedPlanes_;
    PhysicsGrid grid_;
    std::vector<Collider*> candidates_;   // scratch of the grid queries, kept between steps
};

}  // namespace Quillmoor
