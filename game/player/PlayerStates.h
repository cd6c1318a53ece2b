// The seventeen states of the player's machine: what each does on entry, every frame and on
// exit, plus the turn and the reading of the movement keys that they share. Handlers act on
// one component's PlayerStateContext, through its system.
// Threads: the update thread only.
#pragma once

#include "engine/foundation/states/FiniteStateMachine.h"
#include "engine/foundation/math/Vector2.h"
#include "engine/foundation/math/Vector3.h"
#include "game/player/PlayerStateContext.h"

namespace Quillmoor {

struct PlayerStates {
    // Binds the enter, update and exit handlers of every state to the context.
    static void Bind(Talvek::FiniteStateMachine& machine, PlayerStateContext& context);

    // W, S, A and D as (x right, y forward), each axis -1, 0 or 1; opposite keys cancel.
    static Talvek::Vector2 MoveKeys();
    // The unit vector of v, or zero for a zero vector (never NaN).
    static Talvek::Vector2 Normalized(const Talvek::Vector2& v);
    // The yaw in degrees that faces a world direction (the model faces its negative z).
    static float YawOf(const Talvek::Vector3& direction);
    // The world direction of a camera-relative input.
    static Talvek::Vector3 WorldDirection(const PlayerRecord& r, const Talvek::Vector2& input);
    // Aims the turn from the current yaw toward the yaw of a world direction, the short way.
    static void AimAt(PlayerRecord& r, const Talvek::Vector3& direction);
    // Advances the turn by dt.
    static void Turn(PlayerRecord& r, float dt);
    // The transform's yaw in degrees.
    static float CurrentYaw(const PlayerRecord& r);
    // "HasStaff" ? idle : idle without the staff.
    static unsigned RestAnimation(const PlayerStateContext& c);

    // A scripted animation of type 0 to 6 onto the getters' values; other types change nothing.
    static void ApplyScriptedAnimation(PlayerRecord& r, int type, int value);
    // Body flags.
    static void BodyFlag(PlayerRecord& r, unsigned flag, bool on);
    // Puts transform and body on a point; the body's previous position stays where it was.
    static void PlaceAt(PlayerRecord& r, const Talvek::Vector3& point);

    // The finale's answer to one drawn gesture at a step (1 slash, 2 slash, 3 lightning): the
    // name of the entity whose trigger list fires (null at any other step) and whether the
    // finale ends. The right gesture advances the step (the last one to 0); any other fires
    // the boss's smash and leaves the step as it was.
    struct FinaleReaction {
        const char* trigger = nullptr;
        bool ends = false;
    };
    static FinaleReaction ReactInFinale(int& step, bool recognised, unsigned kind);
};

}  // namespace Quillmoor
