// The game's one game state. Each frame it steps its world and then the physics world on the
// update thread; each state change unloads the current level (world, concepts, tile map,
// physics, sounds) and loads the one named by worldPath_ (switching level means setting
// worldPath_ and changing to this same state). Ctrl+Up and Ctrl+Down step through the level
// list during development.
// Threads: OnUpdate on the update thread; OnInit and OnDeinit at the frame handshake on the
// main thread while the update thread waits.
#pragma once

#include <string>

#include "engine/app/GameStateManager.h"
#include "engine/foundation/templates/Singleton.h"

namespace Talvek {
class ConceptBuilder;
class World;
}  // namespace Talvek

namespace Quillmoor {

class StateGame : public Talvek::GameState, public Talvek::Singleton<StateGame> {
public:
    // The level list that Ctrl+Up and Ctrl+Down step through, in order.
    static constexpr unsigned WorldCount = 9;
    static const char* const Worlds[WorldCount];

    void OnEnter() override {}
    void OnExit() override {}
    void OnLoad() override {}
    void OnUnload() override {}
    // The intro, where a new game starts (the main menu's "FirstLevel"); a save may name it.
    static constexpr const char* IntroWorld = "Data/Worlds/healthy-intro.wld.bin";
    // The world a level that cannot be loaded hands over to.
    static constexpr const char* MainMenuWorld = "Data/Worlds/MainMenu.wld.bin";

    // Loads the level of worldPath_: its tile map when the file exists, the concept index
    // "Data/edb.yml", the world file, the cull strategy and the physics world. A part that
    // fails to load is logged with its path; the level then runs without it, except the world
    // file: a missing or damaged one is named to the player in a message box and the game
    // changes to the main menu.
    void OnInit() override;
    // The developer keys, then the world's update, then the physics step.
    void OnUpdate(float dt) override;
    // Unloads the world, the concepts, the tile map and the physics world, and stops every
    // sound.
    void OnDeinit() override;

    // The level a developer key steps to from path (+1 or -1 in the list); empty at the ends
    // of the list or for a path that is not in it.
    static std::string SteppedWorld(const std::string& path, int step);
    // Whether a path names one of the game's levels: the intro or an entry of the level list.
    static bool IsLevel(const std::string& path);
    // The tile-map file of a world: the path cut at its first "." (wherever it is), the name
    // after the last "/", as "Maps/<name>.map" ("Data/Worlds/Splash.wld.bin" gives
    // "Maps/Splash.map").
    static std::string TileMapPath(const std::string& worldPath);

    Talvek::World* World() const { return world_; }

    // The world file the next load reads; other systems set it before changing state.
    std::string worldPath_ = "Data/Worlds/Splash.wld.bin";

private:
    friend class Talvek::Singleton<StateGame>;
    StateGame() = default;

    // Sets the path and asks the state manager to reload this state.
    void changeWorld_(const std::string& path);
    // Tells the player the world of worldPath_ did not load and asks for the main menu.
    void leaveUnloadedLevel_(bool missing);
    // Loads the baked tile map of worldPath_ when its file exists.
    void loadTileMap_();

    Talvek::World* world_ = nullptr;
    Talvek::ConceptBuilder* builder_ = nullptr;
};

}  // namespace Quillmoor
