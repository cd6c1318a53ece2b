// Reads the arguments of a script native, by one rule for every native: each read names the
// kinds it takes, and an argument that is missing or of another kind is refused. A refused
// read returns false and leaves its output as it was; a value read gives 0, false, null or an
// empty handle instead. What a native does with a refused argument (ignore the call, use a
// default) is its own contract. Positions are stack positions: 1 is `this`, the arguments
// follow from 2, and a negative position counts from the top. Numbers are integers or floats:
// an integer read of a float truncates towards zero. Made on the stack inside a native, on the
// update thread (natives run inside the script update); it keeps only the machine.
#pragma once

#include <string>

#include "engine/world/EntityHandle.h"
#include "script/squirrel.h"

namespace Talvek {
class World;
}

namespace Quillmoor {

class ScriptArgs {
public:
    explicit ScriptArgs(HSQUIRRELVM vm) : vm_(vm) {}

    // The world stored under "worldPtr_" in the machine's root table; null when there is none
    // or it is not a user pointer. Leaves the stack as it found it.
    static Talvek::World* WorldOf(HSQUIRRELVM vm);
    Talvek::World* World() const { return WorldOf(vm_); }

    // The number of arguments after `this`.
    SQInteger Count() const { return sq_gettop(vm_) - 1; }
    // The kind of the value at a position; OT_NULL when it is missing.
    SQObjectType Kind(SQInteger at) const;
    // An integer or a float stands there.
    bool IsNumber(SQInteger at) const;

    // A number, as an integer (a float truncated).
    [[nodiscard]] bool ReadNumber(SQInteger at, SQInteger& out) const;
    // A number, as a float.
    [[nodiscard]] bool ReadNumber(SQInteger at, float& out) const;
    // A script integer only: a float is refused.
    [[nodiscard]] bool ReadInteger(SQInteger at, SQInteger& out) const;
    // A script bool only.
    [[nodiscard]] bool ReadBool(SQInteger at, bool& out) const;
    // A script bool, or an integer (anything but 0 is true).
    [[nodiscard]] bool ReadFlag(SQInteger at, bool& out) const;
    // A string, whole (with any embedded zero).
    [[nodiscard]] bool ReadText(SQInteger at, std::string& out) const;
    // A number naming a live entity of World().
    [[nodiscard]] bool ReadEntity(SQInteger at, Talvek::EntityHandle& out) const;

    // Exactly `count` arguments, all numbers, the first naming a live entity: then entity and
    // values[0] .. values[count - 2] (the other arguments, floats truncated) are written.
    [[nodiscard]] bool ReadEntityNumbers(unsigned count, Talvek::EntityHandle& entity, SQInteger* values) const;
    // Exactly a script integer naming a live entity and a script bool: then both are written.
    [[nodiscard]] bool ReadEntitySwitch(Talvek::EntityHandle& entity, bool& on) const;

    // The number as a float, or 0.
    float Float(SQInteger at) const;
    // The number as an integer (a float truncated), or 0.
    SQInteger Whole(SQInteger at) const;
    // True only for a script bool true.
    bool IsTrue(SQInteger at) const;
    // The string's text, or null (valid while the value stays on the stack).
    const SQChar* String(SQInteger at) const;
    // The live entity the number names, or an empty handle.
    Talvek::EntityHandle Entity(SQInteger at) const;
    // The live entity of an id in World(); an empty handle for a negative or dead id, or
    // without a world.
    Talvek::EntityHandle LiveEntity(SQInteger id) const;

private:
    HSQUIRRELVM vm_;
};

}  // namespace Quillmoor
