#include "game/ui/SkipCineSystem.h"

#include "engine/app/Game.h"
#include "engine/app/GameStateManager.h"
#include "engine/foundation/os/Keyboard.h"
#include "engine/world/GameFactory.h"
#include "game/app/StateGame.h"

namespace Quillmoor {

namespace {
const Talvek::SystemRegistrar skipRegistrar(SkipCineSystem::Id, &SkipCineSystem::Create);
}  // namespace

Talvek::EntitySystem* SkipCineSystem::Create() { return new SkipCineSystem; }

bool SkipCineSystem::PostInit() {
    RegisterUpdate(3, Talvek::DelegateEx<float, void>::FromMethod<SkipCineSystem, &SkipCineSystem::Update>(this));
    return true;
}

void SkipCineSystem::Update(float) {
    using Talvek::KeyboardBase;
    for (auto it = ActiveComponentIterator(); it.Valid(); ++it) {
        if (!KeyboardBase::IsTriggered(KeyEscape, 0) && !KeyboardBase::IsTriggered(KeySpace, 0)) {
            continue;
        }
        StateGame& state = StateGame::Instance();
        state.worldPath_ = Destination;
        if (Talvek::GameStateManager* manager = Talvek::Game::Instance().GameStateManager()) {
            manager->ChangeState(&state);
        }
    }
}

}  // namespace Quillmoor
