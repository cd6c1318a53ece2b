// The player's twelve script natives, added to the ScriptNativeRegistry in this order while
// the game library loads. Each finds its world through the root table's "worldPtr_" and the
// player as the entity named "Player"; with another argument count, no world or no player it
// does nothing. Ids must name live entities. Only "LaylaGetState" returns a value.
// Update thread only (natives run inside a script component's update).
#include <cstring>

#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"
#include "game/framework/ScriptNativeRegistry.h"
#include "game/framework/ScriptEntitySwitch.h"
#include "game/player/LaylaSystem.h"
#include "script/squirrel.h"

namespace Quillmoor {
namespace {

// The player of the machine's world, when the call has `arguments` values after `this`.
bool playerOf(HSQUIRRELVM vm, SQInteger arguments, LaylaHandle& player) {
    if (arguments >= 0 && sq_gettop(vm) != arguments + 1) {
        return false;
    }
    Talvek::World* world = ScriptEntitySwitch::WorldOf(vm);
    if (world == nullptr) {
        return false;
    }
    Talvek::EntityHandle entity;
    world->EntityByName(entity, "Player");
    if (!entity.Exists()) {
        return false;
    }
    entity.GetLayla(player);
    return player.Exists();
}

SQInteger intArg(HSQUIRRELVM vm, SQInteger at) {
    SQInteger value = 0;
    return SQ_SUCCEEDED(sq_getinteger(vm, at, &value)) ? value : 0;
}

float floatArg(HSQUIRRELVM vm, SQInteger at) {
    SQFloat value = 0;
    return SQ_SUCCEEDED(sq_getfloat(vm, at, &value)) ? static_cast<float>(value) : 0.0f;
}

bool boolArg(HSQUIRRELVM vm, SQInteger at) {
    SQBool value = SQFalse;
    return SQ_SUCCEEDED(sq_getbool(vm, at, &value)) && value != SQFalse;
}

// The spell bit of a name ("Slash", "Entangle", "Lightning", "Vortex", exactly), or 0.
unsigned spellBit(HSQUIRRELVM vm, SQInteger at) {
    const SQChar* name = nullptr;
    if (SQ_FAILED(sq_getstring(vm, at, &name)) || name == nullptr) {
        return 0;
    }
    struct Spell {
        const char* name;
        unsigned bit;
    };
    static const Spell spells[] = {{"Slash", 2}, {"Entangle", 4}, {"Lightning", 8}, {"Vortex", 16}};
    for (const Spell& spell : spells) {
        if (std::strcmp(name, spell.name) == 0) {
            return spell.bit;
        }
    }
    return 0;
}

// The world position of the live entity whose id is the argument, when it has a transform.
bool targetOf(HSQUIRRELVM vm, SQInteger at, const LaylaHandle& player, Talvek::Vector3& position) {
    const SQInteger id = intArg(vm, at);
    Talvek::World* world = player.Record().entity.GetWorld();
    if (id < 0 || !world->IsLive(static_cast<unsigned>(id))) {
        return false;
    }
    Talvek::TransformHandle transform;
    Talvek::EntityHandle(world, static_cast<unsigned>(id)).GetTransform(transform);
    if (!transform.Exists()) {
        return false;
    }
    position = transform.WorldPosition();
    return true;
}

SQInteger laylaEnd(HSQUIRRELVM vm) {
    LaylaHandle player;
    if (playerOf(vm, -1, player)) {   // the count is not tested
        player.ChangeState(PlayerState::Finale);
    }
    return 0;
}

SQInteger setSpellBitMask(HSQUIRRELVM vm) {
    LaylaHandle player;
    if (playerOf(vm, 1, player)) {
        player.SpellBitmask(static_cast<unsigned>(intArg(vm, 2)));
    }
    return 0;
}

SQInteger unlockSpell(HSQUIRRELVM vm) {
    LaylaHandle player;
    if (playerOf(vm, 1, player)) {
        if (const unsigned bit = spellBit(vm, 2); bit != 0) {
            player.UnlockSpells(bit);
        }
    }
    return 0;
}

SQInteger lockSpell(HSQUIRRELVM vm) {
    LaylaHandle player;
    if (playerOf(vm, 1, player)) {
        if (const unsigned bit = spellBit(vm, 2); bit != 0) {
            player.LockSpells(bit);
        }
    }
    return 0;
}

SQInteger laylaGetState(HSQUIRRELVM vm) {
    if (sq_gettop(vm) != 2) {
        return 0;
    }
    Talvek::World* world = ScriptEntitySwitch::WorldOf(vm);
    const SQInteger id = intArg(vm, 2);
    if (world == nullptr || id < 0 || !world->IsLive(static_cast<unsigned>(id))) {
        return 0;
    }
    LaylaHandle player;
    Talvek::EntityHandle(world, static_cast<unsigned>(id)).GetLayla(player);
    if (!player.Exists()) {
        return 0;
    }
    sq_pushinteger(vm, player.State());
    return 1;
}

SQInteger setLaylaCine(HSQUIRRELVM vm) {
    LaylaHandle player;
    if (playerOf(vm, 1, player)) {
        player.ChangeState(boolArg(vm, 2) ? PlayerState::CinematicHold : PlayerState::Idle);
    }
    return 0;
}

SQInteger setLaylaAnimState(HSQUIRRELVM vm) {
    LaylaHandle player;
    if (playerOf(vm, 2, player)) {
        player.SetAnimState(static_cast<int>(intArg(vm, 2)), static_cast<int>(intArg(vm, 3)));
    }
    return 0;
}

SQInteger moveLayla(HSQUIRRELVM vm) {
    LaylaHandle player;
    Talvek::Vector3 target;
    if (playerOf(vm, 2, player) && targetOf(vm, 2, player, target)) {
        player.MoveTo(target, boolArg(vm, 3));
    }
    return 0;
}

SQInteger customMoveLayla(HSQUIRRELVM vm) {
    LaylaHandle player;
    Talvek::Vector3 target;
    if (playerOf(vm, 2, player) && targetOf(vm, 2, player, target)) {
        player.Context().BeginCustomMove(floatArg(vm, 3), target);
    }
    return 0;
}

SQInteger teleportLayla(HSQUIRRELVM vm) {
    LaylaHandle player;
    Talvek::Vector3 target;
    if (playerOf(vm, 1, player) && targetOf(vm, 2, player, target)) {
        player.Record().teleportTarget = target;
        player.ChangeState(PlayerState::Teleport);
    }
    return 0;
}

SQInteger setLaylaYaw(HSQUIRRELVM vm) {
    LaylaHandle player;
    if (playerOf(vm, 1, player)) {
        player.SetYaw(floatArg(vm, 2));
    }
    return 0;
}

SQInteger setStaffBool(HSQUIRRELVM vm) {
    LaylaHandle player;
    if (playerOf(vm, 1, player)) {
        player.HasStaff((intArg(vm, 2) & 0xFF) != 0);
    }
    return 0;
}

const bool registered = [] {
    ScriptNativeRegistry::Register("LaylaEnd", &laylaEnd);
    ScriptNativeRegistry::Register("SetSpellBitMask", &setSpellBitMask);
    ScriptNativeRegistry::Register("UnlockSpell", &unlockSpell);
    ScriptNativeRegistry::Register("LockSpell", &lockSpell);
    ScriptNativeRegistry::Register("LaylaGetState", &laylaGetState);
    ScriptNativeRegistry::Register("SetLaylaCine", &setLaylaCine);
    ScriptNativeRegistry::Register("SetLaylaAnimState", &setLaylaAnimState);
    ScriptNativeRegistry::Register("MoveLayla", &moveLayla);
    ScriptNativeRegistry::Register("CustomMoveLayla", &customMoveLayla);
    ScriptNativeRegistry::Register("TeleportLayla", &teleportLayla);
    ScriptNativeRegistry::Register("SetLaylaYaw", &setLaylaYaw);
    ScriptNativeRegistry::Register("SetStaffBool", &setStaffBool);
    return true;
}();

}  // namespace
}  // namespace Quillmoor
