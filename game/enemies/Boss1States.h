// The guardian's behaviour: one function per state of Boss1System's shared state table, the
// health phases and the once-a-second attack rolls. A state function reads the boss's row and
// its tunings through the Boss1Handle, acts, and moves the boss only by writing through the
// state pointer (the last write of a call wins). Stateless; update thread only.
#pragma once

#include <cstdint>

#include "game/enemies/Boss1System.h"

namespace Quillmoor {

class Boss1States {
public:
    // Writes the 31 state functions into the table, state number = entry.
    static void Fill(Boss1System::StateFunction* table);

    // Raises the phase below 70 % and then below 40 % of "Health" (never lowers it), writing
    // state 28 or 29; true when it did.
    static bool CheckPhase(int32_t* state, Boss1Handle boss);
    // The ranged attack chosen while approaching: it turns first, the attack as next state.
    static void RollFromApproach(int32_t* state, Boss1Handle boss);
    // The ranged attack chosen while turning: written as the state itself.
    static void RollFromTurn(int32_t* state, Boss1Handle boss);
    // Stop, legs' roots shown, entangle cleared, legs latched, state 11.
    static void CatchLegs(int32_t* state, Boss1Handle boss);
    // The squared distance between boss and player.
    static float DistanceSquared(Boss1Handle boss);
};

}  // namespace Quillmoor
