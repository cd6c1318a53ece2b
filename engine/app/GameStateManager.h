// The game's top-level states and the machine that runs them. A game state loads and unloads
// its data around entering and leaving; switching to the state that is already current
// re-initialises it without unloading (how the game reloads a world).
// Threads: switches (StateSyncro, CurrentState) run on the main thread inside the frame seam;
// Update runs on the update thread.
#pragma once

#include "engine/foundation/states/StateMachine.h"

namespace Talvek {

class GameState : public State {
public:
    virtual void OnLoad() = 0;
    virtual void OnInit() = 0;
    virtual void OnDeinit() = 0;
    virtual void OnUnload() = 0;
};

class GameStateManager : public StateMachine {
public:
    // The initial state is pending until the first StateSyncro.
    explicit GameStateManager(GameState* initial = nullptr) : StateMachine(initial) {}
    // Deinitialises, unloads and exits the current state, if any.
    ~GameStateManager() override;

    // Switches at once. To a different state: old OnDeinit, OnUnload, OnExit, then new OnEnter,
    // OnLoad, OnInit. To the current state: OnDeinit, OnExit, OnEnter, OnInit. A state that is
    // not a GameState is refused with a log line.
    void CurrentState(State* s) override;
    GameState* CurrentState() const { return static_cast<GameState*>(current_); }

    // Deinitialises, unloads and exits the current state; nothing without a current state.
    void Deinit();
};

}  // namespace Talvek
