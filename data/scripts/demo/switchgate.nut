// The switch gate in the inner wall: "main" runs when the GateSwitch is struck (a staff blow
// or a lightning); it hides the gate's bars and opens the east wall of its cell.
// Globals (strings, from the component): Bars, GateX, GateZ.

function main() {
    SetEntityVisible(FindEntity(Bars), 0);
    TileMapEnableWall(GateX.tointeger(), GateZ.tointeger(), "E", false);
    Print("The switch opens the gate.");
}
