/*
 * Runs the player: a heap record per component holds her handles, timers, combo and state machine,
 * and the columns hold her tunable values. The main update turns input, drawn gestures, damage and
 * scripted freezes into state changes, then turns the resulting state into a body velocity. The
 * late update moves the audio listener, samples health and applies poison. Scripts and other
 * systems act through the handle, whose methods write the same record and request states from the
 * same machine. The gesture manager is a shared singleton, so the spell mask and drawing
 * permission have to be pushed to it from here.
 */
#include "game/player/LaylaSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/animation/AnimTree.h"
#include "engine/particles/ParticleSystemSystem.h"
#include "engine/audio/AudioManager.h"
#include "engine/app/Game.h"
#include "engine/foundation/math/Color.h"
#include "engine/foundation/core/Log.h"
#include "engine/foundation/math/Math.h"
#include "engine/foundation/os/Keyboard.h"
#include "engine/foundation/os/Mouse.h"
#include "engine/graphics/render/CameraSystem.h"
#include "game/physics/KinematicBody.h"
#include "game/combat/CombatNames.h"
#include "game/combat/GroundPick.h"
#include "game/combat/SpellEvents.h"
#include "game/gestures/GestureManager.h"
#include "game/player/PlayerStates.h"
#include "game/ui/ScreenFamily.h"
#include "game/ui/UIBarFamilyControllerSystem.h"

using Talvek::EntityHandle;
using Talvek::KeyboardBase;
using Talvek::MouseBase;
using Talvek::Vector2;
using Talvek::Vector3;

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar laylaRegistrar(LaylaSystem::Id, &LaylaSystem::Create);

constexpr unsigned KeyCtrl = 17;
constexpr unsigned KeyG = 71;
constexpr unsigned KeyK = 75;
constexpr unsigned RightButton = 2;
constexpr unsigned FreeManaSpells = 2 | 4 | 8;   // slash, entangle, lightning

// Both switches belong to the process and not to a record, so they apply to each player component
// and outlast a component's removal.
bool invulnerable = false;
bool freeMana = false;

// Writes the getter's field through out.
void readField(void* object, unsigned* out) { *out = *static_cast<unsigned*>(object); }
}  // namespace

// The attribute order fixes the packed record of concept and world files.
const bool LaylaSystem::attributesRegistered_ = [] {
    using S = LaylaSystem;
    RegisterAttribute<S, float, &S::moveSpeed_, &defaultMoveSpeed_>("MoveSpeed");
    RegisterAttribute<S, float, &S::rollSpeedMultiplier_, &defaultRollSpeedMultiplier_>("RollSpeedMultiplier");
    RegisterAttribute<S, unsigned, &S::spellBitmask_, &defaultSpellBitmask_>("SpellBitmask");
    RegisterAttribute<S, float, &S::initialRunDuration_, &defaultInitialRunDuration_>("InitialRunDuration");
    RegisterAttribute<S, Vector3, &S::initialVelocity_, &defaultInitialVelocity_>("InitialVelocity");
    RegisterAttribute<S, float, &S::baseMana_, &defaultBaseMana_>("BaseMana");
    RegisterAttribute<S, float, &S::baseHP_, &defaultBaseHP_>("BaseHP");
    // The attribute called Mana is the upper limit; InitComponent copies it into the record as the
    // starting mana.
    RegisterAttribute<S, float, &S::maxMana_, &defaultMana_>("Mana");
    RegisterAttribute<S, float, &S::manaAbsorbRate_, &defaultManaAbsorbRate_>("ManaAbsorbRate");
    RegisterAttribute<S, float, &S::manaComboAbsorbRate_, &defaultManaComboAbsorbRate_>("ManaComboAbsorbRate");
    RegisterAttribute<S, float, &S::manaTimeDrainRate_, &defaultManaTimeDrainRate_>("ManaTimeDrainRate");
    RegisterAttribute<S, float, &S::manaInkDrainRate_, &defaultManaInkDrainRate_>("ManaInkDrainRate");
    RegisterAttribute<S, float, &S::slashCost_, &defaultSlashCost_>("SlashCost");
    RegisterAttribute<S, float, &S::lightningCost_, &defaultLightningCost_>("LightningCost");
    RegisterAttribute<S, float, &S::entangleCost_, &defaultEntangleCost_>("EntangleCost");
    RegisterAttribute<S, unsigned, &S::cameraEntity_, &defaultCameraEntity_>("CameraEntity");
    RegisterAttribute<S, unsigned, &S::initialState_, &defaultInitialState_>("InitialState");
    RegisterAttribute<S, uint8_t, &S::hasStaff_, &defaultHasStaff_>("HasStaff");
    return true;
}();

Talvek::EntitySystem* LaylaSystem::Create() { return new LaylaSystem; }

LaylaSystem::~LaylaSystem() {
    for (PlayerRecord* record : record_) {
        delete record;
    }
}

void LaylaSystem::Deinit() {
    for (PlayerRecord*& record : record_) {
        delete record;
        // Clearing the slot keeps the destructor, which walks the same column, from deleting the
        // record twice.
        record = nullptr;
    }
    retiredRecords_.clear();
    EntitySystem::Deinit();
}

bool LaylaSystem::Invulnerable() { return invulnerable; }
void LaylaSystem::Invulnerable(bool on) { invulnerable = on; }
bool LaylaSystem::FreeMana() { return freeMana; }
void LaylaSystem::FreeMana(bool on) { freeMana = on; }

bool LaylaSystem::Init() {
    RegisterColumn<&defaultMoveSpeed_>(moveSpeed_);
    RegisterColumn<&defaultRollSpeedMultiplier_>(rollSpeedMultiplier_);
    RegisterColumn<&defaultSpellBitmask_>(spellBitmask_);
    RegisterColumn<&defaultInitialRunDuration_>(initialRunDuration_);
    RegisterColumn<&defaultInitialVelocity_>(initialVelocity_);
    RegisterColumn<&defaultBaseMana_>(baseMana_);
    RegisterColumn<&defaultBaseHP_>(baseHP_);
    RegisterColumn<&defaultMana_>(maxMana_);
    RegisterColumn<&defaultManaAbsorbRate_>(manaAbsorbRate_);
    RegisterColumn<&defaultManaComboAbsorbRate_>(manaComboAbsorbRate_);
    RegisterColumn<&defaultManaTimeDrainRate_>(manaTimeDrainRate_);
    RegisterColumn<&defaultManaInkDrainRate_>(manaInkDrainRate_);
    RegisterColumn<&defaultSlashCost_>(slashCost_);
    RegisterColumn<&defaultLightningCost_>(lightningCost_);
    RegisterColumn<&defaultEntangleCost_>(entangleCost_);
    RegisterColumn<&defaultCameraEntity_>(cameraEntity_);
    RegisterColumn<&defaultInitialState_>(initialState_);
    RegisterColumn<&defaultHasStaff_>(hasStaff_);
    RegisterColumn<nullptr>(record_);
    return PostInit();
}

bool LaylaSystem::PostInit() {
    RegisterUpdate(2, Talvek::DelegateEx<float, void>::FromMethod<LaylaSystem, &LaylaSystem::Update>(this));
    GestureStrokeDisplay& display = GestureManager::Instance().Display();
    // The delegate holds a pointer to the singleton's display and not to this system, so the
    // stroke display is updated through this system's registration.
    RegisterUpdate(6, Talvek::DelegateEx<float, void>::FromMethod<GestureStrokeDisplay, &GestureStrokeDisplay::Update>(&display));
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<LaylaSystem, &LaylaSystem::LateUpdate>(this));
    return true;
}

// Builds a fresh record in dependent order: handles first, then the values read through them, then
// the state machine and the animation bindings. Deleting the earlier record first lets a component
// be initialised again without a leak.
void LaylaSystem::InitComponent(unsigned* component) {
    const unsigned i = *component;
    delete record_[i];
    // The record lives on the heap because the anim tree keeps addresses of its fields and the
    // states are bound to its context. Growing the column then moves the pointer but not the
    // record.
    record_[i] = new PlayerRecord;
    PlayerRecord& r = *record_[i];
    Talvek::AudioManager::Instance().SetFactors(1.0f, 1.0f, 1.0f);

    r.entity = ComponentEntity(i);
    r.sound = r.entity.Get<Talvek::SoundEmitterHandle>();
    r.transform = r.entity.Get<Talvek::TransformHandle>();
    r.body = r.entity.Get<KinematicBodyHandle>();
    r.jumpable = r.entity.Get<JumpableEntityHandle>();
    r.animTree = r.entity.Get<Talvek::AnimTreeHandle>();
    r.combat = r.entity.Get<CombatHandle>();

    r.moveInput = Vector2(-1.0f, 1.0f).Normalized();
    const unsigned cameraId = cameraEntity_[i];
    // The camera id comes from data and may be unset or name a dead entity; the handle then stays
    // empty and followCamera_ does nothing.
    if (cameraId != EntityHandle::None && World()->IsLive(cameraId)) {
        r.cameraEntityTransform = EntityHandle(World(), cameraId).Get<Talvek::TransformHandle>();
    }
    const Talvek::CameraHandle camera = Talvek::CameraSystem::MainCamera();
    if (camera.Exists()) {
        r.cameraTransform = camera.Transform();
    }
    World()->EntityByName(r.cameraPivot, "CameraPivot");
    r.cameraShake = CameraShakeHandle();
    if (r.cameraPivot.Exists() && World()->IsLive(r.cameraPivot) && r.cameraPivot.ChildCount() > 0) {
        r.cameraShake = r.cameraPivot.Child(0).Get<CameraShakeHandle>();
    }
    Talvek::EntityHandle staff;
    World()->EntityByName(staff, "LaylaStaff");
    r.staff = LaylaStaffHandle();
    if (staff.Exists() && World()->IsLive(staff)) {
        r.staff = staff.Get<LaylaStaffHandle>();
    }

    // Without its settings the manager still draws strokes but judges none; the player plays on.
    if (!GestureManager::Instance().Init()) {
        Talvek::Log::Warning("entity \"%s\": the gesture settings did not load; drawn spells are not cast",
                             r.entity.Name().c_str());
    }
    r.mana = maxMana_[i];
    // Starting level with the present health keeps the first updateHealth_ from seeing a loss.
    r.previousHealth = health_(i);
    enableKinds_(i);

    r.context.component = component;
    r.context.system = this;
    // The context needs its component and system before the states are bound to it, as its move
    // methods reach the record through them.
    r.machine = std::make_unique<Talvek::FiniteStateMachine>(static_cast<int>(initialState_[i]), PlayerState::Count);
    PlayerStates::Bind(*r.machine, r.context);

    if (r.animTree.Exists() && r.animTree.AnimationTree() != nullptr) {
        Talvek::AnimTree& tree = *r.animTree.AnimationTree();
        tree.BindGetter("State", &r.animationState, &readField);
        tree.BindGetter("Move Transition", &r.moveTransition, &readField);
        tree.BindGetter("Spell Transition", &r.spellTransition, &readField);
        tree.BindGetter("Pose Transition", &r.poseTransition, &readField);
        tree.BindGetter("Jump Transition", &r.jumpTransition, &readField);
    }
    Talvek::AnimTree* tree = r.animTree.Exists() ? r.animTree.AnimationTree() : nullptr;
    r.combo.Init(tree, combatSystem_(), World(), r.entity.Handle());
}

void LaylaSystem::DeinitComponent(unsigned* component) {
    // The gesture manager outlives the component, so its state has to be reset by hand here.
    GestureManager::Instance().Reset();
    if (record_[*component] != nullptr) {
        record_[*component]->combo.FreeSwings();
    }
    // The anim tree keeps reading the record's getter fields; the record outlives the component.
    retiredRecords_.emplace_back(record_[*component]);
    record_[*component] = nullptr;
}

// These four accessors go through the record without a test, so they may be used only while the
// component has one.
float LaylaSystem::health_(unsigned i) const { return record_[i]->Health(); }
void LaylaSystem::health_(unsigned i, float value) { record_[i]->Health(value); }
float LaylaSystem::maxHealth_(unsigned i) const { return record_[i]->MaxHealth(); }
void LaylaSystem::maxHealth_(unsigned i, float value) { record_[i]->MaxHealth(value); }

// Builds a numbered sound name: the prefix "Hurt" with a drawn 2 plays "Hurt2".
void LaylaSystem::PlayVariant(unsigned i, const char* prefix, int low, int high) {
    Play(i, std::string(prefix) + std::to_string(Talvek::Math::Random(low, high)));
}

void LaylaSystem::Play(unsigned i, const std::string& name) {
    PlayerRecord& r = *record_[i];
    if (r.sound.Exists()) {
        r.sound.Play(name, -1.0f);
    }
}

void LaylaSystem::Update(float dt) {
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        // A component without a record is skipped, as the steps below dereference it unchecked.
        if (record_[*it] != nullptr) {
            updateComponent_(dt, *it);
            // The heads-up bar shows her health and mana, and the ink of a stroke being drawn.
            const unsigned i = *it;
            const GestureManager& gestures = GestureManager::Instance();
            UIBarFamilyControllerSystem::ShowPlayer(World(), health_(i), maxHealth_(i), record_[i]->mana, maxMana_[i],
                                                    gestures.Drawing(),
                                                    gestures.CurrentLength() * manaInkDrainRate_[i]);
        }
    }
}

// One frame of the player, in an order the steps rely on: input and strikes come before the
// machine runs, the health step comes after it, and the velocity is set once those have had their
// say. Both jump branches return early, so pit check, input, health step and move_ are skipped
// while they apply.
void LaylaSystem::updateComponent_(float dt, unsigned i) {
    PlayerRecord& r = *record_[i];
    Talvek::FiniteStateMachine& machine = *r.machine;
    followCamera_(dt, i);

    // In the air nothing but the jump runs.
    if (r.jumpable.Exists()) {
        if (r.jumpable.JumpVector().LengthSquared() > Talvek::Math::EPSILON) {
            if (machine.CurrentState() != PlayerState::Jump) {
                machine.ChangeState(PlayerState::Jump);
            }
            machine.Update(dt);
            return;
        }
        // The jump vector is gone but the Jump state is still current. She is held in place while
        // the machine goes on running, until it leaves that state.
        if (r.jumpTransition == 2 && machine.CurrentState() == PlayerState::Jump) {
            r.velocity = Vector3::Zero;
            if (r.body.Exists()) {
                r.body.Velocity(Vector3::Zero);
            }
            machine.Update(dt);
            return;
        }
    }

    // The pit check sets health to 0 before the input is read, so handleInput_ already ignores the
    // keys in the frame of the fall.
    pitCheck_(i);
    handleInput_(dt, i);
    const int state = machine.CurrentState();
    // As long as the run duration is above 0, any other state is sent back to IntroRun;
    // handleInput_ ignores input under the same condition.
    if (initialRunDuration_[i] > 0.0f && state != PlayerState::IntroRun) {
        machine.ChangeState(PlayerState::IntroRun);
    }
    // A freeze sends active states such as Run or Melee to Idle. The listed states are the ones a
    // scene may hold her in, and a change that is already pending is left alone so that the freeze
    // does not replace it.
    if (r.movementFrozen != 0 && machine.PendingState() == Talvek::FiniteStateMachine::NONE) {
        switch (state) {
        case PlayerState::Idle:
        case PlayerState::Teleport:
        case PlayerState::IntroRun:
        case PlayerState::Lying:
        case PlayerState::GettingUp:
        case PlayerState::ScriptedMove:
        case PlayerState::ScriptedAnimation:
        case PlayerState::Finale: break;
        default: machine.ChangeState(PlayerState::Idle); break;
        }
    }
    pendingStrikes_(dt, i);
    developerKeys_(i);
    machine.Update(dt);
    gesturePermission_(i);
    slowTimeDrain_(i);
    cameraAxes_(i);
    updateHealth_(dt, i);

    // A freeze holds the health it sampled, so no hit of a cinematic kills; the finale is not
    // protected. This runs before the death test, or the freeze would hold nothing.
    if (r.movementFrozen != 0 && machine.CurrentState() != PlayerState::Finale && r.healthSample > 0.0f) {
        health_(i, r.healthSample);
        // The previous health must rise with the restored health. With a sample of 80 and a hit
        // down to 70, it would otherwise stay at 70, and a later hit from 80 to 75 would not count
        // as a loss.
        r.previousHealth = health_(i);
    }
    if (health_(i) > 0.0f) {
        // A flinch or knock-back halts the combo's clock, as does having no health left.
        const int now = machine.CurrentState();
        if (now != PlayerState::Flinch && now != PlayerState::KnockedBack) {
            r.combo.Update(dt);
        }
    } else if (machine.CurrentState() != PlayerState::Death) {
        machine.ChangeState(PlayerState::Death);
    }
    move_(i);

    // The staff keeps a swing's glow for a while, then goes back to its idle glow.
    if (r.staffGlowTime >= 0.0f) {
        r.staffGlowTime -= dt;
    } else if (r.staff.Exists()) {
        r.staff.Glow(0);
    }
    // A strong hit of hers shakes the camera under the pivot, when it can shake.
    if (r.cameraShakeRequest != 0) {
        if (r.cameraShake.Exists()) {
            r.cameraShake.Shake(0.025f, 0.3f);
        }
        // The request is cleared even when nothing can shake, so it cannot fire later for an old
        // hit.
        r.cameraShakeRequest = 0;
    }
    r.combo.UpdateBonusManaDisplay(dt);
    r.combo.UpdateEncouragementDisplay(dt);
}

// Draws the camera entity to the player as a critically damped spring with a stiffness of 10. The
// factor k approximates exp(-10 dt), which keeps the motion stable in long frames. With dt 0.02, a
// distance of 1 and no velocity, k is about 0.819, t is 0.2, the new distance is 1.2 times k,
// about 0.98, and the velocity becomes about -1.64. The velocity has to carry over between frames.
void LaylaSystem::followCamera_(float dt, unsigned i) {
    PlayerRecord& r = *record_[i];
    if (r.cameraHooked == 0 || !r.cameraEntityTransform.Exists() || !r.transform.Exists()) {
        return;
    }
    const Vector3 player = r.transform.WorldPosition();
    const Vector3 d = r.cameraEntityTransform.WorldPosition() - player;
    const float x = 10.0f * dt;
    const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const Vector3 t = (r.cameraVelocity + d * 10.0f) * dt;
    r.cameraVelocity = (r.cameraVelocity - t * 10.0f) * k;
    r.cameraEntityTransform.WorldPosition(player + (d + t) * k);
}

void LaylaSystem::pitCheck_(unsigned i) {
    PlayerRecord& r = *record_[i];
    if (!r.jumpable.Exists() || !r.jumpable.FellIntoPit()) {
        return;
    }
    // The health before the fall is saved once; later frames in the pit would otherwise overwrite
    // it with the 0 written below.
    if (r.pitHealth <= 0.0f) {
        r.pitHealth = health_(i);
    }
    health_(i, 0.0f);
    r.MarkHit();
}

// Reads gestures first and movement second, each behind its own freeze switch, so spells can still
// be drawn while movement is frozen. Requests go to the state machine. Nothing is read during the
// intro run, during a jump or without health.
void LaylaSystem::handleInput_(float dt, unsigned i) {
    PlayerRecord& r = *record_[i];
    Talvek::FiniteStateMachine& machine = *r.machine;
    if (initialRunDuration_[i] > 0.0f || machine.CurrentState() == PlayerState::Jump || health_(i) <= 0.0f) {
        return;
    }
    if (r.gesturesFrozen == 0) {
        // Slow time needs the same minimum mana as drawing, while its end below asks only whether
        // it is running, so it can still be stopped when the mana has run out.
        if (MouseBase::IsTriggered(RightButton) && r.mana >= r.minimumDrawingMana) {
            startSlowTime_(i);
        }
        if (MouseBase::IsReleased(RightButton) && r.slowTimeOn == 1) {
            endSlowTime_(i);
        }
        GestureManager& gestures = GestureManager::Instance();
        gestures.Update(dt);
        // In the finale strokes are still updated but their results are not collected, so no spell
        // is cast.
        if (machine.CurrentState() != PlayerState::Finale) {
            GestureResult result;
            GesturePoints stroke;
            if (gestures.PollResult(result, stroke) && result.recognised) {
                CastSpell(stroke, i, result.kind);
            }
        }
    }
    if (r.movementFrozen != 0) {
        return;
    }
    // The state is sampled once, so the tests below judge the state she was in before this frame's
    // own requests.
    const int state = machine.CurrentState();
    if (state == PlayerState::Idle || state == PlayerState::Run || state == PlayerState::Cast) {
        // Without keys this stores a zero vector; move_ then fills the input from her facing so
        // that it has a direction to work with.
        r.moveInput = PlayerStates::MoveKeys();
        if (r.moveInput.LengthSquared() > 0.0f) {
            if (state != PlayerState::Run) {
                machine.ChangeState(PlayerState::Run);
            }
        } else if (state == PlayerState::Run) {
            machine.ChangeState(PlayerState::Idle);
        }
        if (r.attacksFrozen == 0 && MouseBase::IsTriggered(1)) {
            machine.ChangeState(PlayerState::Melee);
        }
    }
    // A roll can break into nearly any state, a swing or a flinch included; another roll and a
    // knock-back are the exceptions here.
    if (state != PlayerState::Roll && state != PlayerState::KnockedBack && KeyboardBase::IsTriggered(32)) {
        machine.ChangeState(PlayerState::Roll);
    }
}

// Gives null when the world has no system of that name or it is of another type, so callers test
// the result before firing an event.
CombatSystem* LaylaSystem::combatSystem_() const {
    return dynamic_cast<CombatSystem*>(World()->SystemByName("Combat"));
}

// Charges the ink of the stroke plus the spell's own cost and stops at 0. With 15 mana, 10 for ink
// and 10 extra the result is 0, not -5. The cost is not compared with the mana beforehand, so a
// spell that costs more than is left is still cast.
void LaylaSystem::drainMana_(unsigned i, float extra) {
    PlayerRecord& r = *record_[i];
    const float ink = GestureManager::Instance().CurrentLength() * manaInkDrainRate_[i];
    r.mana = std::fmax(r.mana - (ink + extra), 0.0f);
}

void LaylaSystem::CastSpell(const std::vector<Vector2>& stroke, unsigned i, unsigned kind) {
    PlayerRecord& r = *record_[i];
    // The cases below take the first or last point of the stroke, which an empty one does not
    // have.
    if (stroke.empty()) {
        return;
    }
    r.lastStroke = stroke;
    CombatSystem* combat = combatSystem_();
    Talvek::FiniteStateMachine& machine = *r.machine;
    // The casting state is entered only from Idle. In any other state the spell still takes
    // effect, but her animation and state go on as they were.
    const bool idle = machine.CurrentState() == PlayerState::Idle;
    const float height = r.transform.Exists() ? r.transform.WorldPosition().y : 0.0f;
    switch (kind) {
    case GestureSlash: {
        drainMana_(i, slashCost_[i]);
        SlashSpellEvent slash;
        slash.InitFromStroke(*World(), r.entity.Handle(), stroke);
        if (combat != nullptr) {
            slash.Fire(*combat);
        }
        if (idle) {
            r.animationState = 4;
            r.spellTransition = 0;
            machine.ChangeState(PlayerState::Cast);
        }
        break;
    }
    case GestureLightning:
        drainMana_(i, lightningCost_[i]);
        // The strike waits in a list and falls at the end point of the stroke. When cast from the
        // input step, pendingStrikes_ runs later in that frame and already takes dt off: at 0.04
        // per frame the 0.1 s run out in the third frame, the casting one included.
        r.pendingStrikes.push_back({stroke.back(), 0.1f});
        PlayVariant(i, "Zap", 0, 2);
        if (idle) {
            r.animationState = 4;
            r.spellTransition = 1;
            machine.ChangeState(PlayerState::Cast);
        }
        break;
    case GestureEntangle: {
        EntangleSpellEvent entangle;
        entangle.InitFromStroke(*World(), r.entity.Handle(), stroke);
        Vector3 a, b;
        PickGroundPoint(a, entangle.corners[1] - entangle.corners[0], height);
        PickGroundPoint(b, entangle.corners[2] - entangle.corners[0], height);
        // The length of the cross product is the area of the parallelogram the two vectors span: a
        // of (3, 0, 0) and b of (0, 0, 2) give 6 times the entangle cost. The picks must therefore
        // come before the drain.
        drainMana_(i, a.Cross(b).Length() * entangleCost_[i]);
        if (combat != nullptr) {
            entangle.Fire(*combat);
        }
        if (idle) {
            r.animationState = 4;
            r.spellTransition = 1;
            machine.ChangeState(PlayerState::Cast);
        }
        break;
    }
    case GestureTeleport: {
        // Looks for the point with the smallest y; of several equal ones the earliest in the
        // stroke is kept.
        Vector2 lowest = stroke.front();
        for (const Vector2& point : stroke) {
            if (point.y < lowest.y) {
                lowest = point;
            }
        }
        // A pick that misses leaves its point alone, so the target then stays the one from before.
        PickGroundPoint(r.teleportTarget, lowest, 0.0f);
        if (idle) {
            machine.ChangeState(PlayerState::Teleport);
        } else {
            // Outside Idle she is moved at once without the Teleport state, and the counter tells
            // move_ to drop her next velocity.
            r.teleported += 1;
            if (r.transform.Exists()) {
                r.transform.WorldPosition(r.teleportTarget);
            }
        }
        break;
    }
    default: break;   // a shape that casts nothing
    }
}

// Counts the waiting lightning strikes down and fires those that are due. The index advances only
// past a strike that stays, because erasing one shifts the next into its place. Without a combat
// system a due strike is still removed and the thunder still plays.
void LaylaSystem::pendingStrikes_(float dt, unsigned i) {
    PlayerRecord& r = *record_[i];
    for (size_t s = 0; s < r.pendingStrikes.size();) {
        PendingStrike& strike = r.pendingStrikes[s];
        strike.delay -= dt;
        if (strike.delay > 0.0f) {
            ++s;
            continue;
        }
        LightningSpellEvent bolt;
        bolt.factionMask = CombatFaction::ENEMY | CombatFaction::NEUTRAL | CombatFaction::SWITCH;
        bolt.damage = 50.0f;
        bolt.attackKind = AttackKind::Flying;
        bolt.source = r.entity;
        bolt.givesMana = false;
        bolt.point = strike.screenPoint;
        bolt.radius = 0.8f;
        bolt.extraDamage = 20.0f;
        bolt.shockTime = 3.0f;
        if (CombatSystem* combat = combatSystem_(); combat != nullptr) {
            bolt.Fire(*combat);
        }
        // The reference to the strike is invalid from here on, so the bolt has to be filled in
        // before this.
        r.pendingStrikes.erase(r.pendingStrikes.begin() + static_cast<std::ptrdiff_t>(s));
        PlayVariant(i, "Thunder", 0, 3);
    }
}

void LaylaSystem::gesturePermission_(unsigned i) {
    PlayerRecord& r = *record_[i];
    // The lowest bit alone does not allow drawing, as the named spells start at bit value 2: a
    // mask of 1 refuses, a mask of 2 allows. The answer is worked out anew each frame, so a change
    // of mana, health or freeze needs no call of its own.
    const bool allowed = r.mana >= r.minimumDrawingMana && health_(i) > 0.0f && spellBitmask_[i] > 1 &&
                         r.gesturesFrozen == 0;
    GestureManager::Instance().SetActive(allowed, r.cameraHooked == 0);
}

// The recogniser keeps its own copy of the mask, so each write to the spell mask has to be
// followed by this call, or a newly unlocked shape would not be recognised.
void LaylaSystem::enableKinds_(unsigned i) { GestureManager::Instance().Recognizer().enabledKinds = spellBitmask_[i]; }

void LaylaSystem::startSlowTime_(unsigned i) {
    record_[i]->slowTimeOn = 1;
    Play(i, "SlowTimeStart");
}

void LaylaSystem::endSlowTime_(unsigned i) {
    record_[i]->slowTimeOn = 0;
    Play(i, "SlowTimeEnd");
}

void LaylaSystem::developerKeys_(unsigned i) {
    PlayerRecord& r = *record_[i];
    if (KeyboardBase::IsPressed(KeyCtrl) && KeyboardBase::IsTriggered(KeyG)) {
        invulnerable = !invulnerable;
    }
    if (KeyboardBase::IsPressed(KeyCtrl) && KeyboardBase::IsTriggered(KeyK)) {
        freeMana = !freeMana;
        // The spells are added on either press of the toggle and are not taken away when free mana
        // goes off: a mask of 1 becomes 15 and stays so.
        spellBitmask_[i] |= FreeManaSpells;
        enableKinds_(i);
    }
    if (freeMana) {
        r.mana = maxMana_[i];
    }
}

void LaylaSystem::slowTimeDrain_(unsigned i) {
    PlayerRecord& r = *record_[i];
    if (r.slowTimeOn == 1) {
        // The drain follows the game's frame time and not the dt handed to the other steps. At a
        // rate of 10 and a frame time of 0.02 it takes 0.2 mana.
        r.mana = std::fmax(r.mana - Talvek::Game::Instance().FrameTime() * manaTimeDrainRate_[i], 0.0f);
    }
}

// Flattens the camera's forward axis to the ground so that movement keys do not depend on its
// tilt. The cross product with the up axis gives the right: a forward of (0, 0, 1) yields (1, 0,
// 0). move_ and the facing methods of the handle read both axes.
void LaylaSystem::cameraAxes_(unsigned i) {
    PlayerRecord& r = *record_[i];
    if (!r.cameraTransform.Exists()) {
        return;
    }
    Vector3 forward = r.cameraTransform.World().Forward();
    forward.y = 0.0f;
    if (forward.LengthSquared() < Talvek::Math::EPSILON) {
        return;   // a camera looking straight down keeps the last axes
    }
    r.cameraForward = forward.Normalized();
    r.cameraRight = Vector3::UnitY.Cross(r.cameraForward).Normalized();
}

// Compares the health with that of the last frame and turns a loss into sounds, a flinch or a
// knock-back, according to the record's reaction number. Several hits within one frame count as a
// single loss.
void LaylaSystem::updateHealth_(float dt, unsigned i) {
    PlayerRecord& r = *record_[i];
    Talvek::FiniteStateMachine& machine = *r.machine;
    // The tolerance fills up to 9 again once 0.6 s pass without a hit of reaction 2 or 3, as those
    // restart the timer.
    if (r.heavyHitTolerance <= 9.0f) {
        r.toleranceRefillTime -= dt;
        if (r.toleranceRefillTime <= 0.0f) {
            r.toleranceRefillTime = 0.6f;
            r.heavyHitTolerance = 9.0f;
        }
    }
    const float health = health_(i);
    if (r.previousHealth > health) {
        r.combo.EndCombo();
        const int state = machine.CurrentState();
        switch (r.Reaction()) {
        case 1:
            PlayVariant(i, "Hurt", 0, 3);
            r.flinchTime = 0.1f;
            break;
        case 2:
            // The loss is taken off the tolerance, and using it up makes her flinch. Three quick
            // hits of 4 bring it from 9 to 5, 1 and -3; the third sets a 0.5 s flinch and fills
            // the tolerance again.
            r.heavyHitTolerance -= r.previousHealth - health;
            r.toleranceRefillTime = 0.6f;
            if (state != PlayerState::Flinch) {
                PlayVariant(i, "Hurt", 0, 3);
            }
            if (r.heavyHitTolerance <= 0.0f) {
                r.heavyHitTolerance = 9.0f;
                r.flinchTime = 0.5f;
            }
            break;
        case 3:
            r.toleranceRefillTime = 0.6f;
            if (r.heavyHitTolerance <= 0.0f) {
                r.heavyHitTolerance = 9.0f;
                r.flinchTime = 0.5f;
            }
            break;
        default: break;
        }
        r.Flash(Talvek::Color(0.6f, 0.6f, 0.6f, 0.5f));
        // Reaction 3 knocks her back from any state. Otherwise she flinches if a flinch time is
        // set, and a reaction 2 that catches her already flinching becomes a knock-back, with a
        // second of invulnerability so that hits do not chain.
        if (r.Reaction() == 3) {
            r.combo.ReturnToRoot();
            r.Invulnerability(1.0f);
            machine.ChangeState(PlayerState::KnockedBack);
        } else if (state != PlayerState::Flinch) {
            if (r.flinchTime > 0.0f) {
                r.combo.ReturnToRoot();
                machine.ChangeState(PlayerState::Flinch);
            }
        } else if (r.Reaction() == 2) {
            r.combo.ReturnToRoot();
            r.Invulnerability(1.0f);
            machine.ChangeState(PlayerState::KnockedBack);
        }
    }
    // The health is refilled after the reactions, so with the switch on she still flinches and is
    // knocked back.
    if (invulnerable) {
        health_(i, maxHealth_(i));
    }
    // Taken last, so healing and the refill above also move the mark that the next loss is
    // measured from.
    r.previousHealth = health_(i);
}

// Turns the current state into the velocity of the physics body. The input is relative to the
// camera and is mapped onto its ground axes. States missing from the switch keep the velocity they
// had.
void LaylaSystem::move_(unsigned i) {
    PlayerRecord& r = *record_[i];
    if (!r.transform.Exists()) {
        return;
    }
    if (r.moveInput.LengthSquared() < Talvek::Math::EPSILON) {
        const Vector3 forward = r.transform.World().Forward();
        r.moveInput = Vector2(forward.x, forward.z);
    }
    r.moveInput = PlayerStates::Normalized(r.moveInput);
    Vector3 direction = r.cameraRight * r.moveInput.x + r.cameraForward * r.moveInput.y;
    direction = direction.LengthSquared() > 0.0f ? direction.Normalized() : Vector3::Zero;

    const int state = r.machine->CurrentState();
    const Vector3 rotation = r.transform.Rotation();
    switch (state) {
    case PlayerState::KnockedBack:
        r.velocity = r.knockBackTime > 0.0f ? r.HitDirection() * 2.5f : Vector3::Zero;
        break;
    case PlayerState::Run: r.velocity = direction * moveSpeed_[i]; break;
    case PlayerState::Roll:
        // A roll moves her only during animation state 2; its other phases stand still.
        r.velocity = r.animationState == 2
                         ? direction * (moveSpeed_[i] * rollSpeedMultiplier_[i] * r.rollSpeedFactor)
                         : Vector3::Zero;
        break;
    case PlayerState::Melee: {
        // The wind-up carries her along the lunge direction until the swing lands.
        const MeleeSwing* swing = r.combo.Current();
        // The distance is spread evenly over the wind-up: a step of 1.2 with a hit time of 0.3
        // gives a speed of 4. Swinging() is tested first because Current() can be null, so it must
        // be true only when there is a swing.
        if (r.combo.Swinging() && swing->elapsed < swing->hitTime && swing->hitTime > 0.0f) {
            const float distance = r.combo.Lunge() ? r.combo.LungeDistance() : swing->step;
            r.velocity = r.lungeDirection * (distance / swing->hitTime);
        } else {
            r.velocity = Vector3::Zero;
        }
        break;
    }
    case PlayerState::Idle:
    case PlayerState::Flinch:
    case PlayerState::Teleport:
    case PlayerState::Cast:
    case PlayerState::Death: r.velocity = Vector3::Zero; break;
    case PlayerState::IntroRun: r.velocity = initialVelocity_[i] * moveSpeed_[i]; break;
    case PlayerState::ScriptedMove:
    case PlayerState::ScriptedAnimation:
        // Scripted states turn her by the yaw even though the body stands still, which the general
        // rule further down would not do.
        r.transform.Rotation(Vector3(0.0f, r.yaw, 0.0f));
        r.velocity = Vector3::Zero;
        break;
    default: break;   // cinematic hold, jump, lying, getting up, finale keep the velocity
    }
    // The first moving frame after an instant teleport is spent at rest, so the old movement does
    // not carry her off the target. One such frame clears the counter, however many teleports it
    // holds.
    if ((state == PlayerState::KnockedBack || state == PlayerState::Run || state == PlayerState::Roll ||
         state == PlayerState::Melee) &&
        r.teleported != 0 && r.velocity.LengthSquared() > 0.0f) {
        r.teleported = 0;
        r.velocity = Vector3::Zero;
    }
    // Standing still keeps the present rotation; a swing turns her even when it does not move her.
    if (r.velocity.LengthSquared() > 0.0f || state == PlayerState::Melee) {
        r.transform.Rotation(Vector3(0.0f, r.yaw, 0.0f));
    }
    (void)rotation;
    if (r.body.Exists()) {
        r.body.Velocity(r.velocity);
    }
}

void LaylaSystem::LateUpdate(float dt) {
    for (ComponentIterator it = ActiveComponentIterator(); it.Valid(); ++it) {
        if (record_[*it] == nullptr) {
            continue;
        }
        lateComponent_(dt, *it);
        if (record_[*it]->cameraHooked == 0) {
            return;
        }
    }
}

void LaylaSystem::lateComponent_(float dt, unsigned i) {
    PlayerRecord& r = *record_[i];
    r.combo.EndFrame();
    if (r.cameraTransform.Exists()) {
        const Talvek::Matrix& camera = r.cameraTransform.World();
        Talvek::AudioManager::Instance().Position(r.cameraTransform.WorldPosition(), Vector3::Zero, camera.Forward(),
                                                  camera.Up());
    }
    // The regeneration glows show on the fourth and fifth children, when the entity has them.
    if (r.entity.ChildCount() > 5) {
        float* glows[] = {&r.healthGlowTime, &r.manaGlowTime};
        for (unsigned child = 4; child <= 5; ++child) {
            float& glow = *glows[child - 4];
            Talvek::ParticleSystemHandle particles = r.entity.Child(child).Get<Talvek::ParticleSystemHandle>();
            // Sampled before the time is taken off, so the glow still shows in the frame in which
            // it runs out.
            const bool on = glow > 0.0f;
            if (on) {
                glow -= dt;
            }
            if (particles.Exists()) {
                particles.Enabled(on ? 1u : 0u);
            }
        }
    }
    // A finished respawn, state 2, ends at 0 in this one pass. State 1 is left alone, as it still
    // waits for Respawn.
    if (r.respawnState >= 2) {
        r.respawnState = r.respawnState == 2 ? 3 : 0;
        if (r.respawnState == 3) {
            r.respawnState = 0;
        }
    }
    // With the camera unhooked the health sample keeps its last value, and poison neither hurts
    // nor runs down.
    if (r.cameraHooked == 0) {
        return;
    }
    // Sampled before the poison is applied, so a movement freeze that restores this value also
    // undoes the tick below. At a rate of 5 and a dt of 0.02 a tick takes 0.1 health.
    r.healthSample = health_(i);
    PlayerRecord::DamageOverTime& dot = r.damageOverTime;
    if ((dot.flags & 1u) != 0 && dot.timeLeft > 0.0f) {
        health_(i, health_(i) - dot.rate * dt);
        r.MarkHit();
        r.previousHealth = health_(i);   // not a hit for the health step
        dot.timeLeft -= dt;
    } else {
        // Clears just the lowest flag, so other bits set along with the poison survive.
        dot.flags &= ~1u;
    }
}

}  // namespace Quillmoor

namespace Quillmoor {

using Talvek::Vector3;

int LaylaHandle::State() const { return Record().machine->CurrentState(); }

void LaylaHandle::ChangeState(int state) { Record().machine->ChangeState(state); }

// Drops a running turn by setting all three yaws to the present one and restarting the turn clock,
// then aims anew. The direction is stored as it comes and move_ multiplies it by the lunge speed,
// so it should have length 1.
void LaylaHandle::FaceDirection(const Vector3& direction) {
    PlayerRecord& r = Record();
    r.startYaw = r.targetYaw = r.yaw = PlayerStates::CurrentYaw(r);
    r.turnElapsed = 0.0f;
    PlayerStates::AimAt(r, direction);
    r.lungeDirection = direction;
}

void LaylaHandle::GlowStaff(int glow) {
    PlayerRecord& r = Record();
    if (r.staff.Exists()) {
        r.staff.Glow(glow);
    }
    // The timer is set even without a staff; the update tests for the staff again before it
    // changes the glow.
    r.staffGlowTime = 3.0f;
}

// Turns her towards the ground point under the mouse, picked at her own height. The direction is
// first expressed in camera axes, as the movement keys are, and then taken back to the world for
// the aim and the lunge. A missed pick changes nothing.
void LaylaHandle::FaceMouse() {
    PlayerRecord& r = Record();
    if (!r.transform.Exists()) {
        return;
    }
    const Vector3 at = r.transform.WorldPosition();
    // The pick leaves its point alone when the ray misses: a NaN there tells the miss apart.
    const float none = std::numeric_limits<float>::quiet_NaN();
    Vector3 hit(none, none, none);
    PickGroundPoint(hit, Talvek::MouseBase::GetMouseNormalizedPosition(), at.y);
    if (std::isnan(hit.x)) {
        return;
    }
    Vector3 direction = hit - at;
    // With the mouse right on her the direction has no usable length, so her forward axis stands
    // in for it.
    if (direction.LengthSquared() < Talvek::Math::EPSILON) {
        direction = r.transform.World().Forward();
    }
    direction = direction.Normalized();
    r.moveInput = PlayerStates::Normalized(
        Talvek::Vector2(direction.Dot(r.cameraRight), direction.Dot(r.cameraForward)));
    r.startYaw = r.yaw = PlayerStates::CurrentYaw(r);
    const Vector3 world = PlayerStates::WorldDirection(r, r.moveInput);
    PlayerStates::AimAt(r, world);
    r.lungeDirection = world.LengthSquared() > 0.0f ? world.Normalized() : world;
}

// Starts a turn towards the held movement keys. Without keys it returns false and leaves the yaws
// alone, but the stored input has by then become zero.
bool LaylaHandle::ReadMoveKeys() {
    PlayerRecord& r = Record();
    r.moveInput = PlayerStates::MoveKeys();
    if (r.moveInput.LengthSquared() <= 0.0f) {
        return false;
    }
    r.startYaw = r.yaw;
    r.turnElapsed = 0.0f;
    r.moveInput = PlayerStates::Normalized(r.moveInput);
    PlayerStates::AimAt(r, PlayerStates::WorldDirection(r, r.moveInput));
    return true;
}

// Stops a turn where it is and rewrites the input to match, so that a later move_ does not follow
// an old key direction.
void LaylaHandle::KeepFacing() {
    PlayerRecord& r = Record();
    r.yaw = r.startYaw = r.targetYaw = PlayerStates::CurrentYaw(r);
    if (!r.transform.Exists()) {
        return;
    }
    const Vector3 facing = r.transform.World().Forward() * -1.0f;
    r.moveInput = PlayerStates::Normalized(Talvek::Vector2(facing.Dot(r.cameraRight), facing.Dot(r.cameraForward)));
}

// The one path by which the handle changes the mask, so the recogniser's copy stays in step.
void LaylaHandle::SpellBitmask(unsigned mask) {
    system_->spellBitmask_[*component_] = mask;
    system_->enableKinds_(*component_);
}

void LaylaHandle::UnlockSpells(unsigned bits) { SpellBitmask(SpellBitmask() | bits); }

// Clears the given bits and keeps the rest: locking 8 in a mask of 14 leaves 6.
void LaylaHandle::LockSpells(unsigned bits) { SpellBitmask(SpellBitmask() & ~bits); }

void LaylaHandle::SetAnimState(int type, int value) {
    PlayerRecord& r = Record();
    PlayerStates::ApplyScriptedAnimation(r, type, value);
    // The context gets the type and value before the state change is asked for, so the state finds
    // the new ones when it starts.
    r.context.scriptedAnimationType = type;
    r.context.scriptedAnimationValue = value;
    r.machine->ChangeState(PlayerState::ScriptedAnimation);
    // Steps the machine right away with no time passing, instead of leaving the change to the next
    // frame.
    r.machine->Update(0.0f);
}

// The move is set up before the state is requested. When BeginCustomMove refuses it, the state
// changes all the same and finds the data of an earlier move.
void LaylaHandle::MoveTo(const Vector3& target, bool run) {
    PlayerRecord& r = Record();
    r.context.BeginMove(target, run);
    r.machine->ChangeState(PlayerState::ScriptedMove);
    r.machine->Update(0.0f);
}

void LaylaHandle::SetYaw(float degrees) {
    PlayerRecord& r = Record();
    if (r.transform.Exists()) {
        const Vector3 rotation = r.transform.Rotation();
        r.transform.Rotation(Vector3(rotation.x, degrees, rotation.z));
    }
    // All three yaws are set together, or a turn in progress would pull her away from the new
    // angle.
    r.startYaw = r.targetYaw = r.yaw = degrees;
}

// Adds a base gain plus a share for each counted hit, up to a cap and to the maximum mana. With 7
// hits, a cap of 5, a share of 2 and a base of 3 the gain is 13. hitDealt raises the hit count
// first, so the present hit is included.
void LaylaHandle::GainComboMana() {
    PlayerRecord& r = Record();
    const unsigned counted = std::min(r.combo.HitCount(), r.comboHitCap);
    r.mana = std::fmin(r.mana + static_cast<float>(counted) * system_->manaComboAbsorbRate_[*component_] +
                           system_->manaAbsorbRate_[*component_],
                       system_->maxMana_[*component_]);
}

// A fall costs 10 health and is played as a death. From 35 health she is due back with 25 and the
// respawn is marked; from 8 the result is -2, so no respawn is marked.
void LaylaHandle::FallToRespawn(const Vector3& position) {
    PlayerRecord& r = Record();
    r.respawnPosition = position;
    r.respawnHealth = Health() - 10.0f;
    Health(0.0f);
    r.MarkHit();
    if (r.respawnHealth > 0.0f) {
        r.respawnState = 1;
    }
}

// Expects FallToRespawn to have stored the position and health, and does not test that the health
// is above 0.
void LaylaHandle::Respawn() {
    PlayerRecord& r = Record();
    Health(r.respawnHealth);
    PlayerStates::PlaceAt(r, r.respawnPosition);
    r.respawnState = 2;
}

// Raises the maximum and heals her fully. The bar is scaled by the ratio to the base health, so
// 150 over a base of 100 gives 1.5; a base of 0 skips this and avoids the division.
void LaylaHandle::AddMaxHealth(float amount) {
    system_->maxHealth_(*component_, MaxHealth() + amount);
    Health(MaxHealth());
    UIBarFamilyControllerHandle bar =
        ScreenFamily::Member<UIBarFamilyControllerHandle>(system_->World(), "UIBarFamilyEntity");
    if (bar.Exists() && BaseHP() > 0.0f) {
        bar.SetHealthScale(MaxHealth() / BaseHP());
    }
}

// Walking uses half the move speed: 4 becomes 2.
void PlayerStateContext::BeginMove(const Vector3& target, bool runs) {
    const LaylaHandle player(system, component);
    BeginCustomMove(runs ? player.MoveSpeed() : player.MoveSpeed() * 0.5f, target);
    run = runs;
}

void PlayerStateContext::BeginCustomMove(float speed, const Vector3& target) {
    PlayerRecord& r = system->Record(*component);
    // Written as a negation so that a NaN speed is refused too. The earlier move data then stays
    // as it was, and the division below never sees 0.
    if (!(speed > 0.0f) || !r.transform.Exists()) {
        return;
    }
    moveElapsed = 0.0f;
    r.turnElapsed = 0.0f;
    moveStart = r.transform.WorldPosition();
    moveTarget = target;
    // The duration follows from distance and speed: 6 units at speed 3 take 2 seconds. A target at
    // her own position gives a duration of 0, which whoever divides by it must allow for.
    moveDuration = (target - moveStart).Length() / speed;
    r.startYaw = r.yaw;
    PlayerStates::AimAt(r, target - moveStart);
}

}  // namespace Quillmoor
