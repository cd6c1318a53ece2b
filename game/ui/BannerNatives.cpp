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
#include "game/ui/UIScriptArgs.h"
#include "game/ui/UITutorialControllerSystem.h"

namespace Quillmoor {
namespace {

using Args = UIScriptArgs;

// The system of type id and the picture named by argument 4, for a call of three arguments.
Talvek::EntitySystem* pictureCall(HSQUIRRELVM vm, unsigned id, Talvek::EntityHandle& picture) {
    Talvek::World* world = Args::WorldOf(vm);
    const SQChar* name = Args::String(vm, 4);
    if (Args::Count(vm) != 3 || world == nullptr || name == nullptr) {
        return nullptr;
    }
    world->EntityByName(picture, name);
    Talvek::EntitySystem* system = world->SystemByType(id);
    return picture.Exists() ? system : nullptr;
}

SQInteger bossIntro(HSQUIRRELVM vm) {
    Talvek::EntityHandle picture;
    auto* boss = static_cast<UIBossControllerSystem*>(pictureCall(vm, UIBossControllerSystem::Id, picture));
    if (boss == nullptr) {
        return 0;
    }
    boss->Intro(picture, Args::Float(vm, 2), Args::Float(vm, 3));
    return 1;
}

SQInteger showMessage(HSQUIRRELVM vm) {
    Talvek::EntityHandle picture;
    auto* tutorial = static_cast<UITutorialControllerSystem*>(pictureCall(vm, UITutorialControllerSystem::Id, picture));
    if (tutorial == nullptr) {
        return 0;
    }
    tutorial->ShowMessage(Args::Float(vm, 2), Args::Float(vm, 3), picture);
    return 1;
}

SQInteger clearMessage(HSQUIRRELVM vm) {
    UITutorialControllerSystem* tutorial = UITutorialControllerSystem::Of(Args::WorldOf(vm));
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
