#include "game/player/PlayerStates.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/animation/AnimTree.h"
#include "engine/app/Game.h"
#include "engine/app/GameStateManager.h"
#include "engine/foundation/math/Angle.h"
#include "engine/foundation/math/Color.h"
#include "engine/foundation/math/Interpolation.h"
#include "engine/foundation/math/Math.h"
#include "engine/foundation/os/Keyboard.h"
#include "game/framework/WorldSwitch.h"
#include "game/triggers/TriggerListSystem.h"
#include "game/physics/KinematicBody.h"
#include "game/gestures/GestureManager.h"
#include "game/player/LaylaSystem.h"
#include "game/ui/FadeSystem.h"
#include "game/ui/UITutorialControllerSystem.h"

using Talvek::FiniteStateUpdateParameter;
using Talvek::Interpolation;
using Talvek::KeyboardBase;
using Talvek::Math;
using Talvek::Vector2;
using Talvek::Vector3;

namespace Quillmoor {

namespace {
using Enter = void (*)(PlayerStateContext&);
using Tick = void (*)(PlayerStateContext&, float);

template <Enter F>
void enterStub(void* object, void*) {
    F(*static_cast<PlayerStateContext*>(object));
}
template <Tick F>
void tickStub(void* object, FiniteStateUpdateParameter parameter) {
    F(*static_cast<PlayerStateContext*>(object), parameter.dt);
}

PlayerRecord& rec(PlayerStateContext& c) { return c.system->Record(*c.component); }
LaylaHandle handle(PlayerStateContext& c) { return LaylaHandle(c.system, c.component); }
unsigned idx(const PlayerStateContext& c) { return *c.component; }
void change(PlayerStateContext& c, int state) { rec(c).machine->ChangeState(state); }

void replay(PlayerRecord& r) {
    if (r.animTree.Exists() && r.animTree.AnimationTree() != nullptr) {
        r.animTree.AnimationTree()->ReplayAnimation(true);
    }
}

// Footsteps on alternate feet, then the turn.
void runFrame(PlayerStateContext& c, float dt) {
    PlayerRecord& r = rec(c);
    r.turnElapsed += dt;
    r.footstepPhase += dt;
    if (r.previousFootstepPhase <= 0.4f && 0.4f <= r.footstepPhase) {
        c.system->Play(idx(c), "Run" + std::to_string(2 * Math::Random(0, 7)));   // Run0 .. Run12
    } else if (r.previousFootstepPhase <= 0.7f && 0.7f <= r.footstepPhase) {
        c.system->Play(idx(c), "Run" + std::to_string(2 * Math::Random(0, 7) + 1));
        r.footstepPhase -= 0.7f;
    }
    r.previousFootstepPhase = r.footstepPhase;
    const float t = std::clamp(r.turnElapsed / r.turnDuration, 0.0f, 1.0f);
    r.yaw = r.startYaw + (r.targetYaw - r.startYaw) * Interpolation::Linear(t);
}

// --- 0 idle ---
void idleEnter(PlayerStateContext& c) {
    rec(c).animationState = PlayerStates::RestAnimation(c);
    PlayerStates::BodyFlag(rec(c), PhysicsBody::CollisionLayer0, true);
}
void idleTick(PlayerStateContext& c, float dt) {
    PlayerRecord& r = rec(c);
    r.animationState = PlayerStates::RestAnimation(c);
    if (r.poseTimeLeft <= 0.0f) {
        r.idleCountdown -= dt;
        if (r.idleCountdown <= 0.0f) {
            r.animationState = 9;
            r.poseTransition = static_cast<unsigned>(Math::Random(0.0f, 1.0f));
            r.poseTimeLeft = LaylaSystem::IdlePoseDuration;   // both poses last as long
        }
    } else {
        r.poseTimeLeft -= dt;
        if (r.poseTimeLeft <= 0.0f) {
            r.idleCountdown = 15.0f;
            r.animationState = PlayerStates::RestAnimation(c);
        }
    }
}

// --- 1 flinch ---
void flinchEnter(PlayerStateContext& c) {
    rec(c).animationState = 5;
    replay(rec(c));
}
void flinchTick(PlayerStateContext& c, float dt) {
    PlayerRecord& r = rec(c);
    r.flinchTime -= dt;
    handle(c).KeepFacing();
    if (r.flinchTime <= 0.0f) {
        change(c, PlayerState::Idle);
    }
}
void flinchExit(PlayerStateContext& c) {
    rec(c).flinchTime = 0.0f;
    rec(c).Reaction(0);
}

// --- 2 knocked back ---
void knockEnter(PlayerStateContext& c) {
    PlayerRecord& r = rec(c);
    c.system->PlayVariant(idx(c), "HurtBad", 0, 2);
    r.Invulnerability(1.0f);
    PlayerStates::BodyFlag(r, PhysicsBody::CollisionLayer0, false);
    r.knockBackTime = 0.4f;
    r.flinchTime = 1.3f;
    r.animationState = 6;
    r.Flash(Talvek::Color(1.0f, 1.0f, 1.0f, 0.8f));
    handle(c).FaceDirection(r.HitDirection() * -1.0f);
}
void knockTick(PlayerStateContext& c, float dt) {
    PlayerRecord& r = rec(c);
    r.flinchTime -= dt;
    r.knockBackTime -= dt;
    if (r.knockBackTime <= 0.0f) {
        r.animationState = 7;
    }
    PlayerStates::Turn(r, dt);
    if (r.flinchTime <= 0.0f) {
        change(c, PlayerState::Idle);
    }
}
void knockExit(PlayerStateContext& c) {
    PlayerRecord& r = rec(c);
    r.flinchTime = 0.0f;
    r.Invulnerability(0.0f);
    r.Reaction(0);
    PlayerStates::BodyFlag(r, PhysicsBody::CollisionLayer0, true);
}

// --- 3 run ---
void runEnter(PlayerStateContext& c) {
    PlayerRecord& r = rec(c);
    r.animationState = handle(c).HasStaff() ? 1 : 14;
    r.moveTransition = 0;
    r.startYaw = r.yaw = PlayerStates::CurrentYaw(r);
    r.turnElapsed = 0.0f;
    PlayerStates::AimAt(r, PlayerStates::WorldDirection(r, r.moveInput));
}
void runTick(PlayerStateContext& c, float dt) {
    PlayerRecord& r = rec(c);
    if (r.moveInput.LengthSquared() > 0.0f) {
        r.startYaw = r.yaw;
        r.turnElapsed = 0.0f;
        r.moveInput = PlayerStates::Normalized(r.moveInput);
        PlayerStates::AimAt(r, PlayerStates::WorldDirection(r, r.moveInput));
    }
    r.animationState = handle(c).HasStaff() ? 1 : 14;
    r.moveTransition = 0;
    runFrame(c, dt);
}
void runExit(PlayerStateContext& c) {
    c.system->PlayVariant(idx(c), "Stop", 0, 5);
    rec(c).footstepPhase = rec(c).previousFootstepPhase = 0.0f;
}

// --- 4 roll ---
void rollEnter(PlayerStateContext& c) {
    PlayerRecord& r = rec(c);
    r.rollElapsed = 0.0f;
    r.animationState = 2;
    if (!handle(c).ReadMoveKeys()) {
        handle(c).KeepFacing();
    }
    PlayerStates::BodyFlag(r, PhysicsBody::CollisionLayer0, false);
    PlayerStates::BodyFlag(r, PhysicsBody::StaticDodgeable, true);
    r.combo.ReturnToRoot();
    r.rollSpeedFactor = 1.0f;
    c.system->PlayVariant(idx(c), "Roll", 0, 2);
    replay(r);
}
void rollTick(PlayerStateContext& c, float dt) {
    PlayerRecord& r = rec(c);
    if (r.rollElapsed < LaylaSystem::RollDuration) {
        r.rollElapsed += dt;
    }
    PlayerStates::Turn(r, dt);
    if (r.rollElapsed >= LaylaSystem::RollSlowdownStart) {
        r.rollSpeedFactor = std::max(0.0f, 1.0f - (r.rollElapsed - LaylaSystem::RollSlowdownStart) /
                                                      (LaylaSystem::RollDuration - LaylaSystem::RollSlowdownStart));
    }
    if (r.rollElapsed >= LaylaSystem::RollDuration) {
        r.rollElapsed = 0.0f;
        r.animationState = PlayerStates::RestAnimation(c);
        change(c, PlayerState::Idle);
    }
    r.Invulnerability(1.0f);
}
void rollExit(PlayerStateContext& c) {
    PlayerRecord& r = rec(c);
    r.Invulnerability(0.0f);
    PlayerStates::BodyFlag(r, PhysicsBody::CollisionLayer0, true);
    PlayerStates::BodyFlag(r, PhysicsBody::StaticDodgeable, false);
}

// --- 5 melee: the combo chooses the swings; the state turns her over each wind-up and rests
// once the combo has stood at its root for a tenth of a second ---
void meleeEnter(PlayerStateContext& c) { rec(c).animationState = 3; }
void meleeTick(PlayerStateContext& c, float dt) {
    PlayerRecord& r = rec(c);
    MeleeComboController& combo = r.combo;
    r.animationState = 3;
    const MeleeSwing* swing = combo.Current();
    const bool resting = !combo.Swinging();
    const float t = resting || !(swing->hitTime > 0.0f) ? 1.0f : std::clamp(swing->elapsed / swing->hitTime, 0.0f, 1.0f);
    r.yaw = r.startYaw + (r.targetYaw - r.startYaw) * Interpolation::Linear(t);
    if (resting) {
        combo.RootIdleTime(combo.RootIdleTime() + dt);
        r.animationState = PlayerStates::RestAnimation(c);
        if (combo.RootIdleTime() >= 0.1f) {
            change(c, PlayerState::Idle);
        }
    }
}

// --- 6 teleport ---
void teleportEnter(PlayerStateContext& c) {
    PlayerRecord& r = rec(c);
    PlayerStates::BodyFlag(r, PhysicsBody::Enabled, false);
    if (r.transform.Exists()) {
        r.transform.WorldPosition(r.teleportTarget);
    }
}
void teleportTick(PlayerStateContext& c, float) {
    PlayerRecord& r = rec(c);
    if (r.teleported < 2) {
        PlayerStates::PlaceAt(r, r.teleportTarget);
        r.teleported += 1;
    } else {
        r.teleported = 0;
        change(c, PlayerState::Idle);
    }
}
void bodyOn(PlayerStateContext& c) { PlayerStates::BodyFlag(rec(c), PhysicsBody::Enabled, true); }

// --- 8 cinematic hold ---
void holdTick(PlayerStateContext& c, float) {
    if (rec(c).movementFrozen == 0) {
        change(c, PlayerState::Idle);
    }
}

// --- 9 death ---
// The screen fades to white over three quarters of the death and back after it.
void deathFade(PlayerStateContext& c, float target) {
    FadeHandle fade = FadeSystem::First(c.system->World());
    if (fade.Exists()) {
        fade.FadeTo(target, rec(c).deathDuration * 0.75f, Talvek::Color(1, 1, 1, 1), -5.0f);
    }
}
void deathEnter(PlayerStateContext& c) {
    PlayerRecord& r = rec(c);
    r.animationState = 8;
    PlayerStates::BodyFlag(r, PhysicsBody::CollisionLayer0, false);
    c.system->PlayVariant(idx(c), "Death", 0, 1);
    r.deathTimeLeft = r.deathDuration;
    c.savedCameraHeight = r.cameraTransform.Exists() ? r.cameraTransform.Position().z : 0.0f;
    deathFade(c, 1.0f);
}
void deathTick(PlayerStateContext& c, float) {
    PlayerRecord& r = rec(c);
    Talvek::Game& game = Talvek::Game::Instance();
    r.deathTimeLeft -= game.FrameTime();
    const float a = std::clamp((r.deathDuration - r.deathTimeLeft) * 2.0f, 0.0f, 1.0f);
    const float m = 1.0f - Interpolation::Linear(a) * 0.7f;
    const float b = std::clamp(r.deathTimeLeft / r.deathDuration, 0.0f, 1.0f);
    if (r.cameraTransform.Exists()) {
        Vector3 local = r.cameraTransform.Position();
        local.z = c.savedCameraHeight + 1.5f * Interpolation::EaseSquareOut(1.0f - b);
        r.cameraTransform.Position(local);
    }
    game.TimeMultiplier(m);
    if (r.deathTimeLeft > 0.0f) {
        return;
    }
    change(c, PlayerState::Idle);
    LaylaHandle player = handle(c);
    player.Health(r.pitHealth);
    r.pitHealth = 0.0f;
    r.animationState = PlayerStates::RestAnimation(c);
    game.TimeMultiplier(1.0f);
    if (r.cameraTransform.Exists()) {
        Vector3 local = r.cameraTransform.Position();
        local.z = c.savedCameraHeight;
        r.cameraTransform.Position(local);
    }
    if (r.respawnState == 1) {
        player.Respawn();
    } else if (r.jumpable.Exists() && r.jumpable.FellIntoPit()) {
        r.jumpable.ReturnToSafePosition();
        UITutorialControllerSystem::ShowMessageIn(c.system->World(), 1.0f, 2.0f, "UITutorialJumpWarning");
    } else {
        WorldSwitch::Reload();
    }
    deathFade(c, 0.0f);
    r.previousHealth = player.Health();
}

// --- 10 intro run ---
void introEnter(PlayerStateContext& c) {
    PlayerRecord& r = rec(c);
    r.animationState = 1;
    r.moveTransition = 0;
    r.startYaw = r.yaw = PlayerStates::CurrentYaw(r);
    r.turnElapsed = 0.0f;
    PlayerStates::AimAt(r, handle(c).InitialVelocity());
}
void introTick(PlayerStateContext& c, float dt) {
    PlayerRecord& r = rec(c);
    LaylaHandle player = handle(c);
    if (player.InitialRunDuration() > 0.0f) {
        player.InitialRunDuration(player.InitialRunDuration() - dt);
    } else {
        change(c, PlayerState::Idle);
    }
    r.animationState = 1;
    r.moveTransition = 0;
    runFrame(c, dt);
}

// --- 11 jump ---
bool inFlight(const PlayerRecord& r) {
    return r.jumpable.Exists() && r.jumpable.JumpVector().LengthSquared() > Math::EPSILON;
}
void jumpEnter(PlayerStateContext& c) {
    PlayerRecord& r = rec(c);
    c.jumpTimer = 1.1666666f;
    r.airborne = inFlight(r) ? 1 : 0;
    r.jumpTransition = 0;
    c.system->Play(idx(c), "Roll0");
}
void jumpTick(PlayerStateContext& c, float dt) {
    PlayerRecord& r = rec(c);
    r.animationState = 10;
    const bool s = inFlight(r);
    if (s != (r.airborne != 0) || r.jumpTransition == 2) {
        r.velocity = Vector3::Zero;
        if (r.body.Exists()) {
            r.body.Velocity(Vector3::Zero);
        }
        if (r.jumpTransition == 2) {
            c.jumpTimer -= dt;
            if (c.jumpTimer <= 0.0f) {
                change(c, PlayerState::Idle);
            }
        } else {
            c.system->Play(idx(c), "Roll1");
            r.jumpTransition = 2;
            c.jumpTimer = 0.76666665f;
        }
    } else {
        c.jumpTimer -= dt;
        r.jumpTransition = c.jumpTimer <= 0.0f ? 1 : 0;
    }
    r.airborne = s ? 1 : 0;
}
void jumpExit(PlayerStateContext& c) {
    c.jumpTimer = 0.0f;
    rec(c).airborne = inFlight(rec(c)) ? 1 : 0;
}

// --- 12 lying, 13 getting up ---
void lyingEnter(PlayerStateContext& c) { rec(c).animationState = 13; }
void lyingTick(PlayerStateContext& c, float) {
    if (rec(c).movementFrozen == 0 && PlayerStates::MoveKeys().LengthSquared() > 0.0f) {
        change(c, PlayerState::GettingUp);
    }
}
void upEnter(PlayerStateContext& c) {
    rec(c).animationState = 12;
    rec(c).wakeUpTime = 0.0f;
}
void upTick(PlayerStateContext& c, float dt) {
    rec(c).wakeUpTime += dt;
    if (rec(c).wakeUpTime >= LaylaSystem::WakeUpDuration) {
        change(c, PlayerState::Idle);
    }
}

// --- 14 scripted move ---
void moveTick(PlayerStateContext& c, float dt) {
    PlayerRecord& r = rec(c);
    if (c.moveDuration <= 0.0f) {
        change(c, PlayerState::Idle);
        return;
    }
    c.moveElapsed += dt;
    const float t = std::clamp(c.moveElapsed / c.moveDuration, 0.0f, 1.0f);
    r.animationState = 1;
    r.moveTransition = c.run ? 0 : 1;
    if (t >= 1.0f) {
        c.moveDuration = 0.0f;
    }
    if (r.transform.Exists()) {
        r.transform.WorldPosition(c.moveStart + (c.moveTarget - c.moveStart) * Interpolation::Linear(t));
    }
    PlayerStates::Turn(r, dt);
}

// --- 15 scripted animation ---
void animEnter(PlayerStateContext& c) {
    PlayerStates::BodyFlag(rec(c), PhysicsBody::Enabled, false);
    rec(c).movementFrozen = 1;
}
void animTick(PlayerStateContext& c, float dt) {
    PlayerRecord& r = rec(c);
    if (r.movementFrozen == 0) {
        change(c, PlayerState::Idle);
        return;
    }
    if (c.moveDuration > 0.0f) {
        c.moveElapsed += dt;
        float t = c.moveElapsed / c.moveDuration;
        if (t >= 1.0f) {
            t = 1.0f;
            c.moveDuration = 0.0f;
        }
        const Vector3 position = c.moveStart + (c.moveTarget - c.moveStart) * Interpolation::Linear(t);
        PlayerStates::Turn(r, dt);
        PlayerStates::PlaceAt(r, position);
    }
    PlayerStates::ApplyScriptedAnimation(r, c.scriptedAnimationType, c.scriptedAnimationValue);
}

// --- 16 finale ---
void finaleEnter(PlayerStateContext& c) {
    PlayerRecord& r = rec(c);
    c.finaleStep = 1;
    r.attacksFrozen = 1;
    r.movementFrozen = 1;
    r.gesturesFrozen = 0;
}
// Strokes in the finale are not cast (the input step leaves them here): each one answers the
// boss, and a missing entity or trigger list fires nothing while the step still moves on.
void finaleTick(PlayerStateContext& c, float) {
    rec(c).animationState = PlayerStates::RestAnimation(c);
    GestureResult result;
    GesturePoints stroke;
    if (!GestureManager::Instance().PollResult(result, stroke)) {
        return;
    }
    const PlayerStates::FinaleReaction reaction = PlayerStates::ReactInFinale(c.finaleStep, result.recognised, result.kind);
    if (reaction.ends) {
        change(c, PlayerState::CinematicHold);
    }
    if (reaction.trigger == nullptr) {
        return;
    }
    Talvek::EntityHandle target;
    c.system->World()->EntityByName(target, reaction.trigger);
    TriggerListHandle list;
    if (target.Exists()) {
        list = target.Get<TriggerListHandle>();
    }
    list.Trigger();
}
}  // namespace

PlayerStates::FinaleReaction PlayerStates::ReactInFinale(int& step, bool recognised, unsigned kind) {
    constexpr const char* smash = "ThrundleSmashEvent";
    switch (step) {
    case 1:
        if (!recognised || kind != GestureSlash) {
            return {smash, false};
        }
        step = 2;
        return {"NextSlashEvent", false};
    case 2:
        if (!recognised || kind != GestureSlash) {
            return {smash, false};
        }
        step = 3;
        return {"LightningEvent", false};
    case 3:
        if (!recognised || kind != GestureLightning) {
            return {smash, false};
        }
        step = 0;
        return {"EndEvent", true};
    default:
        return {};
    }
}

void PlayerStates::Bind(Talvek::FiniteStateMachine& machine, PlayerStateContext& context) {
    using E = Talvek::DelegateEx<void*, void>;
    using U = Talvek::DelegateEx<FiniteStateUpdateParameter, void>;
    struct Row {
        int state;
        E::Stub enter, exit;
        U::Stub update;
    };
    const Row rows[] = {
        {PlayerState::Idle, &enterStub<idleEnter>, nullptr, &tickStub<idleTick>},
        {PlayerState::Flinch, &enterStub<flinchEnter>, &enterStub<flinchExit>, &tickStub<flinchTick>},
        {PlayerState::KnockedBack, &enterStub<knockEnter>, &enterStub<knockExit>, &tickStub<knockTick>},
        {PlayerState::Run, &enterStub<runEnter>, &enterStub<runExit>, &tickStub<runTick>},
        {PlayerState::Roll, &enterStub<rollEnter>, &enterStub<rollExit>, &tickStub<rollTick>},
        {PlayerState::Melee, &enterStub<meleeEnter>, nullptr, &tickStub<meleeTick>},
        {PlayerState::Teleport, &enterStub<teleportEnter>, &enterStub<bodyOn>, &tickStub<teleportTick>},
        {PlayerState::Cast, nullptr, nullptr, nullptr},
        {PlayerState::CinematicHold, nullptr, nullptr, &tickStub<holdTick>},
        {PlayerState::Death, &enterStub<deathEnter>, nullptr, &tickStub<deathTick>},
        {PlayerState::IntroRun, &enterStub<introEnter>, nullptr, &tickStub<introTick>},
        {PlayerState::Jump, &enterStub<jumpEnter>, &enterStub<jumpExit>, &tickStub<jumpTick>},
        {PlayerState::Lying, &enterStub<lyingEnter>, nullptr, &tickStub<lyingTick>},
        {PlayerState::GettingUp, &enterStub<upEnter>, nullptr, &tickStub<upTick>},
        {PlayerState::ScriptedMove, nullptr, nullptr, &tickStub<moveTick>},
        {PlayerState::ScriptedAnimation, &enterStub<animEnter>, &enterStub<bodyOn>, &tickStub<animTick>},
        {PlayerState::Finale, &enterStub<finaleEnter>, nullptr, &tickStub<finaleTick>},
    };
    for (const Row& row : rows) {
        Talvek::FiniteState& state = machine[row.state];
        state.enter = row.enter != nullptr ? E(&context, row.enter) : E();
        state.exit = row.exit != nullptr ? E(&context, row.exit) : E();
        state.update = row.update != nullptr ? U(&context, row.update) : U();
    }
}

void PlayerStates::ApplyScriptedAnimation(PlayerRecord& r, int type, int value) {
    const unsigned v = static_cast<unsigned>(value);
    switch (type) {
    case 0: r.animationState = v; break;
    case 1: r.animationState = 1; r.moveTransition = v; break;
    case 2: r.animationState = 4; r.spellTransition = v; break;
    case 3: r.animationState = 3; r.combo.Animation(0, v); break;
    case 6: r.animationState = 3; r.combo.Animation(1, v); break;
    case 4: r.animationState = 9; r.poseTransition = v; break;
    case 5: r.animationState = 10; r.jumpTransition = v; break;
    default: break;
    }
}

Vector2 PlayerStates::MoveKeys() {
    Vector2 input(0.0f, 0.0f);
    if (KeyboardBase::IsPressed(87)) input.y += 1.0f;   // W
    if (KeyboardBase::IsPressed(83)) input.y -= 1.0f;   // S
    if (KeyboardBase::IsPressed(65)) input.x -= 1.0f;   // A
    if (KeyboardBase::IsPressed(68)) input.x += 1.0f;   // D
    return input;
}

Vector2 PlayerStates::Normalized(const Vector2& v) {
    const float length = std::sqrt(v.LengthSquared());
    return length > 0.0f ? Vector2(v.x / length, v.y / length) : Vector2(0.0f, 0.0f);
}

float PlayerStates::YawOf(const Vector3& d) { return std::atan2(d.x, -d.z) * 180.0f / Math::PI; }

Vector3 PlayerStates::WorldDirection(const PlayerRecord& r, const Vector2& input) {
    return r.cameraRight * input.x + r.cameraForward * input.y;
}

void PlayerStates::AimAt(PlayerRecord& r, const Vector3& direction) {
    if (direction.x == 0.0f && direction.z == 0.0f) {
        r.targetYaw = r.yaw;
        return;
    }
    const Talvek::Radian difference = Math::NearestAngleDifference(Talvek::Degree(r.yaw), Talvek::Degree(YawOf(direction)));
    r.targetYaw = r.yaw + difference.Degrees();
}

void PlayerStates::Turn(PlayerRecord& r, float dt) {
    r.turnElapsed += dt;
    const float t = std::clamp(r.turnElapsed / r.turnDuration, 0.0f, 1.0f);
    r.yaw = r.startYaw + (r.targetYaw - r.startYaw) * Interpolation::Linear(t);
}

float PlayerStates::CurrentYaw(const PlayerRecord& r) { return r.transform.Exists() ? r.transform.Rotation().y : r.yaw; }

unsigned PlayerStates::RestAnimation(const PlayerStateContext& c) {
    return LaylaHandle(c.system, c.component).HasStaff() ? 0 : 15;
}

void PlayerStates::BodyFlag(PlayerRecord& r, unsigned flag, bool on) {
    KinematicBody* body = r.body.Exists() ? r.body.Body() : nullptr;
    if (body == nullptr) {
        return;
    }
    body->flags_ = on ? (body->flags_ | flag) : (body->flags_ & ~flag);
}

void PlayerStates::PlaceAt(PlayerRecord& r, const Vector3& point) {
    if (r.transform.Exists()) {
        r.transform.WorldPosition(point);
    }
    KinematicBody* body = r.body.Exists() ? r.body.Body() : nullptr;
    if (body != nullptr) {
        body->previousPosition_ = body->position_;
        body->position_ = point;
    }
}

}  // namespace Quillmoor
