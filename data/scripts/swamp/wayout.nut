// The way out of the swamp queen's arena, switched on by her death: the screen fades to black
// and the swamp's main menu follows. Nothing is saved: the save game keeps this arena.

function main() {
    FadeToColor(FindEntity("UIFade"), 1.0, 0.5);
    Wait(0.5);
    LevelChange("Data/Worlds/MainMenuSwamp.wld.bin");
}
