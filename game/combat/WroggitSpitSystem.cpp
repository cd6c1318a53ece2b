#include "game/combat/WroggitSpitSystem.h"

#include <utility>

#include "engine/particles/ParticleSystem.h"
#include "engine/foundation/math/Interpolation.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"
#include "game/combat/CombatEvent.h"
#include "game/combat/CombatSystem.h"

namespace Quillmoor {

using Talvek::EntityHandle;
using Talvek::Vector3;

namespace {
const Talvek::SystemRegistrar spitRegistrar(WroggitSpitSystem::Id, &WroggitSpitSystem::Create);
const Talvek::SystemRegistrar reflectorRegistrar(WroggitSpitReflectorSystem::Id, &WroggitSpitReflectorSystem::Create);

// Emission off on the entity's particle system, when it has one.
void stopEmitting(const EntityHandle& entity) {
    Talvek::ParticleSystemHandle particles = entity.Get<Talvek::ParticleSystemHandle>();
    if (particles.Exists() && particles.GraphicsParticleSystem() != nullptr) {
        particles.GraphicsParticleSystem()->Enabled(false);
    }
}
}  // namespace

const bool WroggitSpitSystem::attributesRegistered_ = [] {
    using S = WroggitSpitSystem;
    RegisterAttribute<S, float, &S::damage_, &defaultDamage_>("Damage");
    RegisterAttribute<S, Vector3, &S::targetPoint_, &defaultPoint_>("TargetPos");
    RegisterAttribute<S, uint32_t, &S::sourceId_, &defaultId_>("SourceEntityIndex");
    RegisterAttribute<S, uint32_t, &S::targetId_, &defaultId_>("TargetEntityIndex");
    RegisterAttribute<S, uint32_t, &S::targetFaction_, &defaultFaction_>("TargetType");
    return true;
}();

Talvek::EntitySystem* WroggitSpitSystem::Create() { return new WroggitSpitSystem; }

bool WroggitSpitSystem::Init() {
    RegisterColumn<&defaultDamage_>(damage_);
    RegisterColumn<&defaultId_>(sourceId_);
    RegisterColumn<nullptr>(source_);
    RegisterColumn<&defaultId_>(targetId_);
    RegisterColumn<nullptr>(target_);
    RegisterColumn<&defaultPoint_>(targetPoint_);
    RegisterColumn<&defaultPoint_>(startPoint_);
    RegisterColumn<&defaultPoint_>(position_);
    RegisterColumn<&defaultPoint_>(direction_);
    RegisterColumn<&defaultZero_>(elapsed_);
    RegisterColumn<&defaultZero_>(halfTime_);
    RegisterColumn<&defaultSpeed_>(speed_);
    RegisterColumn<&defaultZero_>(heightFrom_);
    RegisterColumn<&defaultZero_>(heightTo_);
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<nullptr>(particles_);
    RegisterColumn<&defaultBurst_>(bursting_);
    RegisterColumn<&defaultFaction_>(targetFaction_);
    return PostInit();
}

bool WroggitSpitSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<WroggitSpitSystem, &WroggitSpitSystem::Update>(this));
    return true;
}

void WroggitSpitSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    const EntityHandle self = ComponentEntity(i);
    transform_[i] = self.Get<Talvek::TransformHandle>();
    Vector3 start;
    if (transform_[i].Exists()) {
        transform_[i].RecomputeWorld();
        start = transform_[i].WorldPosition();
    }
    startPoint_[i] = start;
    position_[i] = start;
    source_[i] = EntityHandle();
    target_[i] = EntityHandle();
    World()->EntityById(source_[i], sourceId_[i]);
    World()->EntityById(target_[i], targetId_[i]);
    heightFrom_[i] = start.y;
    heightTo_[i] = std::max(targetPoint_[i].y, start.y) + APEX_LIFT;
    Vector3 toTarget = targetPoint_[i] - start;
    toTarget.y = 0.0f;
    halfTime_[i] = toTarget.Length() / speed_[i] * 0.5f;
    // A target straight above or below: no heading, and a flight of no time.
    direction_[i] = toTarget.IsZero() ? Vector3() : toTarget.Normalized();
    particles_[i] = self.Get<Talvek::ParticleSystemHandle>();
}

struct WroggitSpitSystem::TargetParts {
    EntityHandle entity;
    Talvek::TransformHandle transform;
    CombatHandle combat;
    bool known = false;
};

void WroggitSpitSystem::Update(float dt) {
    TargetParts parts;
    // Rows are neither added nor removed during the walk (destruction waits for the frame's
    // end), so the columns stay where they are: their data is read through pointers taken
    // once, which the calls of a burst or a hit cannot make the loop reload.
    float* elapsed = elapsed_.data();
    float* heightFrom = heightFrom_.data();
    float* heightTo = heightTo_.data();
    Vector3* position = position_.data();
    const uint32_t* bursting = bursting_.data();
    const float* halfTime = halfTime_.data();
    const float* speed = speed_.data();
    const Vector3* direction = direction_.data();
    const Vector3* targetPoint = targetPoint_.data();
    const Talvek::TransformHandle* transform = transform_.data();
    const EntityHandle* target = target_.data();
    ForEachActiveRun([&](unsigned begin, unsigned end) {
        for (unsigned i = begin; i < end; ++i) {
            if (bursting[i] != 0) {
                elapsed[i] += dt;
                if (elapsed[i] > BURST_LIFE) {
                    EntityHandle entity = ComponentEntity(i);
                    World()->DestroyEntity(entity);
                }
                continue;
            }
            const float e0 = elapsed[i];
            const float e = e0 + dt;
            elapsed[i] = e;
            const float h = halfTime[i];
            const Vector3 was = position[i];
            float y = heightFrom[i];
            if (h <= 0.0f) {
                // No flight to speak of: it bursts where it is, at its own height.
                y = was.y;
            } else if (e0 < h) {
                y = Talvek::Interpolation::EaseCubicOut(e / h) * (heightTo[i] - heightFrom[i]) + heightFrom[i];
                if (e >= h) {
                    heightFrom[i] = heightTo[i];
                    heightTo[i] = targetPoint[i].y;
                }
            } else {
                y = Talvek::Interpolation::EaseCubicIn((e - h) / h) * (heightTo[i] - heightFrom[i]) + heightFrom[i];
            }
            // Built in registers and stored whole: reading the row back after storing its
            // parts one by one would stall on every spit.
            const Vector3 at(was.x + direction[i].x * speed[i] * dt, y, was.z + direction[i].z * speed[i] * dt);
            position[i] = at;
            if (transform[i].Exists()) {
                transform[i].Position(at);
            }
            if (e >= 2.0f * h) {
                burst_(i);
            }
            if (target[i].Exists()) {
                testHit_(i, parts);
            }
        }
    });
}

void WroggitSpitSystem::testHit_(unsigned i, TargetParts& parts) {
    const EntityHandle& target = target_[i];
    if (!World()->IsLive(target.Handle())) {
        return;
    }
    // Nothing in the loop adds or removes components, so the last spit's lookup still holds.
    if (!parts.known || !(parts.entity == target)) {
        parts.entity = target;
        parts.transform = target.Get<Talvek::TransformHandle>();
        parts.combat = target.Get<CombatHandle>();
        parts.known = true;
    }
    const Talvek::TransformHandle& transform = parts.transform;
    const CombatHandle& combat = parts.combat;
    if (!transform.Exists() || !combat.Exists()) {
        return;
    }
    Vector3 centre = transform.WorldPosition();
    centre.y += combat.YCenter();
    const Vector3 d = centre - position_[i];
    if (d.Dot(d) < combat.Radius() * combat.Radius()) {
        fireDamage_(i);
        burst_(i);
        parts.known = false;   // a hit runs the target's listeners: look again
    }
}

void WroggitSpitSystem::fireDamage_(unsigned i) {
    auto* combat = static_cast<CombatSystem*>(World()->SystemByType(CombatSystem::Id));
    if (combat == nullptr) {
        return;
    }
    CircularAttackEvent hit;
    hit.centre = Talvek::Vector2(position_[i].x, position_[i].z);
    hit.radius = 0.1f;
    hit.damage = damage_[i];
    hit.factionMask = targetFaction_[i];
    hit.attackKind = AttackKind::Light;
    hit.Fire(*combat);
}

void WroggitSpitSystem::burst_(unsigned i) {
    bursting_[i] = 1;
    elapsed_[i] = 0.0f;
    const EntityHandle self = ComponentEntity(i);
    if (self.ChildCount() > 0) {
        stopEmitting(self.Child(0));
    }
    stopEmitting(self);
}

void WroggitSpitHandle::Reflect() {
    WroggitSpitSystem& s = *system_;
    const unsigned i = *component_;
    std::swap(s.source_[i], s.target_[i]);
    std::swap(s.startPoint_[i], s.targetPoint_[i]);
    std::swap(s.heightFrom_[i], s.heightTo_[i]);
    s.direction_[i] = Vector3() - s.direction_[i];
    const float h = s.halfTime_[i];
    float e = s.elapsed_[i];
    if (e > h) {
        e -= h;
    }
    e = h - e;
    s.speed_[i] *= 2.0f;
    s.elapsed_[i] = e * 0.5f;
    s.halfTime_[i] = h * 0.5f;
}

const bool WroggitSpitReflectorSystem::attributesRegistered_ = [] {
    using S = WroggitSpitReflectorSystem;
    RegisterAttribute<S, float, &S::radius_, &defaultRadius_>("Radius");
    RegisterAttribute<S, float, &S::amplify_, &defaultAmplify_>("DamageAmplify");
    return true;
}();

Talvek::EntitySystem* WroggitSpitReflectorSystem::Create() { return new WroggitSpitReflectorSystem; }

bool WroggitSpitReflectorSystem::Init() {
    RegisterColumn<nullptr>(spit_);
    RegisterColumn<&defaultRadius_>(radius_);
    RegisterColumn<&defaultAmplify_>(amplify_);
    RegisterColumn<&defaultUsed_>(used_);
    return PostInit();
}

void WroggitSpitReflectorSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    spit_[i] = WroggitSpitHandle();
    spit_[i] = ComponentEntity(i).Get<WroggitSpitHandle>();
}

void WroggitSpitReflectorSystem::ReflectSpits(CombatEventBase& attack) {
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (used_[i] != 0) {
            continue;
        }
        EntityHandle entity = ComponentEntity(i);
        if (!attack.ReachesEntity(*World(), entity.Handle(), radius_[i])) {
            continue;
        }
        WroggitSpitHandle& spit = spit_[i];
        if (!spit.Exists()) {
            World()->DestroyEntity(entity);
            continue;
        }
        spit.Reflect();
        spit.TargetFaction(CombatFaction::ENEMY);
        spit.Damage(spit.Damage() * amplify_[i]);
        used_[i] = 1;
    }
}

}  // namespace Quillmoor
