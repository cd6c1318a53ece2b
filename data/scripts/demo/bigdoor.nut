// The big door in the inner wall's south end. "main" runs when the door's reward fires: the
// door makes its first travel, and once it holds there the second; the cell's wall opens
// with the second travel and the beam over the door slides aside.
// Globals (strings, from the component): Door, Beam, GateX, GateZ.

function main() {
    local door = FindEntity(Door);
    SetBigDoorStatus(door, 1);
    while (GetBigDoorStatus(door) != 3) {
        Wait(0.25);
    }
    SetBigDoorStatus(door, 4);
    TileMapEnableWall(GateX.tointeger(), GateZ.tointeger(), "E", false);
    EnableTranslationDriver(FindEntity(Beam), true);
    Print("The big door opens.");
}
