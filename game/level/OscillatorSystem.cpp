/*
 * Moves each entity back and forth between two local positions. Awake puts it on the first; Update
 * then adds up frame time, turns it into an eased fraction of the leg and writes the position. A
 * finished leg swaps the two ends, so the same formula serves both directions and no direction
 * flag is needed.
 */
#include "game/level/OscillatorSystem.h"

#include <utility>

#include "engine/foundation/core/Log.h"
#include "engine/foundation/math/Interpolation.h"

using Talvek::EntityHandle;

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar oscillatorRegistrar(OscillatorSystem::Id, &OscillatorSystem::Create);
}  // namespace

const bool OscillatorSystem::attributesRegistered_ = [] {
    using S = OscillatorSystem;
    // The authored ends load into the same columns that Update swaps, so after an odd number of
    // legs from_ holds the authored "End".
    RegisterAttribute<S, Talvek::Vector3, &S::from_, &defaultStart_>("Start");
    RegisterAttribute<S, Talvek::Vector3, &S::to_, &defaultEnd_>("End");
    RegisterAttribute<S, float, &S::period_, &defaultPeriod_>("Period");
    return true;
}();

Talvek::EntitySystem* OscillatorSystem::Create() { return new OscillatorSystem; }

bool OscillatorSystem::Init() {
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<&defaultStart_>(from_);
    RegisterColumn<&defaultEnd_>(to_);
    RegisterColumn<&defaultPeriod_>(period_);
    RegisterColumn<nullptr>(elapsed_);
    return PostInit();
}

bool OscillatorSystem::PostInit() {
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<OscillatorSystem, &OscillatorSystem::Update>(this));
    return true;
}

void OscillatorSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    const EntityHandle entity = ComponentEntity(i);
    transform_[i] = entity.Get<Talvek::TransformHandle>();
    elapsed_[i] = 0.0f;
    if (!transform_[i].Exists()) {
        Talvek::Log::Error("entity \"%s\" (%u): its Oscillator has no Transform to move", entity.Name().c_str(),
                           entity.Handle());
        return;
    }
    if (period_[i] <= 0.0f) {
        Talvek::Log::Error("entity \"%s\" (%u): Oscillator \"Period\" %g is not positive; every frame ends a leg",
                           entity.Name().c_str(), entity.Handle(), static_cast<double>(period_[i]));
    }
    // Overrides the position the transform had before, so motion begins exactly at the first end.
    transform_[i].Position(from_[i]);
}

void OscillatorSystem::Update(float dt) {
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (!transform_[i].Exists()) {
            continue;   // logged at awake
        }
        elapsed_[i] += dt;
        // No period means no time to spend in a leg: it is always over (also at dt 0).
        float t = period_[i] > 0.0f ? elapsed_[i] / period_[i] : 1.0f;
        // The clamp makes a long frame land on the end instead of passing it: with a period of 1
        // s, 1.4 s elapsed gives 1.
        t = t > 1.0f ? 1.0f : (t < 0.0f ? 0.0f : t);
        transform_[i].Position(from_[i] + (to_[i] - from_[i]) * Talvek::Interpolation::EaseSquareInOut(t));
        if (t >= 1.0f) {
            // Swapped after the position is written, so the next leg begins where the entity now
            // stands. Time beyond the period is dropped, not carried over.
            std::swap(from_[i], to_[i]);
            elapsed_[i] = 0.0f;
        }
    }
}

}  // namespace Quillmoor
