#include "game/level/MovingPlatformSystem.h"

#include "engine/foundation/core/Log.h"
#include "game/framework/ScriptNativeRegistry.h"
#include "game/physics/KinematicBody.h"
#include "game/framework/ScriptArgs.h"

using Talvek::EntityHandle;
using Talvek::Vector3;

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar movingPlatformRegistrar(MovingPlatformSystem::Id, &MovingPlatformSystem::Create);
const bool nativeRegistered = ScriptNativeRegistry::Register("MovingPlatformSetAlive", &MovingPlatformSystem::SetAlive);

// The velocity of a leg from one end to the other; a leg of no time has none (the platform
// then snaps to its far end and stays there).
Vector3 legVelocity(const Vector3& from, const Vector3& to, float duration) {
    return duration > 0.0f ? (to - from) * (1.0f / duration) : Vector3::Zero;
}
}  // namespace

const bool MovingPlatformSystem::attributesRegistered_ = [] {
    using S = MovingPlatformSystem;
    RegisterAttribute<S, float, &S::duration_, &defaultDuration_>("Duration");
    RegisterAttribute<S, float, &S::interval_, &defaultInterval_>("Interval");
    RegisterAttribute<S, Vector3, &S::end_, &defaultEndPos_>("EndPos");
    RegisterAttribute<S, uint32_t, &S::alive_, &defaultAlive_>("Alive");
    RegisterAttribute<S, uint32_t, &S::stopAtTarget_, &defaultStopAtTarget_>("StopAtTarget");
    return true;
}();

Talvek::EntitySystem* MovingPlatformSystem::Create() { return new MovingPlatformSystem; }

bool MovingPlatformSystem::Init() {
    RegisterColumn<nullptr>(legTime_);
    RegisterColumn<&defaultDuration_>(duration_);
    RegisterColumn<nullptr>(pause_);
    RegisterColumn<&defaultInterval_>(interval_);
    RegisterColumn<nullptr>(start_);
    RegisterColumn<&defaultEndPos_>(end_);
    RegisterColumn<nullptr>(velocity_);
    RegisterColumn<nullptr>(nextVelocity_);
    RegisterColumn<nullptr>(body_);
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<&defaultAlive_>(alive_);
    RegisterColumn<&defaultStopAtTarget_>(stopAtTarget_);
    return PostInit();
}

bool MovingPlatformSystem::PostInit() {
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<MovingPlatformSystem, &MovingPlatformSystem::Update>(this));
    return true;
}

void MovingPlatformSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    const EntityHandle entity = ComponentEntity(i);
    body_[i] = entity.Get<KinematicBodyHandle>();
    transform_[i] = entity.Get<Talvek::TransformHandle>();
    legTime_[i] = 0.0f;
    pause_[i] = 0.0f;
    if (!transform_[i].Exists() || !body_[i].Exists() || body_[i].Body() == nullptr) {
        Talvek::Log::Error("entity \"%s\" (%u): its MovingPlatform has no Transform or KinematicBody body to move; it stays",
                           entity.Name().c_str(), entity.Handle());
        return;
    }
    if (duration_[i] <= 0.0f) {
        Talvek::Log::Error("entity \"%s\" (%u): MovingPlatform \"Duration\" %g is not positive; it goes to \"EndPos\" at once",
                           entity.Name().c_str(), entity.Handle(), static_cast<double>(duration_[i]));
    }
    transform_[i].RecomputeWorld();
    start_[i] = transform_[i].WorldPosition();
    velocity_[i] = legVelocity(start_[i], end_[i], duration_[i]);
    KinematicBody& body = *body_[i].Body();
    body.MoveTo(start_[i]);
    body.flags_ |= PhysicsBody::FullHeightSync;
}

void MovingPlatformSystem::Update(float dt) {
    // Nothing in the walk adds or removes components, so the columns are read through
    // pointers taken once.
    float* legTime = legTime_.data();
    float* pause = pause_.data();
    Vector3* velocity = velocity_.data();
    Vector3* nextVelocity = nextVelocity_.data();
    uint32_t* alive = alive_.data();
    const float* duration = duration_.data();
    const float* interval = interval_.data();
    const Vector3* start = start_.data();
    const Vector3* end = end_.data();
    const uint32_t* stopAtTarget = stopAtTarget_.data();
    const KinematicBodyHandle* bodies = body_.data();
    const Talvek::TransformHandle* transforms = transform_.data();
    ForEachActiveRun([&](unsigned first, unsigned last) {
        for (unsigned i = first; i < last; ++i) {
            KinematicBody* moved = bodies[i].Exists() ? bodies[i].Body() : nullptr;
            if (moved == nullptr || !transforms[i].Exists()) {
                continue;   // logged at awake
            }
            KinematicBody& body = *moved;
            if (alive[i] == 0) {
                body.velocity_ = Vector3::Zero;
                continue;
            }
            // Written first; a frame that ends a leg snaps the body to the leg's end and clears it.
            body.displacement_ = velocity[i] * dt;
            body.flags_ |= PhysicsBody::DisplacementSet;
            if (pause[i] > 0.0f) {
                pause[i] -= dt;
                if (pause[i] <= 0.0f) {
                    // A platform that stops here keeps the pending leg's velocity, so that a
                    // script resuming it runs that leg instead of jumping to the far end.
                    velocity[i] = nextVelocity[i];
                    if (stopAtTarget[i] != 0) {
                        alive[i] = 0;
                    }
                }
                continue;
            }
            // The return leg ends when the leg time reaches 0 (not only when it passes it: a
            // time landing exactly on 0 would otherwise run the return velocity on as an
            // outward leg).
            if (legTime[i] < 0.0f && legTime[i] + dt >= 0.0f) {
                velocity[i] = Vector3::Zero;
                nextVelocity[i] = legVelocity(start[i], end[i], duration[i]);
                // The step leaves the body on the start, whatever the frame's length: a full
                // frame's move past it would rest the platform beyond its end (a long frame by
                // a good part of the leg), dropping what it carries.
                body.MoveTo(start[i]);
                body.displacement_ = Vector3::Zero;
                pause[i] = interval[i];
            }
            legTime[i] += dt;
            if (legTime[i] >= duration[i]) {
                velocity[i] = Vector3::Zero;
                nextVelocity[i] = legVelocity(end[i], start[i], duration[i]);
                body.MoveTo(end[i]);
                body.displacement_ = Vector3::Zero;
                legTime[i] = -duration[i];
                pause[i] = interval[i];
            }
        }
    });
}

SQInteger MovingPlatformSystem::SetAlive(HSQUIRRELVM vm) {
    EntityHandle entity;
    bool alive = false;
    if (!ScriptArgs(vm).ReadEntitySwitch(entity, alive)) {
        return 0;
    }
    MovingPlatformHandle handle = entity.Get<MovingPlatformHandle>();
    if (handle.Exists()) {
        handle.Alive(alive ? 1 : 0);
    }
    return 0;
}

}  // namespace Quillmoor
