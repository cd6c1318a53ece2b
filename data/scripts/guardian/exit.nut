// The guardian's own script: "main" runs when the guardian falls. It takes down the gate wall
// on the north edge of the cell (ExitX, ExitZ), and with it the south wall of the exit beyond,
// and sinks the gate's stones (the arena's "ExitGate").
// Globals (strings, from the component): ExitX, ExitZ.

function main() {
    TileMapEnableWall(ExitX.tointeger(), ExitZ.tointeger(), "N", false);
    UWallActive(FindEntity("ExitGate"), 0);
    Print("The exit opens.");
}
