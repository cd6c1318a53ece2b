/*
 * Reads single script-call arguments from the Squirrel stack and turns a bad one into a neutral
 * value instead of raising a script error. Each argument reader compares the position with the
 * stack top before it touches the slot, and Entity goes through Integer before it asks the world
 * whether the id is live.
 */
#include "game/ui/UIScriptArgs.h"

#include "engine/world/World.h"
#include "game/framework/ScriptEntitySwitch.h"

namespace Quillmoor {

Talvek::World* UIScriptArgs::WorldOf(HSQUIRRELVM vm) { return ScriptEntitySwitch::WorldOf(vm); }

float UIScriptArgs::Float(HSQUIRRELVM vm, SQInteger at) {
    SQFloat value = 0;
    if (at > sq_gettop(vm) || SQ_FAILED(sq_getfloat(vm, at, &value))) {
        return 0.0f;
    }
    return static_cast<float>(value);
}

SQInteger UIScriptArgs::Integer(HSQUIRRELVM vm, SQInteger at) {
    if (at > sq_gettop(vm)) {
        return 0;
    }
    if (sq_gettype(vm, at) == OT_INTEGER) {
        SQInteger value = 0;
        return SQ_SUCCEEDED(sq_getinteger(vm, at, &value)) ? value : 0;
    }
    // Any other type goes through the float read: 2.9 gives 2, -2.9 gives -2, and a string fails
    // and gives 0.
    SQFloat value = 0;
    return SQ_SUCCEEDED(sq_getfloat(vm, at, &value)) ? static_cast<SQInteger>(value) : 0;
}

bool UIScriptArgs::Bool(HSQUIRRELVM vm, SQInteger at) {
    SQBool value = SQFalse;
    return at <= sq_gettop(vm) && sq_gettype(vm, at) == OT_BOOL && SQ_SUCCEEDED(sq_getbool(vm, at, &value)) &&
           value != SQFalse;
}

const SQChar* UIScriptArgs::String(HSQUIRRELVM vm, SQInteger at) {
    const SQChar* text = nullptr;
    if (at > sq_gettop(vm) || sq_gettype(vm, at) != OT_STRING || SQ_FAILED(sq_getstring(vm, at, &text))) {
        return nullptr;
    }
    return text;
}

Talvek::EntityHandle UIScriptArgs::Entity(HSQUIRRELVM vm, Talvek::World* world, SQInteger at) {
    if (world == nullptr || at > sq_gettop(vm)) {
        return {};
    }
    const SQObjectType type = sq_gettype(vm, at);
    if (type != OT_INTEGER && type != OT_FLOAT) {
        return {};
    }
    const SQInteger id = Integer(vm, at);
    // The sign test has to come before the cast, which would turn -1 into a huge unsigned id.
    if (id < 0 || !world->IsLive(static_cast<unsigned>(id))) {
        return {};
    }
    return Talvek::EntityHandle(world, static_cast<unsigned>(id));
}

}  // namespace Quillmoor
