// What the player's state handlers share: the per-component record of LaylaSystem's run-time
// fields and the context each state handler receives, plus the seventeen state numbers. The
// record lives as long as its component (LaylaSystem allocates it at InitComponent, frees it
// at DeinitComponent), so handlers may keep its address.
// Threads: the update thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/SoundEmitterSystem.h"
#include "engine/animation/AnimTreeSystem.h"
#include "engine/foundation/states/FiniteStateMachine.h"
#include "engine/foundation/math/Vector2.h"
#include "engine/foundation/math/Vector3.h"
#include "engine/world/EntityHandle.h"
#include "engine/world/TransformSystem.h"
#include "game/player/LaylaStaffSystem.h"
#include "game/player/MeleeComboController.h"
#include "game/presentation/CameraShakeSystem.h"
#include "game/combat/CombatSystem.h"
#include "game/physics/JumpableEntitySystem.h"
#include "game/physics/KinematicBodySystem.h"

namespace Quillmoor {

class LaylaSystem;

// The player's states; scripts, data and other systems use the numbers.
namespace PlayerState {
enum : int {
    Idle = 0,
    Flinch = 1,
    KnockedBack = 2,
    Run = 3,
    Roll = 4,
    Melee = 5,
    Teleport = 6,
    Cast = 7,
    CinematicHold = 8,
    Death = 9,
    IntroRun = 10,
    Jump = 11,
    Lying = 12,
    GettingUp = 13,
    ScriptedMove = 14,
    ScriptedAnimation = 15,
    Finale = 16,
    Count = 17,
};
}  // namespace PlayerState

// The context handed to every state handler; one per component.
struct PlayerStateContext {
    bool run = false;               // the scripted move runs (else walks at half speed)
    float moveElapsed = 0.0f;
    float moveDuration = 0.0f;
    Talvek::Vector3 moveStart;
    Talvek::Vector3 moveTarget;
    unsigned* component = nullptr;  // the component's stable index
    int scriptedAnimationType = 0;
    int scriptedAnimationValue = 0;
    int finaleStep = 0;
    LaylaSystem* system = nullptr;
    float jumpTimer = 0.0f;
    float savedCameraHeight = 0.0f;

    // Prepares a straight move from where the player stands to target at "MoveSpeed"
    // (half of it when run is false), turning toward it.
    void BeginMove(const Talvek::Vector3& target, bool runs);
    // The same at the given speed, leaving the run flag as it was. A speed of 0 or less
    // prepares no move.
    void BeginCustomMove(float speed, const Talvek::Vector3& target);
};

// A pending lightning strike: its normalised screen point and the seconds left before it lands.
struct PendingStrike {
    Talvek::Vector2 screenPoint;
    float delay = 0.0f;
};

// The run-time fields of one player component.
struct PlayerRecord {
    std::unique_ptr<Talvek::FiniteStateMachine> machine;
    PlayerStateContext context;
    Talvek::EntityHandle entity;

    // Values of the animation tree's getters.
    unsigned animationState = 0;
    unsigned moveTransition = 0;
    unsigned spellTransition = 0;
    unsigned poseTransition = 0;
    unsigned jumpTransition = 0;

    int slowTimeOn = 0;
    unsigned teleported = 0;
    unsigned comboHitCap = 25;
    float previousHealth = 100.0f;
    float mana = 100.0f;
    float minimumDrawingMana = 10.0f;
    uint8_t cameraHooked = 1;
    uint8_t movementFrozen = 0;
    uint8_t gesturesFrozen = 0;
    uint8_t attacksFrozen = 0;
    uint8_t airborne = 0;
    float idleCountdown = 15.0f;
    float staffGlowTime = 3.0f;
    LaylaStaffHandle staff;   // of the entity named "LaylaStaff", when it has a staff
    float poseTimeLeft = 0.0f;
    float deathTimeLeft = 0.0f;
    float deathDuration = 2.0f;
    float healthSample = 0.0f;
    float pitHealth = 0.0f;
    float respawnHealth = 0.0f;
    uint8_t respawnState = 0;
    float wakeUpTime = 0.0f;
    Talvek::Vector3 respawnPosition;
    std::vector<PendingStrike> pendingStrikes;
    std::vector<Talvek::Vector2> lastStroke;
    float heavyHitTolerance = 9.0f;
    float toleranceRefillTime = 0.6f;
    float knockBackTime = 0.0f;
    float flinchTime = 0.0f;
    float turnElapsed = 0.0f;
    float turnDuration = 0.17f;
    Talvek::Vector3 cameraVelocity;
    int cameraShakeRequest = 0;
    CameraShakeHandle cameraShake;   // of the pivot's first child, when it has one
    float footstepPhase = 0.0f;
    float previousFootstepPhase = 0.0f;
    Talvek::Vector3 teleportTarget;
    Talvek::Vector3 lungeDirection;
    Talvek::Vector2 moveInput;
    float startYaw = 0.0f;   // degrees
    float targetYaw = 0.0f;
    float yaw = 0.0f;
    Talvek::Vector3 velocity;
    float rollElapsed = 0.85f;
    float rollSpeedFactor = 1.0f;
    MeleeComboController combo;   // the staff combo, built at InitComponent
    // Poison and the like, written by area effects: bit 0 of flags on, health per second.
    struct DamageOverTime {
        unsigned flags = 0;
        float rate = 0.0f;
        float timeLeft = 0.0f;
    } damageOverTime;
    // Set by fountains; while above 0 child 4 (health) or 5 (mana) shows its particles.
    float healthGlowTime = 0.0f;
    float manaGlowTime = 0.0f;

    // The combatant's health, reaction and invulnerability; an entity without a Combat
    // component keeps its own (full health 100, no hits).
    CombatHandle combat;
    float ownHealth = 100.0f;
    float ownMaxHealth = 100.0f;
    float ownInvulnerability = 0.0f;
    int32_t ownReaction = 0;

    float Health() const;
    // Sets the health, clamped to the maximum.
    void Health(float value);
    float MaxHealth() const;
    void MaxHealth(float value);
    int32_t Reaction() const;
    void Reaction(int32_t code);
    float Invulnerability() const;
    void Invulnerability(float value);
    // The direction the last hit came along (zero without a combatant).
    Talvek::Vector3 HitDirection() const;
    // Sets the combatant's hit-this-frame flag.
    void MarkHit();
    // A fading flash of the colour over 0.22 s, unless the combatant blinks.
    void Flash(const Talvek::Color& color);

    Talvek::EntityHandle cameraPivot;
    Talvek::TransformHandle transform;
    Talvek::TransformHandle cameraEntityTransform;
    Talvek::TransformHandle cameraTransform;
    Talvek::SoundEmitterHandle sound;
    Talvek::AnimTreeHandle animTree;
    KinematicBodyHandle body;
    JumpableEntityHandle jumpable;

    // Flat camera axes of this frame.
    Talvek::Vector3 cameraForward{0.0f, 0.0f, 1.0f};
    Talvek::Vector3 cameraRight{1.0f, 0.0f, 0.0f};
};

}  // namespace Quillmoor
