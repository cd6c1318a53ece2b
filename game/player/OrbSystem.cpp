#include "game/player/OrbSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/particles/ParticleSystem.h"
#include "engine/foundation/math/Math.h"
#include "engine/world/World.h"
#include "game/combat/CombatSystem.h"
#include "game/player/LaylaSystem.h"

namespace Quillmoor {

using Talvek::Vector3;

namespace {
const Talvek::SystemRegistrar orbRegistrar(OrbSystem::Id, &OrbSystem::Create);
}  // namespace

const bool OrbSystem::attributesRegistered_ = [] {
    using S = OrbSystem;
    RegisterAttribute<S, float, &S::detectRange_, &defaultZero_>("DetectRange");
    RegisterAttribute<S, float, &S::collectRange_, &defaultZero_>("CollectRange");
    RegisterAttribute<S, float, &S::speed_, &defaultZero_>("Speed");
    RegisterAttribute<S, float, &S::health_, &defaultZero_>("Health");
    RegisterAttribute<S, float, &S::mana_, &defaultZero_>("Mana");
    RegisterAttribute<S, float, &S::landHeight_, &defaultLandHeight_>("LandHeight");
    RegisterAttribute<S, Vector3, &S::popOutDirection_, &defaultPopOutDirection_>("PopOutDirection");
    RegisterAttribute<S, float, &S::popOutDuration_, &defaultZero_>("PopOutDuration");
    return true;
}();

Talvek::EntitySystem* OrbSystem::Create() { return new OrbSystem; }

bool OrbSystem::Init() {
    RegisterColumn<&defaultZero_>(detectRange_);
    RegisterColumn<&defaultZero_>(collectRange_);
    RegisterColumn<&defaultZero_>(speed_);
    RegisterColumn<&defaultZero_>(health_);
    RegisterColumn<&defaultZero_>(mana_);
    RegisterColumn<&defaultLandHeight_>(landHeight_);
    RegisterColumn<&defaultPopOutDirection_>(popOutDirection_);
    RegisterColumn<&defaultZero_>(popOutDuration_);
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<nullptr>(model_);
    RegisterColumn<nullptr>(player_);
    RegisterColumn<nullptr>(velocity_);
    RegisterColumn<nullptr>(state_);
    RegisterColumn<&defaultLinger_>(linger_);
    RegisterColumn<nullptr>(sound_);
    RegisterColumn<nullptr>(particles_);
    RegisterColumn<nullptr>(root_);
    return PostInit();
}

bool OrbSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<OrbSystem, &OrbSystem::Update>(this));
    return true;
}

void OrbSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    Talvek::EntityHandle entity = ComponentEntity(i);
    transform_[i] = Talvek::TransformHandle();
    transform_[i] = entity.Get<Talvek::TransformHandle>();
    player_[i] = Talvek::EntityHandle();
    World()->EntityByName(player_[i], "Player");
    state_[i] = Flying;
    linger_[i] = Linger;
    speed_[i] = Talvek::Math::Random(1.0f, 3.0f);
    model_[i] = Talvek::ModelHandle();
    model_[i] = entity.Get<Talvek::ModelHandle>();
    particles_[i] = Talvek::ParticleSystemHandle();
    if (entity.ChildCount() > 0) {
        particles_[i] = entity.Child(0).Get<Talvek::ParticleSystemHandle>();
    }
    sound_[i] = Talvek::SoundEmitterHandle();
    sound_[i] = entity.Get<Talvek::SoundEmitterHandle>();
    ReparentComponent(component);
}

void OrbSystem::ReparentComponent(unsigned* component) {
    root_[*component] = ComponentEntity(*component).Parent().Exists() ? 0 : 1;
}

void OrbSystem::Update(float dt) {
    // Orbs home on one player: her position is looked up once a frame, not once an orb.
    Homing homing;
    // Removals are queued, so the runs of active orbs stay as they are while they are walked.
    ForEachActiveRun([&](unsigned begin, unsigned end) {
        for (unsigned i = begin; i < end; ++i) {
            updateOrb_(dt, i, homing);
        }
    });
}

void OrbSystem::updateOrb_(float dt, unsigned i, Homing& homing) {
    if (!transform_[i].Exists()) {
        return;
    }
    const Talvek::Matrix& world = transform_[i].World();
    const Vector3 pos(world[0][3], world[1][3], world[2][3]);
    if (state_[i] == Collected) {
        linger_[i] -= dt;
        if (linger_[i] <= 0.0f) {
            state_[i] = Removing;
        }
        return;
    }
    if (state_[i] == Removing) {
        // Queued: the entity goes at the next handshake.
        Talvek::EntityHandle entity = ComponentEntity(i);
        World()->DestroyEntity(entity);
        return;
    }
    Vector3 from = pos;
    if (popOutDuration_[i] >= 0.0f) {
        velocity_[i] = popOutDirection_[i] * speed_[i];
        popOutDuration_[i] -= dt;
    } else {
        if (!(player_[i] == homing.player)) {
            homing.player = player_[i];
            Talvek::TransformHandle at;
            if (player_[i].Exists() && World()->IsLive(player_[i])) {
                at = player_[i].Get<Talvek::TransformHandle>();
            }
            homing.found = at.Exists();
            homing.target = homing.found ? at.WorldPosition() : Vector3::Zero;
        }
        if (homing.found) {
            const Vector3 to = homing.target - pos;
            const float distanceSquared = to.LengthSquared();
            constexpr float onTop = Talvek::Math::EPSILON * Talvek::Math::EPSILON;
            if (distanceSquared <= onTop) {
                // No direction to fly: the orb snaps onto her, still, instead of a NaN.
                velocity_[i] = Vector3::Zero;
                from = homing.target;
            } else {
                velocity_[i] = to * (speed_[i] * 2.0f / std::sqrt(distanceSquared));
            }
            if (distanceSquared <= onTop || distanceSquared <= collectRange_[i] * collectRange_[i]) {
                collect_(i);
            }
        }
    }
    if (root_[i] != 0) {
        transform_[i].Position(from + velocity_[i] * dt);
    } else {
        transform_[i].WorldPosition(from + velocity_[i] * dt);
    }
}

void OrbSystem::collect_(unsigned i) {
    LaylaHandle layla;
    CombatHandle combat;
    layla = player_[i].Get<LaylaHandle>();
    combat = player_[i].Get<CombatHandle>();
    if (layla.Exists() && layla.System()->HasRecord(*layla.Component())) {
        layla.Mana(std::min(layla.Mana() + mana_[i], layla.MaxMana()));
    }
    if (combat.Exists()) {
        combat.Health(std::min(combat.Health() + health_[i], combat.MaxHealth()));
    }
    state_[i] = Collected;
    if (sound_[i].Exists()) {
        sound_[i].Play("Ring", -1.0f);
    }
    if (particles_[i].Exists() && particles_[i].GraphicsParticleSystem() != nullptr) {
        particles_[i].GraphicsParticleSystem()->Enabled(false);
    }
    if (model_[i].Exists()) {
        model_[i].Visible(0);
    }
}

}  // namespace Quillmoor
