#include "game/combat/AreaEffectSystem.h"

#include <algorithm>

#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemSystem.h"
#include "game/combat/CombatSystem.h"
#include "game/combat/CombatPlayerHooks.h"

namespace Quillmoor {

namespace {

const Talvek::SystemRegistrar areaRegistrar(AreaEffectSystem::Id, &AreaEffectSystem::Create);

constexpr float GONE = -1.0f;

}  // namespace

// The order fixes the packed record of concept and world files.
const bool AreaEffectSystem::attributesRegistered_ = [] {
    using S = AreaEffectSystem;
    RegisterAttribute<S, float, &S::radius_, &defaultRadius_>("AreaRadius");
    RegisterAttribute<S, float, &S::timeLeft_, &defaultDuration_>("AreaDuration");
    RegisterAttribute<S, float, &S::damagePerSecond_, &defaultDamagePerSecond_>("AreaDamagePerSec");
    RegisterAttribute<S, uint32_t, &S::effect_, &defaultCode_>("AreaEffect");
    RegisterAttribute<S, uint32_t, &S::comType_, &defaultCode_>("AreaComType");
    return true;
}();

Talvek::EntitySystem* AreaEffectSystem::Create() { return new AreaEffectSystem; }

bool AreaEffectSystem::Init() {
    RegisterColumn<&defaultRadius_>(radius_);
    RegisterColumn<&defaultDuration_>(timeLeft_);
    RegisterColumn<&defaultDamagePerSecond_>(damagePerSecond_);
    RegisterColumn<&defaultCode_>(effect_);
    RegisterColumn<&defaultCode_>(comType_);
    RegisterColumn<&defaultFade_>(fade_);
    return PostInit();
}

bool AreaEffectSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<AreaEffectSystem, &AreaEffectSystem::update_>(this));
    return true;
}

void AreaEffectSystem::update_(float dt) {
    Talvek::World* world = World();
    Talvek::EntityHandle player;
    world->EntityByName(player, "Player");
    // A player component taken out has no record to poison.
    const bool poisonable = CombatPlayerHooks::HasRecord(player);
    const Talvek::Vector3 playerAt = CombatSystem::WorldPositionOf(player);

    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (timeLeft_[i] >= 0.0f) {
            timeLeft_[i] -= dt;
        }
        if (poisonable && effect_[i] == POISON) {
            const Talvek::Vector3 d = playerAt - CombatSystem::WorldPositionOf(ComponentEntity(i));
            if (d.LengthSquared() <= radius_[i] * radius_[i]) {
                // Refreshed with the cloud's own time left: a player who steps out stays
                // poisoned until the moment the cloud would have ended.
                CombatPlayerHooks::Poison(player, damagePerSecond_[i], timeLeft_[i], POISONED_BIT);
            }
        }
        if (timeLeft_[i] <= 0.0f) {
            endCloud_(i, dt);
        }
    }
}

void AreaEffectSystem::endCloud_(unsigned i, float dt) {
    float& fade = fade_[i];
    if (fade < 0.0f) {
        return;   // destroyed already; its removal is queued
    }
    if (fade == 0.0f) {
        const Talvek::EntityHandle entity = ComponentEntity(i);
        Talvek::ParticleSystem* particles = nullptr;
        if (entity.ChildCount() > 0) {
            Talvek::ParticleSystemHandle handle = entity.Child(0).Get<Talvek::ParticleSystemHandle>();
            particles = handle.Exists() ? handle.GraphicsParticleSystem() : nullptr;
        }
        if (particles != nullptr) {
            fade = std::max(particles->LifeTime().first, particles->LifeTime().second);
            particles->Enabled(false);
        }
        if (fade > 0.0f) {
            return;
        }
        // Nothing to wait for (no particles, or particles that live no time): the cloud goes
        // now, rather than holding a fade of 0 for ever.
    } else {
        fade -= dt;
        if (fade > 0.0f) {
            return;
        }
    }
    fade = GONE;
    Talvek::EntityHandle entity = ComponentEntity(i);
    World()->DestroyEntity(entity);
}

}  // namespace Quillmoor
