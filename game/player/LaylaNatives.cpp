// The player's twelve script natives, added to the ScriptNativeRegistry in this order while
// the game library loads. Each finds its world through the root table's "worldPtr_" and the
// player as the entity named "Player"; with another argument count, no world or no player it
// does nothing. Ids must name live entities. Only "LaylaGetState" returns a value.
// Update thread only (natives run inside a script component's update).
#include <cstring>

#include "engine/world/TransformSystem.h"
#include "engine/world/World.h"
#include "game/framework/ScriptNativeRegistry.h"
#include "game/framework/ScriptArgs.h"
#include "game/player/LaylaSystem.h"
#include "script/squirrel.h"

namespace Quillmoor {
namespace {

// The player of the machine's world, when the call has `arguments` values after `this`.
bool playerOf(HSQUIRRELVM vm, SQInteger arguments, LaylaHandle& player) {
    if (arguments >= 0 && ScriptArgs(vm).Count() != arguments) {
        return false;
    }
    Talvek::World* world = ScriptArgs::WorldOf(vm);
    if (world == nullptr) {
        return false;
    }
    Talvek::EntityHandle entity;
    world->EntityByName(entity, "Player");
    if (!entity.Exists()) {
        return false;
    }
    player = entity.Get<LaylaHandle>();
    return player.Exists();
}

// The spell bit of a name ("Slash", "Entangle", "Lightning", "Vortex", exactly), or 0.
unsigned spellBit(HSQUIRRELVM vm, SQInteger at) {
    const SQChar* name = ScriptArgs(vm).String(at);
    if (name == nullptr) {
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
    const SQInteger id = ScriptArgs(vm).Whole(at);
    Talvek::World* world = player.Record().entity.GetWorld();
    if (id < 0 || !world->IsLive(static_cast<unsigned>(id))) {
        return false;
    }
    Talvek::TransformHandle transform = Talvek::EntityHandle(world, static_cast<unsigned>(id)).Get<Talvek::TransformHandle>();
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
        player.SpellBitmask(static_cast<unsigned>(ScriptArgs(vm).Whole(2)));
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
    const ScriptArgs args(vm);
    if (args.Count() != 1) {
        return 0;
    }
    Talvek::World* world = args.World();
    const SQInteger id = args.Whole(2);
    if (world == nullptr || id < 0 || !world->IsLive(static_cast<unsigned>(id))) {
        return 0;
    }
    LaylaHandle player = Talvek::EntityHandle(world, static_cast<unsigned>(id)).Get<LaylaHandle>();
    if (!player.Exists()) {
        return 0;
    }
    sq_pushinteger(vm, player.State());
    return 1;
}

SQInteger setLaylaCine(HSQUIRRELVM vm) {
    LaylaHandle player;
    if (playerOf(vm, 1, player)) {
        player.ChangeState(ScriptArgs(vm).IsTrue(2) ? PlayerState::CinematicHold : PlayerState::Idle);
    }
    return 0;
}

SQInteger setLaylaAnimState(HSQUIRRELVM vm) {
    LaylaHandle player;
    if (playerOf(vm, 2, player)) {
        player.SetAnimState(static_cast<int>(ScriptArgs(vm).Whole(2)), static_cast<int>(ScriptArgs(vm).Whole(3)));
    }
    return 0;
}

SQInteger moveLayla(HSQUIRRELVM vm) {
    LaylaHandle player;
    Talvek::Vector3 target;
    if (playerOf(vm, 2, player) && targetOf(vm, 2, player, target)) {
        player.MoveTo(target, ScriptArgs(vm).IsTrue(3));
    }
    return 0;
}

SQInteger customMoveLayla(HSQUIRRELVM vm) {
    LaylaHandle player;
    Talvek::Vector3 target;
    if (playerOf(vm, 2, player) && targetOf(vm, 2, player, target)) {
        player.Context().BeginCustomMove(ScriptArgs(vm).Float(3), target);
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
        player.SetYaw(ScriptArgs(vm).Float(2));
    }
    return 0;
}

SQInteger setStaffBool(HSQUIRRELVM vm) {
    LaylaHandle player;
    if (playerOf(vm, 1, player)) {
        player.HasStaff((ScriptArgs(vm).Whole(2) & 0xFF) != 0);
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
