#include "game/app/StateGame.h"

#include "engine/audio/AudioManager.h"
#include "engine/foundation/core/Log.h"
#include "engine/foundation/data/DataLocation.h"
#include "engine/app/Game.h"
#include "engine/foundation/os/Keyboard.h"
#include "engine/foundation/os/OS.h"
#include "engine/foundation/os/VirtualKey.h"
#include "engine/graphics/render/SimpleCullStrategy.h"
#include "engine/world/ConceptBuilder.h"
#include "engine/world/GameFactory.h"
#include "engine/world/World.h"
#include "game/framework/TileMap.h"
#include "game/physics/PhysicsWorld.h"

namespace Quillmoor {

namespace {

constexpr const char* CONCEPT_INDEX = "Data/edb.yml";

}  // namespace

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

bool StateGame::IsLevel(const std::string& path) {
    if (path == IntroWorld) {
        return true;
    }
    for (const char* level : Worlds) {
        if (path == level) {
            return true;
        }
    }
    return false;
}

std::string StateGame::TileMapPath(const std::string& worldPath) {
    std::string name = worldPath.substr(0, worldPath.find('.'));
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        name.erase(0, slash + 1);
    }
    return "Maps/" + name + ".map";
}

void StateGame::OnInit() {
    const char* const level = worldPath_.c_str();
    loadTileMap_();

    Talvek::GameFactory& factory = *Talvek::Game::Instance().GameFactory();
    factory.CreateConceptBuilder(builder_);
    if (!builder_->Init(Talvek::DataLocation(CONCEPT_INDEX))) {
        Talvek::Log::Error("level \"%s\": the concept index \"%s\" did not load; no entity can be made from a concept",
                           level, CONCEPT_INDEX);
    }

    factory.CreateWorld(world_);
    world_->Builder(builder_);
    const Talvek::DataLocation worldFile(worldPath_);
    if (!world_->InitFile(worldFile)) {
        leaveUnloadedLevel_(worldFile.Invalid());
    }
    if (!world_->InitThread()) {
        Talvek::Log::Error("level \"%s\": the world has no frame handshake; its queued changes never apply", level);
    }

    world_->cullStrategy_ = new Talvek::SimpleCullStrategy(world_);
    world_->cullStrategy_->Init();
    // After the tile map and the world: the physics takes the map's size and the world's bodies.
    PhysicsWorld::Instance().Build();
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
    // Additions made during the frame join, and removals leave, only after the whole step.
    PhysicsWorld& physics = PhysicsWorld::Instance();
    physics.Step(dt);
    physics.commitPending_();
    physics.flushRemovals_();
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
    TileMap::Instance().Unload();
    PhysicsWorld::Instance().Clear();
    Talvek::AudioManager::Instance().StopAll();
}

// The player is told, in one message, which level did not load (the log above holds the
// precise fault), and the game goes back to the main menu rather than play an empty world;
// the menu itself failing stays put, so that no load repeats for ever.
void StateGame::leaveUnloadedLevel_(bool missing) {
    const bool isMenu = worldPath_ == MainMenuWorld;
    Talvek::Log::Error("level \"%s\": the world file did not load; %s", worldPath_.c_str(),
                       isMenu ? "the menu is empty" : "the game returns to the main menu");
    std::string text = "The level \"" + worldPath_ + "\" could not be loaded: its file is " +
                       (missing ? "missing" : "damaged") + ".";
    if (!isMenu) {
        text += " The game returns to the main menu.";
    }
    Talvek::OS::Instance().ShowMessageBox(text, "An error occurred.");
    if (!isMenu) {
        changeWorld_(MainMenuWorld);
    }
}

// A world without a map file is normal: it runs with the tile map empty.
void StateGame::loadTileMap_() {
    const std::string path = TileMapPath(worldPath_);
    const Talvek::DataLocation file(path);
    if (file.Invalid()) {
        return;
    }
    if (!TileMap::Instance().Load(file)) {
        Talvek::Log::Error("level \"%s\": its tile map \"%s\" did not load; the level runs without one",
                           worldPath_.c_str(), path.c_str());
    }
}

}  // namespace Quillmoor
