// The three script natives of the boss banner and the tutorial prompt, added to the
// ScriptNativeRegistry while the game library loads: "BossIntro" (fade time, hold time,
// picture name) and "ShowMessage" (fade time, show radius, picture name) need exactly three
// arguments and hand back their last one when the picture entity and the system exist;
// "ClearMessage" () hands back its environment when the system exists. Otherwise they do
// nothing and return nothing. The world is the one of "worldPtr_".
// Update thread only (natives run inside a script component's update).
#include "engine/world/World.h"
#include "game/framework/ScriptNativeRegistry.h"
#include "game/ui/UIBossControllerSystem.h"
#include "game/framework/ScriptArgs.h"
#include "game/ui/UITutorialControllerSystem.h"

namespace Quillmoor {
namespace {

// The system of type id and the picture named by argument 4, for a call of three arguments.
Talvek::EntitySystem* pictureCall(HSQUIRRELVM vm, unsigned id, Talvek::EntityHandle& picture) {
    const ScriptArgs args(vm);
    Talvek::World* world = args.World();
    const SQChar* name = args.String(4);
    if (args.Count() != 3 || world == nullptr || name == nullptr) {
        return nullptr;
    }
    world->EntityByName(picture, name);
    Talvek::EntitySystem* system = world->SystemByType(id);
    return picture.Exists() ? system : nullptr;
}

SQInteger bossIntro(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    Talvek::EntityHandle picture;
    auto* boss = static_cast<UIBossControllerSystem*>(pictureCall(vm, UIBossControllerSystem::Id, picture));
    if (boss == nullptr) {
        return 0;
    }
    boss->Intro(picture, args.Float(2), args.Float(3));
    return 1;
}

SQInteger showMessage(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    Talvek::EntityHandle picture;
    auto* tutorial = static_cast<UITutorialControllerSystem*>(pictureCall(vm, UITutorialControllerSystem::Id, picture));
    if (tutorial == nullptr) {
        return 0;
    }
    tutorial->ShowMessage(args.Float(2), args.Float(3), picture);
    return 1;
}

SQInteger clearMessage(HSQUIRRELVM vm) {
    const ScriptArgs args(vm);
    UITutorialControllerSystem* tutorial = UITutorialControllerSystem::Of(args.World());
    if (tutorial == nullptr) {
        return 0;
    }
    tutorial->ClearMessage();
    return 1;
}

const bool registered = [] {
    ScriptNativeRegistry::Register("BossIntro", &bossIntro);
    ScriptNativeRegistry::Register("ShowMessage", &showMessage);
    ScriptNativeRegistry::Register("ClearMessage", &clearMessage);
    return true;
}();

}  // namespace
}  // namespace Quillmoor
