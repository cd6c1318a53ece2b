/*
 * Moves each boid of the component columns once a frame, either by steering it among the others or
 * by gliding it back to its goal. AwakeComponent fills position_, rotation_ and the transform
 * handles that the update needs. Update gathers the active boids and their headings, then hands
 * each boid to flock_ or glideHome_ by its enable_ flag. Both work on position_ and write it to
 * the transform afterwards. Boids are stepped in place and in order, so later ones already see the
 * new positions of earlier ones. The handle's Enable prepares the return columns that glideHome_
 * reads.
 */
#include "game/movement/FlockingSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/math/Angle.h"
#include "engine/foundation/math/Interpolation.h"
#include "engine/foundation/math/Math.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Vector4.h"
#include "engine/world/World.h"
#include "game/movement/MoveTarget.h"

namespace Quillmoor {

namespace {

const Talvek::SystemRegistrar flockingRegistrar(FlockingSystem::Id, &FlockingSystem::Create);

// Squared lengths are compared with this, which spares a square root for pairs and velocities that
// are too short to have a direction.
constexpr float EPSILON_SQUARED = Talvek::Math::EPSILON * Talvek::Math::EPSILON;

Talvek::Vector3 unitOrZero(const Talvek::Vector3& v) { return UnitOr(v, Talvek::Vector3(0, 0, 0)); }

float degrees(float radians) { return Talvek::Radian(radians).Degrees(); }

// The Euler angles (degrees) of a boid heading along the unit direction f, rolled by roll.
Talvek::Vector3 facing(const Talvek::Vector3& f, float roll) {
    // The clamp keeps rounding from pushing f.y past 1, where asin gives NaN. The 90 added to the
    // yaw makes -z the zero direction: f = (0, 0, -1) gives atan2 = -90 and a yaw of 0, while f =
    // (1, 0, 0) gives 90. A climbing boid gets a negative pitch.
    return Talvek::Vector3(-degrees(std::asin(std::clamp(f.y, -1.0f, 1.0f))), degrees(std::atan2(f.z, f.x)) + 90.0f,
                           roll);
}

}  // namespace

// The lambda runs during static initialisation and the bool merely holds its result. Each
// attribute ties an authored name to a column and to the default that Init registers for the same
// column.
const bool FlockingSystem::attributesRegistered_ = [] {
    using S = FlockingSystem;
    RegisterAttribute<S, uint32_t, &S::enable_, &defaultEnable_>("Enable");
    RegisterAttribute<S, float, &S::offsetY_, &defaultOffsetY_>("OffsetY");
    RegisterAttribute<S, FixedString, &S::goalName_, &defaultGoalName_>("GoalName");
    RegisterAttribute<S, float, &S::speed_, &defaultSpeed_>("Speed");
    RegisterAttribute<S, float, &S::steerFactor_, &defaultSteerFactor_>("SteerFactor");
    RegisterAttribute<S, float, &S::rollFactor_, &defaultRollFactor_>("RollFactor");
    RegisterAttribute<S, float, &S::goalFactor_, &defaultGoalFactor_>("GoalFactor");
    RegisterAttribute<S, float, &S::cohesionFactor_, &defaultCohesionFactor_>("CohesionFactor");
    RegisterAttribute<S, float, &S::cohesionRadius_, &defaultCohesionRadius_>("CohesionRadius");
    RegisterAttribute<S, float, &S::alignmentFactor_, &defaultAlignmentFactor_>("AlignmentFactor");
    RegisterAttribute<S, float, &S::alignmentRadius_, &defaultAlignmentRadius_>("AlignmentRadius");
    RegisterAttribute<S, float, &S::separationFactor_, &defaultSeparationFactor_>("SeparationFactor");
    RegisterAttribute<S, float, &S::separationRadius_, &defaultSeparationRadius_>("SeparationRadius");
    return true;
}();

Talvek::EntitySystem* FlockingSystem::Create() { return new FlockingSystem; }

// Columns are addressed by component index, so every per-boid vector has to be registered here.
// Those from transform_ onwards are runtime state without an attribute. The timer and duration
// share one default, which makes their ratio 1: a boid that starts switched off counts as returned
// and glideHome_ leaves it alone.
bool FlockingSystem::Init() {
    RegisterColumn<&defaultEnable_>(enable_);
    RegisterColumn<&defaultOffsetY_>(offsetY_);
    RegisterColumn<&defaultGoalName_>(goalName_);
    RegisterColumn<&defaultSpeed_>(speed_);
    RegisterColumn<&defaultSteerFactor_>(steerFactor_);
    RegisterColumn<&defaultRollFactor_>(rollFactor_);
    RegisterColumn<&defaultGoalFactor_>(goalFactor_);
    RegisterColumn<&defaultCohesionFactor_>(cohesionFactor_);
    RegisterColumn<&defaultCohesionRadius_>(cohesionRadius_);
    RegisterColumn<&defaultAlignmentFactor_>(alignmentFactor_);
    RegisterColumn<&defaultAlignmentRadius_>(alignmentRadius_);
    RegisterColumn<&defaultSeparationFactor_>(separationFactor_);
    RegisterColumn<&defaultSeparationRadius_>(separationRadius_);
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<nullptr>(goal_);
    RegisterColumn<&defaultReturn_>(returnTimer_);
    RegisterColumn<&defaultReturn_>(returnDuration_);
    RegisterColumn<&defaultVector_>(returnStart_);
    RegisterColumn<&defaultVector_>(position_);
    RegisterColumn<&defaultVector_>(rotation_);
    RegisterColumn<&defaultVector_>(velocity_);
    return PostInit();
}

bool FlockingSystem::PostInit() {
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<FlockingSystem, &FlockingSystem::Update>(this));
    return true;
}

void FlockingSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    const Talvek::EntityHandle entity = ComponentEntity(i);
    transform_[i] = entity.Get<Talvek::TransformHandle>();
    // The world matrix is read only here. Afterwards position_ is the source and the transform the
    // output, so a flocking boid's transform moved by other code is overwritten at its next step.
    if (transform_[i].Exists()) {
        transform_[i].RecomputeWorld();
        Talvek::Vector3 scale;
        Talvek::Vector4 rotation;
        transform_[i].World().Decompose(position_[i], rotation, scale);
        rotation_[i] = Talvek::Vector4::QuaternionToEuler(rotation);
    }
    // The parent is the starting value that the lookup by name may replace, so an empty "GoalName"
    // leaves it in place.
    Talvek::EntityHandle goal = entity.Parent();
    if (!goalName_[i].Empty() && entity.GetWorld() != nullptr) {
        entity.GetWorld()->EntityByName(goal, goalName_[i].Str());
    }
    goal_[i] = Talvek::TransformHandle();
    goal_[i] = goal.Get<Talvek::TransformHandle>();
}

Talvek::Vector3 FlockingSystem::goalPoint_(unsigned a) const {
    if (!goal_[a].Exists()) {
        return Talvek::Vector3(0, 0, 0);
    }
    return goal_[a].WorldPosition() + Talvek::Vector3(0, offsetY_[a], 0);
}

// The unit heading of a velocity, or none for a boid standing (next to) still.
FlockingSystem::Heading FlockingSystem::headingOf_(const Talvek::Vector3& velocity) {
    // At or below the threshold the division would blow up rounding noise or divide by zero, so
    // the result stays not moving and alignment skips it.
    const float v2 = velocity.LengthSquared();
    if (v2 > EPSILON_SQUARED) {
        return {velocity / std::sqrt(v2), true};
    }
    return {};
}

void FlockingSystem::Update(float dt) {
    // Component indices need not be contiguous, so k counts entries of this list while the columns
    // take boids[k]. Boids that are switched off or lack a goal stay in the list, and flying boids
    // still steer by them.
    std::vector<unsigned> boids;
    ForEachActiveRun([&boids](unsigned begin, unsigned end) {
        for (unsigned i = begin; i < end; ++i) {
            boids.push_back(i);
        }
    });
    // Each boid's heading once per frame instead of once per neighbour that aligns with it;
    // a boid's entry follows its velocity as soon as it has flown, as the velocity itself does.
    std::vector<Heading> headings(boids.size());
    for (std::size_t k = 0; k < boids.size(); ++k) {
        headings[k] = headingOf_(velocity_[boids[k]]);
    }
    for (std::size_t k = 0; k < boids.size(); ++k) {
        const unsigned a = boids[k];
        // A boid without a goal (no named goal, no parent with a transform) stays put.
        if (!transform_[a].Exists() || !goal_[a].Exists()) {
            continue;
        }
        if (enable_[a] != 0) {
            flock_(a, boids, headings, dt);
            headings[k] = headingOf_(velocity_[a]);
        } else {
            glideHome_(a, dt);
        }
    }
}

void FlockingSystem::flock_(unsigned a, const std::vector<unsigned>& boids, const std::vector<Heading>& headings,
                            float dt) {
    // Taken as a copy before the move, so all distances and directions of this step start from the
    // same point.
    const Talvek::Vector3 p = position_[a];
    Talvek::Vector3 centre(0, 0, 0), separation(0, 0, 0), alignment(0, 0, 0);
    unsigned count = 0;
    const float cohesion2 = cohesionRadius_[a] * cohesionRadius_[a];
    const float separation2 = separationRadius_[a] * separationRadius_[a];
    const float alignment2 = alignmentRadius_[a] * alignmentRadius_[a];
    for (std::size_t k = 0; k < boids.size(); ++k) {
        const unsigned b = boids[k];
        if (b == a) {
            continue;
        }
        const Talvek::Vector3 d = position_[b] - p;
        const float d2 = d.LengthSquared();
        // Boids at the same spot have no direction between them, and normalising d would divide by
        // zero.
        if (d2 <= EPSILON_SQUARED) {
            continue;
        }
        // Each rule has its own radius, so one neighbour may count for some and not for others. At
        // a distance of 0.3 d2 is 0.09: within a cohesion radius of 0.5 (0.25), outside a
        // separation radius of 0.1 (0.01). A radius of 0 turns its rule off, since d2 is above
        // zero here.
        if (d2 <= cohesion2) {
            centre += position_[b];
            ++count;
        }
        if (d2 <= separation2) {
            // Each neighbour adds a push of length 1 away from itself, however near it is;
            // opposite neighbours cancel out.
            separation -= d / std::sqrt(d2);
        }
        if (d2 <= alignment2 && headings[k].moving) {
            alignment += headings[k].unit;
        }
    }
    // Every influence is brought to unit length before weighting, so the factors alone set the
    // balance and the number of neighbours does not.
    const Talvek::Vector3 cohesion = count != 0 ? unitOrZero(centre / float(count) - p) : Talvek::Vector3(0, 0, 0);
    const Talvek::Vector3 toGoal = unitOrZero(goalPoint_(a) - p);
    const Talvek::Vector3 desired =
        unitOrZero(cohesionFactor_[a] * cohesion + separationFactor_[a] * unitOrZero(separation) +
                   alignmentFactor_[a] * unitOrZero(alignment) + goalFactor_[a] * toGoal) *
        speed_[a];
    Talvek::Vector3& velocity = velocity_[a];
    // Closes a share of the gap to the desired velocity: with SteerFactor 5 and dt 0.02 that is a
    // tenth per frame. The position then advances with the new velocity.
    velocity += (desired - velocity) * (steerFactor_[a] * dt);
    position_[a] += velocity * dt;
    const float speed2 = velocity.LengthSquared();
    if (speed2 > 0.0f) {
        const Talvek::Vector3 f = velocity / std::sqrt(speed2);
        // Straight up or down there is no sideways axis: no bank.
        const Talvek::Vector3 side = unitOrZero(Talvek::Vector3::UnitY.Cross(f));
        // Measures how far the desired velocity still lies to the side. Heading (0, 0, -1) gives
        // side (-1, 0, 0); a remaining gap of (-0.4, 0, 0) makes bank 0.4, and RollFactor 5 turns
        // that into a roll of -2 degrees.
        const float bank = (desired - velocity).Dot(side);
        rotation_[a] = facing(f, -rollFactor_[a] * bank);
        transform_[a].Rotation(rotation_[a]);
    }
    transform_[a].WorldPosition(position_[a]);
}

void FlockingSystem::glideHome_(unsigned a, float dt) {
    // A return of no length has nothing to interpolate: the boid already rests at its base.
    if (!(returnDuration_[a] > 0.0f)) {
        return;
    }
    // At 1 or more the return is over and the transform is no longer written. The timer advances
    // after the placing, so the first frame of a return uses t = 0.
    const float t = std::max(returnTimer_[a] / returnDuration_[a], 0.0f);
    if (t >= 1.0f) {
        return;
    }
    const Talvek::Vector3 start = returnStart_[a];
    // The goal point is read anew each frame, so the path bends along with a goal that moves
    // during the return.
    position_[a] = start + Talvek::Interpolation::Linear(t) * (goalPoint_(a) - start);
    transform_[a].WorldPosition(position_[a]);
    returnTimer_[a] += dt;
}

void FlockingHandle::Enable(bool on) {
    FlockingSystem& s = *system_;
    const unsigned i = *component_;
    if (on) {
        s.enable_[i] = 1;
        return;
    }
    // Switching off twice must not restart a return under way from its present place.
    if (s.enable_[i] == 0) {
        return;
    }
    s.returnStart_[i] = s.position_[i];
    const Talvek::Vector3 v = s.goal_[i].Exists() ? s.goal_[i].WorldPosition() - s.returnStart_[i] : Talvek::Vector3();
    const float distance = v.Length();
    s.enable_[i] = 0;
    s.returnTimer_[i] = 0.0f;
    // Distance 6 at Speed 3 gives 3 seconds, an average of two thirds of Speed. A zero distance
    // gives a duration that glideHome_ rejects, be it 0 or NaN.
    s.returnDuration_[i] = distance / s.speed_[i] * 1.5f;
    if (distance > Talvek::Math::EPSILON && s.transform_[i].Exists()) {
        s.rotation_[i] = facing(v / distance, 0.0f);
        s.transform_[i].Rotation(s.rotation_[i]);
    }
}

}  // namespace Quillmoor
