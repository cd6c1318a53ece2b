// The cinematic system's eleven script natives, added to the ScriptNativeRegistry while the
// game library loads. Each finds its world through "worldPtr_" and the system by its type;
// in a world without it every one does nothing. The move natives and "StartCine"/"EndCine"
// hand back the value on top of the stack (their last argument, or the environment); the
// six natives of one bool act only on exactly one argument, and the four player natives
// act on the entity named "Player".
// Update thread only (natives run inside a script component's update).
#include <initializer_list>

#include "engine/world/World.h"
#include "game/framework/ScriptNativeRegistry.h"
#include "game/ui/CinematicSystem.h"
#include "game/ui/ScreenFamily.h"
#include "game/ui/UIPauseMenuFamilyControllerSystem.h"
#include "game/framework/ScriptArgs.h"
#include "game/ui/UIPlayerHooks.h"

namespace Quillmoor {
namespace {

CinematicSystem* cinematicOf(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    Talvek::World* world = args.World();
    return world != nullptr ? static_cast<CinematicSystem*>(world->SystemByType(CinematicSystem::Id)) : nullptr;
}

SQInteger moveToPlayer(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    if (CinematicSystem* cinematic = cinematicOf(vm)) {
        cinematic->MoveToPlayer(CinematicSystem::EasingCode(args.String(2)), args.Float(3));
    }
    return 1;
}

// An id that names no entity follows nothing: the camera heads for the origin.
SQInteger moveCameraToEntity(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    if (CinematicSystem* cinematic = cinematicOf(vm)) {
        Talvek::TransformHandle tracked;
        const Talvek::EntityHandle entity = args.Entity(4);
        if (entity.Exists()) {
            tracked = entity.Get<Talvek::TransformHandle>();
        }
        cinematic->StartMove(CinematicSystem::EasingCode(args.String(2)), args.Float(3), tracked,
                             Talvek::Vector3(0, 0, 0), args.Float(5), args.Float(6), args.Float(7));
    }
    return 1;
}

SQInteger moveCamera(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    if (CinematicSystem* cinematic = cinematicOf(vm)) {
        const Talvek::Vector3 point(args.Float(4), args.Float(5), args.Float(6));
        cinematic->StartMove(CinematicSystem::EasingCode(args.String(2)), args.Float(3), {}, point,
                             args.Float(7), args.Float(8), args.Float(9));
    }
    return 1;
}

SQInteger startCine(HSQUIRRELVM vm) {
    if (CinematicSystem* cinematic = cinematicOf(vm)) {
        cinematic->SetCinematic(true);
    }
    return 1;
}

SQInteger endCine(HSQUIRRELVM vm) {
    if (CinematicSystem* cinematic = cinematicOf(vm)) {
        cinematic->SetCinematic(false);
    }
    return 1;
}

// The system and the bool of a one-bool native, when it is called with exactly one argument.
CinematicSystem* oneBool(HSQUIRRELVM vm, bool& value) {
    const ScriptArgs args(vm);
    if (args.Count() != 1) {
        return nullptr;
    }
    value = args.IsTrue(2);
    return cinematicOf(vm);
}

SQInteger showBorders(HSQUIRRELVM vm) {
    bool shown = false;
    if (CinematicSystem* cinematic = oneBool(vm, shown)) {
        cinematic->ShowBorders(shown);
        if (const int first = cinematic->FirstComponent(); first >= 0) {
            cinematic->InCinematic(static_cast<unsigned>(first), shown);
        }
        if (UIPauseMenuFamilyControllerHandle pause = UIPauseMenuFamilyControllerHandle::Find(cinematic->World());
            pause.Exists()) {
            pause.AllowPause(!shown);
        }
    }
    return 0;
}

// The record of the initialised player named "Player", for the player natives.
// (on): the given switches of the cinematic's "Player" set to on (nothing without a cinematic,
// such an entity or its player record).
SQInteger switchPlayer(HSQUIRRELVM vm, std::initializer_list<int UIPlayerHooks::Switches::*> fields) {
    bool on = false;
    CinematicSystem* cinematic = oneBool(vm, on);
    if (cinematic == nullptr || cinematic->World() == nullptr) {
        return 0;
    }
    UIPlayerHooks::Switches switches;
    for (int UIPlayerHooks::Switches::*field : fields) {
        switches.*field = on ? 1 : 0;
    }
    Talvek::EntityHandle player;
    cinematic->World()->EntityByName(player, "Player");
    (void)UIPlayerHooks::SetSwitches(player, switches);
    return 0;
}

using Switches = UIPlayerHooks::Switches;
SQInteger hookCamera(HSQUIRRELVM vm) { return switchPlayer(vm, {&Switches::cameraHooked}); }
SQInteger freezePlayer(HSQUIRRELVM vm) { return switchPlayer(vm, {&Switches::movementFrozen, &Switches::attacksFrozen}); }
SQInteger freezeGestures(HSQUIRRELVM vm) { return switchPlayer(vm, {&Switches::gesturesFrozen}); }
SQInteger freezeAttacks(HSQUIRRELVM vm) { return switchPlayer(vm, {&Switches::attacksFrozen}); }

SQInteger showHud(HSQUIRRELVM vm) {
    bool shown = false;
    if (CinematicSystem* cinematic = oneBool(vm, shown)) {
        const int first = cinematic->FirstComponent();
        if (first >= 0 && cinematic->Hud(static_cast<unsigned>(first)).Exists()) {
            UIBarFamilyControllerHandle hud = cinematic->Hud(static_cast<unsigned>(first));
            hud.Visible(shown);
        }
    }
    return 0;
}

const bool registered = [] {
    ScriptNativeRegistry::Register("MoveToPlayer", &moveToPlayer);
    ScriptNativeRegistry::Register("MoveCameraToEntity", &moveCameraToEntity);
    ScriptNativeRegistry::Register("MoveCamera", &moveCamera);
    ScriptNativeRegistry::Register("StartCine", &startCine);
    ScriptNativeRegistry::Register("EndCine", &endCine);
    ScriptNativeRegistry::Register("CinematicShowBorders", &showBorders);
    ScriptNativeRegistry::Register("CinematicHookCamera", &hookCamera);
    ScriptNativeRegistry::Register("CinematicFreezePlayer", &freezePlayer);
    ScriptNativeRegistry::Register("CinematicFreezeGestures", &freezeGestures);
    ScriptNativeRegistry::Register("CinematicFreezeAttacks", &freezeAttacks);
    ScriptNativeRegistry::Register("CinematicShowHUD", &showHud);
    return true;
}();

}  // namespace
}  // namespace Quillmoor
