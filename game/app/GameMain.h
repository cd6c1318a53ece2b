// The game library's exported entries, called by the launcher on its main thread.
#pragma once

extern "C" {

// Starts and runs the game; returns when the game has shut down, with the start-up result:
// 0 after a normal run, the GameListener::SubsystemError code (1 to 6) of a failed start, or
// GAME_DATA_MISSING when the concept index or the first world cannot be found.
int GameMain();
// The editor entry: the editor host is not part of this system, so it returns at once.
void EditorMain();

}

// GameMain's result when the installed game data lacks a file it starts with.
constexpr int GAME_DATA_MISSING = 7;
