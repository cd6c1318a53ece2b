// The argument rule of the level natives that take an entity id and integers
// ("SetBigDoorStatus", "GetBigDoorStatus", "UWallActive"): exactly the expected number of
// arguments, every one a number (a float is truncated), the first the id of a live entity of
// the world whose pointer the script's root table holds under "worldPtr_". A non-number is
// refused like a wrong count. Update thread only (natives run inside the script update).
#pragma once

#include "engine/world/EntityHandle.h"
#include "script/squirrel.h"

namespace Quillmoor {

class ScriptEntityNumbers {
public:
    // Reads (id, values[0], .., values[count - 2]) from a native's `count` arguments; true only
    // when all are numbers and the id names a live entity; entity and values are written then.
    static bool Read(HSQUIRRELVM vm, unsigned count, Talvek::EntityHandle& entity, SQInteger* values);
};

}  // namespace Quillmoor
