/*
 * Drives a small state machine for each disc, held in parallel columns indexed by the component.
 * HitRing and TriggerComponent just write state bytes; Update later turns the rings and switches
 * the particles, combat trigger and hint icon. AwakeComponent must have run first, since it fills
 * the handles and the turn duration that Update divides by. Both rings share one timer, so they
 * turn one after the other.
 */
#include "game/level/DiscSwitchSystem.h"

#include "engine/particles/ParticleSystem.h"
#include "engine/foundation/math/Interpolation.h"
#include "engine/world/World.h"

using Talvek::EntityHandle;
using Talvek::Vector3;

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar discSwitchRegistrar(DiscSwitchSystem::Id, &DiscSwitchSystem::Create);

// The transform of the entity's n-th child, empty when there is no such child.
Talvek::TransformHandle childTransform(const EntityHandle& entity, unsigned n) {
    Talvek::TransformHandle t;
    if (n < entity.ChildCount()) {
        t = entity.Child(n).Get<Talvek::TransformHandle>();
    }
    return t;
}

void turnTo(Talvek::TransformHandle& ring, float angle) {
    if (ring.Exists()) {
        ring.Rotation(Vector3(0, angle, 0));
    }
}
}  // namespace

// The initialiser exists for its side effect of registering the attributes. Authored ring states
// count like scripted ones: with both at 2, a disc in RingsNotDone goes live at its next update
// without any turn.
const bool DiscSwitchSystem::attributesRegistered_ = [] {
    using S = DiscSwitchSystem;
    RegisterAttribute<S, uint8_t, &S::innerRing_, &defaultRingState_>("InnerRingState");
    RegisterAttribute<S, uint8_t, &S::outerRing_, &defaultRingState_>("OuterRingState");
    return true;
}();

Talvek::EntitySystem* DiscSwitchSystem::Create() { return new DiscSwitchSystem; }

bool DiscSwitchSystem::Init() {
    RegisterColumn<&defaultRingState_>(innerRing_);
    RegisterColumn<&defaultRingState_>(outerRing_);
    RegisterColumn<nullptr>(discState_);
    RegisterColumn<nullptr>(turnDuration_);
    RegisterColumn<nullptr>(turnTimer_);
    RegisterColumn<nullptr>(innerTransform_);
    RegisterColumn<nullptr>(outerTransform_);
    RegisterColumn<nullptr>(particles_);
    RegisterColumn<nullptr>(combatTrigger_);
    RegisterColumn<nullptr>(hint_);
    return PostInit();
}

bool DiscSwitchSystem::PostInit() {
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<DiscSwitchSystem, &DiscSwitchSystem::Update>(this));
    return true;
}

// Fills the handles and timer but leaves the ring and disc states as they are, so authored ring
// values survive.
void DiscSwitchSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    const EntityHandle entity = ComponentEntity(i);
    innerTransform_[i] = childTransform(entity, 0);
    outerTransform_[i] = childTransform(entity, 1);
    // Cleared first so that an entity with fewer than four children ends up with an empty handle.
    particles_[i] = Talvek::ParticleSystemHandle();
    if (entity.ChildCount() > 3) {
        particles_[i] = entity.Child(3).Get<Talvek::ParticleSystemHandle>();
    }
    combatTrigger_[i] = CombatTriggerHandle();
    combatTrigger_[i] = entity.Get<CombatTriggerHandle>();
    turnTo(innerTransform_[i], InnerStartAngle);
    turnTo(outerTransform_[i], OuterStartAngle);
    turnTimer_[i] = 0.0f;
    turnDuration_[i] = RingTurnTime;
    hint_[i] = UIOverlayInteractIconHandle();
    EntityHandle hint;
    World()->EntityByName(hint, LightningHintName);
    if (hint.Exists()) {
        hint_[i] = hint.Get<UIOverlayInteractIconHandle>();
    }
}

void DiscSwitchSystem::TriggerComponent(unsigned* component) {
    const unsigned i = *component;
    // A disc without a combat trigger ignores the signal. The request is just recorded here;
    // Update does the switching.
    if (discState_[i] == Live && combatTrigger_[i].Exists() && combatTrigger_[i].Enabled() != 0) {
        discState_[i] = OffRequested;
    }
}

// The time advances even when the ring's transform is missing, so such a disc can still come
// alive.
bool DiscSwitchSystem::turn_(unsigned i, Talvek::TransformHandle& ring, float startAngle, float dt) {
    turnTimer_[i] += dt;
    const float t = turnTimer_[i] / turnDuration_[i];
    if (t >= 1.0f) {
        turnTimer_[i] = 0.0f;   // the ring keeps the angle of its last turning frame
        return true;
    }
    if (ring.Exists()) {
        Vector3 rotation = ring.Rotation();
        // Blends from the start angle towards 0: halfway through the inner turn (2.5 of 5 s) the
        // ease gives 0.5, so 315 becomes 157.5 degrees. The x and z angles are kept.
        rotation.y = startAngle + Talvek::Interpolation::EaseCubicInOut(t) * (0.0f - startAngle);
        ring.Rotation(rotation);
    }
    return false;
}

void DiscSwitchSystem::enableParticles_(unsigned i, bool on) {
    if (particles_[i].Exists() && particles_[i].GraphicsParticleSystem() != nullptr) {
        particles_[i].GraphicsParticleSystem()->Enabled(on);
    }
}

void DiscSwitchSystem::Update(float dt) {
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        // A reference, so each step below sees the state set by the one before it.
        uint8_t& disc = discState_[i];
        if (disc == RingsNotDone) {
            // The inner ring goes first because the timer is shared; an outer ring that is also
            // set turning waits until the inner one rests.
            if (innerRing_[i] == Turning) {
                if (turn_(i, innerTransform_[i], InnerStartAngle, dt)) {
                    innerRing_[i] = AtRest;
                }
            } else if (outerRing_[i] == Turning) {
                if (turn_(i, outerTransform_[i], OuterStartAngle, dt)) {
                    outerRing_[i] = AtRest;
                }
            }
            if (innerRing_[i] == AtRest && outerRing_[i] == AtRest) {
                disc = RingsDone;
            }
        }
        // Not an else branch: the disc goes live in the same frame in which its second ring comes
        // to rest.
        if (disc == RingsDone) {
            enableParticles_(i, true);
            if (combatTrigger_[i].Exists()) {
                // Enabling the trigger is also what lets TriggerComponent accept the signal, as it
                // tests this flag.
                combatTrigger_[i].Enabled(1);
            }
            disc = Live;
        }
        if (disc == OffRequested) {
            // No step leaves Off, so the switch-off runs once.
            disc = Off;
            enableParticles_(i, false);
            if (combatTrigger_[i].Exists()) {
                combatTrigger_[i].Enabled(0);
            }
            if (hint_[i].Exists()) {
                hint_[i].Enabled(false);
            }
        }
    }
}

// Ring states are read just while the disc is in RingsNotDone, so a later hit moves nothing. The
// duration is returned whatever the ring number.
float DiscSwitchHandle::HitRing(int ring) const {
    const unsigned i = *component_;
    if (ring == 1) {
        system_->innerRing_[i] = DiscSwitchSystem::Turning;
    } else if (ring == 2) {
        system_->outerRing_[i] = DiscSwitchSystem::Turning;
    }
    return system_->turnDuration_[i];
}

}  // namespace Quillmoor
