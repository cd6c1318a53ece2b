// The intersection tests of the physics world: a sphere (or a point) moving over one step
// against one obstacle. Each test finds whether the swept path meets the obstacle within the
// step and, when asked, rewrites the displacement and velocity of the bodies involved so
// that they stop at the contact and slide or bounce off; what it writes has its vertical
// component cleared, which keeps the simulation in the ground plane. The solvers work on
// the caller's copies only. Nothing allocates; update thread only (the shared wall and probe
// shapes are moved into place before each use).
#pragma once

#include "engine/foundation/math/Math.h"
#include "engine/foundation/math/Vector3.h"

namespace Quillmoor {

class ColliderLine;
class ColliderPlane;
class ColliderSphere;
class PhysicsBody;

class Physics {
public:
    static constexpr float EPS = Talvek::Math::EPSILON;
    static constexpr float EPS2 = EPS * EPS;
    static constexpr float ContactOffset = 1.0f / 256.0f;   // gap left in front of a contact

    // One side of a solver: copies of what a test reads from a collider and its body.
    // The solvers change only displacement and velocity.
    struct Mover {
        Talvek::Vector3 centre;
        float radius = 0.0f;
        float mass = 0.0f;
        float friction = 0.0f;
        float restitution = 0.0f;
        Talvek::Vector3 displacement;
        Talvek::Vector3 velocity;
    };

    // A parallelogram base + s edge1 + t edge2 (s, t in [0, 1]) with its normal.
    struct Quad {
        Talvek::Vector3 base;
        Talvek::Vector3 edge1;
        Talvek::Vector3 edge2;
        Talvek::Vector3 normal;
    };

    // The sphere pair test of the world's phases: a is tested on the ground plane against a
    // static b, both bodies record each other as touched (hit) or near (miss).
    static bool TestSpherePair(const ColliderSphere& a, const ColliderSphere& b, bool bothMovable);
    // Sweeps a against b and writes the four results back flattened on a hit.
    static bool TestSphereSphere(const ColliderSphere& a, const ColliderSphere& b, bool bothMovable);
    // Sweeps a against a wall line; on a hit with respond, writes both bodies back flattened.
    // A MovingStaticBody mover counts with mass 1.
    static bool TestSphereLine(const ColliderSphere& a, const ColliderLine& l, bool respond);
    // Sweeps a against a plane collider; only a's body changes. A plane with a zero-length
    // edge never blocks.
    static bool TestSpherePlane(const ColliderSphere& a, const ColliderPlane& p);

    // Two spheres over one step: pushed apart when they overlap already, else stopped at
    // first contact with the rest of the motion slid and bounced by the shares of mass.
    static bool SweepSpheres(Mover& a, Mover& b, bool bothMovable);
    // A sphere against the segment s0..s1 of thickness line.radius that blocks from the side
    // its normal points to; line.centre is not read.
    static bool SweepSphereSegment(Mover& a, Mover& line, const Talvek::Vector3& s0,
                                   const Talvek::Vector3& s1, const Talvek::Vector3& normal,
                                   bool respond);
    // A point moving from origin by direction against a quad. depth receives the end point's
    // distance behind the quad's plane and point (when given) the crossing of the plane, both
    // written before any rejection. With respond, direction is turned to end 1/256 in front
    // of the plane and velocity along the remaining path.
    static bool SweepPointQuad(const Talvek::Vector3& origin, Talvek::Vector3& direction,
                               Talvek::Vector3& velocity, const Quad& quad, float& depth,
                               bool respond, Talvek::Vector3* point = nullptr);
};

}  // namespace Quillmoor
