/*
 * Runs each swamp-queen spike through four timed phases and ends by destroying its entity.
 * AwakeComponent fetches the model's transform and the sound emitter, Update counts one timer per
 * spike and switches on the phase, and strike_ deals the single blow at the moment the model is
 * fully up. A spike moves on by at most one phase per update, so a long frame delays it but skips
 * nothing. A blow that lands also writes the queen's state timer, the one link back to
 * SwampQueenSystem.
 */
#include "game/enemies/SwampQueenSpikeSystem.h"

#include <algorithm>

#include "engine/foundation/math/Interpolation.h"
#include "engine/foundation/math/Math.h"
#include "game/enemies/SwampQueenSystem.h"

namespace Quillmoor {

using Talvek::EntityHandle;
using Talvek::Vector3;

namespace {
const Talvek::SystemRegistrar spikeRegistrar(SwampQueenSpikeSystem::Id, &SwampQueenSpikeSystem::Create);

// Places of the model relative to its parent: one unit below and at rest.
const Vector3 DOWN(0, -1, 0);
const Vector3 REST(0, 0, 0);
}  // namespace

const bool SwampQueenSpikeSystem::attributesRegistered_ = [] {
    using S = SwampQueenSpikeSystem;
    RegisterAttribute<S, float, &S::delay_, &defaultDelay_>("Delay");
    RegisterAttribute<S, float, &S::damage_, &defaultDamage_>("Damage");
    return true;
}();

Talvek::EntitySystem* SwampQueenSpikeSystem::Create() { return new SwampQueenSpikeSystem; }

bool SwampQueenSpikeSystem::Init() {
    RegisterColumn<nullptr>(spike_);
    RegisterColumn<&defaultZero_>(timer_);
    RegisterColumn<&defaultDelay_>(delay_);
    RegisterColumn<&defaultDamage_>(damage_);
    RegisterColumn<&defaultPhase_>(phase_);
    RegisterColumn<nullptr>(soundEmitter_);
    return PostInit();
}

bool SwampQueenSpikeSystem::PostInit() {
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<SwampQueenSpikeSystem, &SwampQueenSpikeSystem::Update>(this));
    return true;
}

void SwampQueenSpikeSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    const EntityHandle self = ComponentEntity(i);
    soundEmitter_[i] = self.Get<Talvek::SoundEmitterHandle>();
    spike_[i] = Swamp::ChildComponent<Talvek::TransformHandle>(self, 0);
    if (spike_[i].Exists()) {
        spike_[i].Rotation(Vector3(0.0f, Talvek::Math::Random(0.0f, 360.0f), 0.0f));
    } else {
        gaps_.Warn(self.Type(), "a spike without child 0 and its transform rises unseen");
    }
    if (!soundEmitter_[i].Exists()) {
        gaps_.Warn(self.Type(), "a spike without a sound emitter rises silently");
    }
}

void SwampQueenSpikeSystem::Update(float dt) {
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        float& timer = timer_[i];
        timer += dt;
        switch (phase_[i]) {
        case Waiting:
            if (timer >= delay_[i]) {
                timer = 0.0f;
                phase_[i] = Rising;
                Swamp::PlayVariant(soundEmitter_[i], "Spike", 1, 2);
            }
            break;
        case Rising: {
            const float u = std::clamp(timer / RISE_TIME, 0.0f, 1.0f);
            if (spike_[i].Exists()) {
                spike_[i].Position(DOWN + (REST - DOWN) * Talvek::Interpolation::Linear(u));
            }
            if (u >= 1.0f) {
                timer = 0.0f;
                phase_[i] = Up;
                // Runs once, since the phase has already left Rising.
                strike_(i);
            }
            break;
        }
        case Up:
            if (timer >= UP_TIME) {
                timer = 0.0f;
                phase_[i] = Sinking;
            }
            break;
        default: {
            // SINK_RATE is a share per second: after 1 s u is 0.5, after 2 s it is 1 and the
            // entity goes.
            const float u = std::clamp(timer * SINK_RATE, 0.0f, 1.0f);
            if (spike_[i].Exists()) {
                spike_[i].Position(REST + (DOWN - REST) * Talvek::Interpolation::Linear(u));
            }
            if (u >= 1.0f) {
                EntityHandle self = ComponentEntity(i);
                World()->DestroyEntity(self);
            }
            break;
        }
        }
    }
}

void SwampQueenSpikeSystem::strike_(unsigned i) {
    const EntityHandle self = ComponentEntity(i);
    if (spike_[i].Exists()) {
        // Update has just set the model's local position; without this the world position read
        // below could still be that of the last update.
        spike_[i].RecomputeWorld();
    }
    const auto own = self.Get<Talvek::TransformHandle>();
    // Falls back from the model to the entity's own transform, then to the origin.
    const Vector3 at = spike_[i].Exists() ? spike_[i].WorldPosition() : own.Exists() ? own.WorldPosition() : Vector3();
    // A miss leaves the queen's timer alone.
    if (!Swamp::StrikePlayerSide(World(), self, at, RADIUS, damage_[i])) {
        return;
    }
    SwampQueenHandle queen = Swamp::FirstActive<SwampQueenHandle>(World());
    if (queen.Exists()) {
        // Equal to SPIKE_END in the queen's spike state, whose next update then ends the attack.
        queen.StateTimer(QUEEN_TIMER_ON_HIT);
    }
}

}  // namespace Quillmoor
