#include "game/ui/ScreenFamily.h"

#include "engine/app/Game.h"
#include "engine/app/GameStateManager.h"
#include "engine/foundation/core/Log.h"
#include "game/app/StateGame.h"

namespace Quillmoor {

float ScreenFamily::AspectFactor() {
    const Talvek::Vector2& size = Talvek::Game::Instance().Size();
    if (size.x <= 0.0f) {
        return 1.0f;
    }
    return (size.y / size.x) / 0.75f;
}

void ScreenFamily::SwitchWorld(const std::string& path) {
    StateGame& state = StateGame::Instance();
    state.worldPath_ = path;
    if (Talvek::GameStateManager* manager = Talvek::Game::Instance().GameStateManager()) {
        manager->ChangeState(&state);
    }
}

void ScreenFamily::ReportMissing(Talvek::World* world, const std::string& entity, const char* component) {
    const StateGame& state = StateGame::Instance();
    const std::string where = world != nullptr && world == state.World() ? state.worldPath_ : "a world built in code";
    if (component == nullptr) {
        Talvek::Log::Warning("%s: no entity \"%s\"; the screen goes on without it", where.c_str(), entity.c_str());
    } else {
        Talvek::Log::Warning("%s: entity \"%s\" has no %s; the screen goes on without it", where.c_str(),
                             entity.c_str(), component);
    }
}

}  // namespace Quillmoor
