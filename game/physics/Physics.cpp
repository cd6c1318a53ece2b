#include "game/physics/Physics.h"

#include <cmath>

#include "engine/foundation/math/Matrix.h"
#include "game/physics/Collider.h"
#include "game/physics/PhysicsBody.h"

using Talvek::Matrix;
using Talvek::Vector3;

namespace Quillmoor {

namespace {

const float Sqrt2 = std::sqrt(2.0f);

Vector3 flattened(Vector3 v) {
    v.y = 0.0f;
    return v;
}

// The mover copies of a sphere and its body.
Physics::Mover moverOf(const ColliderSphere& sphere) {
    const PhysicsBody& body = *sphere.body_;
    return {sphere.Origin(), sphere.radius_, body.mass_,        body.friction_,
            body.restitution_, body.displacement_, body.velocity_};
}

void writeBack(PhysicsBody& body, const Physics::Mover& mover) {
    body.displacement_ = flattened(mover.displacement);
    body.velocity_ = flattened(mover.velocity);
}

// direction normalised times speed, or zero when direction is (almost) zero.
Vector3 alongOrZero(const Vector3& direction, float speed) {
    if (direction.LengthSquared() < Physics::EPS2) {
        return Vector3::Zero;
    }
    return direction.Normalized() * speed;
}

// The mass share of a body against its partner: all of it when the partner is static.
float share(float partnerMass, float numerator, float total) {
    return partnerMass == 0.0f ? 1.0f : numerator / total;
}

// The slide-and-bounce response of one side of a swept contact: the tangential remainder
// scaled by friction, the normal remainder by restitution, plus the given normal push.
void respondSwept(Physics::Mover& mover, const Vector3& tangential, const Vector3& normalPart,
                  float p, float q, float reflect, const Vector3& push, float t) {
    const Vector3 response = tangential * p + normalPart * (q + reflect) + push;
    const float speed = mover.velocity.Length();
    mover.displacement = response + mover.displacement * t;
    mover.velocity = alongOrZero(response, std::sqrt(q * q + p * p) * speed / Sqrt2);
}

}  // namespace

bool Physics::TestSpherePair(const ColliderSphere& a, const ColliderSphere& b, bool bothMovable) {
    PhysicsBody& bodyA = *a.body_;
    PhysicsBody& bodyB = *b.body_;
    const float height = bodyA.position_.y;
    if (!bodyB.IsDynamic()) {
        bodyA.MoveTo({bodyA.position_.x, 0.0f, bodyA.position_.z});
    }
    const bool hit = TestSphereSphere(a, b, bothMovable);
    bodyA.MoveTo({bodyA.position_.x, height, bodyA.position_.z});
    if (hit) {
        bodyA.AddTouched(&bodyB);
        bodyB.AddTouched(&bodyA);
    } else {
        bodyA.AddNear(&bodyB);
        bodyB.AddNear(&bodyA);
    }
    return hit;
}

bool Physics::TestSphereSphere(const ColliderSphere& a, const ColliderSphere& b, bool bothMovable) {
    Mover moverA = moverOf(a);
    Mover moverB = moverOf(b);
    if (!SweepSpheres(moverA, moverB, bothMovable)) {
        return false;
    }
    writeBack(*a.body_, moverA);
    writeBack(*b.body_, moverB);
    return true;
}

bool Physics::SweepSpheres(Mover& a, Mover& b, bool bothMovable) {
    const float reach = a.radius + b.radius;
    const float reach2 = reach * reach;
    Vector3 between = b.centre - a.centre;
    const Vector3 motion = a.displacement - b.displacement;
    const float restitution = (a.restitution + b.restitution) / 2.0f;
    const float totalMass = a.mass + b.mass;

    if (between.LengthSquared() < reach2) {
        // Already overlapping: push apart along the centre line. Each body's share is its
        // own mass fraction here.
        Vector3 n;
        if (between.LengthSquared() < EPS2) {
            n = Vector3::UnitX * reach;
            between = n;
        } else {
            n = between.Normalized();
            between = n * reach;
        }
        const Vector3 mid = (a.centre + b.centre) / 2.0f;
        if (a.mass != 0.0f) {
            const float s = share(b.mass, a.mass, totalMass);
            a.displacement = bothMovable ? n * (-s / 32.0f)
                                         : mid - between * s - n * ContactOffset - a.centre;
            a.velocity = alongOrZero(a.displacement, a.velocity.Length() * restitution);
        }
        if (b.mass == 0.0f) {
            return true;
        }
        const float s = share(a.mass, b.mass, totalMass);
        b.displacement = bothMovable ? n * (s / 32.0f)
                                     : mid + between * s + n * ContactOffset - b.centre;
        b.velocity = alongOrZero(b.displacement, b.velocity.Length() * restitution);
        return true;
    }

    const float motion2 = motion.LengthSquared();
    if (motion2 < EPS2) {
        return false;
    }
    const Vector3 direction = motion.Normalized();
    const float along = direction.Dot(between);
    if (reach2 < between.LengthSquared() && along < 0.0f) {
        return false;
    }
    const float miss2 = between.LengthSquared() - along * along;
    if (reach2 < miss2) {
        return false;
    }
    const float t = (along - std::sqrt(reach2 - miss2)) / std::sqrt(motion2);
    if (t < 0.0f || t > 1.0f) {
        return false;
    }

    const float sa = share(b.mass, b.mass, totalMass);
    const float sb = share(a.mass, a.mass, totalMass);
    const float grip = 1.0f - (a.friction + b.friction) / 2.0f;
    const Vector3 contact = a.centre + motion * t;
    const Vector3 end = a.centre + motion;
    Vector3 n = contact - b.centre;
    n = n.LengthSquared() < EPS ? Vector3::UnitX : n.Normalized();
    const Vector3 tangent(-n.z, 0.0f, n.x);
    const Vector3 tangential = tangent * (end - contact).Dot(tangent);
    const Vector3 normalPart = n * (contact - end).Dot(n);

    if (a.mass != 0.0f) {
        respondSwept(a, tangential, normalPart, grip * sa, restitution * sa, 0.5f,
                     n * ContactOffset, t);
    }
    if (b.mass == 0.0f) {
        return true;
    }
    respondSwept(b, tangential, normalPart, -grip * sb, -restitution * sb, -0.5f,
                 n * -ContactOffset, t);
    return true;
}

bool Physics::TestSphereLine(const ColliderSphere& a, const ColliderLine& l, bool respond) {
    Mover moverA = moverOf(a);
    if (a.body_->Has(PhysicsBody::MovingStaticBody)) {
        moverA.mass = 1.0f;
    }
    const PhysicsBody& lineBody = *l.body_;
    Mover moverL{l.Origin(),           l.radius_,           lineBody.mass_,
                 lineBody.friction_,   lineBody.restitution_, lineBody.displacement_,
                 lineBody.velocity_};
    const bool hit =
        SweepSphereSegment(moverA, moverL, l.WorldP0(), l.WorldP1(), l.normal_, respond);
    if (hit && respond) {
        writeBack(*a.body_, moverA);
        writeBack(*l.body_, moverL);
    }
    return hit;
}

bool Physics::SweepSphereSegment(Mover& a, Mover& line, const Vector3& s0, const Vector3& s1,
                                 const Vector3& normal, bool respond) {
    const Vector3 motion = a.displacement - line.displacement;
    const float reach = a.radius + line.radius;
    const float approach = normal.Dot(motion);
    if (approach >= 0.0f || motion.LengthSquared() < EPS2) {
        return false;
    }
    const Vector3 segment = s1 - s0;
    if (segment.LengthSquared() < EPS2) {
        return false;
    }
    const Vector3 along = segment.Normalized();
    // The segment moved out by the reach and lengthened by the line's thickness at both ends.
    const Vector3 start = s0 + normal * reach - along * line.radius;
    const Vector3 stop = s1 + normal * reach + along * line.radius;
    const Vector3 offsetSegment = stop - start;
    const float t = (start - a.centre).Dot(normal) / approach;
    if (t < 0.0f || t > 1.0f) {
        return false;
    }
    const Vector3 contact = a.centre + motion * t;
    const float position = (contact - start).Dot(offsetSegment);
    if (position < 0.0f || position > offsetSegment.LengthSquared()) {
        return false;
    }
    if (!respond) {
        return true;
    }

    const float totalMass = a.mass + line.mass;
    const float sa = share(line.mass, line.mass, totalMass);
    const float sl = share(a.mass, a.mass, totalMass);
    const float grip = 1.0f - (a.friction + line.friction) / 2.0f;
    const float restitution = (a.restitution + line.restitution) / 2.0f;
    const Vector3 end = a.centre + motion;
    const Vector3 tangential = along * (end - contact).Dot(along);
    const Vector3 normalPart = normal * (contact - end).Dot(normal);
    if (a.mass != 0.0f) {
        respondSwept(a, tangential, normalPart, grip * sa, restitution * sa, 0.0f,
                     normal * ContactOffset, t);
    }
    if (line.mass == 0.0f) {
        return true;
    }
    respondSwept(line, tangential, normalPart, -grip * sl, -restitution * sl, 0.0f,
                 normal * -ContactOffset, t);
    return true;
}

bool Physics::TestSpherePlane(const ColliderSphere& a, const ColliderPlane& p) {
    const PhysicsBody& planeBody = *p.body_;
    const Vector3 centre = a.Origin();
    const Vector3 planeOrigin = p.Origin();
    if (!planeBody.Has(PhysicsBody::UnboundedPlanes)) {
        const float bound = a.boundingRadius_ + p.boundingRadius_;
        if ((centre - planeOrigin).LengthSquared() > bound * bound) {
            return false;
        }
    }
    const Matrix rotation = p.Rotation();
    Vector3 motion = a.body_->displacement_ - planeBody.displacement_;
    Vector3 n = p.normal_;
    n = rotation.TransformVector(n).Normalized();
    if (motion.Dot(n) >= 0.0f) {
        return false;
    }
    const Vector3 edge1 = p.p1_ - p.p0_;
    const Vector3 edge2 = p.p2_ - p.p0_;
    if (edge1.LengthSquared() < EPS2 || edge2.LengthSquared() < EPS2) {
        return false;   // a zero-length edge has no direction to widen the plane along
    }
    // The parallelogram widened by the sphere's radius on every side and moved out by it.
    const float r = a.radius_;
    const Vector3 u1 = edge1.Normalized() * r;
    const Vector3 u2 = edge2.Normalized() * r;
    auto turned = [&rotation](Vector3 v) { return rotation.TransformVector(v); };
    const Vector3 corner = turned(p.p0_ - u1 - u2);
    const Quad quad{planeOrigin + corner + n * r, turned(p.p1_ + u1 - u2) - corner + n * r,
                    turned(p.p2_ - u1 + u2) - corner + n * r, n};
    Vector3 velocity = a.body_->velocity_;
    float depth = 0.0f;
    if (!SweepPointQuad(centre, motion, velocity, quad, depth, true)) {
        return false;
    }
    a.body_->displacement_ = flattened(motion + planeBody.displacement_);
    a.body_->velocity_ = flattened(velocity);
    return true;
}

bool Physics::SweepPointQuad(const Vector3& origin, Vector3& direction, Vector3& velocity,
                             const Quad& quad, float& depth, bool respond, Vector3* point) {
    const float approach = -direction.Dot(quad.normal);
    if (approach == 0.0f) {
        return false;   // moving along the plane never crosses it
    }
    const float h = (origin - quad.base).Dot(quad.normal) / approach;
    const Vector3 crossing = origin + direction * h;
    Vector3 end = origin + direction;
    depth = (crossing - end).Dot(quad.normal);
    if (point != nullptr) {
        *point = crossing;
    }
    if (h < 0.0f || h > 1.0f) {
        return false;
    }
    const Vector3 r = crossing - quad.base;
    const float s = r.Dot(quad.edge1);
    const float t = r.Dot(quad.edge2);
    if (s < 0.0f || t < 0.0f || s > quad.edge1.LengthSquared() || t > quad.edge2.LengthSquared()) {
        return false;
    }
    if (!respond) {
        return true;
    }
    // Sloped planes also push sideways, by their horizontal normal times |n.y| / 8.
    const Vector3 sidePush =
        Vector3(quad.normal.x, 0.0f, quad.normal.z) * std::fabs(quad.normal.y * 0.125f);
    end += quad.normal * (depth + ContactOffset) + sidePush;
    direction = end - origin;
    const Vector3 slide = end - crossing;
    const float speed = velocity.Length();
    velocity = slide.LengthSquared() >= EPS ? slide.Normalized() * speed : quad.normal * speed;
    return true;
}

}  // namespace Quillmoor
