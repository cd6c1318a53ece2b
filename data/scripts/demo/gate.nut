// The gate in the wall between the demo level's two rooms. "main" runs when the player walks
// into the gate's box: it takes down the east wall of the cell (GateX, GateZ), and with it the
// west wall of the cell beyond, so the player can walk through, and saves the game with this
// level as the one to continue from.
// Globals (strings, from the component): GateX, GateZ.

function main() {
    TileMapEnableWall(GateX.tointeger(), GateZ.tointeger(), "E", false);
    Print("The gate opens.");
    SaveGame("Data/Worlds/healthy-level-1_v02.wld.bin");
}
