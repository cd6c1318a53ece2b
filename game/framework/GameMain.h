// The game library's exported entries, called by the launcher.
#pragma once

extern "C" {

// Starts and runs the game; returns when the game has shut down.
void GameMain();
// The editor entry: the editor host is not part of this system, so it returns at once.
void EditorMain();

}
