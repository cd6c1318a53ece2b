/*
 * Moves each boulder from held to flying to landed, driven by Update. While held, hold_ copies the
 * pose of the hand, records the target and finally calls throw_, which works out the whole flight
 * in advance. From then on fly_ only evaluates that arc from start_, velocity_ and timer_, and
 * land_ deals the damage and drops the orbs. The three phases share timer_, which restarts at each
 * change, so its meaning depends on phase_. InitComponent has to run first, because Update works
 * from the handles it stores.
 */
#include "game/enemies/BoulderSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/core/Log.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/math/Vector4.h"
#include "engine/graphics/render/ModelSystem.h"
#include "engine/world/ConceptModifier.h"
#include "engine/world/World.h"
#include "game/combat/CombatEvent.h"
#include "game/combat/CombatSystem.h"
#include "game/physics/GroundProbe.h"

namespace Quillmoor {

using Talvek::EntityHandle;
using Talvek::Vector3;

namespace {
const Talvek::SystemRegistrar boulderRegistrar(BoulderSystem::Id, &BoulderSystem::Create);
}  // namespace

// The flag exists only so that its initializer runs the registrations during static
// initialization. Each attribute names the same default object as its column in Init; change both
// together.
const bool BoulderSystem::attributesRegistered_ = [] {
    using S = BoulderSystem;
    RegisterAttribute<S, uint32_t, &S::parentId_, &defaultParentId_>("Parent ID");
    RegisterAttribute<S, float, &S::throwTime_, &defaultThrowTime_>("Throw Time");
    RegisterAttribute<S, float, &S::targetTime_, &defaultTargetTime_>("Target Time");
    RegisterAttribute<S, float, &S::deathTime_, &defaultOne_>("Death Time");
    RegisterAttribute<S, float, &S::gravity_, &defaultGravity_>("Gravity");
    RegisterAttribute<S, uint8_t, &S::healthDrop_, &defaultDrop_>("Health Drop");
    RegisterAttribute<S, uint8_t, &S::manaDrop_, &defaultDrop_>("Mana Drop");
    RegisterAttribute<S, float, &S::rotateSpeed_, &defaultRotateSpeed_>("RotateSpeed");
    RegisterAttribute<S, float, &S::radius_, &defaultOne_>("Radius");
    RegisterAttribute<S, float, &S::attackDamage_, &defaultOne_>("Attack Damage");
    RegisterAttribute<S, float, &S::attackRadius_, &defaultOne_>("Attack Radius");
    RegisterAttribute<S, float, &S::minimumThrow_, &defaultMinimumThrow_>("Minimum Throw force");
    return true;
}();

Talvek::EntitySystem* BoulderSystem::Create() { return new BoulderSystem; }

bool BoulderSystem::Init() {
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<nullptr>(player_);
    RegisterColumn<&defaultFlag_>(phase_);
    RegisterColumn<&defaultFlag_>(targetTaken_);
    RegisterColumn<&defaultVector_>(start_);
    RegisterColumn<&defaultVector_>(velocity_);
    RegisterColumn<&defaultVector_>(target_);
    RegisterColumn<&defaultZero_>(timer_);
    RegisterColumn<&defaultOne_>(flightTime_);
    RegisterColumn<&defaultParentId_>(parentId_);
    RegisterColumn<nullptr>(boss_);
    RegisterColumn<&defaultTargetTime_>(targetTime_);
    RegisterColumn<&defaultThrowTime_>(throwTime_);
    RegisterColumn<&defaultOne_>(deathTime_);
    RegisterColumn<&defaultGravity_>(gravity_);
    RegisterColumn<&defaultDrop_>(healthDrop_);
    RegisterColumn<&defaultDrop_>(manaDrop_);
    RegisterColumn<&defaultRotateSpeed_>(rotateSpeed_);
    RegisterColumn<&defaultMinimumThrow_>(minimumThrow_);
    RegisterColumn<&defaultOne_>(radius_);
    RegisterColumn<&defaultOne_>(attackDamage_);
    RegisterColumn<&defaultOne_>(attackRadius_);
    RegisterColumn<&defaultFlag_>(removed_);
    return PostInit();
}

bool BoulderSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<BoulderSystem, &BoulderSystem::Update>(this));
    return true;
}

// Empties each handle before looking it up, so a failed lookup leaves an empty handle for Update
// and hold_ to detect, rather than failing here.
void BoulderSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    const EntityHandle self = ComponentEntity(i);
    transform_[i] = Talvek::TransformHandle();
    transform_[i] = self.Get<Talvek::TransformHandle>();
    boss_[i] = Boss1Handle();
    if (World()->IsLive(parentId_[i])) {
        EntityHandle boss;
        World()->EntityById(boss, parentId_[i]);
        boss_[i] = boss.Get<Boss1Handle>();
    }
    player_[i] = Talvek::TransformHandle();
    EntityHandle player;
    World()->EntityByName(player, "Player");
    if (player.Exists()) {
        player_[i] = player.Get<Talvek::TransformHandle>();
    }
    removed_[i] = 0;
}

// Safe to call repeatedly: removed_ lets only the first call log and destroy, and makes Update
// skip the row while the removal is pending. A null reason marks the normal end of a boulder and
// logs nothing.
void BoulderSystem::remove_(unsigned i, const char* why) {
    if (removed_[i] != 0) {
        return;
    }
    removed_[i] = 1;
    EntityHandle self = ComponentEntity(i);
    if (why != nullptr) {
        Talvek::Log::Warning("entity \"%s\" (%u): the boulder %s; it is removed", self.Name().c_str(), self.Handle(),
                             why);
    }
    World()->DestroyEntity(self);
}

void BoulderSystem::Update(float dt) {
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (removed_[i] != 0) {
            continue;
        }
        if (!transform_[i].Exists()) {
            remove_(i, "has no transform");
            continue;
        }
        // Counts time since the hold began, since the throw, or since the landing, depending on
        // the phase.
        timer_[i] += dt;
        switch (phase_[i]) {
        case Held: hold_(i); break;
        case Flying: fly_(i, dt); break;
        default:
            // Here flightTime_ serves again as the time to linger after landing: a boulder that
            // flew for 2 seconds is removed 2 seconds after it lands.
            if (timer_[i] >= flightTime_[i]) {
                remove_(i, nullptr);
            }
            break;
        }
    }
}

void BoulderSystem::hold_(unsigned i) {
    const Boss1Handle& boss = boss_[i];
    // The handle was stored at init and the boss may have died since, so its id is checked on
    // every update before the handle is used.
    if (!boss.Exists() || !World()->IsLive(parentId_[i])) {
        remove_(i, "has no boss to hold it");
        return;
    }
    if (!player_[i].Exists() || !World()->IsLive(player_[i].ParentEntity().Handle())) {
        remove_(i, "has no player to aim at");
        return;
    }
    Talvek::Matrix hand;
    // When no hand matrix is available the boulder keeps its last pose, but the timing below still
    // goes on.
    if (boss.HoldMatrix(hand)) {
        Vector3 translation;
        Talvek::Vector4 rotation;
        Vector3 scale;
        hand.Decompose(translation, rotation, scale);
        transform_[i].Position(translation);
        transform_[i].Rotation(Talvek::Vector4::QuaternionToEuler(rotation));
    }
    // The target is taken once, so the player can still dodge by moving before the throw. Testing
    // this ahead of the throw lets a long frame that passes both times aim first.
    if (targetTaken_[i] == 0 && timer_[i] >= targetTime_[i]) {
        target_[i] = player_[i].WorldPosition();
        targetTaken_[i] = 1;
    }
    if (timer_[i] >= throwTime_[i]) {
        throw_(i);
    }
}

// Solves the fall for its duration, then picks the horizontal speed that covers the distance in
// that time. With a drop of 11 and gravity -5.5, fall is 4 and t is 2; a target 6 units away then
// needs speed 3.
void BoulderSystem::throw_(unsigned i) {
    phase_[i] = Flying;
    timer_[i] = 0.0f;
    // A root entity: its local position is its world position, and is current this frame.
    const Vector3 start = transform_[i].Position();
    start_[i] = start;
    Vector3 across = target_[i] - start;
    // Height is left out because gravity alone governs the vertical motion.
    across.y = 0.0f;
    const float h = across.Length();
    const float ground = GroundProbe::HeightAt(target_[i].x, target_[i].z, PROBE_FROM);
    // Ground not below the hand, or no downward gravity: no real fall time; it lands in place.
    const float fall = 2.0f * (ground - start.y) / gravity_[i];
    const bool falls = gravity_[i] < 0.0f && ground < start.y;
    const float t = falls ? std::sqrt(fall) : 0.0f;
    flightTime_[i] = t;
    // This also keeps the divisions by t and h below from dividing by zero. With t at 0, the next
    // update lands the boulder where it was released.
    if (h <= 0.0f || t <= 0.0f) {
        // Straight below, or no flight: no horizontal speed.
        velocity_[i] = Vector3();
        return;
    }
    // The minimum raises the speed without shortening the flight, so a close throw overshoots: at
    // distance 2, t 2 and minimum 2, the boulder travels 4 units.
    const float speed = std::max(h / t, minimumThrow_[i]);
    velocity_[i] = across / h * speed;
}

void BoulderSystem::fly_(unsigned i, float dt) {
    // Clamping to the flight time makes the last step end exactly at the computed landing point,
    // however long the frame was.
    const float t = std::min(timer_[i], flightTime_[i]);
    timer_[i] = t;
    Talvek::TransformHandle& transform = transform_[i];
    // The position is computed from the start of the throw instead of being added up per frame, so
    // the path does not depend on the frame rate.
    transform.Position(start_[i] + velocity_[i] * t + Vector3(0.0f, 0.5f * gravity_[i] * t * t, 0.0f));
    if (t >= flightTime_[i]) {
        land_(i);
    }
    Vector3 rotation = transform.Rotation();
    rotation.z += rotateSpeed_[i] * dt;
    transform.Rotation(rotation);
}

void BoulderSystem::drop_(const char* conceptName, unsigned count, const Vector3& at) {
    for (unsigned n = 0; n < count; ++n) {
        // An orb that cannot be created ends the loop, as the remaining ones use the same concept
        // name.
        Talvek::ConceptData* orb = World()->CreateConceptInstance(conceptName);
        if (orb == nullptr) {
            return;
        }
        Talvek::ConceptModifier(orb).SetAttribute(Talvek::ComponentTypeId::Transform, "Position", &at);
        World()->CreateEntity(orb, EntityHandle::None);
    }
}

void BoulderSystem::land_(unsigned i) {
    phase_[i] = Landed;
    timer_[i] = 0.0f;
    const Vector3 at = transform_[i].Position();
    drop_("HealthOrb", healthDrop_[i], at);
    drop_("ManaOrb", manaDrop_[i], at);

    // The strike is made in the boss's name whether or not the boss still lives.
    auto* combat = static_cast<CombatSystem*>(World()->SystemByName("Combat"));
    if (combat != nullptr) {
        // One event is fired twice with the same circle and source: first at the player faction
        // with the plain damage, then at enemies with ENEMY_DAMAGE_FACTOR applied, so 1 becomes
        // 20.
        CircularAttackEvent strike;
        strike.factionMask = CombatFaction::PLAYER;
        strike.damage = attackDamage_[i];
        strike.attackKind = AttackKind::Flying;
        strike.source = EntityHandle(World(), parentId_[i]);
        strike.radius = attackRadius_[i];
        strike.centre = Talvek::Vector2(at.x, at.z);
        strike.Fire(*combat);
        strike.factionMask = CombatFaction::ENEMY;
        strike.damage = attackDamage_[i] * ENEMY_DAMAGE_FACTOR;
        strike.Fire(*combat);
    }
    Talvek::ModelHandle model = ComponentEntity(i).Get<Talvek::ModelHandle>();
    if (model.Exists()) {
        // The model is only hidden here; the entity stays until Update sees the lingering time run
        // out.
        model.Visible(0u);
    }
}

}  // namespace Quillmoor
