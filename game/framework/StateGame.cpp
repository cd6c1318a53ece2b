#include "game/framework/StateGame.h"

#include "engine/audio/AudioManager.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/foundation/app/Game.h"
#include "engine/foundation/os/Keyboard.h"
#include "engine/foundation/os/VirtualKey.h"
#include "engine/graphics/render/SimpleCullStrategy.h"
#include "engine/world/ConceptBuilder.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"

namespace Quillmoor {

using Talvek::KeyboardBase;
namespace VirtualKey = Talvek::VirtualKey;

const char* const StateGame::Worlds[WorldCount] = {
    "Data/Worlds/healthy-level-1_v02.wld.bin",   "Data/Worlds/healthy-level-2_v02.wld.bin",
    "Data/Worlds/elder-grove.wld.bin",           "Data/Worlds/unhealthy-level-1_v02.wld.bin",
    "Data/Worlds/unhealthy-level-2_v05.wld.bin", "Data/Worlds/unhealthy-boss-arena_v02.wld.bin",
    "Data/Worlds/swamp-level-1_v03.wld.bin",     "Data/Worlds/swamp-level-2_v02.wld.bin",
    "Data/Worlds/swamp-boss-arenav2.wld.bin",
};

std::string StateGame::SteppedWorld(const std::string& path, int step) {
    for (unsigned i = 0; i < WorldCount; ++i) {
        if (path == Worlds[i]) {
            const int next = static_cast<int>(i) + step;
            if (next < 0 || next >= static_cast<int>(WorldCount)) {
                return {};
            }
            return Worlds[next];
        }
    }
    return {};
}

void StateGame::OnInit() {
    Talvek::GameFactory& factory = *Talvek::Game::Instance().GameFactory();
    factory.CreateConceptBuilder(builder_);
    // A bad index or world is logged with its path by the loader; the state then runs what loaded.
    (void)builder_->Init(Talvek::DataLocation("Data/edb.yml"));

    factory.CreateWorld(world_);
    world_->Builder(builder_);
    (void)world_->InitFile(Talvek::DataLocation(worldPath_));
    (void)world_->InitThread();

    world_->cullStrategy_ = new Talvek::SimpleCullStrategy(world_);
    world_->cullStrategy_->Init();
}

void StateGame::OnUpdate(float dt) {
    if (world_ == nullptr) {
        return;
    }
    // F1 belongs to the engine's diagnostics: in a frame it goes down the level keys rest.
    if (!KeyboardBase::IsTriggered(VirtualKey::F1, 0)) {
        if (KeyboardBase::IsPressed(VirtualKey::Control, 0)) {
            std::string next;
            if (KeyboardBase::IsTriggered(VirtualKey::Up, 0)) {
                next = SteppedWorld(worldPath_, 1);
            } else if (KeyboardBase::IsTriggered(VirtualKey::Down, 0)) {
                next = SteppedWorld(worldPath_, -1);
            }
            if (!next.empty()) {
                changeWorld_(next);
            }
        }
    }
    world_->Update(dt);
}

void StateGame::changeWorld_(const std::string& path) {
    worldPath_ = path;
    Talvek::Game::Instance().GameStateManager()->ChangeState(this);
}

void StateGame::OnDeinit() {
    Talvek::GameFactory& factory = *Talvek::Game::Instance().GameFactory();
    if (world_ != nullptr) {
        world_->Deinit();
        factory.DestroyWorld(world_);
    }
    if (builder_ != nullptr) {
        builder_->Deinit();
        factory.DestroyConceptBuilder(builder_);
    }
    Talvek::AudioManager::Instance().StopAll();
}

}  // namespace Quillmoor
