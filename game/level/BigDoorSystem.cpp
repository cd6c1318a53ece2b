/*
 * Moves door entities vertically in two eased travels with a hold between them, driven by a status
 * value per component. InitComponent works out the start and both target heights, and Update steps
 * the status from StartRequested through FirstTravel to Holding, and from SecondTravel to Idle.
 * Update never leaves Holding or Idle by itself; the status has to be written from elsewhere, as
 * the script native SetBigDoorStatus does. Both travels share one timer and one start position,
 * which the end of the first travel resets for the second. Particles, sound and a sound area are
 * triggered as the first travel starts and the second ends.
 */
#include "game/level/BigDoorSystem.h"

#include <string>

#include "engine/particles/ParticleSystem.h"
#include "engine/foundation/core/Log.h"
#include "engine/foundation/math/Interpolation.h"
#include "engine/world/World.h"
#include "game/framework/ScriptNativeRegistry.h"
#include "game/level/ChildShake.h"
#include "game/framework/ScriptArgs.h"

using Talvek::EntityHandle;
using Talvek::Interpolation;

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar bigDoorRegistrar(BigDoorSystem::Id, &BigDoorSystem::Create);
// Registration happens during static initialisation. The quoted names are what scripts call, so
// renaming one breaks the scripts that use it.
const bool setRegistered = ScriptNativeRegistry::Register("SetBigDoorStatus", &BigDoorSystem::SetStatusNative);
const bool getRegistered = ScriptNativeRegistry::Register("GetBigDoorStatus", &BigDoorSystem::GetStatusNative);

const char* const particleNames[BigDoorSystem::PARTICLE_COUNT] = {"ParticleDoor1", "ParticleDoor2", "ParticleDoor3",
                                                                  "ParticleDoor4", "ParticleDoor5"};
const char* const openSound = "DoorOpen";

// The door of a native's entity, or an empty handle.
BigDoorHandle doorOf(const EntityHandle& entity) {
    BigDoorHandle door = entity.Get<BigDoorHandle>();
    return door;
}
}  // namespace

const bool BigDoorSystem::attributesRegistered_ = [] {
    using S = BigDoorSystem;
    // "Active" writes straight into the status column, so level data can place a door in any
    // state, not just switch it on or off. Each attribute shares its default with the matching
    // column in Init.
    RegisterAttribute<S, uint8_t, &S::status_, &defaultActive_>("Active");
    RegisterAttribute<S, float, &S::duration_, &defaultDuration_>("Duration");
    RegisterAttribute<S, float, &S::depth_, &defaultDepth_>("Depth");
    RegisterAttribute<S, uint8_t, &S::shakeChild_, &defaultShakeChild_>("ShakeChild");
    return true;
}();

Talvek::EntitySystem* BigDoorSystem::Create() { return new BigDoorSystem; }

bool BigDoorSystem::Init() {
    RegisterColumn<&defaultActive_>(status_);
    RegisterColumn<nullptr>(timer_);
    RegisterColumn<&defaultDuration_>(duration_);
    RegisterColumn<&defaultDepth_>(depth_);
    // This column has a default but no attribute above, so level data cannot set the first offset
    // by name.
    RegisterColumn<&defaultFirstOffset_>(firstOffset_);
    RegisterColumn<nullptr>(from_);
    RegisterColumn<nullptr>(firstTarget_);
    RegisterColumn<nullptr>(secondTarget_);
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<&defaultShakeChild_>(shakeChild_);
    RegisterColumn<nullptr>(childTransform_);
    RegisterColumn<nullptr>(particles_);
    RegisterColumn<nullptr>(emitter_);
    RegisterColumn<nullptr>(area_);
    return PostInit();
}

bool BigDoorSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<BigDoorSystem, &BigDoorSystem::Update>(this));
    return true;
}

// Prepares one component before its first update. A missing Transform is logged and leaves the
// three positions unset, which is why Update must skip such a door.
void BigDoorSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    const EntityHandle entity = ComponentEntity(i);
    transform_[i] = Talvek::TransformHandle();
    transform_[i] = entity.Get<Talvek::TransformHandle>();
    timer_[i] = 0.0f;
    if (!transform_[i].Exists()) {
        Talvek::Log::Error("entity \"%s\" (%u): its BigDoor has no Transform to move; it stays",
                           entity.Name().c_str(), entity.Handle());
    } else {
        // Both targets are measured from the starting height, not from each other. Starting at y =
        // 10 with a first offset of 0.5 and a depth of -4, the door goes to 10.5 and then to 6.
        from_[i] = firstTarget_[i] = secondTarget_[i] = transform_[i].Position();
        firstTarget_[i].y += firstOffset_[i];
        secondTarget_[i].y += depth_[i];
    }
    if (duration_[i] <= 0.0f) {
        Talvek::Log::Error("entity \"%s\" (%u): BigDoor \"Duration\" %g is not positive; its first travel ends at once",
                           entity.Name().c_str(), entity.Handle(), static_cast<double>(duration_[i]));
    }
    // The child is looked up only here, so turning the shake flag on later would leave this handle
    // empty.
    childTransform_[i] = shakeChild_[i] != 0 ? ChildShake::FirstChild(entity) : Talvek::TransformHandle();
    Talvek::World* world = entity.GetWorld();
    for (unsigned k = 0; k < PARTICLE_COUNT; ++k) {
        particles_[i][k] = Talvek::ParticleSystemHandle();
        EntityHandle named;
        // The names are fixed and looked up in the whole world, so doors in one world share the
        // same particle entities. One that is missing at this point leaves an empty handle, which
        // effects_ skips.
        world->EntityByName(named, particleNames[k]);
        if (named.Exists()) {
            particles_[i][k] = named.Get<Talvek::ParticleSystemHandle>();
        }
    }
    emitter_[i] = Talvek::SoundEmitterHandle();
    emitter_[i] = entity.Get<Talvek::SoundEmitterHandle>();
    area_[i] = SoundAreaEmitterHandle();
    area_[i] = entity.Get<SoundAreaEmitterHandle>();
}

// Particles and the sound area follow `on`, but the door sound plays on both calls, so it is heard
// at the start of the first travel and the end of the second.
void BigDoorSystem::effects_(unsigned i, bool on) {
    for (Talvek::ParticleSystemHandle& particles : particles_[i]) {
        if (particles.Exists() && particles.GraphicsParticleSystem() != nullptr) {
            particles.GraphicsParticleSystem()->Enabled(on);
        }
    }
    if (emitter_[i].Exists()) {
        emitter_[i].Play(openSound, -1.0f);
    }
    if (area_[i].Exists()) {
        area_[i].Active(on ? 1 : 0);
    }
}

// Sets the height from the fraction c instead of adding a step, so frame errors do not build up:
// from 10 to 10.5 at c = 0.5 gives 10.25. x and z are read back first, which keeps sideways
// changes made elsewhere.
void BigDoorSystem::travel_(unsigned i, float from, float to, float c) {
    Talvek::Vector3 position = transform_[i].Position();
    position.y = from + c * (to - from);
    transform_[i].Position(position);
    if (shakeChild_[i] != 0) {
        ChildShake::Shake(childTransform_[i]);
    }
}

// The status tests are separate ifs in travel order, so a door can pass through several states in
// one frame: a requested start already moves in the frame that switches its effects on.
void BigDoorSystem::Update(float dt) {
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (!transform_[i].Exists()) {
            continue;   // logged at init
        }
        uint8_t& status = status_[i];
        float& timer = timer_[i];
        if (status == StartRequested) {
            status = FirstTravel;
            effects_(i, true);
        }
        // A first travel of no time stands on its target at once (no division by it).
        const bool instant = duration_[i] <= 0.0f;
        if (status == FirstTravel && (timer <= duration_[i] || instant)) {
            timer += dt;
            // Deliberately not clamped: the last frame may ease a hair past the target.
            const float c = instant ? 1.0f : Interpolation::EaseSquareInOut(timer / duration_[i]);
            travel_(i, from_[i].y, firstTarget_[i].y, c);
        }
        // Tested after the move, so the door has been placed for this frame before it changes
        // state. With a duration of 2, a timer going from 1.99 to 2.02 draws the last step and
        // then holds.
        if (status == FirstTravel && timer >= duration_[i]) {
            // The second travel starts from this height and needs the timer at 0. Without these
            // resets it would start from the original height, partway through its easing.
            from_[i] = firstTarget_[i];
            status = Holding;
            timer = 0.0f;
        }
        if (status == Holding && shakeChild_[i] != 0) {
            ChildShake::Shake(childTransform_[i]);
        }
        if (status == SecondTravel && timer <= SECOND_TRAVEL_TIME) {
            timer += dt;
            travel_(i, from_[i].y, secondTarget_[i].y, Interpolation::EaseSquareInOut(timer / SECOND_TRAVEL_TIME));
        }
        if (status == SecondTravel && timer >= SECOND_TRAVEL_TIME) {
            // The timer carries on: a door started again resumes from the first target.
            effects_(i, false);
            status = Idle;
        }
    }
}

SQInteger BigDoorSystem::SetStatusNative(HSQUIRRELVM vm) {
    EntityHandle entity;
    SQInteger status = 0;
    if (!ScriptArgs(vm).ReadEntityNumbers(2, entity, &status)) {
        return 0;
    }
    BigDoorHandle door = doorOf(entity);
    if (door.Exists()) {
        // Only the low byte is kept, so 258 is stored as 2 and -1 as 255. The value is not checked
        // against the known states.
        door.Status(static_cast<uint8_t>(static_cast<uint64_t>(status) & 0xFFu));
    }
    return 0;
}

SQInteger BigDoorSystem::GetStatusNative(HSQUIRRELVM vm) {
    EntityHandle entity;
    if (!ScriptArgs(vm).ReadEntityNumbers(1, entity, nullptr)) {
        return 0;
    }
    const BigDoorHandle door = doorOf(entity);
    if (!door.Exists()) {
        return 0;
    }
    // The status goes back as a float, so a script reads state 2 as 2.0. Returning 1 tells
    // Squirrel that a value is on the stack; the early returns of 0 give the script null.
    sq_pushfloat(vm, static_cast<SQFloat>(door.Status()));
    return 1;
}

}  // namespace Quillmoor
