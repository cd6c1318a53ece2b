/*
 * Runs each spike through a single pass: it rises out of the ground, strikes once when the rise
 * ends, stands, sinks, and has its entity destroyed. InitComponent caches the transform, Update
 * alone advances phase and timer, and strike_ deals the damage. The timer restarts from 0 with
 * each phase and at most one phase ends per update, so a spike whose three times are all 0 still
 * takes three updates. The ground is probed anew each update and x and z are kept, so the height
 * follows the ground under the spike.
 */
#include "game/enemies/SpikeSystem.h"

#include <string>

#include "engine/audio/SoundEmitterSystem.h"
#include "engine/foundation/core/Log.h"
#include "engine/foundation/math/Math.h"
#include "engine/world/World.h"
#include "game/combat/CombatEvent.h"
#include "game/combat/CombatNames.h"
#include "game/combat/CombatSystem.h"
#include "game/physics/GroundProbe.h"

using Talvek::EntityHandle;
using Talvek::Vector3;

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar spikeRegistrar(SpikeSystem::Id, &SpikeSystem::Create);
// Below every floor plane: the tile map's own ground only.
constexpr float GroundOnly = -65536.0f;
}  // namespace

const bool SpikeSystem::attributesRegistered_ = [] {
    using S = SpikeSystem;
    RegisterAttribute<S, float, &S::startTime_, &defaultZero_>("StartTime");
    RegisterAttribute<S, float, &S::waitTime_, &defaultZero_>("WaitTime");
    RegisterAttribute<S, float, &S::endTime_, &defaultZero_>("EndTime");
    RegisterAttribute<S, float, &S::raiseHeight_, &defaultZero_>("RaiseHeight");
    RegisterAttribute<S, float, &S::damage_, &defaultZero_>("Dmg");
    RegisterAttribute<S, float, &S::radius_, &defaultZero_>("Radius");
    return true;
}();

Talvek::EntitySystem* SpikeSystem::Create() { return new SpikeSystem; }

bool SpikeSystem::Init() {
    RegisterColumn<&defaultZero_>(startTime_);
    RegisterColumn<&defaultZero_>(waitTime_);
    RegisterColumn<&defaultZero_>(endTime_);
    RegisterColumn<&defaultZero_>(raiseHeight_);
    RegisterColumn<&defaultZero_>(damage_);
    RegisterColumn<&defaultZero_>(radius_);
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<nullptr>(timer_);
    RegisterColumn<nullptr>(phase_);
    RegisterColumn<nullptr>(destroyed_);
    return PostInit();
}

bool SpikeSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<SpikeSystem, &SpikeSystem::Update>(this));
    return true;
}

void SpikeSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    const EntityHandle entity = ComponentEntity(i);
    transform_[i] = Talvek::TransformHandle();
    transform_[i] = entity.Get<Talvek::TransformHandle>();
    // The component is kept even so, but Update skips it entirely: it neither strikes nor gets
    // destroyed by this system.
    if (!transform_[i].Exists()) {
        Talvek::Log::Error("entity \"%s\" (%u): its Spike has no Transform; it never rises", entity.Name().c_str(),
                           entity.Handle());
    }
}

void SpikeSystem::strike_(unsigned i, float x, float z) {
    const EntityHandle entity = ComponentEntity(i);
    Talvek::SoundEmitterHandle sound = entity.Get<Talvek::SoundEmitterHandle>();
    if (sound.Exists()) {
        // The upper bound is never drawn: always "Activate1".
        sound.Play("Activate" + std::to_string(Talvek::Math::Random(1, 2)), -1.0f);
    }
    auto* combat = static_cast<CombatSystem*>(World()->SystemByName("Combat"));
    // The sound has been played by now and Update goes on to the next phase regardless, so the
    // spike runs its course without dealing damage.
    if (combat == nullptr) {
        return;
    }
    CircularAttackEvent strike;
    strike.factionMask = CombatFaction::PLAYER;
    strike.damage = damage_[i];
    strike.attackKind = AttackKind::Flying;
    strike.centre = Talvek::Vector2(x, z);
    strike.radius = radius_[i];
    strike.Fire(*combat);
    // The event is reused: kind, centre and radius carry over, and only faction and damage change.
    // Two events are needed because one holds a single damage value, and enemies take Dmg times
    // EnemyDamageFactor where players take Dmg.
    strike.factionMask = CombatFaction::ENEMY;
    strike.damage = EnemyDamageFactor * damage_[i];
    strike.Fire(*combat);
}

void SpikeSystem::Update(float dt) {
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (!transform_[i].Exists() || destroyed_[i] != 0) {
            continue;   // logged at init; or waiting for its destruction
        }
        float& timer = timer_[i];
        timer += dt;
        const Vector3 p = transform_[i].WorldPosition();
        const float ground = GroundProbe::HeightAt(p.x, p.z, GroundOnly);
        float y = ground;
        bool struck = false;
        if (phase_[i] == Rising) {
            // Tested before the division in the else branch, so a StartTime of 0 strikes on the
            // first update and is never divided by.
            if (timer >= startTime_[i]) {
                phase_[i] = Up;
                timer = 0.0f;
                strike_(i, p.x, p.z);
                struck = true;
            } else {
                // With StartTime 0.5, RaiseHeight 2 and the timer at 0.125, a quarter of the rise
                // is done and the spike is 1.5 below the ground.
                y = ground - (1.0f - timer / startTime_[i]) * raiseHeight_[i];
            }
        } else if (phase_[i] == Up) {
            if (timer >= waitTime_[i]) {
                phase_[i] = Sinking;
                timer = 0.0f;
            }
        } else if (phase_[i] == Sinking) {
            // Before this time is reached the depth grows evenly: EndTime 1, RaiseHeight 2 and a
            // timer of 0.25 put the spike 0.5 below the ground.
            if (timer >= endTime_[i]) {
                EntityHandle self = ComponentEntity(i);
                World()->DestroyEntity(self);
                // Makes later updates pass over this component, so DestroyEntity is requested
                // once.
                destroyed_[i] = 1;
                timer = 0.0f;
            }
            // No sinking time: it stands at full height until it goes (no 0 / 0).
            y = endTime_[i] > 0.0f ? ground - timer / endTime_[i] * raiseHeight_[i] : ground;
        }
        // The striking update leaves the transform alone: the spike keeps its last height, and the
        // next update, now in Up, sets it level with the ground.
        if (!struck) {
            transform_[i].WorldPosition(Vector3(p.x, y, p.z));
        }
    }
}

}  // namespace Quillmoor
