/*
 * Owns the guardian boss's rows and runs them. InitComponent gathers the boss's parts, binds a
 * cell holding its state machine, prepares roots, spawn points and hints, and marks the row
 * started if nothing it needs is missing. Update skips rows that are not started; for the others
 * it lets the machine call runState_, which runs a function from the shared table, and then
 * handles death, hit reactions, the spike wave, entangling and the summon list. The state
 * functions act back on the row through Boss1Handle. The animation tree reads the row's animation
 * number through stateGetter_.
 */
#include "game/enemies/Boss1System.h"

#include <algorithm>
#include <string>

#include "engine/animation/AnimTree.h"
#include "engine/animation/AnimTreeSystem.h"
#include "engine/audio/SoundEmitterSystem.h"
#include "engine/foundation/core/Log.h"
#include "engine/foundation/math/Angle.h"
#include "engine/foundation/math/Color.h"
#include "engine/foundation/math/Math.h"
#include "engine/graphics/render/ModelSystem.h"
#include "engine/world/World.h"
#include "game/combat/CombatEvent.h"
#include "game/combat/EntangleSystem.h"
#include "game/enemies/Boss1HeadSystem.h"
#include "game/enemies/Boss1States.h"
#include "game/enemies/BoulderSystem.h"
#include "game/combat/EnemySystem.h"
#include "game/framework/ScriptNativeRegistry.h"
#include "game/framework/SquirrelWrapSystem.h"
#include "game/framework/ScriptArgs.h"
#include "game/enemies/SpikeSystem.h"
#include "game/physics/GroundProbe.h"

namespace Quillmoor {

using Talvek::EntityHandle;
using Talvek::TransformHandle;
using Talvek::Vector3;

// Registration order fixes the attributes' indices and offsets: the create function, the
// tunings, the native, then the two hint names.
namespace {
const Talvek::SystemRegistrar boss1Registrar(Boss1System::Id, &Boss1System::Create);
}  // namespace

const bool Boss1System::attributesRegistered_ = [] {
    using S = Boss1System;
// One tuning list serves twice: here it registers the attributes and in Init it declares the
// columns, so an entry added to it gets both.
#define QUILLMOOR_BOSS1_REGISTER(Type, Accessor, column, value, key) \
    RegisterAttribute<S, Type, &S::column, &S::Accessor##Default_>(key);
    QUILLMOOR_BOSS1_TUNINGS(QUILLMOOR_BOSS1_REGISTER)
#undef QUILLMOOR_BOSS1_REGISTER
    return true;
}();

namespace {
const bool awakeRegistered = ScriptNativeRegistry::Register("AwakeGuardian", &Boss1System::AwakeNative);

constexpr const char* ARM_CHILD = "ArmEntangle";
constexpr const char* ARM_ROOTS = "EntanglingRootsBoss";
constexpr const char* LEG_ROOTS = "EntanglingRootsBossLeg";

// The transform of a kept entity, or a null handle once the entity is gone.
TransformHandle liveTransform(const EntityHandle& entity) {
    // A kept handle can outlast its entity, so being set is not enough; the world is asked too.
    TransformHandle transform;
    if (entity.Exists() && entity.GetWorld()->IsLive(entity.Handle())) {
        transform = entity.Get<TransformHandle>();
    }
    return transform;
}

// The Entangle component of a kept roots entity, or a null handle once it is gone.
EntangleHandle liveRoots(const EntityHandle& roots) {
    EntangleHandle entangle;
    if (roots.Exists() && roots.GetWorld()->IsLive(roots.Handle())) {
        entangle = roots.Get<EntangleHandle>();
    }
    return entangle;
}

// Calls f with the Combat component of every summon that still lives and has one.
template <class F>
void forLiveSummons(Talvek::World& world, const std::vector<EntityHandle>& summons, F&& f) {
    for (const EntityHandle& summon : summons) {
        // The list can hold dead summons, since pruneSummons_ comes last in a row's update.
        if (!world.IsLive(summon.Handle())) {
            continue;
        }
        CombatHandle combat = summon.Get<CombatHandle>();
        if (combat.Exists()) {
            f(combat);
        }
    }
}

// The facing of a world matrix (its negated z axis), normalised; zero for a degenerate one.
Vector3 facingOf(const Talvek::Matrix& world) {
    const Vector3 facing = Vector3() - world.Forward();
    return facing.IsZero() ? Vector3() : facing.Normalized();
}
}  // namespace

const bool Boss1System::hintNamesRegistered_ = [] {
    using S = Boss1System;
    RegisterAttribute<S, Talvek::FixedString, &S::entangleHintName_, &S::defaultEntangleHint_>("EntangleHintName");
    RegisterAttribute<S, Talvek::FixedString, &S::slashHintName_, &S::defaultSlashHint_>("SlashHintName");
    return true;
}();

// One table for all bosses; InitComponent fills it before bindCell_ reads it.
Boss1System::StateFunction Boss1System::stateTable_[Boss1State::Count] = {};

Talvek::EntitySystem* Boss1System::Create() { return new Boss1System; }

bool Boss1System::Init() {
    RegisterColumn<&defaultZero_>(stateTime_);
    RegisterColumn<&defaultDormant_>(lastState_);
    RegisterColumn<&defaultAnimation_>(animState_);
    RegisterColumn<&defaultDormant_>(nextState_);
    RegisterColumn<&defaultFlag_>(attackDone_);
    RegisterColumn<&defaultFlag_>(moving_);
    RegisterColumn<&defaultFlag_>(boulderMade_);
    RegisterColumn<nullptr>(self_);
    RegisterColumn<nullptr>(steering_);
    RegisterColumn<nullptr>(status_);
    RegisterColumn<nullptr>(armStatus_);
    RegisterColumn<nullptr>(combat_);
    RegisterColumn<nullptr>(armCombat_);
    RegisterColumn<nullptr>(player_);
    RegisterColumn<nullptr>(transform_);
    RegisterColumn(cell_);
    RegisterColumn<&defaultPhase_>(phase_);
    RegisterColumn<&defaultZero_>(rollTimer_);
    RegisterColumn<&defaultZero_>(headHitTimer_);
    RegisterColumn<&defaultZero_>(frameTime_);
    RegisterColumn<nullptr>(armRootsA_);
    RegisterColumn<nullptr>(armRootsB_);
    RegisterColumn<nullptr>(legRootsA_);
    RegisterColumn<nullptr>(legRootsB_);
    RegisterColumn<&defaultFlag_>(legsLatched_);
    RegisterColumn<nullptr>(slashHint_);
    RegisterColumn<nullptr>(entangleHint_);
    RegisterColumn<&defaultSlashHint_>(slashHintName_);
    RegisterColumn<&defaultEntangleHint_>(entangleHintName_);
    RegisterColumn<nullptr>(spawnPoints_);
    RegisterColumn<nullptr>(summons_);
    RegisterColumn<&defaultFlag_>(roarDone_);
    RegisterColumn<&defaultFlag_>(turnTargetFixed_);
    RegisterColumn<&defaultVector_>(turnTarget_);
    RegisterColumn<&defaultVector_>(waveOrigin_);
    RegisterColumn<&defaultVector_>(waveDirection_);
    RegisterColumn<&defaultWaveCount_>(waveCount_);
    RegisterColumn<&defaultZero_>(waveTimer_);
    RegisterColumn<nullptr>(head_);
#define QUILLMOOR_BOSS1_DECLARE(Type, Accessor, column, value, key) RegisterColumn<&Accessor##Default_>(column);
    QUILLMOOR_BOSS1_TUNINGS(QUILLMOOR_BOSS1_DECLARE)
#undef QUILLMOOR_BOSS1_DECLARE
    RegisterColumn<nullptr>(entity_);
    RegisterColumn<nullptr>(body_);
    RegisterColumn<&defaultFlag_>(started_);
    return PostInit();
}

bool Boss1System::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<Boss1System, &Boss1System::Update>(this));
    return true;
}

Boss1Handle Boss1System::Handle(unsigned index) { return Boss1Handle(this, ComponentHandle(index)); }

// Reports the first part found missing, worded to follow "lacks" in the log, or nullptr when the
// boss is complete. Update and the state functions use these parts without testing them, so a part
// they come to rely on belongs in this list. The animation tree, head, roots and hints are
// optional and are tested where they are used.
const char* Boss1System::missingPart_(unsigned i) const {
    if (!steering_[i].Exists()) {
        return "a Steering component";
    }
    if (!combat_[i].Exists()) {
        return "a Combat component";
    }
    if (!status_[i].Exists()) {
        return "a StatusEffect component";
    }
    if (!transform_[i].Exists()) {
        return "a Transform component";
    }
    if (!body_[i].Exists()) {
        return "a KinematicBody component";
    }
    if (!armStatus_[i].Exists() || !armCombat_[i].Exists()) {
        return "an \"ArmEntangle\" child with StatusEffect and Combat components";
    }
    if (!player_[i].Exists()) {
        return "an entity \"Player\" with a Transform";
    }
    return nullptr;
}

void Boss1System::InitComponent(unsigned* component) {
    const unsigned i = *component;
    // Must come before bindCell_, which binds an empty delegate for a state whose entry is null.
    // Filling again for each boss writes the same functions.
    Boss1States::Fill(stateTable_);

    const EntityHandle self = ComponentEntity(i);
    entity_[i] = self;
    self_[i] = Boss1Handle(this, component);
    // Reset first, so that a missing part shows as null in missingPart_ and not as a handle from
    // an earlier use of the row.
    steering_[i] = SteeringHandle();
    combat_[i] = CombatHandle();
    status_[i] = StatusEffectHandle();
    transform_[i] = TransformHandle();
    body_[i] = KinematicBodyHandle();
    steering_[i] = self.Get<SteeringHandle>();
    combat_[i] = self.Get<CombatHandle>();
    status_[i] = self.Get<StatusEffectHandle>();
    transform_[i] = self.Get<Talvek::TransformHandle>();
    body_[i] = self.Get<KinematicBodyHandle>();
    if (steering_[i].Exists()) {
        steering_[i].Speed(speed_[i]);
    }

    EntityHandle player;
    World()->EntityByName(player, "Player");
    armStatus_[i] = StatusEffectHandle();
    armCombat_[i] = CombatHandle();
    for (unsigned c = 0; c < self.ChildCount(); ++c) {
        const EntityHandle child = self.Child(c);
        // Status and combat are taken separately, so among several children with this name the
        // last one that has the component supplies it.
        if (child.Exists() && World()->IsLive(child.Handle()) && child.Name() == ARM_CHILD) {
            if (const auto status = child.Get<StatusEffectHandle>(); status.Exists()) {
                armStatus_[i] = status;
            }
            if (const auto combat = child.Get<CombatHandle>(); combat.Exists()) {
                armCombat_[i] = combat;
            }
        }
    }
    player_[i] = TransformHandle();
    if (player.Exists()) {
        player_[i] = player.Get<Talvek::TransformHandle>();
    }

    // Bound even if the boss turns out incomplete; started_ then keeps Update from running the
    // machine.
    bindCell_(i);
    if (steering_[i].Exists()) {
        steering_[i].TurnRate(Talvek::Degree(turnRate_[i]).Radians());
    }
    // A new boss's wave is idle whatever its length: a count above the default would start
    // a wave at the origin the moment the boss appears.
    waveCount_[i] = waveLength_[i];

    if (const char* missing = missingPart_(i)) {
        started_[i] = 0;
        Talvek::Log::Error("entity \"%s\" (%u): the guardian lacks %s; it is not started", self.Name().c_str(),
                           self.Handle(), missing);
        return;
    }
    started_[i] = 1;

    // Roots are made where the boss stands now, not where the last transform update left it.
    transform_[i].RecomputeWorld();
    // A positive EntangleBuff lets the roots outlast the stun: a stun of 4 seconds and a buff of 1
    // give a Duration of 5.
    const float armDuration = entangleStunTime_[i] + entangleBuff_[i];
    armRootsA_[i] = makeRoots_(i, ARM_ROOTS, false, armDuration);
    armRootsB_[i] = makeRoots_(i, ARM_ROOTS, true, armDuration);

    // Cleared because a reused row would otherwise append after its old points.
    spawnPoints_[i].clear();
    for (unsigned k = 1; k <= SPAWN_POINTS; ++k) {
        EntityHandle point;
        World()->EntityByName(point, "Spawner" + std::to_string(k));
        TransformHandle transform;
        if (point.Exists()) {
            transform = point.Get<TransformHandle>();
        }
        // A missing spawner is stored as a null handle, so index 2 still means "Spawner3" when
        // "Spawner2" is absent; SummonSapling skips the nulls.
        spawnPoints_[i].push_back(transform);
    }

    legRootsA_[i] = makeRoots_(i, LEG_ROOTS, false, LEG_ROOTS_DURATION);
    legRootsB_[i] = makeRoots_(i, LEG_ROOTS, true, LEG_ROOTS_DURATION);

    findHints_(i);
    // Both hints start hidden; this needs self_ set and findHints_ done first.
    self_[i].SetHints(false, false);
}

// Creates one roots entity at the boss's place and returns it, or a null handle if the concept
// cannot be instanced. The two entities of a pair differ by the mirrored flag, which negates the x
// scale. They are made once, hidden, and reused through restartRoots and releaseRoots, both of
// which do nothing for a null or dead handle.
EntityHandle Boss1System::makeRoots_(unsigned i, const char* conceptName, bool mirrored, float duration) {
    Talvek::ConceptData* instance = World()->CreateConceptInstance(conceptName);
    if (instance == nullptr) {
        return EntityHandle();
    }
    const TransformHandle& own = transform_[i];
    const Vector3 position = own.WorldPosition();
    const Vector3 rotation = own.Rotation();
    Vector3 scale = own.Scale();
    if (mirrored) {
        scale.x = -scale.x;
    }
    const int32_t bossId = static_cast<int32_t>(entity_[i].Handle());
    // Automatic deletion is off because the same entity is restarted for later catches.
    const uint8_t autoDelete = 0;
    Talvek::ConceptModifier modifier(instance);
    modifier.SetAttribute(Talvek::ComponentTypeId::Transform, "Position", &position);
    modifier.SetAttribute(Talvek::ComponentTypeId::Transform, "Scale", &scale);
    modifier.SetAttribute(Talvek::ComponentTypeId::Transform, "Rotation", &rotation);
    modifier.SetAttribute(EntangleSystem::Id, "Duration", &duration);
    modifier.SetAttribute(EntangleSystem::Id, "Entity", &bossId);
    modifier.SetAttribute(EntangleSystem::Id, "AutoDelete", &autoDelete);
    EntityHandle roots;
    // Created immediately because the handle is needed right away, to hide the model and to be
    // kept in the row.
    World()->CreateEntityImmediate(roots, instance, EntityHandle::None);
    Talvek::ModelHandle model;
    if (roots.Exists()) {
        model = roots.Get<Talvek::ModelHandle>();
    }
    if (model.Exists()) {
        model.Visible(0u);
    }
    return roots;
}

void Boss1System::findHints_(unsigned i) {
    const auto find = [&](const Talvek::FixedString& name, UIOverlayInteractIconHandle& out) {
        // Nulled first, so an empty name or an unknown entity leaves a hint that SetHints skips.
        out = UIOverlayInteractIconHandle();
        if (name.Str().empty()) {
            return;
        }
        EntityHandle hint;
        World()->EntityByName(hint, name.Str());
        if (hint.Exists()) {
            out = hint.Get<UIOverlayInteractIconHandle>();
        }
    };
    find(entangleHintName_[i], entangleHint_[i]);
    find(slashHintName_[i], slashHint_[i]);
}

void Boss1System::stateGetter_(void* object, unsigned* out) {
    const Cell& cell = *static_cast<const Cell*>(object);
    *out = static_cast<unsigned>(cell.system->animState_[*cell.component]);
}

void Boss1System::runState_(void* object, Talvek::FiniteStateUpdateParameter) {
    Cell& cell = *static_cast<Cell*>(object);
    Boss1System& system = *cell.system;
    const unsigned i = *cell.component;
    const int32_t state = cell.machine.CurrentState();
    // The function may write the state several times: the last write is the one asked for.
    int32_t next = state;
    // The function writes to a local, so the machine is asked to change once, after the function
    // has returned: armDown may write ArmLift and then ArmEntangled, and just ArmEntangled is
    // passed on.
    stateTable_[state](&system.stateTime_[i], &next, system.self_[i]);
    if (next != state) {
        cell.machine.ChangeState(next);
    }
}

// The state functions are bound here, after InitComponent has filled the table; a state
// without a function runs nothing.
void Boss1System::bindCell_(unsigned i) {
    Cell& cell = cell_[i];
    cell.system = this;
    cell.component = ComponentHandle(i);
    for (int s = 0; s < Boss1State::Count; ++s) {
        cell.machine[s].update = stateTable_[s] != nullptr
                                     ? Talvek::DelegateEx<Talvek::FiniteStateUpdateParameter, void>(&cell, &runState_)
                                     : Talvek::DelegateEx<Talvek::FiniteStateUpdateParameter, void>();
    }
    Talvek::AnimTreeHandle tree = ComponentEntity(i).Get<Talvek::AnimTreeHandle>();
    if (tree.Exists() && tree.AnimationTree() != nullptr) {
        tree.AnimationTree()->BindGetter(GETTER_STATE, &cell, &Boss1System::stateGetter_);
    }
}

void Boss1System::unbindGetter_(unsigned i) {
    Talvek::AnimTreeHandle tree = ComponentEntity(i).Get<Talvek::AnimTreeHandle>();
    if (!tree.Exists() || tree.AnimationTree() == nullptr) {
        return;
    }
    const auto* entry = tree.AnimationTree()->Getters().Find(GETTER_STATE);
    // The getter is removed only while it still points at this row's cell, so one bound by
    // something else is left in place.
    if (entry != nullptr && entry->value.object == &cell_[i]) {
        tree.AnimationTree()->BindGetter(GETTER_STATE, nullptr, nullptr);
    }
}

void Boss1System::DeinitComponent(unsigned* component) {
    const unsigned i = *component;
    if (cell_[i].system != nullptr) {
        unbindGetter_(i);
    }
    // The machine keeps its state (and stops running with the boss); only the binding goes.
    cell_[i].system = nullptr;
    cell_[i].component = nullptr;
    started_[i] = 0;
}

void Boss1System::Update(float dt) {
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        if (started_[i] == 0) {
            continue;
        }
        const Boss1Handle boss = self_[i];
        // StopMoving clears moving_, and from then on the body is held still here on each frame,
        // before the state runs.
        if (moving_[i] == 0) {
            body_[i].Velocity(Vector3::Zero);
        }
        // Stored before the machine runs, because the roll timer adds up FrameTime from inside the
        // state functions.
        frameTime_[i] = dt;
        Talvek::FiniteStateMachine& machine = cell_[i].machine;
        // However the state was changed, by a state function, AwakeNative or Die, the difference
        // shows here and the new state is timed from 0.
        if (machine.CurrentState() != lastState_[i]) {
            stateTime_[i] = 0.0f;
            lastState_[i] = machine.CurrentState();
        }
        machine.Update(dt);
        // Health can stay at or below 0 afterwards, so this may run on every later frame; Die
        // returns at once when the boss is already dead.
        if (combat_[i].Health() <= 0.0f) {
            boss.Die();
        }
        stateTime_[i] += dt;
        // Counts down to 0 and stops; fall and flounder take any positive value as a head hit in
        // progress.
        headHitTimer_[i] = std::max(headHitTimer_[i] - dt, 0.0f);
        react_(i);
        raiseSpikes_(i, dt);
        // Runs after the machine, so ArmDown and ArmLift get to act on a new entangle before this
        // clears it.
        catchEntangle_(i);
        pruneSummons_(i);
    }
}

void Boss1System::react_(unsigned i) {
    CombatHandle combat = combat_[i];
    // A nonzero code asks for one reaction; it is set to 0 below, so a hit flashes and sounds
    // once. The head's forward_ is one source of it.
    if (combat.ReactionCode() == 0) {
        return;
    }
    combat.Flash().StartFade(Talvek::Color(flinchRed_[i], flinchGreen_[i], flinchBlue_[i], 1.0f), flinchColorDur_[i]);
    combat.ReactionCode(0);
    const int n = Talvek::Math::Random(0, 3);
    Talvek::SoundEmitterHandle emitter = entity_[i].Get<Talvek::SoundEmitterHandle>();
    if (emitter.Exists()) {
        emitter.Play("Hurt" + std::to_string(n + 1), -1.0f);
    }
}

void Boss1System::raiseSpikes_(unsigned i, float dt) {
    // A count at the length means no wave is running; StartWave starts one by setting it to 0.
    if (waveCount_[i] >= waveLength_[i]) {
        return;
    }
    if (waveTimer_[i] >= waveTime_[i]) {
        // Spikes march out from the origin in equal steps: with waveDist_ 2, spike 0 stands at the
        // origin and spike 3 is 6 units away.
        Vector3 position = waveOrigin_[i] + waveDirection_[i] * (static_cast<float>(waveCount_[i]) * waveDist_[i]);
        // The spike starts waveHeight_ below the ground, the same height that is passed on as
        // "RaiseHeight".
        position.y = GroundProbe::HeightAt(position.x, position.z, PROBE_FROM) - waveHeight_[i];
        const float rx = waveRotationX_[i];
        const float rz = waveRotationZ_[i];
        Vector3 rotation;
        rotation.y = Talvek::Math::Random(0.0f, 360.0f);
        // Subtracting half the range centres the tilt on upright: a range of 30 gives -15 to 15.
        rotation.z = Talvek::Math::Random(0.0f, rz) - rz * 0.5f;
        rotation.x = Talvek::Math::Random(0.0f, rx) - rx * 0.5f;
        const float size = Talvek::Math::Random(waveSizeMin_[i], waveSizeMax_[i]);
        const Vector3 scale(size, size, size);
        if (Talvek::ConceptData* instance = World()->CreateConceptInstance("Spike")) {
            Talvek::ConceptModifier spike(instance);
            spike.SetAttribute(Talvek::ComponentTypeId::Transform, "Position", &position);
            spike.SetAttribute(Talvek::ComponentTypeId::Transform, "Rotation", &rotation);
            spike.SetAttribute(Talvek::ComponentTypeId::Transform, "Scale", &scale);
            spike.SetAttribute(SpikeSystem::Id, "StartTime", &waveStartTime_[i]);
            spike.SetAttribute(SpikeSystem::Id, "WaitTime", &waveWaitTime_[i]);
            spike.SetAttribute(SpikeSystem::Id, "EndTime", &waveEndTime_[i]);
            spike.SetAttribute(SpikeSystem::Id, "RaiseHeight", &waveHeight_[i]);
            spike.SetAttribute(SpikeSystem::Id, "Dmg", &waveDmg_[i]);
            spike.SetAttribute(SpikeSystem::Id, "Radius", &waveRadius_[i]);
            World()->CreateEntity(instance, EntityHandle::None);
        }
        waveTimer_[i] = 0.0f;
        // Counted even if the concept could not be instanced, so the wave still ends.
        ++waveCount_[i];
    }
    // After a spike the timer holds just this frame's time, so at most one spike is made per frame
    // and any excess over waveTime_ is dropped.
    waveTimer_[i] += dt;
}

void Boss1System::catchEntangle_(unsigned i) {
    const Boss1Handle& boss = self_[i];
    // The entangle bits can stay set for several frames; the latch keeps the roots from being
    // restarted on each of them.
    if (!boss.IsEntangled() || legsLatched_[i] != 0) {
        return;
    }
    switch (cell_[i].machine.CurrentState()) {
    // In these states the arm sequence or the fall is under way, so an entangle is dropped and the
    // legs stay free.
    case Boss1State::Smash:
    case Boss1State::ArmDown:
    case Boss1State::ArmLift:
    case Boss1State::ArmEntangled:
    case Boss1State::Fall:
    case Boss1State::Flounder:
    case Boss1State::Recover:
        boss.ClearEntangled();
        break;
    default:
        // The bit stays: the next decide, approach or turn moves the boss into state 11.
        legsLatched_[i] = 1;
        boss.RestartLegRoots();
        break;
    }
}

void Boss1System::pruneSummons_(unsigned i) {
    std::vector<EntityHandle>& summons = summons_[i];
    Talvek::World* world = World();
    summons.erase(std::remove_if(summons.begin(), summons.end(),
                                 [world](const EntityHandle& e) { return !world->IsLive(e.Handle()); }),
                  summons.end());
}

SQInteger Boss1System::AwakeNative(HSQUIRRELVM vm) {
    EntityHandle entity;
    // The script passes the boss as an entity number. Returning 0 tells Squirrel that the call has
    // no result.
    if (!ScriptArgs(vm).ReadEntityNumbers(1, entity, nullptr)) {
        return 0;
    }
    Boss1Handle boss = entity.Get<Boss1Handle>();
    if (boss.Exists()) {
        boss.State(Boss1State::Awaken);
        // The awaken state sets no animation, so it is chosen here.
        boss.AnimState(17);
    }
    return 0;
}

// ---- Boss1Handle --------------------------------------------------------------------------

void Boss1Handle::MoveToPlayer() const {
    // The walk is planned in the ground plane, hence x and z. Moving(1) is what stops Update from
    // zeroing the body's velocity.
    const Vector3 p = Player().WorldPosition();
    SteeringSystem::MoveTo(Talvek::Vector2(p.x, p.z), Steering());
    Moving(1);
}

void Boss1Handle::StopMoving() const {
    SteeringSystem::Stop(Steering());
    Moving(0);
}

bool Boss1Handle::IsEntangled() const {
    return Status().Has(StatusEffectFlags::Entangle) || ArmStatus().Has(StatusEffectFlags::Entangle);
}

void Boss1Handle::ClearEntangled() const {
    StatusEffectHandle status = Status();
    StatusEffectHandle arm = ArmStatus();
    // Clears the whole flag word on both parts, Pull and InEntangle included, not just Entangle.
    status.Flags(0);
    arm.Flags(0);
}

void Boss1Handle::SetArmTargetable(bool on) const {
    CombatHandle arm = ArmCombat();
    arm.ReactionCode(0);
    arm.SetVulnerabilityName(Talvek::FixedString(on ? "I" : "E"));
}

// Fires the event twice, first with the mask and damage the caller set, then at enemies with the
// damage multiplied. The event is changed on the way and comes back with the second values, so a
// caller should build a fresh one for each attack, as the state functions do.
void Boss1Handle::FireAtPlayerAndEnemies(CombatEventBase& event) const {
    auto* combat = static_cast<CombatSystem*>(system_->World()->SystemByName("Combat"));
    if (combat == nullptr) {
        return;
    }
    event.Fire(*combat);
    event.damage *= Boss1System::ENEMY_DAMAGE_FACTOR;
    event.factionMask = CombatFaction::ENEMY;
    event.Fire(*combat);
}

namespace {
void restartRoots(const EntityHandle& roots, const TransformHandle& boss) {
    EntangleHandle entangle = liveRoots(roots);
    if (!entangle.Exists()) {
        return;
    }
    TransformHandle transform = liveTransform(roots);
    if (transform.Exists()) {
        // The boss may have walked since the roots were made, so they are moved to it before they
        // restart; their scale stays as created.
        transform.Position(boss.WorldPosition());
        transform.Rotation(boss.Rotation());
    }
    entangle.Restart();
}

void releaseRoots(const EntityHandle& roots) {
    EntangleHandle entangle = liveRoots(roots);
    if (entangle.Exists()) {
        entangle.Release();
    }
}
}  // namespace

void Boss1Handle::RestartArmRoots() const {
    restartRoots(ArmRootsA(), Transform());
    restartRoots(ArmRootsB(), Transform());
}

void Boss1Handle::ReleaseArmRoots() const {
    releaseRoots(ArmRootsA());
    releaseRoots(ArmRootsB());
}

void Boss1Handle::RestartLegRoots() const {
    restartRoots(LegRootsA(), Transform());
    restartRoots(LegRootsB(), Transform());
}

void Boss1Handle::ReleaseLegRoots() const {
    releaseRoots(LegRootsA());
    releaseRoots(LegRootsB());
}

void Boss1Handle::ApplyStun() const {
    // Swapping Entangle for InEntangle on both parts makes IsEntangled false, so the same catch is
    // not answered again, while EntangleTime hands over the length of the stun.
    for (StatusEffectHandle status : {Status(), ArmStatus()}) {
        status.EntangleTime(EntangleStunTime());
        status.Clear(StatusEffectFlags::Entangle);
        status.Set(StatusEffectFlags::InEntangle);
    }
}

float Boss1Handle::TargetYaw() const {
    // Unless the target is fixed it is refreshed from the player on each call, so the boss tracks
    // a moving player while turning.
    if (TurnTargetFixed() == 0) {
        TurnTarget(Player().WorldPosition());
    }
    // The steering's yaw is the transform's: atan2(x, -z) of the direction.
    const Vector3 direction = TurnTarget() - Transform().WorldPosition();
    return Talvek::Radian(SteeringSystem::YawOf(direction)).Degrees();
}

void Boss1Handle::TurnToTarget() const {
    if (TurnTargetFixed() == 0) {
        TurnTarget(Player().WorldPosition());
    }
    SteeringSystem::TurnTo(TurnTarget(), Steering());
}

void Boss1Handle::StartWave(const Vector3& point) const {
    // One wave at a time: a stomp while spikes of the last one are still being made adds none.
    if (WaveCount() < WaveLength()) {
        return;
    }
    WaveOrigin(point);
    // The direction is stored now, so later turns of the boss do not bend the wave.
    WaveDirection(facingOf(Transform().World()));
    WaveTimer(0.0f);
    WaveCount(0);
}

void Boss1Handle::ThrowBoulder() const {
    Talvek::World* world = system_->World();
    Talvek::ConceptData* instance = world->CreateConceptInstance("Boulder");
    if (instance == nullptr) {
        return;
    }
    // The boulder gets the boss's id, flight time and damage as attributes, and the boss keeps no
    // handle to it.
    const uint32_t parent = Entity().Handle();
    Talvek::ConceptModifier boulder(instance);
    boulder.SetAttribute(BoulderSystem::Id, "Parent ID", &parent);
    const float thrownTime = ThrownTime();
    const float throwDamage = ThrowDmg();
    boulder.SetAttribute(BoulderSystem::Id, "Throw Time", &thrownTime);
    boulder.SetAttribute(BoulderSystem::Id, "Attack Damage", &throwDamage);
    world->CreateEntity(instance, EntityHandle::None);
}

void Boss1Handle::SummonSapling(unsigned i) const {
    const std::vector<TransformHandle>& points = SpawnPoints();
    // Covers an index past the list and a spawner that was missing when the boss was set up.
    if (i >= points.size() || !points[i].Exists()) {
        return;
    }
    const TransformHandle& point = points[i];
    Talvek::World* world = system_->World();
    if (!world->IsLive(point.ParentEntity().Handle())) {
        return;
    }
    Talvek::ConceptData* instance = world->CreateConceptInstance("JavelinSapling");
    if (instance == nullptr) {
        return;
    }
    const Vector3 position = point.Position();
    const Vector3 rotation = point.Rotation();
    Talvek::ConceptModifier& sapling = system_->saplingModifier_;
    // The modifier belongs to the system and is used again for each summon, so it must be pointed
    // at the new instance first.
    sapling.Init(instance);
    sapling.SetAttribute(Talvek::ComponentTypeId::Transform, "Position", &position);
    sapling.SetAttribute(Talvek::ComponentTypeId::Transform, "Rotation", &rotation);
    EntityHandle summoned;
    world->CreateEntityImmediate(summoned, instance, EntityHandle::None);
    if (!summoned.Exists()) {
        return;
    }
    EnemyHandle enemy = summoned.Get<EnemyHandle>();
    if (enemy.Exists()) {
        enemy.ResetToBirth();
    }
    // Kept so that SummonHeat counts it and Die can strike it along with the boss.
    system_->summons_[*component_].push_back(summoned);
}

int32_t Boss1Handle::SummonHeat() const {
    // Two live summons with a heat of 2 each give 4; with SpawnMaxHeat at 4 no roar is rolled,
    // since the test is for less.
    int32_t heat = 0;
    forLiveSummons(*system_->World(), Summons(), [&](const CombatHandle& combat) { heat += combat.Heat(); });
    return heat;
}

void Boss1Handle::SetHints(bool entangle, bool slash) const {
    UIOverlayInteractIconHandle entangleHint = EntangleHint();
    UIOverlayInteractIconHandle slashHint = SlashHint();
    if (entangleHint.Exists()) {
        entangleHint.Enabled(entangle);
    }
    if (slashHint.Exists()) {
        slashHint.Enabled(slash);
    }
}

void Boss1Handle::SetHeadVulnerable(bool on) const {
    // Boss1HeadSystem writes this link when the head is set up; without a living head nothing
    // happens here.
    const EntityHandle& head = Head();
    if (!head.Exists() || !head.GetWorld()->IsLive(head.Handle())) {
        return;
    }
    Boss1HeadHandle handle = head.Get<Boss1HeadHandle>();
    if (handle.Exists()) {
        handle.Vulnerable(on);
    }
}

bool Boss1Handle::HoldMatrix(Talvek::Matrix& out) const {
    const EntityHandle& boss = Entity();
    // The matrix is that of the first child, so the order of the boss's children matters. On
    // false, out is left untouched.
    if (boss.ChildCount() == 0) {
        return false;
    }
    const TransformHandle hand = liveTransform(boss.Child(0));
    if (!hand.Exists()) {
        return false;
    }
    out = hand.World();
    return true;
}

int32_t Boss1Handle::State() const { return system_->cell_[*component_].machine.CurrentState(); }

void Boss1Handle::State(int32_t state) const {
    Talvek::FiniteStateMachine& machine = system_->cell_[*component_].machine;
    if (state != machine.CurrentState()) {
        machine.CurrentState(state);
    }
}

void Boss1Handle::Die() const {
    // Keeps the script trigger and the blow to the summons from being repeated.
    if (State() == Boss1State::Dead) {
        return;
    }
    State(Boss1State::Dead);
    AnimState(3);
    SetHints(false, false);
    SquirrelWrapHandle script = Entity().Get<SquirrelWrapHandle>();
    if (script.Exists()) {
        script.Trigger();
    }
    forLiveSummons(*system_->World(), Summons(), [](CombatHandle combat) {
        combat.Health(std::min(combat.Health() - Boss1System::SUMMON_DEATH_DAMAGE, combat.MaxHealth()));
        combat.HitThisFrame(1);
    });
    // Struck once, the summons are no longer tracked by this boss.
    system_->summons_[*component_].clear();
}

}  // namespace Quillmoor
