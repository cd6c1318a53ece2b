// What the cinematics and the pause menu ask of the player without knowing her system: her
// camera and freeze switches, a reset of her camera's follow, and whether she is dying. The
// player's system installs the hooks while the library loads (game/player/LaylaHooks.cpp); a
// hook that is not installed does nothing and answers false. Nobody owns them: plain function
// pointers set once.
// Threads: installed during static initialisation; called on the update thread.
#pragma once

#include "engine/world/EntityHandle.h"

namespace Quillmoor {

class UIPlayerHooks {
public:
    // Switches of a player's record; a negative value leaves the switch as it is.
    struct Switches {
        int cameraHooked = -1;
        int movementFrozen = -1;
        int attacksFrozen = -1;
        int gesturesFrozen = -1;
    };

    struct Hooks {
        // Sets the switches of entity's player; false when entity is no player with a record.
        bool (*setSwitches)(const Talvek::EntityHandle& entity, const Switches& switches);
        // Stops the follow of entity's player camera (its velocity to zero); false when entity
        // is no player with a record.
        bool (*stopCamera)(const Talvek::EntityHandle& entity);
        // True when entity has a player component in its death state.
        bool (*dying)(const Talvek::EntityHandle& entity);
    };

    // Replaces the hooks (the player's system does, once).
    static void Install(const Hooks& hooks) { hooks_ = hooks; }
    static bool SetSwitches(const Talvek::EntityHandle& entity, const Switches& switches) {
        return hooks_.setSwitches != nullptr && hooks_.setSwitches(entity, switches);
    }
    static bool StopCamera(const Talvek::EntityHandle& entity) {
        return hooks_.stopCamera != nullptr && hooks_.stopCamera(entity);
    }
    static bool Dying(const Talvek::EntityHandle& entity) { return hooks_.dying != nullptr && hooks_.dying(entity); }

private:
    static inline Hooks hooks_{};
};

}  // namespace Quillmoor
