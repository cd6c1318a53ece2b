/*
 * Drives the boss's fight as a state machine whose functions are called with the seconds spent in
 * the current state. Decide is the hub: it picks a phase change, a turn into melee, a leg catch or
 * the approach, and the attack chains come back to it through PostAttack or directly. Wind-up
 * states clear a done flag that the following state sets after acting, so a strike, boulder or
 * roar happens once per visit. Attack choices are drawn at random within the current health phase.
 * Nothing is kept here between calls; timers and flags live in the boss's row.
 */
#include "game/enemies/Boss1States.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/math/Angle.h"
#include "engine/foundation/math/Math.h"
#include "engine/foundation/math/Matrix.h"
#include "game/combat/CombatEvent.h"

namespace Quillmoor {

using Talvek::Vector3;
namespace S = Boss1State;

namespace {

constexpr float ROLL_PERIOD = 1.0f;      // seconds between two attack rolls
constexpr float TURN_LIMIT = 1.0f;       // a turn ends after this long, aligned or not
constexpr float STOMP_REACH = 5.0f;      // the stomp lands this many offsets ahead

// The boss's facing: the negated z axis of its world matrix, normalised.
Vector3 facing(const Boss1Handle& boss) {
    // A zero axis is returned as zero instead of being normalised; approach checks for that before
    // it measures an angle.
    const Vector3 f = Vector3() - boss.Transform().World().Forward();
    return f.IsZero() ? Vector3() : f.Normalized();
}

// A point ahead of the boss: the facing scaled axis by axis by its local scale, then by the
// offset.
Vector3 ahead(const Boss1Handle& boss, float offset) {
    // Scale lengthens the reach: facing (0, 0, -1) with scale 2 and offset 3 gives (0, 0, -6), so
    // a larger boss strikes proportionally further out.
    const Vector3 f = facing(boss);
    const Vector3 scale = boss.Transform().Scale();
    return Vector3(f.x * scale.x, f.y * scale.y, f.z * scale.z) * offset;
}

float draw() { return Talvek::Math::Random(0.0f, 1.0f); }

// The boss's circular attack on the player (and twentyfold on enemies) around the point.
void strikeCircle(const Boss1Handle& boss, const Vector3& centre, float damage, float radius) {
    CircularAttackEvent attack;
    attack.factionMask = CombatFaction::PLAYER;
    attack.damage = damage;
    attack.attackKind = AttackKind::Flying;
    attack.source = boss.Entity();
    attack.radius = radius;
    attack.centre = Talvek::Vector2(centre.x, centre.z);
    boss.FireAtPlayerAndEnemies(attack);
}

// Turns first, then the chosen state (the roll of the approach).
void turnThen(int32_t* state, const Boss1Handle& boss, int32_t next, bool followPlayer) {
    // Nothing is struck yet: the choice waits in NextState until turn copies it into the state.
    boss.StopMoving();
    boss.NextState(next);
    if (followPlayer) {
        boss.TurnTargetFixed(0);
    }
    *state = S::Turn;
}

// The chosen state at once (the roll of the turn).
void attackNow(int32_t* state, const Boss1Handle& boss, int32_t attack) {
    boss.StopMoving();
    boss.TurnTargetFixed(0);
    *state = attack;
}

// The roll timer of the approach and the turn: it runs from the state's first second on and
// calls the roll once per second of it.
template <class Roll>
void rollEverySecond(float t, int32_t* state, const Boss1Handle& boss, Roll roll) {
    if (t < ROLL_PERIOD) {
        return;
    }
    // The timer lives in the boss's row and is not cleared on entering a state, so time gathered
    // in one carries on into the next that rolls.
    boss.RollTimer(boss.RollTimer() + boss.FrameTime());
    if (boss.RollTimer() > ROLL_PERIOD) {
        // Subtracting the period keeps the remainder: 1.02 becomes 0.02, so rolls hold their
        // average pace at uneven frame rates.
        boss.RollTimer(boss.RollTimer() - ROLL_PERIOD);
        roll(state, boss);
    }
}

// Melee range: turn toward the player, then take the battle stance.
void meleeTurn(int32_t* state, const Boss1Handle& boss) {
    boss.StopMoving();
    boss.NextState(S::BattleStance);
    *state = S::Turn;
    boss.TurnTargetFixed(0);
}

void zeroFlags(const Boss1Handle& boss) { boss.ClearEntangled(); }

// ---- The states -----------------------------------------------------------------------------

void decide(float*, int32_t* state, Boss1Handle boss) {
    // Phase changes are tested first, so a threshold crossed in the middle of an attack takes
    // effect when the boss next decides.
    if (Boss1States::CheckPhase(state, boss)) {
        return;
    }
    // MeleeDist is compared with a squared distance, so its value is in squared units: 25 means a
    // reach of 5.
    if (Boss1States::DistanceSquared(boss) < boss.MeleeDist()) {
        meleeTurn(state, boss);
    } else if (boss.IsEntangled()) {
        Boss1States::CatchLegs(state, boss);
    } else {
        boss.MoveToPlayer();
        boss.AnimState(2);
        *state = S::Approach;
    }
}

void approach(float* t, int32_t* state, Boss1Handle boss) {
    boss.MoveToPlayer();
    if (Boss1States::DistanceSquared(boss) < boss.MeleeDist()) {
        meleeTurn(state, boss);
        return;
    }
    // If the path proves straight enough below, whatever the roll wrote stands, unless a leg catch
    // replaces it.
    rollEverySecond(*t, state, boss, &Boss1States::RollFromApproach);
    const Vector3 destination = boss.Steering().Destination();
    const Vector3 f = facing(boss);
    Vector3 heading = destination - boss.Transform().WorldPosition();
    float angle = 0.0f;
    if (!heading.IsZero() && !f.IsZero()) {
        heading.Normalize();
        // Rounding can push the dot product just past 1, where acos gives NaN; the clamp prevents
        // that. With a zero heading or facing the angle stays 0 and counts as aligned.
        angle = std::acos(std::clamp(f.Dot(heading), -1.0f, 1.0f));
    }
    if (angle <= Talvek::Degree(boss.TurnTolerance()).Radians()) {
        if (boss.IsEntangled()) {
            Boss1States::CatchLegs(state, boss);
        }
        return;
    }
    // The path bends too sharply: face its next point first (any roll of this frame is lost).
    boss.TurnTargetFixed(1);
    // The fixed flag is 1 by now, so TargetYaw and TurnToTarget keep this point instead of
    // replacing it with the player's position.
    boss.TurnTarget(destination);
    boss.StopMoving();
    boss.NextState(S::Decide);
    *state = S::Turn;
}

void turn(float* t, int32_t* state, Boss1Handle boss) {
    boss.AnimState(16);
    rollEverySecond(*t, state, boss, &Boss1States::RollFromTurn);
    // Not wrapped: 179 against -179 counts as 358 apart, and only the time limit ends it.
    const float difference = std::fabs(boss.TargetYaw() - boss.Transform().Rotation().y);
    if (difference < boss.LockonAngle() || *t > TURN_LIMIT) {
        *state = boss.NextState();
    }
    boss.TurnToTarget();
    if (boss.IsEntangled()) {
        Boss1States::CatchLegs(state, boss);
    }
}

void heavyWindUp(float*, int32_t* state, Boss1Handle boss) {
    boss.AnimState(8);
    boss.AttackDone(0);
    *state = S::HeavyBlow;
}

void heavyBlow(float* t, int32_t* state, Boss1Handle boss) {
    // The blow animation starts ahead of the hit: with HeavyAtkTime 1.0 and HeavyAniOffsetTime 0.2
    // it begins after 0.8 seconds.
    if (*t > boss.HeavyAtkTime() - boss.HeavyAniOffsetTime()) {
        boss.AnimState(9);
    }
    // AttackDone limits the state to one hit, since the time test stays true for the rest of it.
    if (*t > boss.HeavyAtkTime() && boss.AttackDone() == 0) {
        const Vector3 position = boss.Transform().WorldPosition();
        Vector3 direction = facing(boss);
        Talvek::Matrix::RotationEuler(Talvek::Degree(0.0f), Talvek::Degree(boss.HeavyAngleOffset()), Talvek::Degree(0.0f))
            .TransformVector(direction);
        ConicAttackEvent attack;
        attack.factionMask = CombatFaction::PLAYER;
        attack.damage = boss.HeavyAtkDmg();
        attack.attackKind = AttackKind::Flying;
        attack.source = boss.Entity();
        attack.apex = Talvek::Vector2(position.x, position.z);
        attack.angle = boss.HeavyAngle();
        attack.range = boss.HeavyRange();
        attack.direction = direction;
        boss.FireAtPlayerAndEnemies(attack);
        boss.AttackDone(1);
    }
    if (*t > boss.HeavyAniTime()) {
        *state = S::PostAttack;
    }
}

void smashWindUp(float*, int32_t* state, Boss1Handle boss) {
    boss.AnimState(1);
    boss.AttackDone(0);
    // The entangle hint stays on through the smash, until ArmDown's wait ends, the arm is caught
    // or the boss dies.
    boss.SetHints(true, false);
    *state = S::Smash;
}

void smash(float* t, int32_t* state, Boss1Handle boss) {
    if (*t > boss.SmashAtkTime() && boss.AttackDone() == 0) {
        const Vector3 p = boss.Transform().WorldPosition() + ahead(boss, boss.SmashOffset());
        strikeCircle(boss, p, boss.SmashAtkDmg(), boss.SmashRadius());
        boss.AttackDone(1);
    }
    if (*t > boss.SmashVul() && boss.ArmCombat().VulnerabilityCode() != VulnerabilityCode::I) {
        boss.SetArmTargetable(true);
    }
    if (*t > boss.SmashAniTime()) {
        *state = S::ArmDown;
    }
}

// The arm caught while on the ground: stunned, its roots shown, the slash hint on.
void stunArm(int32_t* state, const Boss1Handle& boss) {
    *state = S::ArmEntangled;
    boss.RestartArmRoots();
    // ApplyStun turns Entangle into InEntangle, so IsEntangled is false again and the same catch
    // is not handled twice.
    boss.ApplyStun();
    boss.SetHints(false, true);
}

void armDown(float* t, int32_t* state, Boss1Handle boss) {
    boss.AnimState(4);
    boss.SetArmTargetable(true);
    if (*t >= boss.SmashWait()) {
        *state = S::ArmLift;
        boss.SetHints(false, false);
    }
    // The catch is tested after the wait, so if both fall in one call the arm is stunned and the
    // hints end as stunArm sets them.
    if (boss.IsEntangled()) {
        stunArm(state, boss);
    }
}

void armLift(float* t, int32_t* state, Boss1Handle boss) {
    boss.AnimState(5);
    if (*t > boss.SmashVulEnd() && boss.ArmCombat().VulnerabilityCode() == VulnerabilityCode::I) {
        boss.SetArmTargetable(false);
    }
    if (boss.IsEntangled()) {
        if (boss.ArmCombat().VulnerabilityCode() == VulnerabilityCode::I) {
            stunArm(state, boss);
        } else {
            Boss1States::CatchLegs(state, boss);
        }
    }
    if (*t >= boss.SmashRecovTime()) {
        *state = S::PostAttack;
    }
}

void armEntangled(float* t, int32_t* state, Boss1Handle boss) {
    if (*t >= boss.EntangleSync()) {
        boss.AnimState(6);
    }
    // A pull on either the boss or the arm will do; it brings the boss down and so opens the way
    // to its head.
    if (boss.Status().Has(StatusEffectFlags::Pull) || boss.ArmStatus().Has(StatusEffectFlags::Pull)) {
        *state = S::Fall;
        boss.ReleaseArmRoots();
        zeroFlags(boss);
        boss.SetHints(false, false);
    }
    if (*t > boss.EntangleStunTime()) {
        *state = S::ArmBreakFree;
        boss.SetHints(false, false);
    }
}

void armBreakFree(float* t, int32_t* state, Boss1Handle boss) {
    // The stun has run out: the arm closes at once, while the status flags go when the animation
    // is over.
    boss.SetArmTargetable(false);
    boss.AnimState(7);
    if (*t > boss.BreakAniTime()) {
        zeroFlags(boss);
        *state = S::Decide;
    }
}

void legsEntangled(float* t, int32_t* state, Boss1Handle boss) {
    boss.SetArmTargetable(false);
    boss.AnimState(14);
    // LegsLatched doubles as the once-only guard here. LegWaitTime must pass before
    // LegBreakAniTime: leaving with the latch still set would make catchEntangle_ ignore the next
    // entangle.
    if (*t > boss.LegWaitTime() && boss.LegsLatched() != 0) {
        boss.LegsLatched(0);
        boss.ReleaseLegRoots();
    }
    if (*t > boss.LegBreakAniTime()) {
        zeroFlags(boss);
        *state = S::Decide;
    }
}

void throwStart(float*, int32_t* state, Boss1Handle boss) {
    boss.BoulderMade(0);
    *state = S::PickUp;
}

void pickUp(float* t, int32_t* state, Boss1Handle boss) {
    boss.AnimState(11);
    // The boulder appears partway through the pick-up, and once, because ThrowStart cleared
    // BoulderMade beforehand.
    if (*t > boss.ThrowSpawnTime() && boss.BoulderMade() == 0) {
        boss.ThrowBoulder();
        boss.BoulderMade(1);
    }
    if (*t > boss.ThrowPickupTime()) {
        *state = S::Hold;
    }
}

void hold(float* t, int32_t* state, Boss1Handle boss) {
    boss.AnimState(12);
    if (*t > boss.ThrowHoldTime()) {
        *state = S::Throw;
    }
}

void throwBoulder(float* t, int32_t* state, Boss1Handle boss) {
    boss.AnimState(13);
    if (*t > boss.ThrowAniTime()) {
        *state = S::Decide;
        boss.RollTimer(0.0f);
    }
}

void roarStart(float*, int32_t* state, Boss1Handle boss) {
    boss.RoarDone(0);
    *state = S::Roar;
}

void roar(float* t, int32_t* state, Boss1Handle boss) {
    boss.AnimState(15);
    if (*t > boss.RoarSpawnTime() && boss.RoarDone() == 0) {
        boss.RoarDone(1);
        // The upper bound is excluded: the draws lie in 0..6, so "Spawner8" is never chosen.
        const int i = Talvek::Math::Random(0, 7);
        int j = Talvek::Math::Random(0, 7);
        // Redrawing until the indices differ gives two separate spawn points; index 0 is
        // "Spawner1".
        while (j == i) {
            j = Talvek::Math::Random(0, 7);
        }
        boss.SummonSapling(static_cast<unsigned>(i));
        boss.SummonSapling(static_cast<unsigned>(j));
    }
    if (*t > boss.RoarTime()) {
        *state = S::Decide;
        boss.RollTimer(0.0f);
    }
}

void stompWindUp(float*, int32_t* state, Boss1Handle boss) {
    boss.AnimState(10);
    boss.AttackDone(0);
    *state = S::Stomp;
}

void stomp(float* t, int32_t* state, Boss1Handle boss) {
    if (*t > boss.StompAtkTime() && boss.AttackDone() == 0) {
        // The vector from ahead already includes offset and scale: with offset 2 and scale 1 the
        // centre lies 10 units in front.
        const Vector3 p = boss.Transform().WorldPosition() + ahead(boss, boss.StompAtkOffset()) * STOMP_REACH;
        strikeCircle(boss, p, boss.StompDmg(), boss.StompRadius());
        boss.AttackDone(1);
        boss.StartWave(p);
    }
    if (*t > boss.StompAniTime()) {
        *state = S::PostAttack;
        boss.RollTimer(0.0f);
    }
}

void postAttack(float* t, int32_t* state, Boss1Handle boss) {
    // A smash can end with the arm still open, so it is closed here whatever attack came before.
    boss.SetArmTargetable(false);
    if (*t > boss.PostAttackTime()) {
        *state = S::Decide;
    }
}

void battleStance(float* t, int32_t* state, Boss1Handle boss) {
    if (*t <= boss.BattleStanceTime()) {
        return;
    }
    switch (boss.Phase()) {
    case 0: *state = S::SmashWindUp; break;
    case 1: *state = draw() < 0.5f ? S::SmashWindUp : S::HeavyWindUp; break;
    default: {
        // One draw is split at 0.3 and 0.6, about 30 % smash, 30 % heavy blow and 40 % stomp: 0.45
        // gives the heavy blow.
        const float r = draw();
        if (r <= 0.3f) {
            *state = S::SmashWindUp;
        } else if (r <= 0.6f) {
            *state = S::HeavyWindUp;
        } else {
            *state = S::StompWindUp;
        }
        break;
    }
    }
}

void flinch(float* t, int32_t* state, Boss1Handle boss) {
    boss.AnimState(0);
    if (*t > boss.FlinchTime()) {
        *state = S::Decide;
    }
}

// The state has no way out of its own; AwakeNative moves the boss on.
void dormant(float*, int32_t*, Boss1Handle) {}

void awaken(float* t, int32_t* state, Boss1Handle boss) {
    if (*t > boss.AwakenTime()) {
        *state = S::Decide;
    }
}

void fall(float* t, int32_t* state, Boss1Handle boss) {
    boss.AnimState(boss.HeadHitTimer() > 0.0f ? 21 : 19);
    // Flounder does not open the head itself, so FallingVulTime must not exceed FallingTime, or
    // the boss lies there with its head closed.
    if (*t >= boss.FallingVulTime()) {
        boss.SetHeadVulnerable(true);
    }
    if (*t >= boss.FallingTime()) {
        *state = S::Flounder;
    }
}

void flounder(float* t, int32_t* state, Boss1Handle boss) {
    boss.AnimState(boss.HeadHitTimer() > 0.0f ? 21 : 20);
    if (*t >= boss.FloundingTime()) {
        *state = S::Recover;
        boss.SetHeadVulnerable(false);
    }
}

void recover(float* t, int32_t* state, Boss1Handle boss) {
    boss.AnimState(22);
    if (*t >= boss.RecoveryTime()) {
        *state = S::Decide;
    }
}

// Serves both phase states: the roar that marks a new phase also summons, with no test of
// SummonHeat.
void phaseReached(float*, int32_t* state, Boss1Handle) { *state = S::RoarStart; }

// Writes no state, so the boss stays dead; the steering is stopped again on each call.
void dead(float*, int32_t*, Boss1Handle boss) { SteeringSystem::StopTurning(boss.Steering()); }

}  // namespace

void Boss1States::Fill(Boss1System::StateFunction* table) {
    // Position is the state number, so the order must follow Boss1State: entry 11 is
    // legsEntangled, and the phase states 28 and 29 share one function.
    static constexpr Boss1System::StateFunction functions[S::Count] = {
        decide, approach, turn, heavyWindUp, heavyBlow, smashWindUp, smash, armDown, armLift, armEntangled,
        armBreakFree, legsEntangled, throwStart, pickUp, hold, throwBoulder, roarStart, roar, stompWindUp, stomp,
        postAttack, battleStance, flinch, dormant, awaken, fall, flounder, recover, phaseReached, phaseReached,
        dead};
    std::copy(std::begin(functions), std::end(functions), table);
}

float Boss1States::DistanceSquared(Boss1Handle boss) {
    return (boss.Transform().WorldPosition() - boss.Player().WorldPosition()).LengthSquared();
}

bool Boss1States::CheckPhase(int32_t* state, Boss1Handle boss) {
    const CombatHandle& combat = boss.Combat();
    if (!(combat.MaxHealth() > 0.0f)) {
        return false;
    }
    const float f = combat.Health() / combat.MaxHealth();
    // One phase per call: at 35 % health in phase 0 this returns with phase 1, and the next call
    // raises it to 2.
    if (f < 0.7f && boss.Phase() == 0) {
        boss.Phase(1);
        *state = S::PhaseOne;
        return true;
    }
    if (f < 0.4f && boss.Phase() == 1) {
        boss.Phase(2);
        *state = S::PhaseTwo;
        return true;
    }
    return false;
}

void Boss1States::RollFromApproach(int32_t* state, Boss1Handle boss) {
    const float r = draw();
    const bool inThrowRange = DistanceSquared(boss) < boss.ThrowDist();
    const bool roomForSummons = boss.SummonHeat() < boss.SpawnMaxHeat();
    switch (boss.Phase()) {
    // A draw outside the ranges, or a failed condition, writes nothing and the approach goes on:
    // in phase 1 a draw of 0.45 roars if there is room for summons, while 0.7 does nothing. Phase
    // 0 has no attack here.
    case 1:
        if (inThrowRange && r >= 0.0f && r <= 0.4f) {
            turnThen(state, boss, S::ThrowStart, true);
        }
        if (r >= 0.4f && r <= 0.5f && roomForSummons) {
            turnThen(state, boss, S::RoarStart, true);
        }
        break;
    case 2:
        // Where two tests pass (r exactly 0.3 or 0.5) the later write wins.
        if (inThrowRange && r >= 0.0f && r <= 0.3f) {
            turnThen(state, boss, S::ThrowStart, true);
        }
        if (r >= 0.3f && r <= 0.5f && roomForSummons) {
            turnThen(state, boss, S::RoarStart, true);
        }
        if (r >= 0.5f && r <= 0.8f) {
            turnThen(state, boss, S::StompWindUp, false);
        }
        break;
    default: break;
    }
}

void Boss1States::RollFromTurn(int32_t* state, Boss1Handle boss) {
    const float r = draw();
    const bool inThrowRange = DistanceSquared(boss) < boss.ThrowDist();
    switch (boss.Phase()) {
    // In phase 0 neither the draw nor the distance matters: the choice is the throw.
    case 0: attackNow(state, boss, S::ThrowStart); break;
    case 1:
        if (inThrowRange && r >= 0.0f && r <= 0.4f) {
            attackNow(state, boss, S::ThrowStart);
        }
        if (r >= 0.4f && r <= 0.5f && boss.SummonHeat() < boss.SpawnMaxHeat()) {
            attackNow(state, boss, S::RoarStart);
        }
        break;
    default:
        if (inThrowRange && r >= 0.0f && r <= 0.3f) {
            attackNow(state, boss, S::ThrowStart);
        }
        if (r >= 0.3f && r <= 0.5f && boss.SummonHeat() < boss.SpawnMaxHeat()) {
            attackNow(state, boss, S::RoarStart);
        }
        if (r >= 0.5f && r <= 0.8f) {
            attackNow(state, boss, S::StompWindUp);
        }
        break;
    }
}

void Boss1States::CatchLegs(int32_t* state, Boss1Handle boss) {
    boss.StopMoving();
    boss.RestartLegRoots();
    boss.ClearEntangled();
    // catchEntangle_ may have latched the legs already; setting the latch here too keeps it from
    // restarting the roots on later frames.
    boss.LegsLatched(1);
    *state = S::LegsEntangled;
}

}  // namespace Quillmoor
