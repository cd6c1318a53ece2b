#include "game/framework/ScriptEntityNumbers.h"

#include "engine/world/World.h"
#include "game/framework/ScriptEntitySwitch.h"

namespace Quillmoor {

bool ScriptEntityNumbers::Read(HSQUIRRELVM vm, unsigned count, Talvek::EntityHandle& entity, SQInteger* values) {
    // Stack 1 is `this`, the arguments follow it.
    if (count == 0 || sq_gettop(vm) != static_cast<SQInteger>(count) + 1) {
        return false;
    }
    for (unsigned k = 0; k < count; ++k) {
        const SQObjectType type = sq_gettype(vm, static_cast<SQInteger>(k) + 2);
        if (type != OT_INTEGER && type != OT_FLOAT) {
            return false;
        }
    }
    SQInteger id = 0;
    if (SQ_FAILED(sq_getinteger(vm, 2, &id)) || id < 0) {
        return false;
    }
    Talvek::World* world = ScriptEntitySwitch::WorldOf(vm);
    if (world == nullptr || !world->IsLive(static_cast<unsigned>(id))) {
        return false;
    }
    for (unsigned k = 1; k < count; ++k) {
        if (SQ_FAILED(sq_getinteger(vm, static_cast<SQInteger>(k) + 2, &values[k - 1]))) {
            return false;
        }
    }
    entity = Talvek::EntityHandle(world, static_cast<unsigned>(id));
    return true;
}

}  // namespace Quillmoor
