#include "game/framework/GameMain.h"

#include "engine/foundation/Log.h"

extern "C" {

void GameMain() {
    // The engine's start-up is not wired yet: the game starts and ends at once.
    Talvek::Log::Info("Quillmoor: game start-up is not built yet");
}

void EditorMain() {}

}
