#include "game/framework/ScriptArgs.h"

#include <cstddef>

#include "engine/world/World.h"

namespace Quillmoor {

Talvek::World* ScriptArgs::WorldOf(HSQUIRRELVM vm) {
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

SQObjectType ScriptArgs::Kind(SQInteger at) const {
    const SQInteger top = sq_gettop(vm_);
    const bool present = at > 0 ? at <= top : (at < 0 && -at <= top);
    return present ? sq_gettype(vm_, at) : OT_NULL;
}

bool ScriptArgs::IsNumber(SQInteger at) const {
    const SQObjectType kind = Kind(at);
    return kind == OT_INTEGER || kind == OT_FLOAT;
}

// The kind is tested before the machine is asked, so a refused read leaves no error behind.
bool ScriptArgs::ReadNumber(SQInteger at, SQInteger& out) const {
    SQInteger value = 0;
    if (!IsNumber(at) || SQ_FAILED(sq_getinteger(vm_, at, &value))) {
        return false;
    }
    out = value;
    return true;
}

bool ScriptArgs::ReadNumber(SQInteger at, float& out) const {
    SQFloat value = 0;
    if (!IsNumber(at) || SQ_FAILED(sq_getfloat(vm_, at, &value))) {
        return false;
    }
    out = static_cast<float>(value);
    return true;
}

bool ScriptArgs::ReadInteger(SQInteger at, SQInteger& out) const {
    return Kind(at) == OT_INTEGER && ReadNumber(at, out);
}

bool ScriptArgs::ReadBool(SQInteger at, bool& out) const {
    SQBool value = SQFalse;
    if (Kind(at) != OT_BOOL || SQ_FAILED(sq_getbool(vm_, at, &value))) {
        return false;
    }
    out = value != SQFalse;
    return true;
}

bool ScriptArgs::ReadFlag(SQInteger at, bool& out) const {
    SQInteger number = 0;
    if (ReadInteger(at, number)) {
        out = number != 0;
        return true;
    }
    return ReadBool(at, out);
}

bool ScriptArgs::ReadText(SQInteger at, std::string& out) const {
    const SQChar* text = String(at);
    if (text == nullptr) {
        return false;
    }
    out.assign(text, static_cast<std::size_t>(sq_getsize(vm_, at)));
    return true;
}

bool ScriptArgs::ReadEntity(SQInteger at, Talvek::EntityHandle& out) const {
    const Talvek::EntityHandle found = Entity(at);
    if (!found.Exists()) {
        return false;
    }
    out = found;
    return true;
}

bool ScriptArgs::ReadEntityNumbers(unsigned count, Talvek::EntityHandle& entity, SQInteger* values) const {
    if (count == 0 || Count() != static_cast<SQInteger>(count)) {
        return false;
    }
    for (unsigned k = 0; k < count; ++k) {
        if (!IsNumber(static_cast<SQInteger>(k) + 2)) {
            return false;
        }
    }
    const Talvek::EntityHandle found = Entity(2);
    if (!found.Exists()) {
        return false;
    }
    for (unsigned k = 1; k < count; ++k) {
        values[k - 1] = Whole(static_cast<SQInteger>(k) + 2);
    }
    entity = found;
    return true;
}

bool ScriptArgs::ReadEntitySwitch(Talvek::EntityHandle& entity, bool& on) const {
    SQInteger id = 0;
    bool flag = false;
    if (Count() != 2 || !ReadInteger(2, id) || !ReadBool(3, flag)) {
        return false;
    }
    const Talvek::EntityHandle found = LiveEntity(id);
    if (!found.Exists()) {
        return false;
    }
    entity = found;
    on = flag;
    return true;
}

float ScriptArgs::Float(SQInteger at) const {
    float value = 0.0f;
    return ReadNumber(at, value) ? value : 0.0f;
}

SQInteger ScriptArgs::Whole(SQInteger at) const {
    SQInteger value = 0;
    return ReadNumber(at, value) ? value : 0;
}

bool ScriptArgs::IsTrue(SQInteger at) const {
    bool value = false;
    return ReadBool(at, value) && value;
}

const SQChar* ScriptArgs::String(SQInteger at) const {
    const SQChar* text = nullptr;
    if (Kind(at) != OT_STRING || SQ_FAILED(sq_getstring(vm_, at, &text))) {
        return nullptr;
    }
    return text;
}

Talvek::EntityHandle ScriptArgs::Entity(SQInteger at) const {
    SQInteger id = 0;
    return ReadNumber(at, id) ? LiveEntity(id) : Talvek::EntityHandle();
}

Talvek::EntityHandle ScriptArgs::LiveEntity(SQInteger id) const {
    Talvek::World* world = World();
    if (world == nullptr || id < 0 || !world->IsLive(static_cast<unsigned>(id))) {
        return {};
    }
    return Talvek::EntityHandle(world, static_cast<unsigned>(id));
}

}  // namespace Quillmoor
