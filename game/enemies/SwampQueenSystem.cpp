/*
 * Drives the swamp queen's fight as a state machine. Awake checks the per-phase arrays, gathers
 * handles and binds methods to the states; then Update runs the machine and turns lost Combat
 * health into phase health. The usual round is wind-up, rising water, idle, a few chosen attacks
 * and idle again; bursting the water ball leads instead to sinking, exposed and recovering, the
 * span in which she can be hurt. When the last phase's health is gone she freezes and a script is
 * triggered; BirthNative and DeathNative let scripts move her on. The states share stateTimer_ and
 * the animation number animState_.
 */
#include "game/enemies/SwampQueenSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/animation/AnimTree.h"
#include "engine/animation/AnimTreeClipNode.h"
#include "engine/animation/AnimTreeSystem.h"
#include "engine/animation/ClipInstance.h"
#include "engine/foundation/core/Log.h"
#include "engine/foundation/math/Angle.h"
#include "engine/foundation/math/Math.h"
#include "engine/foundation/math/Matrix.h"
#include "engine/foundation/threads/SyncPoint.h"
#include "engine/graphics/resources/Material.h"
#include "engine/graphics/resources/ShaderProgram.h"
#include "engine/world/GameFactory.h"
#include "game/enemies/LeaperEggSystem.h"
#include "game/framework/ScriptArgs.h"
#include "game/framework/ScriptNativeRegistry.h"
#include "game/framework/SquirrelWrapSystem.h"
#include "game/framework/TileMap.h"
#include "game/physics/KinematicBody.h"
#include "game/player/LaylaSystem.h"

namespace Quillmoor {

using Talvek::EntityHandle;
using Talvek::FiniteStateUpdateParameter;
using Talvek::Vector3;
namespace State = SwampQueenState;

namespace {
const Talvek::SystemRegistrar queenRegistrar(SwampQueenSystem::Id, &SwampQueenSystem::Create);
const bool birthRegistered = ScriptNativeRegistry::Register("SwampQueenBirth", &SwampQueenSystem::BirthNative);
const bool deathRegistered = ScriptNativeRegistry::Register("SwampQueenDeath", &SwampQueenSystem::DeathNative);

// Starting value of the machine column; it has the states but no methods, which bindStates_ adds
// per queen.
const Talvek::FiniteStateMachine defaultMachine(State::Waiting, State::Count);
const Vector3 RESPAWN_A(9, 1, 15.5f);
const Vector3 RESPAWN_B(14, 1, 11);

constexpr const char* GETTER_STATE = "State";
constexpr float BIRTH_TIME = 13.0f;
constexpr float WIND_UP_TIME = 2.0f;
constexpr float WATER_TIME = 5.0f;
constexpr float SINK_TIME = 5.0f;
constexpr float SINK_VULNERABLE_AT = 1.1666666f;
constexpr float EXPOSED_TIME = 8.0f;
constexpr float RECOVER_TIME = 0.5f;
constexpr float DROWN_HEIGHT = 0.1f;
constexpr float SINK_TARGET_YAW = 315.0f;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Lets an animation tree read animState_ or childAnimState_ through a plain pointer, so these
// members must outlive the binding.
void int32Getter(void* object, unsigned* out) { *out = static_cast<unsigned>(*static_cast<const int32_t*>(object)); }

// What a fade hands to the main thread: the material and the value.
struct FadeRecord {
    // A handle, not a pointer, so that writeFade can look again at what is loaded when it runs.
    Talvek::MaterialCache::Handle material;
    float value;
};

void writeFade(void* object, void*) {
    const auto* record = static_cast<const FadeRecord*>(object);
    Talvek::Material* material = record->material.Get();
    if (!record->material.Loaded() || material == nullptr || material->PassCount() == 0 ||
        !material->Shader(0).Loaded() || material->Shader(0).Get() == nullptr) {
        return;
    }
    float value = record->value;
    unsigned char bytes[sizeof(float)];
    std::memcpy(bytes, &value, sizeof(float));
    material->Shader(0).Get()->SetConstant(SwampQueenSystem::FADE_CONSTANT, bytes, sizeof(float), SwampQueenSystem::FADE_BUFFER);
}
}  // namespace

const bool SwampQueenSystem::attributesRegistered_ = [] {
    using S = SwampQueenSystem;
    // The arrays hold one entry per phase and have no default; checkPhases_ tests their lengths at
    // awake.
    RegisterAttribute<S, std::vector<float>, &S::phaseIdle_>("Phase_Idle");
    RegisterAttribute<S, std::vector<float>, &S::phaseSubIdle_>("Phase_SubIdle");
    RegisterAttribute<S, std::vector<unsigned>, &S::phaseAttackCount_>("Phase_AttackCount");
    RegisterAttribute<S, std::vector<float>, &S::phaseTimeLimit_>("Phase_Time");
    RegisterAttribute<S, std::vector<float>, &S::phaseHP_>("Phase_HP");
    RegisterAttribute<S, Talvek::FixedString, &S::scriptEntity_, &defaultScriptEntity_>("ScriptEntity");
    return true;
}();

Talvek::EntitySystem* SwampQueenSystem::Create() { return new SwampQueenSystem; }

SwampQueenSystem::~SwampQueenSystem() = default;

bool SwampQueenSystem::Init() {
    RegisterColumn<nullptr>(combat_);
    RegisterColumn<nullptr>(body_);
    RegisterColumn<&defaultMachine>(stateMachine_);
    RegisterColumn<nullptr>(transform_);
    RegisterColumn<nullptr>(waterControl_);
    RegisterColumn<nullptr>(eggLocations_);
    RegisterColumn<nullptr>(waterBallRig_);
    RegisterColumn<nullptr>(waterBall_);
    RegisterColumn<nullptr>(beam_);
    RegisterColumn<nullptr>(material_);
    RegisterColumn<nullptr>(deathParticles_);
    RegisterColumn<nullptr>(raiseWaterClip_);
    RegisterColumn<nullptr>(waterBallClip_);
    RegisterColumn<&defaultFlag_>(clipsBound_);
    RegisterColumn<&defaultZero_>(stateTimer_);
    RegisterColumn<&defaultCount_>(attacksLeft_);
    RegisterColumn<&defaultCount_>(eggsLeft_);
    RegisterColumn<nullptr>(eggTargets_);
    RegisterColumn<&defaultZero_>(rockTimer_);
    RegisterColumn<&defaultZero_>(mothTimer_);
    RegisterColumn<&defaultZero_>(spikeTimer_);
    RegisterColumn<&defaultFlag_>(ballStrikable_);
    RegisterColumn<&defaultFlag_>(ballStruck_);
    RegisterColumn<&defaultZero_>(sinkStartYaw_);
    RegisterColumn<&defaultZero_>(sinkTargetYaw_);
    RegisterColumn<&defaultFlag_>(vulnerable_);
    RegisterColumn<&defaultFlag_>(hurt_);
    RegisterColumn<&defaultHurtTimer_>(hurtTimer_);
    RegisterColumn<&defaultZero_>(phaseTime_);
    RegisterColumn<&defaultZero_>(phaseHealth_);
    RegisterColumn<&defaultFlag_>(defeated_);
    RegisterColumn<&defaultFlag_>(dying_);
    RegisterColumn<&defaultVector_>(waterBallRest_);
    RegisterColumn<nullptr>(soundEmitter_);
    RegisterColumn<nullptr>(beamSound_);
    RegisterColumn<nullptr>(waterSound_);
    RegisterColumn<nullptr>(cameraShake_);
    RegisterColumn<&defaultFlag_>(phase_);
    RegisterColumn<&defaultFlag_>(refused_);
    RegisterColumn<nullptr>(phaseIdle_);
    RegisterColumn<nullptr>(phaseSubIdle_);
    RegisterColumn<nullptr>(phaseAttackCount_);
    RegisterColumn<nullptr>(phaseTimeLimit_);
    RegisterColumn<nullptr>(phaseHP_);
    RegisterColumn<&defaultScriptEntity_>(scriptEntity_);
    return PostInit();
}

bool SwampQueenSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<SwampQueenSystem, &SwampQueenSystem::Update>(this));
    return true;
}

// State methods get no index from the machine, so they ask here which queen to act on. ListEnd
// means there is none; most of them index with the result directly, as Update steps the machine
// only for an active queen.
unsigned SwampQueenSystem::first_() const {
    const ComponentIterator it = ActiveComponentIterator();
    return it.Valid() ? *it : ListEnd;
}

// ---- awake ----

bool SwampQueenSystem::checkPhases_(unsigned i) {
    const std::string name = ComponentEntity(i).Name();
    // "Phase_Time" sets the number of phases; the other arrays may be longer, and their surplus
    // entries are not read. Past this check, phase_[i] is a valid index into the five arrays while
    // it is below that number.
    const std::size_t phases = phaseTimeLimit_[i].size();
    if (phases == 0 || phases > MAX_PHASES) {
        Talvek::Log::Error("entity \"%s\": \"Phase_Time\" holds %zu entries (1 to %u phases); the swamp queen is refused",
                           name.c_str(), phases, MAX_PHASES);
        return false;
    }
    const struct {
        const char* attribute;
        std::size_t size;
    } arrays[] = {{"Phase_Idle", phaseIdle_[i].size()},
                  {"Phase_SubIdle", phaseSubIdle_[i].size()},
                  {"Phase_AttackCount", phaseAttackCount_[i].size()},
                  {"Phase_HP", phaseHP_[i].size()}};
    for (const auto& array : arrays) {
        if (array.size < phases) {
            Talvek::Log::Error("entity \"%s\": \"%s\" holds %zu entries for %zu phases; the swamp queen is refused",
                               name.c_str(), array.attribute, array.size, phases);
            return false;
        }
    }
    return true;
}

void SwampQueenSystem::AwakeComponent(unsigned* component) {
    const unsigned i = *component;
    // A refused queen gets no handles and no bound states; Update passes over her for as long as
    // the flag stands.
    if (!checkPhases_(i)) {
        refused_[i] = 1;
        return;
    }
    refused_[i] = 0;
    phase_[i] = 0;
    phaseHealth_[i] = phaseHP_[i][0];
    Talvek::GameFactory* factory = World()->FactoryPtr();
    if (factory != nullptr && factory->MaterialCache() != nullptr) {
        material_[i] = factory->MaterialCache()->Load(MATERIAL_PATH);
    }
    // 1 is the unfaded value, which updateDeath_ brings down to 0. If the material is not loaded
    // yet, only fade_ is set.
    fadeTo_(i, 1.0f);
    wire_(i);
    // The methods must be bound before the ChangeState below, or Waiting would be entered without
    // enterWaiting_.
    bindStates_(i);
    stateMachine_[i].ChangeState(State::Waiting);
}

void SwampQueenSystem::wire_(unsigned i) {
    const EntityHandle self = ComponentEntity(i);
    const std::string name = self.Name();
    combat_[i] = self.Get<CombatHandle>();
    body_[i] = self.Get<KinematicBodyHandle>();
    transform_[i] = self.Get<Talvek::TransformHandle>();
    if (!combat_[i].Exists() || !transform_[i].Exists()) {
        gaps_.Warn(name, "the swamp queen has no Combat component or transform; she takes no damage and does not turn");
    }

    const auto tree = self.Get<Talvek::AnimTreeHandle>();
    if (tree.Exists() && tree.AnimationTree() != nullptr) {
        // The tree reads the number through this address, so a state shows its animation just by
        // writing animState_. It is one member for the whole system, not a column.
        tree.AnimationTree()->BindGetter(GETTER_STATE, &animState_, &int32Getter);
    } else {
        gaps_.Warn(name, "the swamp queen has no animation tree; her states are not shown");
    }
    const auto childTree = Swamp::ChildComponent<Talvek::AnimTreeHandle>(self, 0);
    if (childTree.Exists() && childTree.AnimationTree() != nullptr) {
        childTree.AnimationTree()->BindGetter(GETTER_STATE, &childAnimState_, &int32Getter);
    } else {
        gaps_.Warn(name, "child 0 of the swamp queen has no animation tree");
    }

    // Children are found by their place: 0 carries its own animation tree, 1 the ball's rig with
    // the ball as child 0, 2 the beam, 4 the death particles, 5 and 6 the beam and water sounds.
    // Reordering them in the concept breaks this wiring.
    waterBallRig_[i] = Swamp::ChildComponent<Talvek::TransformHandle>(self, 1);
    const EntityHandle rig = self.ChildCount() > 1 ? self.Child(1) : EntityHandle();
    waterBall_[i] = Swamp::ChildComponent<Talvek::ParticleSystemHandle>(rig, 0);
    if (waterBallRig_[i].Exists()) {
        // The rest place has to be read before the rig is moved to zero; enterBallGrows_ puts it
        // back.
        waterBallRest_[i] = waterBallRig_[i].Position();
        waterBallRig_[i].Position(Vector3(0, 0, 0));
    }
    CombatHandle ball = Swamp::ChildComponent<CombatHandle>(rig, 0);
    if (ball.Exists()) {
        ball.HitListeners().Add(DelegateList::Listener(this, &SwampQueenSystem::onWaterBallHit_));
    } else {
        gaps_.Warn(name, "the water ball (child 0 of child 1) has no Combat component; lightning cannot strike it");
    }
    if (!waterBallRig_[i].Exists() || !waterBall_[i].Exists()) {
        gaps_.Warn(name, "child 1 of the swamp queen lacks its transform or its water ball's particles");
    }
    beam_[i] = Swamp::ChildComponent<Talvek::ParticleSystemHandle>(self, 2);
    deathParticles_[i] = Swamp::ChildComponent<Talvek::ParticleSystemHandle>(self, 4);

    EntityHandle found;
    World()->EntityByName(found, "WaterControl");
    waterControl_[i] = found.Get<Talvek::TransformHandle>();
    if (!waterControl_[i].Exists()) {
        gaps_.Warn(name, "no \"WaterControl\" with a transform; the water does not move");
    }
    EntityHandle locations;
    World()->EntityByName(locations, "LeaperEggLocations");
    // Emptied first so that a second awake does not list the locations twice.
    eggLocations_[i].clear();
    if (locations.Exists()) {
        for (unsigned c = 0; c < locations.ChildCount(); ++c) {
            const auto t = locations.Child(c).Get<Talvek::TransformHandle>();
            // A child without a transform is left out, so an index into this list is not a child
            // number.
            if (t.Exists()) {
                eggLocations_[i].push_back(t);
            }
        }
    } else {
        gaps_.Warn(name, "no \"LeaperEggLocations\"; eggs and rocks have nowhere to fall");
    }

    soundEmitter_[i] = self.Get<Talvek::SoundEmitterHandle>();
    beamSound_[i] = Swamp::ChildComponent<SoundAreaEmitterHandle>(self, 5);
    waterSound_[i] = Swamp::ChildComponent<SoundAreaEmitterHandle>(self, 6);
    EntityHandle camera;
    World()->EntityByName(camera, "Camera");
    cameraShake_[i] = camera.Get<CameraShakeHandle>();
    if (!cameraShake_[i].Exists()) {
        gaps_.Warn(name, "no \"Camera\" with a CameraShake; the rising water does not shake it");
    }
}

void SwampQueenSystem::bindStates_(unsigned i) {
    using Enter = Talvek::DelegateEx<void*, void>;
    using Step = Talvek::DelegateEx<FiniteStateUpdateParameter, void>;
    using S = SwampQueenSystem;
    Talvek::FiniteStateMachine& m = stateMachine_[i];
#define QUEEN_ENTER(state, method) m[state].enter = Enter::FromMethod<S, &S::method>(this)
#define QUEEN_STEP(state, method) m[state].update = Step::FromMethod<S, &S::method>(this)
    // Waiting gets no update method: she stays there until BirthNative moves her on.
    QUEEN_ENTER(State::Waiting, enterWaiting_);
    QUEEN_ENTER(State::Birth, enterBirth_);
    QUEEN_STEP(State::Birth, updateBirth_);
    QUEEN_ENTER(State::RiseWindUp, enterRiseWindUp_);
    QUEEN_STEP(State::RiseWindUp, updateRiseWindUp_);
    QUEEN_ENTER(State::RaiseWater, enterRaiseWater_);
    QUEEN_STEP(State::RaiseWater, updateRaiseWater_);
    QUEEN_ENTER(State::Idle, enterIdle_);
    QUEEN_STEP(State::Idle, updateIdle_);
    // Choose and AttackDone have no enter method; they decide in their first update and leave
    // again.
    QUEEN_STEP(State::Choose, updateChoose_);
    QUEEN_ENTER(State::Eggs, enterEggs_);
    QUEEN_STEP(State::Eggs, updateEggs_);
    QUEEN_ENTER(State::RockRain, enterRockRain_);
    QUEEN_STEP(State::RockRain, updateRockRain_);
    QUEEN_ENTER(State::Moths, enterMoths_);
    QUEEN_STEP(State::Moths, updateMoths_);
    QUEEN_ENTER(State::Spikes, enterSpikes_);
    QUEEN_STEP(State::Spikes, updateSpikes_);
    QUEEN_ENTER(State::BallGrows, enterBallGrows_);
    QUEEN_STEP(State::BallGrows, updateBallGrows_);
    QUEEN_ENTER(State::BallReady, enterBallReady_);
    QUEEN_STEP(State::BallReady, updateBallReady_);
    QUEEN_ENTER(State::Beam, enterBeam_);
    QUEEN_STEP(State::Beam, updateBeam_);
    QUEEN_ENTER(State::Sinking, enterSinking_);
    QUEEN_STEP(State::Sinking, updateSinking_);
    QUEEN_STEP(State::AttackDone, updateAttackDone_);
    // Shares enterIdle_ because the pose and the timer reset are the same; only the update
    // differs.
    QUEEN_ENTER(State::BetweenAttacks, enterIdle_);
    QUEEN_STEP(State::BetweenAttacks, updateBetweenAttacks_);
    QUEEN_ENTER(State::Exposed, enterExposed_);
    QUEEN_STEP(State::Exposed, updateExposed_);
    QUEEN_ENTER(State::Recovering, enterRecovering_);
    QUEEN_STEP(State::Recovering, updateRecovering_);
    QUEEN_ENTER(State::Death, enterDeath_);
    QUEEN_STEP(State::Death, updateDeath_);
#undef QUEEN_ENTER
#undef QUEEN_STEP
}

// ---- the update ----

void SwampQueenSystem::Update(float dt) {
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        const unsigned i = *it;
        // After defeat_ the machine stands still; DeathNative clears the flag to let the death
        // state run.
        if (refused_[i] != 0 || defeated_[i] != 0) {
            continue;
        }
        // Counts in whatever state she is in; updateChoose_ compares it with the phase's limit,
        // and damage_ resets it for a new phase.
        phaseTime_[i] += dt;
        if (clipsBound_[i] == 0) {
            // Set before the search, so that a missing node is looked for once and not on every
            // update.
            clipsBound_[i] = 1;
            const auto tree = ComponentEntity(i).Get<Talvek::AnimTreeHandle>();
            Talvek::AnimTree* animation = tree.Exists() ? tree.AnimationTree() : nullptr;
            const auto clipOf = [&](const char* node) -> Talvek::ClipInstance* {
                auto* clip = animation != nullptr ? dynamic_cast<Talvek::AnimTreeClipNode*>(animation->NodeByName(node)) : nullptr;
                if (clip == nullptr) {
                    gaps_.Warn(ComponentEntity(i).Name(), std::string("the swamp queen's tree has no clip node \"") + node + "\"");
                }
                return clip != nullptr ? clip->Clip() : nullptr;
            };
            raiseWaterClip_[i] = clipOf("RaiseWater Clip");
            waterBallClip_[i] = clipOf("WaterBallTransition Clip");
        }
        // The states come first, so damage_ sees the vulnerable_ value of this update.
        stateMachine_[i].Update(dt);
        // A dying queen takes no more damage and gives no hurt feedback.
        if (dying_[i] != 0) {
            continue;
        }
        bool leave = false;
        damage_(i, leave);
        if (leave) {
            continue;
        }
        // While hurt_ is set, updateSinking_ and updateExposed_ leave the hurt animation alone.
        if (hurtTimer_[i] >= HURT_TIME) {
            hurt_[i] = 0;
        } else {
            hurtTimer_[i] += dt;
        }
        feedback_(i);
    }
}

void SwampQueenSystem::damage_(unsigned i, bool& leave) {
    CombatHandle& combat = combat_[i];
    if (!combat.Exists()) {
        return;
    }
    // Combat health serves only as a meter: what is missing from the maximum is the damage since
    // the last update, then it is refilled. With a maximum of 100, health 80 and 50 left in the
    // phase, the phase goes to 30 and Combat back to 100.
    const float full = combat.MaxHealth();
    const float current = combat.Health();
    if (vulnerable_[i] == 0) {
        combat.Health(full);   // damage outside the window is discarded
        return;
    }
    if (current == full) {
        return;
    }
    phaseHealth_[i] -= full - current;
    combat.Health(full);
    animState_ = 18;
    const auto tree = ComponentEntity(i).Get<Talvek::AnimTreeHandle>();
    if (tree.Exists() && tree.AnimationTree() != nullptr) {
        // Starts the hurt animation again if a blow lands while it is already playing; writing 18
        // a second time would change nothing.
        tree.AnimationTree()->ReplayAnimation(true);
    }
    hurt_[i] = 1;
    hurtTimer_[i] = 0.0f;
    if (phaseHealth_[i] > 0.0f) {
        return;
    }
    // The surplus of a blow is lost: the next phase starts with its full health.
    phase_[i] += 1;
    // The water ball has to be waited for again: updateChoose_ adds it only once the new phase's
    // time is up.
    phaseTime_[i] = 0.0f;
    if (phase_[i] >= phaseTimeLimit_[i].size()) {
        defeat_(i);
        leave = true;
        return;
    }
    // vulnerable_ is not touched, so further blows in the same window already count against the
    // new phase.
    phaseHealth_[i] = phaseHP_[i][phase_[i]];
}

void SwampQueenSystem::defeat_(unsigned i) {
    // Freezes her from the next update on. The script named by "ScriptEntity" has to carry the
    // fight to its end; with no such script a warning is logged and she stays frozen.
    defeated_[i] = 1;
    const std::string name = scriptEntity_[i].Str();
    EntityHandle script;
    World()->EntityByName(script, name);
    unsigned* component = script.Exists() ? script.ComponentHandle(SquirrelWrapSystem::Id) : nullptr;
    Talvek::EntitySystem* scripts = World()->SystemByType(SquirrelWrapSystem::Id);
    if (component == nullptr || scripts == nullptr) {
        Talvek::Log::Warning("entity \"%s\": the swamp queen is beaten but \"%s\" has no script to run",
                             ComponentEntity(i).Name().c_str(), name.c_str());
        return;
    }
    scripts->TriggerComponent(component);
}

void SwampQueenSystem::feedback_(unsigned i) {
    CombatHandle& combat = combat_[i];
    if (!combat.Exists() || combat.ReactionCode() == 0) {
        return;
    }
    combat.Flash().StartFade(Talvek::Color(1, 1, 1, 1), 0.1f);
    // Cleared so that one blow flashes and sounds once.
    combat.ReactionCode(0);
    const int n = Talvek::Math::Random(0, 3) + 1;
    if (soundEmitter_[i].Exists()) {
        soundEmitter_[i].Play("Hurt" + std::to_string(n), -1.0f);
    }
}

void SwampQueenSystem::fadeTo_(unsigned i, float value) {
    fade_ = value;
    const Talvek::MaterialCache::Handle& material = material_[i];
    Talvek::Material* loaded = material.Loaded() ? material.Get() : nullptr;
    if (loaded == nullptr || loaded->PassCount() == 0 || !loaded->Shader(0).Loaded()) {
        return;
    }
    Talvek::GameFactory* factory = World()->FactoryPtr();
    Talvek::SyncPoint* sync = factory != nullptr ? factory->SyncPoint() : nullptr;
    void* block = sync != nullptr ? sync->FrameAllocator().Allocate(sizeof(FadeRecord)) : nullptr;
    if (block == nullptr) {
        gaps_.Warn(ComponentEntity(i).Name(), "no frame handshake; the swamp queen's material does not fade");
        return;
    }
    // Shader constants belong to the main thread: the write waits for the handshake.
    auto* record = new (block) FadeRecord{material, value};
    sync->AddDeferredCall(Talvek::SyncPoint::Function(record, &writeFade), nullptr, 0);
}

// ---- helpers of the states ----

bool SwampQueenSystem::turnStep_(unsigned i, float threshold, float& side, float& facing) const {
    const Talvek::TransformHandle player = Swamp::PlayerTransform(World());
    if (!player.Exists() || !transform_[i].Exists()) {
        return false;
    }
    // Works in the ground plane; flattened vectors of length zero (she looks straight up, or the
    // player is right above or below her) give no direction and no turn.
    Vector3 f = -transform_[i].World().Forward();
    f.y = 0.0f;
    Vector3 d = player.WorldPosition() - transform_[i].WorldPosition();
    d.y = 0.0f;
    if (f.LengthSquared() <= 0.0f || d.LengthSquared() <= 0.0f) {
        return false;
    }
    f.Normalize();
    d.Normalize();
    // Cosine of the angle between her view and the player: 1 is straight ahead, -1 behind. The
    // thresholds in use are 0.995, about 5.7 degrees, and 0.999999, under 0.1 degree.
    facing = d.Dot(f);
    if (facing >= threshold) {
        return false;
    }
    const Vector3 p(d.z, 0.0f, -d.x);
    // p lies across the direction to the player. With the player toward (0, 0, 1), p is (1, 0, 0):
    // a queen facing (1, 0, 0) gets side 1, one facing (-1, 0, 0) gets -1. With the player exactly
    // behind her the product is 0 and side is -1, so she still turns.
    side = f.Dot(p) > 0.0f ? 1.0f : -1.0f;
    return true;
}

void SwampQueenSystem::turnToPlayer_(float dt, bool setAnimation) {
    const unsigned i = first_();
    if (i == ListEnd) {
        return;
    }
    float side = 0.0f;
    float facing = 1.0f;
    if (!turnStep_(i, 0.995f, side, facing)) {
        if (setAnimation) {
            animState_ = 2;
        }
        return;
    }
    // The turn slows as she comes round: the factor is 1.05 with the player behind, 157.5 degrees
    // per second, 0.55 to the side, 82.5, and about 0.05 near the threshold, 7.9. The extra 0.05
    // keeps the rate from running out before the threshold is reached.
    setYaw_(i, yaw_(i) + (1.05f - (facing + 1.0f) * 0.5f) * side * 150.0f * dt);
    if (setAnimation) {
        animState_ = side > 0.0f ? 4 : 5;
    }
}

// Keeps one rate whatever the angle, and stops only within a much finer threshold than
// turnToPlayer_ does.
void SwampQueenSystem::turnToPlayerAt_(float dt, float degreesPerSecond) {
    const unsigned i = first_();
    float side = 0.0f;
    float facing = 1.0f;
    if (i == ListEnd || !turnStep_(i, 0.999999f, side, facing)) {
        return;
    }
    setYaw_(i, yaw_(i) + side * degreesPerSecond * dt);
}

float SwampQueenSystem::yaw_(unsigned i) const { return transform_[i].Exists() ? transform_[i].Rotation().y : 0.0f; }

void SwampQueenSystem::setYaw_(unsigned i, float yaw) {
    if (!transform_[i].Exists()) {
        return;
    }
    Vector3 rotation = transform_[i].Rotation();
    rotation.y = yaw;
    transform_[i].Rotation(rotation);
    // Brings the world matrix up to date, as turnStep_ and beamHits_ take her facing from it.
    transform_[i].RecomputeWorld();
}

// Takes a world height and keeps x and z. The states use -0.5 for low water and 0.5 for high.
void SwampQueenSystem::setWaterY_(unsigned i, float y) {
    if (waterControl_[i].Exists()) {
        Vector3 p = waterControl_[i].WorldPosition();
        p.y = y;
        waterControl_[i].WorldPosition(p);
    }
}

void SwampQueenSystem::setQueenY_(unsigned i, float y) {
    if (transform_[i].Exists()) {
        Vector3 p = transform_[i].WorldPosition();
        p.y = y;
        transform_[i].WorldPosition(p);
    }
}

void SwampQueenSystem::setBallEnabled_(unsigned i, bool on) {
    Talvek::ParticleSystemHandle& ball = waterBall_[i];
    if (ball.Exists() && ball.GraphicsParticleSystem() != nullptr) {
        ball.GraphicsParticleSystem()->Enabled(on);
    }
}

void SwampQueenSystem::setBeamEnabled_(unsigned i, bool on) {
    Talvek::ParticleSystemHandle& beam = beam_[i];
    if (beam.Exists() && beam.GraphicsParticleSystem() != nullptr) {
        beam.GraphicsParticleSystem()->Enabled(on);
    }
}

void SwampQueenSystem::setBeamSound_(unsigned i, bool alive) {
    if (beamSound_[i].Exists()) {
        beamSound_[i].Active(alive ? 1 : 0);
    }
}

void SwampQueenSystem::play_(unsigned i, const char* name) { Swamp::Play(soundEmitter_[i], name); }

Vector3 SwampQueenSystem::RespawnPointFor(const Vector3& player) {
    // Compares squared distances; a tie goes to RESPAWN_B. From (12, 0, 13) they are 16.25 and 9,
    // so B is chosen.
    const float a = (RESPAWN_A - player).LengthSquared();
    const float b = (RESPAWN_B - player).LengthSquared();
    return a < b ? RESPAWN_A : RESPAWN_B;
}

// updateIdle_ closes the gates on every update, enterSinking_ opens them. The map is a shared
// instance, so the flags stay as last set.
void SwampQueenSystem::SetArenaGates(bool closed) {
    TileMap& map = TileMap::Instance();
    // South edges (0x08, bit 3) of the two gate cells at z 14; west edges (0x04, bit 2) of the
    // two at x 12. SetCellFlag marks the first sub-row or sub-column with them and skips
    // cells outside the map.
    map.SetCellFlag(8, 14, 3, closed);
    map.SetCellFlag(9, 14, 3, closed);
    map.SetCellFlag(12, 10, 2, closed);
    map.SetCellFlag(12, 11, 2, closed);
}

bool SwampQueenSystem::leapersAlive_() const {
    const auto* eggs = static_cast<const LeaperEggSystem*>(World()->SystemByType(LeaperEggSystem::Id));
    // Without an egg system no leapers count as alive, so the egg attack stays open to
    // updateChoose_.
    return eggs != nullptr && eggs->LiveLeapers() != 0;
}

void SwampQueenSystem::drownLeapers_() {
    auto* combat = static_cast<CombatSystem*>(World()->SystemByType(CombatSystem::Id));
    if (combat == nullptr) {
        return;
    }
    for (ComponentIterator it = combat->ActiveComponentIterator(); it.Valid(); ++it) {
        const EntityHandle entity = combat->ComponentEntity(*it);
        CombatHandle leaper(combat, combat->ComponentHandle(*it));
        if (leaper.Health() <= 0.0f || entity.Type() != LeaperEggSystem::LEAPER_CONCEPT) {
            continue;
        }
        const auto t = entity.Get<Talvek::TransformHandle>();
        if (t.Exists() && t.WorldPosition().y < DROWN_HEIGHT) {
            // Kills through Combat, as a blow would, and leaves the entity in the world;
            // destroyLeapers_ removes it outright.
            leaper.HitThisFrame(1);
            leaper.Health(0.0f);
        }
    }
}

void SwampQueenSystem::destroyLeapers_() {
    auto* combat = static_cast<CombatSystem*>(World()->SystemByType(CombatSystem::Id));
    if (combat == nullptr) {
        return;
    }
    // Collected first, because destroying entities during the walk could change the list the
    // iterator runs on.
    std::vector<EntityHandle> leapers;
    for (ComponentIterator it = combat->ActiveComponentIterator(); it.Valid(); ++it) {
        const EntityHandle entity = combat->ComponentEntity(*it);
        if (entity.Type() == LeaperEggSystem::LEAPER_CONCEPT) {
            leapers.push_back(entity);
        }
    }
    for (EntityHandle& leaper : leapers) {
        World()->DestroyEntity(leaper);
    }
}

// ---- states 0 to 5 and 13 to 18 ----

void SwampQueenSystem::enterWaiting_(void*) {
    animState_ = 0;
    childAnimState_ = 0;
}

void SwampQueenSystem::enterBirth_(void*) {
    animState_ = 1;
    childAnimState_ = 1;
    // Birth counts down from 13 s; the other timed states count up.
    stateTimer_[first_()] = BIRTH_TIME;
}

void SwampQueenSystem::updateBirth_(FiniteStateUpdateParameter p) {
    const unsigned i = first_();
    stateTimer_[i] -= p.dt;
    if (stateTimer_[i] <= 0.0f) {
        stateMachine_[i].ChangeState(State::RiseWindUp);
    }
}

void SwampQueenSystem::enterRiseWindUp_(void*) {
    animState_ = 2;
    childAnimState_ = 2;
    stateTimer_[first_()] = 0.0f;
}

void SwampQueenSystem::updateRiseWindUp_(FiniteStateUpdateParameter p) {
    const unsigned i = first_();
    stateTimer_[i] += p.dt;
    // Reached after birth and again after each recovery; the shake and the water sound start with
    // the rise that follows.
    if (stateTimer_[i] >= WIND_UP_TIME) {
        if (cameraShake_[i].Exists()) {
            cameraShake_[i].Shake(0.008f, 5.0f);
        }
        if (waterSound_[i].Exists()) {
            waterSound_[i].Active(1);
        }
        stateMachine_[i].ChangeState(State::RaiseWater);
    }
}

void SwampQueenSystem::enterRaiseWater_(void*) {
    animState_ = 3;
    stateTimer_[first_()] = 0.0f;
}

void SwampQueenSystem::updateRaiseWater_(FiniteStateUpdateParameter p) {
    const unsigned i = first_();
    stateTimer_[i] += p.dt;
    const float b = clamp01(stateTimer_[i] / WATER_TIME);
    if (raiseWaterClip_[i] != nullptr) {
        raiseWaterClip_[i]->NormalizedTime(b);
    }
    // Over WATER_TIME the water goes from -0.5 to 0.5. The queen stays at 0 until it reaches her
    // at 2.5 s and then floats with it: at 4 s b is 0.8 and both stand at 0.3.
    setWaterY_(i, b - 0.5f);
    setQueenY_(i, std::max(b - 0.5f, 0.0f));
    if (b >= 1.0f) {
        if (waterSound_[i].Exists()) {
            waterSound_[i].Active(0);
        }
        stateMachine_[i].ChangeState(State::Idle);
    }
}

void SwampQueenSystem::enterIdle_(void*) {
    animState_ = 2;
    stateTimer_[first_()] = 0.0f;
}

void SwampQueenSystem::updateIdle_(FiniteStateUpdateParameter p) {
    const unsigned i = first_();
    turnToPlayer_(p.dt, true);
    // Repeated on each idle update, so the gates are shut again after a sinking opened them.
    SetArenaGates(true);
    LaylaHandle player = Swamp::Player(World());
    if (player.Exists() && player.Record().transform.Exists()) {
        const Vector3 at = player.Record().transform.WorldPosition();
        // A player already dying or on her way back is not sent again.
        const bool pending = player.Record().respawnState != 0 || player.Health() <= 0.0f;
        if (at.y < DROWN_HEIGHT && !pending) {
            player.FallToRespawn(RespawnPointFor(at));
        }
    }
    drownLeapers_();
    stateTimer_[i] += p.dt;
    if (stateTimer_[i] >= phaseIdle_[i][phase_[i]]) {
        // The + 1 makes the phase's count itself possible, given an upper bound that Random leaves
        // out: a count of 3 draws 1, 2 or 3.
        attacksLeft_[i] = Talvek::Math::Random(1, static_cast<int>(phaseAttackCount_[i][phase_[i]]) + 1);
        stateMachine_[i].ChangeState(State::Choose);
    }
}

void SwampQueenSystem::updateChoose_(FiniteStateUpdateParameter) {
    const unsigned i = first_();
    static std::vector<int> candidates;
    candidates.clear();
    const unsigned phase = phase_[i];
    if (phase < MAX_PHASES) {
        const bool eggs = !leapersAlive_();
        // Table entries are state numbers and go straight into ChangeState; 0 marks an empty
        // place. Eggs are left out while leapers from an earlier volley live.
        for (const int attack : ATTACK_TABLE[phase]) {
            if (attack != 0 && (attack != State::Eggs || eggs)) {
                candidates.push_back(attack);
            }
        }
    }
    // Once the phase's time is up the ball joins the draw but isn't forced: beside three other
    // candidates its chance is one in four.
    if (phaseTime_[i] >= phaseTimeLimit_[i][phase]) {
        candidates.push_back(State::BallGrows);
    }
    if (candidates.empty()) {
        stateMachine_[i].ChangeState(State::AttackDone);
        return;
    }
    stateMachine_[i].ChangeState(candidates[static_cast<size_t>(Talvek::Math::Random(0, static_cast<int>(candidates.size())))]);
}

void SwampQueenSystem::enterSinking_(void*) {
    const unsigned i = first_();
    stateTimer_[i] = 0.0f;
    animState_ = 16;
    SetArenaGates(false);
    float yaw = yaw_(i);
    while (yaw < 0.0f) {
        yaw += 360.0f;
    }
    if (yaw > 360.0f) {
        yaw -= 360.0f;
    }
    sinkStartYaw_[i] = yaw;
    // Kept as the start plus the shortest difference, not as 315, so the blend in updateSinking_
    // takes the short way round. From a yaw of 10 the difference is -55 and the target -45;
    // blending to 315 would turn her 305 degrees.
    sinkTargetYaw_[i] =
        yaw + Talvek::Math::NearestAngleDifference(Talvek::Degree(yaw), Talvek::Degree(SINK_TARGET_YAW)).Degrees();
    setBeamSound_(i, false);
    play_(i, "Grunt01");
}

void SwampQueenSystem::updateSinking_(FiniteStateUpdateParameter p) {
    const unsigned i = first_();
    stateTimer_[i] += p.dt;
    if (stateTimer_[i] >= SINK_VULNERABLE_AT) {
        if (hurt_[i] == 0) {
            animState_ = 17;
        }
        // Opens the window in which damage_ counts blows. It stays open through Exposed until
        // updateRecovering_ closes it: 5 - 1.17 + 8 seconds, roughly 11.8.
        vulnerable_[i] = 1;
    }
    const float b = clamp01(stateTimer_[i] / SINK_TIME);
    setWaterY_(i, 0.5f - b);
    // She goes down with the water but stops at 0, halfway through, while the water sinks on to
    // -0.5.
    setQueenY_(i, std::clamp(0.5f - b, 0.0f, 0.5f));
    if (b >= 1.0f) {
        stateMachine_[i].ChangeState(State::Exposed);
    }
    // Doubled, so the turn is finished after 2.5 s, half the sinking time.
    const float e = clamp01(2.0f * b);
    if (transform_[i].Exists()) {
        transform_[i].Rotation(Vector3(0.0f, sinkStartYaw_[i] + e * (sinkTargetYaw_[i] - sinkStartYaw_[i]), 0.0f));
    }
}

void SwampQueenSystem::updateAttackDone_(FiniteStateUpdateParameter) {
    const unsigned i = first_();
    // One attack is used up, including one that could not start. Of 2 drawn, the first leaves 1
    // and leads to BetweenAttacks, the second leaves 0 and leads to Idle, where a new number is
    // drawn.
    attacksLeft_[i] -= 1;
    stateMachine_[i].ChangeState(attacksLeft_[i] != 0 ? State::BetweenAttacks : State::Idle);
}

void SwampQueenSystem::updateBetweenAttacks_(FiniteStateUpdateParameter p) {
    const unsigned i = first_();
    turnToPlayer_(p.dt, true);
    stateTimer_[i] += p.dt;
    if (stateTimer_[i] >= phaseSubIdle_[i][phase_[i]]) {
        stateMachine_[i].ChangeState(State::Choose);
    }
}

void SwampQueenSystem::enterExposed_(void*) {
    animState_ = 17;
    stateTimer_[first_()] = 0.0f;
}

void SwampQueenSystem::updateExposed_(FiniteStateUpdateParameter p) {
    const unsigned i = first_();
    stateTimer_[i] += p.dt;
    if (waterBallRig_[i].Exists()) {
        // Parks the burst ball's rig at zero, as wire_ does, until enterBallGrows_ needs it.
        waterBallRig_[i].Position(Vector3(0, 0, 0));
    }
    if (hurt_[i] == 0) {
        animState_ = 17;
    }
    if (stateTimer_[i] >= EXPOSED_TIME) {
        stateMachine_[i].ChangeState(State::Recovering);
    }
}

void SwampQueenSystem::enterRecovering_(void*) {
    animState_ = 19;
    stateTimer_[first_()] = 0.0f;
}

void SwampQueenSystem::updateRecovering_(FiniteStateUpdateParameter p) {
    const unsigned i = first_();
    stateTimer_[i] += p.dt;
    // Closes the window opened in updateSinking_; from here damage_ throws blows away.
    vulnerable_[i] = 0;
    if (stateTimer_[i] > RECOVER_TIME) {
        stateMachine_[i].ChangeState(State::RiseWindUp);
    }
}

void SwampQueenSystem::enterDeath_(void*) {
    const unsigned i = first_();
    // Sets the end of a sinking at once, whatever state she was in: low water, queen at 0, and a
    // yaw of -45, the same direction as SINK_TARGET_YAW.
    setWaterY_(i, -0.5f);
    setQueenY_(i, 0.0f);
    if (transform_[i].Exists()) {
        transform_[i].Rotation(Vector3(0.0f, -45.0f, 0.0f));
    }
    destroyLeapers_();
    animState_ = 20;
    childAnimState_ = 3;
    stateTimer_[i] = 0.0f;
    if (body_[i].Exists() && body_[i].Body() != nullptr) {
        body_[i].Body()->flags_ &= ~static_cast<unsigned>(PhysicsBody::Enabled);
    }
}

void SwampQueenSystem::updateDeath_(FiniteStateUpdateParameter p) {
    const unsigned i = first_();
    stateTimer_[i] += p.dt;
    if (stateTimer_[i] <= 5.0f) {
        return;
    }
    // Nothing happens for 5 s, then the fade takes 5 more. At 7.5 s b is 0.5 and the material gets
    // 0.5; the particles run between 6 and 9 s. Afterwards b stays 1, as this state has no
    // successor.
    const float b = clamp01((stateTimer_[i] - 5.0f) / 5.0f);
    fadeTo_(i, 1.0f - b);
    Talvek::ParticleSystemHandle& particles = deathParticles_[i];
    if (particles.Exists() && particles.GraphicsParticleSystem() != nullptr) {
        particles.GraphicsParticleSystem()->Enabled(b > 0.2f && b < 0.8f);
    }
}

// ---- the natives ----

SQInteger SwampQueenSystem::BirthNative(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    Talvek::World* world = args.World();
    // Called with arguments, or without a world, it does nothing. The 0 it returns tells Squirrel
    // that no value comes back.
    if (args.Count() != 0 || world == nullptr) {
        return 0;
    }
    SwampQueenHandle queen = Swamp::FirstActive<SwampQueenHandle>(world);
    if (queen.Exists()) {
        queen.Machine().ChangeState(State::Birth);
    }
    return 0;
}

SQInteger SwampQueenSystem::DeathNative(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    Talvek::World* world = args.World();
    if (args.Count() != 0 || world == nullptr) {
        return 0;
    }
    SwampQueenHandle queen = Swamp::FirstActive<SwampQueenHandle>(world);
    if (queen.Exists()) {
        SwampQueenSystem& s = *queen.System();
        // Both flags are needed: with defeated_ still set Update would skip her, and without
        // dying_ the later updates would go on taking damage.
        s.defeated_[queen.Index()] = 0;
        s.dying_[queen.Index()] = 1;
        queen.Machine().ChangeState(State::Death);
    }
    return 0;
}

}  // namespace Quillmoor
