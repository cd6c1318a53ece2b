// How the user interface's script natives read their arguments: stack position 1 is the
// call's environment and the arguments follow from 2. Numbers accept integers and floats
// (an integer read of a float truncates), a bool is only a script bool, and an argument that
// is missing or of another kind reads as 0, false or no text. The world is the user pointer
// of the root table's "worldPtr_". Update thread only (natives run inside the script update).
#pragma once

#include "engine/world/EntityHandle.h"
#include "script/squirrel.h"

namespace Talvek {
class World;
}

namespace Quillmoor {

class UIScriptArgs {
public:
    // The number of arguments after the environment.
    static SQInteger Count(HSQUIRRELVM vm) { return sq_gettop(vm) - 1; }
    static Talvek::World* WorldOf(HSQUIRRELVM vm);
    static float Float(HSQUIRRELVM vm, SQInteger at);
    static SQInteger Integer(HSQUIRRELVM vm, SQInteger at);
    static bool Bool(HSQUIRRELVM vm, SQInteger at);
    // The text, or null when the argument is not a string.
    static const SQChar* String(HSQUIRRELVM vm, SQInteger at);
    // The live entity whose id the argument is; an empty handle otherwise.
    static Talvek::EntityHandle Entity(HSQUIRRELVM vm, Talvek::World* world, SQInteger at);
};

}  // namespace Quillmoor
