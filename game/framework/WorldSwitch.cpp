#include "game/framework/WorldSwitch.h"

#include "engine/app/Game.h"
#include "engine/app/GameStateManager.h"

namespace Quillmoor {

std::string& WorldSwitch::Path() {
    static std::string none;
    if (hooks_.path == nullptr) {
        none.clear();
        return none;
    }
    return hooks_.path();
}

Talvek::World* WorldSwitch::World() { return hooks_.world != nullptr ? hooks_.world() : nullptr; }

void WorldSwitch::Reload() {
    if (hooks_.state == nullptr) {
        return;
    }
    if (Talvek::GameStateManager* manager = Talvek::Game::Instance().GameStateManager()) {
        manager->ChangeState(hooks_.state());
    }
}

void WorldSwitch::SwitchTo(const std::string& path) {
    Path() = path;
    Reload();
}

}  // namespace Quillmoor
