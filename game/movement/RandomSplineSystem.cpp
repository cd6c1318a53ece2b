/*
 * Each component slides a window of four control points along and reads its place on the curve
 * from them. AwakeComponent fills the window; Update then evaluates the curve, writes the
 * transform and advances the parameter, and when that reaches 1 shift_ moves the points down one
 * place and makes a new last one. Wander points come from nextPoint_, which turns the latest
 * direction at random and corrects the result against centre_. Speed is a separate blend of two
 * stored speeds, read in Update and restarted by ChangeSpeed.
 */
#include "game/movement/RandomSplineSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/math/Angle.h"
#include "engine/foundation/math/Interpolation.h"
#include "engine/foundation/math/Math.h"
#include "engine/foundation/math/Vector2.h"
#include "game/movement/MoveTarget.h"

namespace Quillmoor {

namespace {

const Talvek::SystemRegistrar randomSplineRegistrar(RandomSplineSystem::Id, &RandomSplineSystem::Create);

// The rows C0..C3 of the uniform B-spline basis times the four points.
void basis(const Talvek::Vector3 (&p)[4], Talvek::Vector3 (&c)[4]) {
    // At t = 1 the four rows add up to (p1 + 4 p2 + p3) / 6, which is C3 of the next segment once
    // the points have moved down one place, so the path has no jump at shift_. The curve passes
    // near its control points, not through them.
    c[0] = (-1.0f * p[0] + 3.0f * p[1] - 3.0f * p[2] + p[3]) / 6.0f;
    c[1] = (3.0f * p[0] - 6.0f * p[1] + 3.0f * p[2]) / 6.0f;
    c[2] = (-3.0f * p[0] + 3.0f * p[2]) / 6.0f;
    c[3] = (p[0] + 4.0f * p[1] + p[2]) / 6.0f;
}

float blend(float base, float target, float timer, float time) {
    const float a = time > 0.0f ? std::clamp(timer / time, 0.0f, 1.0f) : 1.0f;
    return Talvek::Interpolation::Linear(a) * (target - base) + base;
}

}  // namespace

Talvek::EntitySystem* RandomSplineSystem::Create() { return new RandomSplineSystem; }

bool RandomSplineSystem::Init() {
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<nullptr>(body_);
    RegisterColumn<&defaultPoint_>(anchor_);
    RegisterColumn<&defaultPoint_>(p0_);
    RegisterColumn<&defaultPoint_>(p1_);
    RegisterColumn<&defaultPoint_>(p2_);
    RegisterColumn<&defaultPoint_>(p3_);
    RegisterColumn<&defaultCounter_>(counter_);
    RegisterColumn<&defaultFlag_>(aroundPlayer_);
    RegisterColumn<&defaultFlag_>(active_);
    RegisterColumn<&defaultOne_>(radius_);
    RegisterColumn<&defaultHeightRange_>(heightRange_);
    RegisterColumn<&defaultZero_>(t_);
    RegisterColumn<&defaultOne_>(baseSpeed_);
    RegisterColumn<&defaultMaxTurn_>(maxTurn_);
    RegisterColumn<&defaultOne_>(targetSpeed_);
    RegisterColumn<&defaultOne_>(changeTime_);
    RegisterColumn<&defaultOne_>(changeTimer_);
    return PostInit();
}

bool RandomSplineSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<RandomSplineSystem, &RandomSplineSystem::Update>(this));
    return true;
}

Talvek::Vector3 RandomSplineSystem::BSplinePoint(const Talvek::Vector3 (&p)[4], float t) {
    if (t > 1.0f) {
        return Talvek::Vector3(0, 0, 0);
    }
    Talvek::Vector3 c[4];
    basis(p, c);
    return c[0] * (t * t * t) + c[1] * (t * t) + c[2] * t + c[3];
}

Talvek::Vector3 RandomSplineSystem::BSplineTangent(const Talvek::Vector3 (&p)[4], float t) {
    if (t > 1.0f) {
        return Talvek::Vector3(0, 0, 0);
    }
    Talvek::Vector3 c[4];
    basis(p, c);
    return c[0] * (3.0f * t * t) + c[1] * (2.0f * t) + c[2];
}

void RandomSplineSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    const Talvek::EntityHandle entity = ComponentEntity(i);
    transform_[i] = entity.Get<Talvek::TransformHandle>();
    body_[i] = entity.Get<KinematicBodyHandle>();
    const Talvek::TransformHandle player = NamedTransform(entity, "Player");
    // One player transform serves the whole system; a lookup that finds nothing leaves the earlier
    // one in place.
    if (player.Exists()) {
        player_ = player;
    }
    if (transform_[i].Exists()) {
        transform_[i].RecomputeWorld();
        anchor_[i] = transform_[i].WorldPosition();
    }
    // The order matters: nextPoint_ measures against the anchor and takes its heading from the two
    // points before.
    p0_[i] = anchor_[i];
    p1_[i] = p0_[i] + randomOffset_(i);
    p2_[i] = nextPoint_(i, p0_[i], p1_[i]);
    p3_[i] = nextPoint_(i, p1_[i], p2_[i]);
}

Talvek::Vector3 RandomSplineSystem::centre_(unsigned i) const {
    if (aroundPlayer_[i] != 0 && player_.Exists()) {
        return player_.WorldPosition() + Talvek::Vector3(0, 0.5f, 0);
    }
    return anchor_[i];
}

Talvek::Vector3 RandomSplineSystem::randomOffset_(unsigned i) const {
    const float r = Talvek::Math::Random(0.01f, radius_[i]);
    const float angle = Talvek::Math::Random(0.0f, Talvek::Math::TAU);
    const float dy = Talvek::Math::Random(-heightRange_[i], heightRange_[i]) + (aroundPlayer_[i] != 0 ? 0.5f : 0.0f);
    return Talvek::Vector3(std::sin(angle) * r, dy, std::cos(angle) * r);
}

Talvek::Vector3 RandomSplineSystem::randomTurn_(unsigned i, const Talvek::Vector3& direction) const {
    const float s = Talvek::Math::Random(0.0f, 1.0f);
    // The size of the turn and its side are drawn separately. Only x and z are rotated, so a slope
    // carries on from point to point until clampHeight_ levels it.
    float a = Talvek::Math::Random(0.0f, Talvek::Degree(maxTurn_[i]).Radians());
    if (s > 0.5f) {
        a = -a;
    }
    const Talvek::Vector3 turned(direction.x * std::cos(a) - direction.z * std::sin(a), direction.y,
                                 direction.x * std::sin(a) + direction.z * std::cos(a));
    // Coincident points give no direction: head along +x rather than nowhere.
    return UnitOr(turned, Talvek::Vector3(1, 0, 0));
}

void RandomSplineSystem::KeepInside(const Talvek::Vector3& c, float radius, const Talvek::Vector3& previous,
                                    Talvek::Vector3& point) {
    // With radius 4 and previous 3 from the centre, a point 6 out comes back to 3, while one 10
    // out ends at 5, still outside. A point nearer the centre than previous is already returning
    // and stays.
    const float out = std::hypot(point.x - c.x, point.z - c.z);
    if (out <= radius || std::hypot(previous.x - c.x, previous.z - c.z) > out) {
        return;
    }
    point.x = (point.x + c.x) * 0.5f;
    point.z = (point.z + c.z) * 0.5f;
}

void RandomSplineSystem::clampHeight_(unsigned i, Talvek::Vector3& point) const {
    // A point outside the band goes to the centre's height, not to the band's edge: with centre 2
    // and range 0.5, 2.6 becomes 2 and 2.4 stays.
    const float h = centre_(i).y;
    if (std::fabs(h - point.y) > heightRange_[i]) {
        point.y = h;
    }
}

Talvek::Vector3 RandomSplineSystem::nextPoint_(unsigned i, const Talvek::Vector3& before,
                                               const Talvek::Vector3& from) const {
    const float r = Talvek::Math::Random(0.75f * radius_[i], radius_[i]);
    Talvek::Vector3 point = from + r * randomTurn_(i, from - before);
    KeepInside(centre_(i), radius_[i], from, point);
    clampHeight_(i, point);
    return point;
}

float RandomSplineSystem::currentSpeed_(unsigned i) const {
    return blend(baseSpeed_[i], targetSpeed_[i], changeTimer_[i], changeTime_[i]);
}

// Counter 0 goes on wandering; 1 and 2 make the swoop's two points; from 3 up the points wander
// again while the counter keeps rising, and nothing here sets it back to 0. Without a player the
// swoop aims at the anchor.
void RandomSplineSystem::shift_(unsigned i) {
    p0_[i] = p1_[i];
    p1_[i] = p2_[i];
    p2_[i] = p3_[i];
    const Talvek::Vector3 player = player_.Exists() ? player_.WorldPosition() : centre_(i);
    switch (counter_[i]) {
    case 0:
        p3_[i] = nextPoint_(i, p1_[i], p2_[i]);
        break;
    case 1:
        // As P3 this point weighs at most a sixth. Its weight peaks at four sixths two segments
        // later, so the curve nears where the player was at this moment.
        p3_[i] = player;
        counter_[i] = 2;
        break;
    case 2: {
        Talvek::Vector3 d = p2_[i] - p1_[i];
        d.y = player.y + 0.5f;
        p3_[i] = p2_[i] + d;
        counter_[i] = 3;
        break;
    }
    default:
        p3_[i] = nextPoint_(i, p1_[i], p2_[i]);
        ++counter_[i];
        break;
    }
}

void RandomSplineSystem::Update(float dt) {
    const unsigned count = ComponentCount();
    for (unsigned i = 0; i < count; ++i) {
        if (!IsActive(i) || active_[i] == 0 || !transform_[i].Exists()) {
            continue;
        }
        const Talvek::Vector3 p[4] = {p0_[i], p1_[i], p2_[i], p3_[i]};
        const float t = std::max(t_[i], 0.0f);
        const Talvek::Vector3 position = BSplinePoint(p, t);
        const Talvek::Vector3 tangent = BSplineTangent(p, t);
        float length = tangent.Length();
        if (body_[i].Exists()) {
            body_[i].Velocity(Talvek::Vector3(0, 0, 0));
        }
        transform_[i].WorldPosition(position);
        if (length > Talvek::Math::EPSILON) {
            // Yaw 0 faces -z and 90 faces +x: tangent (1, 0, 0) gives v = (0, 1), whose acos is 90
            // degrees. A vertical tangent divides 0 by 0, and the finite test then keeps the old
            // heading.
            Talvek::Vector2 v(-tangent.z, tangent.x);
            v /= std::sqrt(v.LengthSquared());
            if (std::isfinite(v.x)) {
                float yaw = std::acos(std::clamp(v.x, -1.0f, 1.0f));
                if (!(v.y > 0.0f)) {
                    yaw = -yaw;
                }
                transform_[i].Rotation(Talvek::Vector3(0, Talvek::Radian(yaw).Degrees(), 0));
            }
        } else {
            length = 1.0f;   // coincident points: step as if along a unit tangent, keep the heading
        }
        const float a = changeTime_[i] > 0.0f ? std::clamp(changeTimer_[i] / changeTime_[i], 0.0f, 1.0f) : 1.0f;
        const float speed = currentSpeed_(i);
        if (a == 1.0f) {
            baseSpeed_[i] = targetSpeed_[i];
        }
        changeTimer_[i] += dt;
        // The tangent's length is the distance per unit of t, so dividing by it makes speed world
        // units per second: length 4, speed 2 and dt 0.1 add 0.05 to t, about 0.2 units of path.
        t_[i] += dt / length * speed;
        if (t_[i] >= 1.0f) {
            // The fraction carries over, so 1.04 goes on at 0.04; 2.3 goes on at 0.3 after a
            // single shift.
            t_[i] -= std::floor(t_[i]);
            shift_(i);
        }
    }
}

Talvek::Vector3& RandomSplineHandle::Point(int n) const {
    std::vector<Talvek::Vector3>* columns[4] = {&system_->p0_, &system_->p1_, &system_->p2_, &system_->p3_};
    // Numbers outside 0..3 take the nearest end point.
    return (*columns[std::clamp(n, 0, 3)])[*component_];
}

void RandomSplineHandle::ChangeSpeed(float speed, float time) {
    RandomSplineSystem& s = *system_;
    const unsigned i = *component_;
    if (speed == s.targetSpeed_[i]) {
        return;
    }
    // Read first, because currentSpeed_ uses the fields overwritten below.
    const float current = s.currentSpeed_(i);
    s.baseSpeed_[i] = s.targetSpeed_[i];
    s.changeTime_[i] = time;
    s.targetSpeed_[i] = speed;
    // A blend to a standstill has no fraction to resume from: it starts at its beginning.
    s.changeTimer_[i] = speed != 0.0f ? current / speed * time : 0.0f;
}

}  // namespace Quillmoor
