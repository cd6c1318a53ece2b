#include "engine/foundation/states/FiniteStateMachine.h"

namespace Talvek {

FiniteStateMachine::FiniteStateMachine(int initial, int count)
    : states_(static_cast<size_t>(count > 0 ? count : 0)), pending_(initial) {}

void FiniteStateMachine::CurrentState(int s) {
    if (current_ >= 0 && !states_[static_cast<size_t>(current_)].exit.Empty()) {
        states_[static_cast<size_t>(current_)].exit(nullptr);
    }
    current_ = s;
    if (current_ >= 0 && !states_[static_cast<size_t>(current_)].enter.Empty()) {
        states_[static_cast<size_t>(current_)].enter(nullptr);
    }
}

void FiniteStateMachine::Update(float dt) {
    if (current_ >= 0 && !states_[static_cast<size_t>(current_)].update.Empty()) {
        states_[static_cast<size_t>(current_)].update(FiniteStateUpdateParameter{dt});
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
