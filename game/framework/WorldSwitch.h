// How every room of the game reaches the one game state without knowing it: the world file its
// next load reads, the world it has loaded, and a reload through the game-state manager (which
// unloads the current world and loads the path). The game state installs the hooks while the
// library loads (game/app/StateGame.cpp); before that the path is an empty string of this
// class's own, the world is null and a reload does nothing.
// Threads: installed during static initialisation; used on the update thread, as the state is.
#pragma once

#include <string>

namespace Talvek {
class GameState;
class World;
}  // namespace Talvek

namespace Quillmoor {

class WorldSwitch {
public:
    struct Hooks {
        // The state's world path (read and written).
        std::string& (*path)();
        // The world the state has loaded, or null.
        Talvek::World* (*world)();
        // The state itself, for the state manager.
        Talvek::GameState* (*state)();
    };

    // Replaces the hooks (the game state does, once).
    static void Install(const Hooks& hooks) { hooks_ = hooks; }

    // The world file the state's next load reads.
    static std::string& Path();
    // The world the state has loaded (null before one, or without a state).
    static Talvek::World* World();
    // Asks the game's state manager to change to the state again, which reloads it at the next
    // switch; nothing without a manager or a state.
    static void Reload();
    // Sets the path, then Reload.
    static void SwitchTo(const std::string& path);

private:
    static inline Hooks hooks_{};
};

}  // namespace Quillmoor
