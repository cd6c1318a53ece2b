#include "engine/foundation/states/StateMachine.h"

namespace Talvek {

void StateMachine::CurrentState(State* s) {
    if (current_ != nullptr) {
        current_->OnExit();
    }
    current_ = s;
    if (current_ != nullptr) {
        current_->OnEnter();
    }
}

StateMachine::~StateMachine() {
    if (current_ != nullptr) {
        current_->OnExit();
    }
}

void StateMachine::StateSyncro(void*) {
    if (pending_ == nullptr) {
        return;
    }
    // Cleared before the switch, so that a switch requested by the states while they enter or
    // exit is kept for the next StateSyncro instead of being lost.
    State* next = pending_;
    pending_ = nullptr;
    CurrentState(next);
}

void StateMachine::Update(float dt) {
    if (current_ != nullptr) {
        current_->OnUpdate(dt);
    }
}

void StateMachine::Deinit() {
    if (current_ == nullptr) {
        return;
    }
    pending_ = nullptr;
    current_->OnExit();
    current_ = nullptr;
}

}  // namespace Talvek
