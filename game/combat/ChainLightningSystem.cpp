/*
 * Runs each lightning arc through three states: travel to the target, hold the strike, shrink into
 * the struck point. AwakeComponent resolves the target and children once, and Update then calls
 * one state's method per row and frame, so a state change takes effect on the next update. The tip
 * and the strike point are offsets from the start position, not world positions, and the bolts are
 * laid along them. While shrinking, the same tip column holds the trailing end of the bolt. A row
 * without a target is skipped, and one whose target has gone is destroyed in whatever state it is.
 */
#include "game/combat/ChainLightningSystem.h"

#include <string>

#include "engine/particles/ParticleSystem.h"
#include "engine/foundation/math/Math.h"
#include "engine/world/TransformSystem.h"
#include "game/combat/CombatSystem.h"
#include "game/combat/SpellEvents.h"

namespace Quillmoor {

using Talvek::Vector3;

namespace {

const Talvek::SystemRegistrar chainRegistrar(ChainLightningSystem::Id, &ChainLightningSystem::Create);

}  // namespace

// The order fixes the packed record of concept and world files.
const bool ChainLightningSystem::attributesRegistered_ = [] {
    using S = ChainLightningSystem;
    RegisterAttribute<S, float, &S::speed_, &defaultSpeed_>("Speed");
    RegisterAttribute<S, float, &S::arriveThreshold_, &defaultThreshold_>("ArriveThreshold");
    RegisterAttribute<S, uint32_t, &S::targetIndex_, &defaultTarget_>("TargetEntityIndex");
    return true;
}();

Talvek::EntitySystem* ChainLightningSystem::Create() { return new ChainLightningSystem; }

// Speed, threshold and target index are also attributes, so they can come from data; the remaining
// columns are working state that data does not set. The hold, the flash time and the flash
// duration share one default of 0.5 seconds.
bool ChainLightningSystem::Init() {
    RegisterColumn<&defaultSpeed_>(speed_);
    RegisterColumn<&defaultThreshold_>(arriveThreshold_);
    RegisterColumn<&defaultTarget_>(targetIndex_);
    RegisterColumn<&defaultHalf_>(holdTime_);
    RegisterColumn<&defaultZero_>(strikeTime_);
    RegisterColumn<&defaultState_>(state_);
    RegisterColumn<&defaultVector_>(start_);
    RegisterColumn<&defaultVector_>(tip_);
    RegisterColumn<&defaultVector_>(strikePoint_);
    RegisterColumn<&defaultZero_>(targetHeight_);
    RegisterColumn<nullptr>(target_);
    RegisterColumn<nullptr>(bolts_);
    RegisterColumn<nullptr>(sparks_);
    RegisterColumn<&defaultSparkDelay_>(sparkDelay_);
    RegisterColumn<nullptr>(flash_);
    RegisterColumn<&defaultHalf_>(flashTime_);
    RegisterColumn<&defaultHalf_>(flashDuration_);
    RegisterColumn<nullptr>(sound_);
    RegisterColumn<&defaultNo_>(zapPlayed_);
    return PostInit();
}

bool ChainLightningSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<ChainLightningSystem, &ChainLightningSystem::Update>(this));
    return true;
}

void ChainLightningSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    Talvek::World* world = World();
    target_[i] = Talvek::EntityHandle();
    // The index is checked before it is resolved. On this return target_ stays empty, which is
    // what Update takes as the sign of an idle row.
    if (targetIndex_[i] == Talvek::EntityHandle::None || !world->IsLive(targetIndex_[i])) {
        return;   // nobody to strike: the chain stays idle
    }
    world->EntityById(target_[i], targetIndex_[i]);
    CombatHandle combat = target_[i].Get<CombatHandle>();
    if (combat.Exists()) {
        // Raises the aim from the target's origin to the centre of its body; without a combat
        // component the height keeps its column value.
        targetHeight_[i] = combat.YCenter();
    }
    const Talvek::EntityHandle entity = ComponentEntity(i);
    sound_[i] = entity.Get<Talvek::SoundEmitterHandle>();
    Talvek::TransformHandle transform = entity.Get<Talvek::TransformHandle>();
    if (!transform.Exists()) {
        return;
    }
    // start_ is read once and every later offset is measured from it, so the world transform has
    // to be current first.
    transform.RecomputeWorld();
    start_[i] = transform.WorldPosition();
    // The loop below appends, so bolts left in the row would otherwise be driven along with the
    // new ones.
    bolts_[i].clear();
    for (unsigned n = 0; n < entity.ChildCount(); ++n) {
        const Talvek::EntityHandle child = entity.Child(n);
        LightningHandle bolt = child.Get<LightningHandle>();
        if (bolt.Exists()) {
            bolts_[i].push_back(bolt);
        }
        // The sparks and the flash are the children that have them: a later child without
        // them keeps the one found.
        if (const auto sparks = child.Get<Talvek::ParticleSystemHandle>(); sparks.Exists()) {
            sparks_[i] = sparks;
        }
        if (const auto flash = child.Get<PointLightHandle>(); flash.Exists()) {
            flash_[i] = flash;
        }
    }
    tip_[i] = Vector3(0, 0, 0);
}

void ChainLightningSystem::Update(float dt) {
    Talvek::World* world = World();
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        const Talvek::EntityHandle& target = target_[i];
        if (!target.Exists()) {
            continue;   // idle for good
        }
        // Tested before the state is looked at, so a target that vanishes during the hold or the
        // shrinking ends the chain as well.
        if (!world->IsLive(target.Handle())) {
            // The target went (killed, removed): the chain goes too, rather than freezing
            // where it is for the rest of the level.
            Talvek::EntityHandle entity = ComponentEntity(i);
            world->DestroyEntity(entity);
            continue;
        }
        switch (state_[i]) {
        case Travelling: travel_(i, dt); break;
        case Striking: holdStrike_(i, dt); break;
        default: shrink_(i, dt); break;
        }
    }
}

// The points sit at fractions 0, 0.25, 0.5, 0.75 and 1, both ends included: from 0 to z = 8 they
// lie at 0, 2, 4, 6 and 8. line_ is shared by all rows and rewritten on each call, so nothing may
// rely on its content afterwards.
void ChainLightningSystem::aim_(unsigned i, const Vector3& a, const Vector3& b) {
    line_.resize(BOLT_POINTS);
    for (unsigned j = 0; j < BOLT_POINTS; ++j) {
        line_[j] = a + (b - a) * (float(j) / float(BOLT_POINTS - 1));
    }
    for (LightningHandle& bolt : bolts_[i]) {
        bolt.ControlPoints(line_);
    }
}

void ChainLightningSystem::travel_(unsigned i, float dt) {
    // Worked out anew each update, so the bolt follows a target that moves while it travels.
    const Vector3 goal = CombatSystem::WorldPositionOf(target_[i]) + Vector3(0, targetHeight_[i], 0) - start_[i];
    Vector3& tip = tip_[i];
    const Vector3 d = LightningSystem::Direction(goal - tip);
    tip += d * (speed_[i] * dt);
    const Vector3 rest = goal - tip;
    const float threshold = arriveThreshold_[i];
    // The second test catches a step that jumps over the goal. At speed 10 and dt 0.02 the tip
    // moves 0.2: from 0.9 towards a goal at 1.0 it lands on 1.1, outside the 0.01 threshold, but
    // the rest of -0.1 points against the direction and counts as arrival.
    if (rest.LengthSquared() <= threshold * threshold || rest.Dot(d) < 0.0f) {
        tip = goal;
        state_[i] = Striking;
        strikeTime_[i] = 0.0f;
        // Freezes the point: the hold and the shrinking no longer follow the target.
        strikePoint_[i] = goal;
        strike_(i);
        if (sparks_[i].Exists()) {
            Talvek::TransformHandle sparks = sparks_[i].Transform();
            if (sparks.Exists()) {
                sparks.Position(goal);
            }
        }
        if (sound_[i].Exists()) {
            sound_[i].Play("Thunder" + std::to_string(Talvek::Math::Random(1, 4)), -1.0f);
        }
    }
    aim_(i, Vector3(0, 0, 0), tip);
    // The zap belongs to the first travelling update; the flag keeps later updates from restarting
    // it.
    if (sound_[i].Exists() && zapPlayed_[i] == 0) {
        sound_[i].Play("Zap", -1.0f);
        zapPlayed_[i] = 1;
    }
}

void ChainLightningSystem::strike_(unsigned i) {
    Talvek::World* world = World();
    auto* combat = static_cast<CombatSystem*>(world->SystemByType(CombatSystem::Id));
    // Without a combat system no damage is dealt, but the chain still plays through to its end.
    if (combat == nullptr) {
        return;
    }
    ChainLightningSpellEvent event;
    event.factionMask = STRIKE_FACTIONS;
    event.damage = STRIKE_DAMAGE;
    event.attackKind = AttackKind::Heavy;
    event.givesMana = false;
    // The source is looked up as "player", which names nobody in the game's levels (the
    // player is "Player"): chain hits give no combo or mana, as they always have.
    world->EntityByName(event.source, "player");
    event.target = target_[i];
    event.shockTime = SHOCK_TIME;
    event.Fire(*combat);
}

void ChainLightningSystem::holdStrike_(unsigned i, float dt) {
    strikeTime_[i] += dt;
    // Counts updates, not seconds. From 2, the second update of the hold emits the sparks, sets -1
    // as the mark for done and lights the flash. With no sparks child it rests at 0 and the flash
    // is not lit.
    int32_t& delay = sparkDelay_[i];
    if (delay > 0) {
        --delay;
        if (delay == 0 && sparks_[i].Exists()) {
            if (Talvek::ParticleSystem* particles = sparks_[i].GraphicsParticleSystem()) {
                particles->Emit(SPARKS);
            }
            delay = -1;
            if (flash_[i].Exists()) {
                flash_[i].Enabled(true);
            }
        }
    }
    PointLightHandle& flash = flash_[i];
    if (delay < 0 && flash.Exists() && flash.Enabled()) {
        flashTime_[i] -= dt;
        if (flashTime_[i] <= 0.0f) {
            flash.Enabled(false);
        }
        // Brightness falls in a line from 3 to 0: with 0.25 of 0.5 seconds left, k is 1.5.
        const float k = 3.0f * flashTime_[i] / flashDuration_[i];
        flash.Color(Talvek::Color(k, k, k, 1.0f));
    }
    if (strikeTime_[i] >= holdTime_[i]) {
        state_[i] = Shrinking;
        // Back to the start, because shrink_ moves this end towards the strike point while the
        // other end stays there.
        tip_[i] = Vector3(0, 0, 0);
    }
}

void ChainLightningSystem::shrink_(unsigned i, float dt) {
    const Vector3& point = strikePoint_[i];
    Vector3& tip = tip_[i];
    const Vector3 d = LightningSystem::Direction(point - tip);
    tip += d * (speed_[i] * dt);
    const Vector3 rest = point - tip;
    const float threshold = arriveThreshold_[i];
    // A tip already on the point has no way to go (zero direction): it has arrived.
    if (rest.LengthSquared() <= threshold * threshold || rest.Dot(d) < 0.0f || d.LengthSquared() == 0.0f) {
        Talvek::EntityHandle entity = ComponentEntity(i);
        World()->DestroyEntity(entity);
        return;
    }
    aim_(i, tip, point);
}

}  // namespace Quillmoor
