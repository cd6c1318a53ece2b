// The script natives every script machine holds: the twenty-two built-ins that the script
// component binds first, and the four that this file adds to the ScriptNativeRegistry
// ("LevelChange", "TileMapEnableWall", "EnableParticle", "EmitParticle").
// Rules shared by all of them: stack position 1 is `this`, the arguments follow, and the
// listed argument count is the stack top; with another count a native does nothing and
// returns no result. Entities are named by id ("FindEntity") or by name; an id or name that
// names no live entity, a missing component or a missing system means no action. The world
// and the executing entity come from the root table ("worldPtr_", "entityPtr_"): before the
// first run of "main" there is none, and a native that needs them does nothing. Integer
// arguments accept floats (truncated), float arguments integers, bool arguments integers
// (non-zero is true); an argument that cannot be read means no action.
// Bind is installed as the script component's native binder while the library loads.
// Threads: the update thread, inside a script component's run of "main" or resumption.
#pragma once

#include <array>

#include "script/squirrel.h"

namespace Quillmoor {

class ScriptNatives {
public:
    struct Native {
        const char* name;
        SQFUNCTION function;
    };
    static constexpr unsigned BuiltInCount = 22;

    // The built-ins in binding order.
    static const std::array<Native, BuiltInCount>& BuiltIns();
    // Binds the built-ins, then every registry entry in registry order, as root-table slots
    // of the machine: a later binding of a name replaces an earlier one.
    static void Bind(HSQUIRRELVM machine);

    // The four natives this file registers.
    // (path): the shared StateGame loads that world at the state manager's next switch.
    static SQInteger LevelChange(HSQUIRRELVM machine);
    // (x, z, side, on[, both = true]): sets or clears a wall of a tile-map cell and, with both,
    // the matching wall of its neighbour; nothing outside the map or without one.
    static SQInteger TileMapEnableWall(HSQUIRRELVM machine);
    // (id, enabled): timed spawning of the entity's particle system on or off; returns the
    // last argument when nothing was done.
    static SQInteger EnableParticle(HSQUIRRELVM machine);
    // (id, count): spawns count particles of the entity's particle system at once; returns the
    // last argument when nothing was done.
    static SQInteger EmitParticle(HSQUIRRELVM machine);
};

}  // namespace Quillmoor
