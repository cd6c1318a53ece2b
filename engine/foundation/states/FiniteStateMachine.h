// A machine over numbered states whose behaviour is three delegates each (enter, update,
// exit). A requested change takes effect at the end of the next Update, after that frame's
// update of the old state. Empty delegates are skipped, and so is a current state outside the
// table (NONE, or a number past the count). Belongs to one system and one thread.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/foundation/templates/DelegateEx.h"

namespace Talvek {

// What a state's update delegate receives.
struct FiniteStateUpdateParameter {
    float dt;  // the frame time in seconds
};

struct FiniteState {
    DelegateEx<void*, void> enter;
    DelegateEx<FiniteStateUpdateParameter, void> update;
    DelegateEx<void*, void> exit;
};

class FiniteStateMachine {
public:
    static constexpr int NONE = -1;

    // count states with empty delegates; initial is pending and entered by the first Update.
    FiniteStateMachine(int initial, int count);
    virtual ~FiniteStateMachine() = default;

    // State record i, to bind its delegates; i must be below the count.
    FiniteState& operator[](int i) { return states_[static_cast<size_t>(i)]; }
    const FiniteState& operator[](int i) const { return states_[static_cast<size_t>(i)]; }

    // Switches at once: the current state's exit, then s's enter.
    void CurrentState(int s);
    // Makes s current without calling any delegate.
    void CurrentStateDirect(int s) { current_ = s; }
    int CurrentState() const { return current_; }
    int PendingState() const { return pending_; }
    // Asks for s at the end of the next Update; a later request replaces it.
    void ChangeState(int s) { pending_ = s; }
    // The current state's update, then the pending switch.
    void Update(float dt);

private:
    // State record s, or null when s is outside the table.
    const FiniteState* state_(int s) const;

    std::vector<FiniteState> states_;
    int current_ = NONE;
    int pending_ = NONE;
};

}  // namespace Talvek
