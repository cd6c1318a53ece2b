/*
 * Flies projectiles along a fixed ballistic arc and resolves their landing. InitComponent solves
 * the launch velocity and flight time once from the target point, speed and gravity; Update then
 * places each projectile from its elapsed time until the flight time is reached. At that moment
 * land_ fires the circular hit, hides the model and spawns an area effect, and burst_ adds the
 * particles for one kind. The landed flag separates the two phases of a row: flying before it is
 * set, lingering until destruction after. The state lives in parallel columns that share one row
 * index.
 */
#include "game/combat/ArcProjectileSystem.h"

#include <cctype>
#include <cmath>

#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemSystem.h"
#include "engine/foundation/math/Angle.h"
#include "engine/foundation/templates/HashTable.h"
#include "engine/graphics/render/ModelSystem.h"
#include "engine/world/ConceptModifier.h"
#include "game/combat/CombatEvent.h"
#include "game/combat/CombatNames.h"
#include "game/combat/CombatSystem.h"

namespace Quillmoor {

namespace {

const Talvek::SystemRegistrar arcRegistrar(ArcProjectileSystem::Id, &ArcProjectileSystem::Create);

// The table is a function-local static, so it is built on first use whatever the order in which
// static objects are initialized.
const Talvek::HashTable<std::string, int32_t>& kindTable() {
    static const Talvek::HashTable<std::string, int32_t> table = [] {
        Talvek::HashTable<std::string, int32_t> t(7);
        t.Insert("PoisonBomb", ArcProjectileSystem::PoisonBomb);
        t.Insert("GuardianBoulder", ArcProjectileSystem::GuardianBoulder);
        return t;
    }();
    return table;
}
// Forces the table to be built during static initialization rather than at the first projectile.
const bool kindTableBuilt = (kindTable(), true);

// The particle system of child n, or null when the child or its particles are missing.
Talvek::ParticleSystem* childParticles(const Talvek::EntityHandle& entity, unsigned n) {
    if (n >= entity.ChildCount()) {
        return nullptr;
    }
    Talvek::ParticleSystemHandle particles = entity.Child(n).Get<Talvek::ParticleSystemHandle>();
    return particles.Exists() ? particles.GraphicsParticleSystem() : nullptr;
}

}  // namespace

// The order fixes the packed record of concept and world files.
const bool ArcProjectileSystem::attributesRegistered_ = [] {
    using S = ArcProjectileSystem;
    // These eleven columns are the ones data files can set. The others, such as velocity, flight
    // time, faction mask and kind index, are worked out at run time or keep their column default.
    RegisterAttribute<S, Talvek::Vector3, &S::targetPoint_, &defaultVector_>("TargetPoint");
    RegisterAttribute<S, float, &S::speed_, &defaultSpeed_>("Speed");
    RegisterAttribute<S, float, &S::damage_, &defaultDamage_>("Damage");
    RegisterAttribute<S, float, &S::radius_, &defaultRadius_>("Radius");
    RegisterAttribute<S, float, &S::gravity_, &defaultGravity_>("Gravity");
    RegisterAttribute<S, Talvek::FixedString, &S::impactType_, &defaultNone_>("ImpactType");
    RegisterAttribute<S, Talvek::FixedString, &S::combatType_, &defaultNone_>("CombatType");
    RegisterAttribute<S, Talvek::FixedString, &S::type_, &defaultType_>("Type");
    RegisterAttribute<S, float, &S::areaRadius_, &defaultZero_>("AreaRadius");
    RegisterAttribute<S, float, &S::areaDamagePerSecond_, &defaultZero_>("AreaDPS");
    RegisterAttribute<S, float, &S::areaDuration_, &defaultZero_>("AreaDuration");
    return true;
}();

Talvek::EntitySystem* ArcProjectileSystem::Create() { return new ArcProjectileSystem; }

bool ArcProjectileSystem::Init() {
    RegisterColumn<&defaultVector_>(targetPoint_);
    RegisterColumn<&defaultSpeed_>(speed_);
    RegisterColumn<&defaultDamage_>(damage_);
    RegisterColumn<&defaultRadius_>(radius_);
    RegisterColumn<&defaultGravity_>(gravity_);
    RegisterColumn<&defaultMask_>(factionMask_);
    RegisterColumn<&defaultNone_>(impactType_);
    RegisterColumn<&defaultNone_>(combatType_);
    RegisterColumn<&defaultVector_>(velocity_);
    RegisterColumn<&defaultVector_>(start_);
    // This column has no default function; InitComponent assigns the handle for each row.
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<&defaultZero_>(elapsed_);
    RegisterColumn<&defaultZero_>(flightTime_);
    RegisterColumn<&defaultSpin_>(spin_);
    RegisterColumn<&defaultInt_>(landed_);
    RegisterColumn<&defaultLinger_>(linger_);
    RegisterColumn<&defaultType_>(type_);
    RegisterColumn<&defaultInt_>(typeIndex_);
    RegisterColumn<&defaultZero_>(areaRadius_);
    RegisterColumn<&defaultZero_>(areaDamagePerSecond_);
    RegisterColumn<&defaultZero_>(areaDuration_);
    return PostInit();
}

bool ArcProjectileSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<ArcProjectileSystem, &ArcProjectileSystem::Update>(this));
    return true;
}

// Splits the names at "|" and ORs their masks together. Names are upper-cased first but not
// trimmed: "ab|cd" looks up "AB" and then "CD", while a space beside the bar would stay part of
// the name. An empty string still makes one lookup, of the empty name.
uint32_t ArcProjectileSystem::FactionMaskOf(const std::string& names) {
    std::string upper = names;
    for (char& c : upper) {
        // The cast to unsigned char is needed because toupper is undefined for negative char
        // values.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    uint32_t mask = 0;
    std::size_t begin = 0;
    while (true) {
        const std::size_t bar = upper.find('|', begin);
        mask |= LookUpCombatName(CombatFactionTable(), upper.substr(begin, bar - begin));
        if (bar == std::string::npos) {
            return mask;
        }
        begin = bar + 1;
    }
}

// An unknown name falls back to PoisonBomb. Unlike faction names, the kind name is looked up as
// written, without upper-casing.
int32_t ArcProjectileSystem::KindOf(const std::string& name) {
    const auto* entry = kindTable().Find(name);
    return entry != nullptr ? entry->value : PoisonBomb;
}

// Resolves the textual attributes into a mask and an index, then solves the arc. The attributes
// must be filled in before this runs; a target point or speed changed later does not alter the
// velocity or flight time.
void ArcProjectileSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    factionMask_[i] = FactionMaskOf(combatType_[i].Str());
    typeIndex_[i] = KindOf(type_[i].Str());
    Talvek::TransformHandle& transform = transform_[i];
    transform = ComponentEntity(i).Get<Talvek::TransformHandle>();
    start_[i] = transform.Exists() ? transform.Position() : Talvek::Vector3(0, 0, 0);
    elapsed_[i] = 0.0f;

    Talvek::Vector3 d = targetPoint_[i] - start_[i];
    // Distance is measured on the ground plane, so speed is the horizontal speed, and a target
    // straight above or below counts as nowhere to fly.
    d.y = 0.0f;
    const float distance = d.Length();
    if (distance <= 0.0f || speed_[i] <= 0.0f) {
        // Nowhere to fly (or no speed to fly with): it lands where it is on its first update.
        velocity_[i] = Talvek::Vector3(0, 0, 0);
        flightTime_[i] = 0.0f;
        return;
    }
    const float t = distance / speed_[i];
    Talvek::Vector3 velocity = d * (speed_[i] / distance);
    // Solves the height equation for the upward speed that meets the target's height at time t.
    // With distance 10, speed 5, gravity 10 and equal heights, t is 2 and the result is (5 * 4) /
    // 2 = 10; at t = 2 the height is 10 * 2 - 5 * 4 = 0, back at the start level.
    velocity.y = (gravity_[i] * 0.5f * t * t + (targetPoint_[i].y - start_[i].y)) / t;
    velocity_[i] = velocity;
    flightTime_[i] = t;
    if (transform.Exists()) {
        const Talvek::Vector3 rotation = transform.Rotation();
        const float yaw = Talvek::Radian(std::atan2(d.z, d.x)).Degrees();
        transform.Rotation(Talvek::Vector3(rotation.x, yaw, rotation.z));
    }
}

void ArcProjectileSystem::Update(float dt) {
    Talvek::World* world = World();
    // Rows are neither added nor removed during the walk (creations and removals wait for
    // the frame's end), so the columns stay where they are: their data is read through
    // pointers taken once, which the landing's calls cannot make the loop reload.
    const int32_t* landed = landed_.data();
    float* linger = linger_.data();
    float* elapsed = elapsed_.data();
    const float* flightTime = flightTime_.data();
    const float* gravity = gravity_.data();
    const float* spin = spin_.data();
    const Talvek::Vector3* velocity = velocity_.data();
    const Talvek::Vector3* start = start_.data();
    Talvek::TransformHandle* transforms = transform_.data();
    ForEachActiveRun([&](unsigned begin, unsigned end) {
        for (unsigned i = begin; i < end; ++i) {
            if (landed[i] != 0) {
                // The countdown starts on the update after the landing. A row whose linger is
                // already zero or less is destroyed on that first update.
                if (linger[i] > 0.0f) {
                    linger[i] -= dt;
                }
                if (linger[i] <= 0.0f) {
                    Talvek::EntityHandle entity = ComponentEntity(i);
                    world->DestroyEntity(entity);
                }
                continue;
            }
            const float t = elapsed[i] + dt;
            elapsed[i] = t;
            Talvek::TransformHandle& transform = transforms[i];
            if (!transform.Exists()) {
                // Without a transform nothing moves, but time still runs, so the hit lands on
                // schedule.
                if (t >= flightTime[i]) {
                    land_(i);
                }
                continue;
            }
            // A zero flight time must skip this step: the gravity term would otherwise pull the
            // projectile below its start before it lands.
            if (flightTime[i] > 0.0f) {
                const Talvek::Vector3& v = velocity[i];
                const Talvek::Vector3& s = start[i];
                // The position comes from the start and the total time, not from the previous
                // position, so rounding errors do not build up and the frame rate does not change
                // the arc.
                transform.Position(Talvek::Vector3(s.x + v.x * t, s.y + v.y * t - 0.5f * gravity[i] * t * t, s.z + v.z * t));
            }
            // The landing clears the rotation; the roll of this frame comes after it.
            if (t >= flightTime[i]) {
                land_(i);
            }
            Talvek::Vector3 rotation = transform.Rotation();
            rotation.z += spin[i] * dt;
            transform.Rotation(rotation);
        }
    });
}

// Runs once per projectile, because the landed flag it sets sends later updates to the linger
// branch.
void ArcProjectileSystem::land_(unsigned i) {
    Talvek::World* world = World();
    const Talvek::EntityHandle entity = ComponentEntity(i);

    // Centred on the target point, not on where the last step left the projectile.
    CircularAttackEvent hit;
    hit.damage = damage_[i];
    hit.attackKind = AttackKind::Light;
    hit.factionMask = factionMask_[i];
    hit.radius = radius_[i];
    hit.centre = Talvek::Vector2(targetPoint_[i].x, targetPoint_[i].z);
    // Without a combat system the hit is dropped, but the rest of the landing still happens.
    if (auto* combat = static_cast<CombatSystem*>(world->SystemByType(CombatSystem::Id))) {
        hit.Fire(*combat);
    }

    landed_[i] = 1;
    Talvek::ModelHandle model = entity.Get<Talvek::ModelHandle>();
    if (model.Exists()) {
        model.Visible(0);
    }
    // The world matrix is brought up to this frame's position before the cloud and the
    // burst are placed by it (the transforms' own pass ran before this phase).
    Talvek::TransformHandle& transform = transform_[i];
    // Without a transform the area effect is placed at the world origin.
    Talvek::Vector3 at(0, 0, 0);
    if (transform.Exists()) {
        transform.Rotation(Talvek::Vector3(0, 0, 0));
        transform.RecomputeWorld();
        at = transform.WorldPosition();
    }

    // The area effect is spawned for every kind, not just the poison bomb. If the concept instance
    // cannot be made, the landing goes on without it.
    if (Talvek::ConceptData* area = world->CreateConceptInstance("AreaEffectConcept")) {
        Talvek::ConceptModifier modifier(area);
        const uint32_t poison = 1;
        modifier.SetAttribute(Talvek::ComponentTypeId::Transform, "Position", &at);
        modifier.SetAttribute(ComponentTypeId::AreaEffect, "AreaRadius", &areaRadius_[i]);
        modifier.SetAttribute(ComponentTypeId::AreaEffect, "AreaDuration", &areaDuration_[i]);
        modifier.SetAttribute(ComponentTypeId::AreaEffect, "AreaDamagePerSec", &areaDamagePerSecond_[i]);
        modifier.SetAttribute(ComponentTypeId::AreaEffect, "AreaEffect", &poison);
        modifier.SetAttribute(ComponentTypeId::AreaEffect, "AreaComType", &poison);
        world->CreateEntity(area, Talvek::EntityHandle::None);
    }
    if (typeIndex_[i] == PoisonBomb) {
        burst_(i);
    }
}

// The poison bomb's burst: the trail (child 0) stops, children 1 and 2 spray at the landing.
// Only the children that exist with particles take part.
void ArcProjectileSystem::burst_(unsigned i) {
    const Talvek::EntityHandle entity = ComponentEntity(i);
    if (Talvek::ParticleSystem* trail = childParticles(entity, 0)) {
        trail->Enabled(false);
    }
    const Talvek::TransformHandle& transform = transform_[i];
    // Indexed by child number minus one: child 1 emits BURST_SMALL particles and child 2
    // BURST_LARGE.
    const unsigned counts[2] = {BURST_SMALL, BURST_LARGE};
    for (unsigned n = 1; n <= 2; ++n) {
        Talvek::ParticleSystem* spray = childParticles(entity, n);
        if (spray == nullptr) {
            continue;
        }
        if (transform.Exists()) {
            // Uses the world matrix that land_ has just recomputed, so this must run after it. The
            // matrix is set before Emit so that the particles start at the landing place.
            spray->Transform(transform.World());
        }
        spray->Emit(counts[n - 1]);
    }
}

}  // namespace Quillmoor
