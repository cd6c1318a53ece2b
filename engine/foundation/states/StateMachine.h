// State objects and the machine that switches between them. A switch requested with
// ChangeState waits for StateSyncro, which the owner runs where switching is safe (the Game
// runs it at the frame seam). Machines never delete their states.
// Threads: one machine is switched on one thread; ChangeState may come from the thread that
// updates it as long as StateSyncro runs when that thread is held (the frame seam).
#pragma once

namespace Talvek {

class State {
public:
    virtual ~State() = default;
    virtual void OnEnter() = 0;
    virtual void OnExit() = 0;
    // dt: the frame time in seconds.
    virtual void OnUpdate(float dt) = 0;
};

class StateMachine {
public:
    // The initial state is pending: it becomes current at the first StateSyncro.
    explicit StateMachine(State* initial = nullptr) : pending_(initial) {}
    StateMachine(const StateMachine&) = delete;
    StateMachine& operator=(const StateMachine&) = delete;

    // Switches at once: the current state's OnExit, then s's OnEnter.
    virtual void CurrentState(State* s);
    // Exits the current state, if any.
    virtual ~StateMachine();

    State* CurrentState() const { return current_; }
    State* PendingState() const { return pending_; }

    // Asks for a switch to s at the next StateSyncro; a later request replaces it.
    void ChangeState(State* s) { pending_ = s; }
    // Applies the pending switch, if any. A sync function: the argument is ignored.
    void StateSyncro(void* unused);
    // The current state's OnUpdate, if there is a current state.
    void Update(float dt);
    // Exits the current state and forgets the pending one; nothing without a current state.
    void Deinit();

protected:
    State* current_ = nullptr;
    State* pending_ = nullptr;
};

}  // namespace Talvek
