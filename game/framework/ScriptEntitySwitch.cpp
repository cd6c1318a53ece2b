#include "game/framework/ScriptEntitySwitch.h"

#include "engine/world/World.h"

namespace Quillmoor {

Talvek::World* ScriptEntitySwitch::WorldOf(HSQUIRRELVM vm) {
    Talvek::World* world = nullptr;
    sq_pushroottable(vm);
    sq_pushstring(vm, "worldPtr_", -1);
    if (SQ_SUCCEEDED(sq_get(vm, -2))) {
        SQUserPointer pointer = nullptr;
        if (sq_gettype(vm, -1) == OT_USERPOINTER && SQ_SUCCEEDED(sq_getuserpointer(vm, -1, &pointer))) {
            world = static_cast<Talvek::World*>(pointer);
        }
        sq_pop(vm, 1);
    }
    sq_pop(vm, 1);
    return world;
}

bool ScriptEntitySwitch::Read(HSQUIRRELVM vm, Talvek::EntityHandle& entity, bool& on) {
    // Stack 1 is `this`; a float id or an integer flag is refused, not converted.
    if (sq_gettop(vm) != 3 || sq_gettype(vm, 2) != OT_INTEGER || sq_gettype(vm, 3) != OT_BOOL) {
        return false;
    }
    SQInteger id = 0;
    SQBool flag = 0;
    if (SQ_FAILED(sq_getinteger(vm, 2, &id)) || SQ_FAILED(sq_getbool(vm, 3, &flag)) || id < 0) {
        return false;
    }
    Talvek::World* world = WorldOf(vm);
    if (world == nullptr || !world->IsLive(static_cast<unsigned>(id))) {
        return false;
    }
    Talvek::EntityHandle found;
    world->EntityById(found, static_cast<unsigned>(id));
    if (!found.Exists()) {
        return false;
    }
    entity = found;
    on = flag != 0;
    return true;
}

}  // namespace Quillmoor
