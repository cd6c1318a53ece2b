#include "engine/foundation/states/FiniteStateMachine.h"

namespace Talvek {

FiniteStateMachine::FiniteStateMachine(int initial, int count)
    : states_(static_cast<size_t>(count > 0 ? count : 0)), pending_(initial) {}

// A state outside the table (NONE, or a number past the count) has no delegates to call.
const FiniteState* FiniteStateMachine::state_(int s) const {
    return s >= 0 && static_cast<size_t>(s) < states_.size() ? &states_[static_cast<size_t>(s)] : nullptr;
}

void FiniteStateMachine::CurrentState(int s) {
    if (const FiniteState* old = state_(current_); old != nullptr && !old->exit.Empty()) {
        old->exit(nullptr);
    }
    current_ = s;
    if (const FiniteState* entered = state_(current_); entered != nullptr && !entered->enter.Empty()) {
        entered->enter(nullptr);
    }
}

void FiniteStateMachine::Update(float dt) {
    if (const FiniteState* state = state_(current_); state != nullptr && !state->update.Empty()) {
        state->update(FiniteStateUpdateParameter{dt});
    }
    if (pending_ != NONE) {
        // Cleared before the switch, so that a change requested by the entered state's enter
        // delegate waits for the next Update instead of being lost.
        const int next = pending_;
        pending_ = NONE;
        CurrentState(next);
    }
}

}  // namespace Talvek
