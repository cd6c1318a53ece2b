/*
 * Switches game states by wrapping the machine's enter and exit calls in load, init, deinit and
 * unload steps, always leaving the old state before the new one is entered.
 */
#include "engine/app/GameStateManager.h"

#include "engine/foundation/core/Log.h"

namespace Talvek {

GameStateManager::~GameStateManager() {
    if (current_ != nullptr) {
        CurrentState()->OnDeinit();
        CurrentState()->OnUnload();
    }
    // The base destructor then exits the state.
}

void GameStateManager::CurrentState(State* s) {
    // The cast gives null both for a null argument and for a wrong type. Only the wrong type is
    // refused; null leaves the game without a current state.
    auto* next = dynamic_cast<GameState*>(s);
    if (s != nullptr && next == nullptr) {
        Log::Error("GameStateManager: a state that is not a game state was refused");
        return;
    }
    GameState* old = CurrentState();
    if (old != nullptr) {
        old->OnDeinit();
        if (next != old) {
            old->OnUnload();
        }
        old->OnExit();
    }
    // Set between the two halves, so CurrentState() still gives the old state in its leaving
    // callbacks and already gives the new one in OnEnter.
    current_ = next;
    if (next != nullptr) {
        next->OnEnter();
        if (next != old) {
            next->OnLoad();
        }
        next->OnInit();
    }
}

void GameStateManager::Deinit() {
    GameState* state = CurrentState();
    if (state == nullptr) {
        return;
    }
    state->OnDeinit();
    state->OnUnload();
    pending_ = nullptr;
    state->OnExit();
    current_ = nullptr;
}

}  // namespace Talvek
