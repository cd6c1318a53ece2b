// A level's way out: "main" runs when the player walks into the exit's box. The game is saved
// with the next world as the one to continue from, the screen fades to black and the next
// world loads.
// Globals (strings, from the component): Next, the next world's file.

function main() {
    SaveGame(Next);
    FadeToColor(FindEntity("UIFade"), 1.0, 0.5);
    Wait(0.5);
    LevelChange(Next);
}
