// The argument rule of the natives that switch one component of an entity on or off
// ("EnableKinematicBody", "EnableOBBTrigger"): exactly an entity id as a script integer and
// a script bool, the entity found in the world whose pointer the script's root table holds
// under "worldPtr_". Update thread only (natives run inside the script update).
#pragma once

#include "engine/world/EntityHandle.h"
#include "script/squirrel.h"

namespace Talvek {
class World;
}

namespace Quillmoor {

class ScriptEntitySwitch {
public:
    // The world stored under "worldPtr_" in the machine's root table; null when there is none
    // or it is not a user pointer. Leaves the stack as it found it.
    static Talvek::World* WorldOf(HSQUIRRELVM vm);
    // Reads (id, on) from a native's arguments: true only for exactly an integer and a bool,
    // with a world in which the id names a live entity; entity and on are written then.
    static bool Read(HSQUIRRELVM vm, Talvek::EntityHandle& entity, bool& on);
};

}  // namespace Quillmoor
