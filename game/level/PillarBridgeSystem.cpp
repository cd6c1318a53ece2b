/*
 * Drives each pillar through a small state machine fed by combat hits and by the frame update. A
 * hit arrives in onHit_, which unwraps the listener record and calls hit_; that picks the new
 * state and loads timer_. Update counts timer_ down, turns the pillar while it falls and ends the
 * timed states. timer_ serves both the rooted window and the fall, so its meaning depends on
 * state_. AwakeComponent has to run before either input, since it fills the handles, the starting
 * rotation and the listener.
 */
#include "game/level/PillarBridgeSystem.h"

#include <algorithm>

#include "engine/particles/ParticleSystem.h"
#include "engine/foundation/core/Log.h"
#include "engine/foundation/math/Interpolation.h"
#include "engine/world/ConceptModifier.h"
#include "engine/world/World.h"
#include "game/combat/CombatNames.h"
#include "game/combat/GroundPick.h"
#include "game/combat/SpellEvents.h"
#include "game/framework/ScriptNativeRegistry.h"
#include "game/framework/ScriptArgs.h"
#include "game/presentation/CameraShakeSystem.h"

using Talvek::EntityHandle;
using Talvek::Interpolation;
using Talvek::Vector3;

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar pillarRegistrar(PillarBridgeSystem::Id, &PillarBridgeSystem::Create);
// The bool exists only so that the registration runs during static initialisation.
const bool nativeRegistered = ScriptNativeRegistry::Register("PillarBridgeIsEntangled", &PillarBridgeSystem::IsEntangledNative);

// Far from any pillar: a ground pick that finds nothing fails the aiming test.
const Vector3 nowhere(1e9f, 1e9f, 1e9f);
}  // namespace

const bool PillarBridgeSystem::attributesRegistered_ = [] {
    using S = PillarBridgeSystem;
    RegisterAttribute<S, float, &S::entangleDuration_, &defaultEntangleDuration_>("EntangleDuration");
    RegisterAttribute<S, Vector3, &S::targetPos_, &defaultZero_>("TargetPos");
    RegisterAttribute<S, Vector3, &S::targetRotation_, &defaultZero_>("TargetRotation");
    return true;
}();

Talvek::EntitySystem* PillarBridgeSystem::Create() { return new PillarBridgeSystem; }

bool PillarBridgeSystem::Init() {
    // Nothing in this class resizes these vectors, yet every method indexes them by component, so
    // a new per-component vector has to be registered here as well.
    RegisterColumn<&defaultEntangleDuration_>(entangleDuration_);
    RegisterColumn<&defaultZero_>(targetPos_);
    RegisterColumn<&defaultZero_>(targetRotation_);
    RegisterColumn<nullptr>(state_);
    RegisterColumn<nullptr>(timer_);
    RegisterColumn<nullptr>(startRotation_);
    RegisterColumn<nullptr>(combat_);
    RegisterColumn<nullptr>(triggerList_);
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<nullptr>(emitter_);
    RegisterColumn<nullptr>(particles_);
    RegisterColumn<nullptr>(listener_);
    return PostInit();
}

bool PillarBridgeSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<PillarBridgeSystem, &PillarBridgeSystem::Update>(this));
    return true;
}

void PillarBridgeSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    const EntityHandle entity = ComponentEntity(i);
    // Handles are emptied before they are looked up; particles_ depends on it, because without a
    // child nothing below assigns it and an older handle would stay in the slot.
    combat_[i] = CombatHandle();
    triggerList_[i] = TriggerListHandle();
    transform_[i] = Talvek::TransformHandle();
    emitter_[i] = Talvek::SoundEmitterHandle();
    particles_[i] = Talvek::ParticleSystemHandle();
    combat_[i] = entity.Get<CombatHandle>();
    triggerList_[i] = entity.Get<TriggerListHandle>();
    transform_[i] = entity.Get<Talvek::TransformHandle>();
    emitter_[i] = entity.Get<Talvek::SoundEmitterHandle>();
    if (entity.ChildCount() > 0) {
        particles_[i] = entity.Child(0).Get<Talvek::ParticleSystemHandle>();
    }
    state_[i] = Standing;
    timer_[i] = 0.0f;
    // Leaving here also skips the listener, so hits never reach a pillar without a Transform. That
    // is why hit_ and entangle_ use transform_ without a check.
    if (!transform_[i].Exists()) {
        Talvek::Log::Error("entity \"%s\" (%u): its PillarBridge has no Transform; it never falls", entity.Name().c_str(),
                           entity.Handle());
        return;
    }
    // Taken only at awake: each fall blends from this rotation, not from the one the pillar has
    // when the slash lands.
    startRotation_[i] = transform_[i].Rotation();
    if (combat_[i].Exists() && listener_[i] == nullptr) {
        // The Combat list keeps the record's address. A deque's push_back leaves existing elements
        // where they are; a vector could move them and leave earlier listeners dangling.
        listenerRecords_.push_back(HitListener{this, component});
        listener_[i] = &listenerRecords_.back();
        combat_[i].HitListeners().Add(DelegateList::Listener(listener_[i], &PillarBridgeSystem::onHit_));
    }
}

void PillarBridgeSystem::DeinitComponent(unsigned* component) {
    // The Combat component may be gone already: its list is not touched; the record is cut off.
    if (listener_[*component] != nullptr) {
        // onHit_ tests this pointer before it uses the record. Clearing listener_ as well lets a
        // later awake of the same index add a fresh record.
        listener_[*component]->component = nullptr;
        listener_[*component] = nullptr;
    }
}

void PillarBridgeSystem::shakeCamera_(float magnitude, float duration) {
    // Looked up at each shake (twice a fall): a camera rig made after the pillar is found too.
    EntityHandle camera;
    World()->EntityByName(camera, CameraName);
    CameraShakeHandle shake;
    if (camera.Exists()) {
        shake = camera.Get<CameraShakeHandle>();
    }
    if (shake.Exists()) {
        shake.Shake(magnitude, duration);
    }
}

void PillarBridgeSystem::onHit_(void* listener, void* event) {
    const HitListener& l = *static_cast<const HitListener*>(listener);
    if (l.component != nullptr) {
        l.system->hit_(*l.component, event);
    }
}

// Spawns the roots at the pillar with the same duration that hit_ loads into timer_, so both start
// from one value. If the concept can't be made, hit_ still enters Entangled and only the roots are
// absent.
void PillarBridgeSystem::entangle_(unsigned i) {
    Talvek::World* world = World();
    Talvek::ConceptData* roots = world->CreateConceptInstance("EntanglingRoots");
    if (roots == nullptr) {
        return;   // logged by the world
    }
    Talvek::ConceptModifier modifier(roots);
    const Vector3 at = transform_[i].WorldPosition();
    const Vector3 scale = transform_[i].Scale() * RootsScale;
    modifier.SetAttribute(Talvek::ComponentTypeId::Transform, "Position", &at);
    modifier.SetAttribute(Talvek::ComponentTypeId::Transform, "Scale", &scale);
    modifier.SetAttribute(ComponentTypeId::Entangle, "Duration", &entangleDuration_[i]);
    EntityHandle made;
    world->CreateEntityImmediate(made, roots, EntityHandle::None);
}

void PillarBridgeSystem::hit_(unsigned i, const void* event) {
    const auto& base = *static_cast<const CombatEventBase*>(event);
    if (base.eventType == CombatEventType::Slash && state_[i] == Entangled) {
        // The downcast holds only because eventType was tested first.
        const auto& slash = static_cast<const SlashSpellEvent&>(base);
        const Vector3 p = transform_[i].WorldPosition();
        const float h = p.y + combat_[i].YCenter();
        // The start value must fail the distance test and still be finite when squared: three axes
        // of 1e9 give about 3e18, well inside float range.
        Vector3 a = nowhere;
        Vector3 b = nowhere;
        PickGroundPoint(a, slash.firstPoint, h);
        PickGroundPoint(b, slash.lastPoint, h);
        const float radius = combat_[i].Radius();
        // Squared lengths are compared, so the reach is the square root of 3, about 1.73 radii.
        // With radius 1 the limit is 3: a point 1.7 away (2.89) passes, one 1.8 away (3.24) fails.
        const float limit = 3.0f * radius * radius;
        if ((a - p).LengthSquared() > limit || (b - targetPos_[i]).LengthSquared() > limit) {
            return;   // a stroke off the pillar or off the far end: it stays rooted
        }
        // Replaces what is left of the rooted window with a full fall time: with a duration of 3,
        // a slash after 2 seconds lifts the timer from 1 back to 3.
        timer_[i] = entangleDuration_[i];
        triggerList_[i].Trigger();
        if (emitter_[i].Exists()) {
            emitter_[i].Play("Creak", -1.0f);
        }
        state_[i] = Falling;
    } else if (base.eventType == CombatEventType::Entangle && state_[i] == Standing) {
        entangle_(i);
        timer_[i] = entangleDuration_[i];
        state_[i] = Entangled;
    } else {
        // Reached by a second entangle hit while rooted too, which frees the pillar instead of
        // extending the window. A slash on a standing pillar also ends here and changes nothing.
        state_[i] = Standing;
    }
}

void PillarBridgeSystem::Update(float dt) {
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (!transform_[i].Exists()) {
            continue;   // logged at awake
        }
        const float duration = entangleDuration_[i];
        if (state_[i] == Entangled) {
            timer_[i] -= dt;
            if (timer_[i] <= 0.0f) {
                state_[i] = Standing;
            }
        } else if (state_[i] == Falling) {
            // hit_ sets the timer to exactly the duration and the countdown comes after this test,
            // so with a positive dt it passes only in the first frame of a fall.
            if (timer_[i] >= duration) {
                shakeCamera_(FallShakeMagnitude, duration);   // light, for the whole fall
            }
            timer_[i] -= dt;
            if (timer_[i] <= 0.0f) {
                transform_[i].Rotation(targetRotation_[i]);
                state_[i] = Fallen;
                if (particles_[i].Exists() && particles_[i].GraphicsParticleSystem() != nullptr) {
                    particles_[i].GraphicsParticleSystem()->Emit(CollapseParticles);
                }
                if (emitter_[i].Exists()) {
                    emitter_[i].Play("Collapse", -1.0f);
                }
                shakeCamera_(CollapseShakeMagnitude, CollapseShakeTime);
            }
            // A fall of no time is over at once (g 0), never 0 / 0.
            const float g = duration > 0.0f ? std::clamp(timer_[i] / duration, 0.0f, 1.0f) : 0.0f;
            // g runs from 1 down to 0, and easing it twice holds the pillar back before it drops.
            // With the usual cubic ease-out, g 0.5 gives 0.875, then 0.998, so k is only 0.002 at
            // half time; at g 0.1, k is about 0.39.
            const float k = 1.0f - Interpolation::EaseCubicOut(Interpolation::EaseCubicOut(g));
            const Vector3& from = startRotation_[i];
            // Also runs in the landing frame, where k is 1 and gives the target again. Components
            // are blended separately with no shortest-way wrap, so the sign of the target decides
            // which way the pillar turns.
            transform_[i].Rotation(from + (targetRotation_[i] - from) * k);
        } else if (state_[i] == Fallen) {
            // Fallen lasts from the landing update to the next one, so a script has to ask within
            // that span to see it. The rotation stays at the target.
            state_[i] = Standing;
        }
    }
}

SQInteger PillarBridgeSystem::IsEntangledNative(HSQUIRRELVM vm) {
    EntityHandle entity;
    if (!ScriptArgs(vm).ReadEntityNumbers(1, entity, nullptr)) {
        return 0;
    }
    unsigned* component = entity.ComponentHandle(Id);
    auto* system = static_cast<PillarBridgeSystem*>(entity.GetWorld()->SystemByType(Id));
    if (component == nullptr || system == nullptr) {
        return 0;
    }
    // Pushes the raw state, not a yes or no: a falling pillar gives 2, which Squirrel also treats
    // as true. The returned 1 tells Squirrel that a value is on the stack.
    sq_pushinteger(vm, static_cast<SQInteger>(system->state_[*component]));
    return 1;
}

}  // namespace Quillmoor
